#pragma once
// A list of same-sized images that controls refer to by index. Each image
// is drawn, not stored, so that a control can show it at its screen's pixel
// ratio: Width x Height are its size in logical pixels.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <functional>

class TImageList {
public:
    // Draws the image Side x Side pixels.
    using TDraw = std::function<QImage(int Side)>;

    TImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Returns the new image's index.
    int Add(TDraw Draw);
    // The image at the list's own size, one pixel a logical pixel.
    QPixmap Image(int Index) const;
    // An icon of the image Normal, and Disabled for a disabled control,
    // drawn in as many pixels as the place it is painted has.
    QIcon Icon(int Normal, int Disabled) const;

private:
    int FWidth;
    int FHeight;
    QList<TDraw> FImages;
};
