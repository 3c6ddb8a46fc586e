/*
 * Keeps drawing functions instead of pixels and calls them when a pixmap or icon needs its
 * picture.
 */
#include "uImageList.h"

#include <utility>

#include "uDrawnIconEngine.h"

int TImageList::Add(TDraw Draw)
{
    FImages.append(std::move(Draw));
    return Count() - 1;
}

QPixmap TImageList::Image(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return QPixmap::fromImage(FImages[Index](qMin(FWidth, FHeight)));
}

QIcon TImageList::Icon(int Normal, int Disabled) const
{
    if (Normal < 0 || Normal >= Count() || Disabled < 0 || Disabled >= Count())
        return {};
    // The icon's function holds copies of both, so it stays usable after the list changes or is
    // destroyed.
    const TDraw NormalImage = FImages[Normal], DisabledImage = FImages[Disabled];
    return QIcon(new TDrawnIconEngine(
        [NormalImage, DisabledImage](int Side, QIcon::Mode Mode) {
            // Modes other than Disabled, such as Active and Selected, show the normal image.
            return Mode == QIcon::Disabled ? DisabledImage(Side) : NormalImage(Side);
        },
        {QSize(FWidth, FHeight)}));
}
