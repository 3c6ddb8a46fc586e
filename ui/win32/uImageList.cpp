#include "uImageList.h"

#include "uDpi.h"

int TImageList::ScaledWidth() const
{
    int Width = 0, Height = 0;
    if (FHandle)
        ImageList_GetIconSize(FHandle.Get(), &Width, &Height);
    return Width;
}

void TImageList::Load(HINSTANCE Instance, const int* IconIds, int Count, UINT Dpi)
{
    const int ScaledWidth = Dpi::Scale(FWidth, Dpi);
    const int ScaledHeight = Dpi::Scale(FHeight, Dpi);
    // 32-bit colour with alpha, drawn transparent.
    FHandle.Reset(ImageList_Create(ScaledWidth, ScaledHeight, ILC_COLOR32, Count, 0));
    for (int I = 0; I < Count; ++I) {
        // The icon file holds several sizes; the system picks the nearest.
        TIconHandle Icon(static_cast<HICON>(
            LoadImageW(Instance, MAKEINTRESOURCEW(IconIds[I]), IMAGE_ICON, ScaledWidth, ScaledHeight, 0)));
        ImageList_AddIcon(FHandle.Get(), Icon.Get());
    }
}
