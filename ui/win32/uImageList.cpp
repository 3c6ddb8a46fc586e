#include "uImageList.h"

void TImageList::Load(HINSTANCE Instance, const int* IconIds, int Count, UINT Dpi)
{
    FScaledWidth = MulDiv(FWidth, static_cast<int>(Dpi), USER_DEFAULT_SCREEN_DPI);
    const int ScaledHeight = MulDiv(FHeight, static_cast<int>(Dpi), USER_DEFAULT_SCREEN_DPI);
    // 32-bit colour with alpha, drawn transparent.
    FHandle.Reset(ImageList_Create(FScaledWidth, ScaledHeight, ILC_COLOR32, Count, 0));
    for (int I = 0; I < Count; ++I) {
        // The icon file holds several sizes; the system picks the nearest.
        TIconHandle Icon(static_cast<HICON>(
            LoadImageW(Instance, MAKEINTRESOURCEW(IconIds[I]), IMAGE_ICON, FScaledWidth, ScaledHeight, 0)));
        ImageList_AddIcon(FHandle.Get(), Icon.Get());
    }
}
