#pragma once
// A list of same-sized images that controls refer to by index.

#include <QList>
#include <QPixmap>

class TImageList {
public:
    TImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Returns the new image's index.
    int Add(const QPixmap& Image);
    QPixmap Image(int Index) const { return FImages.value(Index); }

private:
    int FWidth;
    int FHeight;
    QList<QPixmap> FImages;
};
