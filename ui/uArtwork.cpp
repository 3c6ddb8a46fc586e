/*
 * Paints the folder and arrow from vector paths at any requested size and tone, and collects the
 * program's sizes into one QIcon. The colours are toned before painting starts, and the shapes go
 * from back to front, so each covers part of the one before.
 */
#include "uArtwork.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor Toned(QColor Color, TArtworkTone Tone)
{
    switch (Tone) {
    case TArtworkTone::Grey: {
        // qGray weighs the channels 11:16:5, so the back wall's (217, 164, 30) becomes 161 in all
        // three.
        const int Grey = qGray(Color.rgb());
        return QColor(Grey, Grey, Grey, Color.alpha());
    }
    case TArtworkTone::Bright:
        return Color.lighter(118);
    case TArtworkTone::Normal:
        break;
    }
    return Color;
}

} // namespace

QImage DrawFolderArrow(int Size, TArtworkTone Tone)
{
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    // The paths use a 32-unit grid. At size 16 the factor is 0.5, so (2, 11) lands on (1, 5.5) and
    // the one-unit pen is half a pixel wide.
    P.scale(Size / 32.0, Size / 32.0);

    const QColor Back = Toned(QColor(0xD9, 0xA4, 0x1E), Tone);
    const QColor Front = Toned(QColor(0xF7, 0xC9, 0x4A), Tone);
    const QColor Edge = Toned(QColor(0x9A, 0x6B, 0x0C), Tone);
    const QColor Arrow = Toned(QColor(0x2E, 0xA0, 0x3C), Tone);
    const QColor ArrowEdge = Toned(QColor(0x17, 0x62, 0x21), Tone);

    // Back wall with its tab.
    QPainterPath BackWall;
    BackWall.moveTo(2, 11);
    BackWall.lineTo(2, 27);
    BackWall.lineTo(27, 27);
    BackWall.lineTo(27, 13);
    BackWall.lineTo(14, 13);
    BackWall.lineTo(12, 10);
    BackWall.lineTo(3, 10);
    BackWall.closeSubpath();
    P.setPen(QPen(Edge, 1));
    P.setBrush(Back);
    P.drawPath(BackWall);

    // Front flap, tilted open.
    QPainterPath Flap;
    Flap.moveTo(2, 27);
    Flap.lineTo(7, 17);
    Flap.lineTo(31, 17);
    Flap.lineTo(27, 27);
    Flap.closeSubpath();
    P.setBrush(Front);
    P.drawPath(Flap);

    // The arrow, pointing down into the folder.
    QPainterPath Down;
    Down.moveTo(15, 1);
    Down.lineTo(21, 1);
    Down.lineTo(21, 10);
    Down.lineTo(25, 10);
    Down.lineTo(18, 19);
    Down.lineTo(11, 10);
    Down.lineTo(15, 10);
    Down.closeSubpath();
    P.setPen(QPen(ArrowEdge, 1));
    P.setBrush(Arrow);
    P.drawPath(Down);
    // Painting must end before the finished image is converted out of the premultiplied format.
    P.end();
    return Image.convertToFormat(QImage::Format_ARGB32);
}

// QPixmap needs a running QGuiApplication, so call this after the application object exists.
QIcon ProgramIcon()
{
    QIcon Icon;
    for (int Size : ProgramIconSizes)
        Icon.addPixmap(QPixmap::fromImage(DrawFolderArrow(Size)));
    return Icon;
}
