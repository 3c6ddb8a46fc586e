#pragma once
// The program's pictures, drawn rather than shipped: an open yellow folder
// with a green arrow pointing down into it.

#include <QImage>

enum class TArtworkTone {
    Normal,
    Grey,   // for a disabled control
    Bright, // for a control under the mouse
};

// The picture at Size x Size pixels, 32-bit with alpha.
QImage DrawFolderArrow(int Size, TArtworkTone Tone = TArtworkTone::Normal);

// The sizes the program's icon comes in.
inline constexpr int ProgramIconSizes[] = {16, 24, 32, 48, 128};
// The sizes installed for desktops on Linux, up to the largest they ask for.
inline constexpr int HicolorIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The program's icon, which says it has those sizes and draws any other
// it is asked for.
class QIcon;
QIcon ProgramIcon();
