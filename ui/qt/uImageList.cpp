#include "uImageList.h"

int TImageList::Add(const QPixmap& Image)
{
    FImages.append(Image);
    return Count() - 1;
}
