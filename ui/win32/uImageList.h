#pragma once
// A list of same-sized images that controls refer to by index, filled from
// the program's icon resources at the size the screen's DPI asks for.

#include <windows.h>

#include "uWinHandles.h"

class TImageList {
public:
    // Width and Height at 96 DPI.
    TImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The width the images were last loaded at.
    int ScaledWidth() const;
    int Count() const { return FHandle ? ImageList_GetImageCount(FHandle.Get()) : 0; }
    HIMAGELIST Handle() const { return FHandle.Get(); }

    // Empties the list and fills it with the given icon resources, in
    // order, drawn for Dpi.
    void Load(HINSTANCE Instance, const int* IconIds, int Count, UINT Dpi);

private:
    int FWidth;
    int FHeight;
    TImageListHandle FHandle;
};
