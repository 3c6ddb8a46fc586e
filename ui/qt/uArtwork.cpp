#include "uArtwork.h"

#include <QIcon>
#include <QPainter>
#include <QPolygonF>

namespace {

QColor Toned(QColor Color, TArtworkTone Tone)
{
    switch (Tone) {
    case TArtworkTone::Grey: {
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
    P.scale(Size / 32.0, Size / 32.0);

    const QColor Back = Toned(QColor(0xD9, 0xA4, 0x1E), Tone);
    const QColor Front = Toned(QColor(0xF7, 0xC9, 0x4A), Tone);
    const QColor Edge = Toned(QColor(0x9A, 0x6B, 0x0C), Tone);
    const QColor Arrow = Toned(QColor(0x2E, 0xA0, 0x3C), Tone);
    const QColor ArrowEdge = Toned(QColor(0x17, 0x62, 0x21), Tone);

    // Outlines on a 32 x 32 grid, filled in this order: the back wall with
    // its tab, the front flap tilted open, and the arrow pointing down into
    // the folder.
    const auto Shape = [&](QColor Fill, QColor Outline, std::initializer_list<QPointF> Corners) {
        P.setPen(QPen(Outline, 1));
        P.setBrush(Fill);
        P.drawPolygon(QPolygonF(Corners));
    };
    Shape(Back, Edge, {{2, 11}, {2, 27}, {27, 27}, {27, 13}, {14, 13}, {12, 10}, {3, 10}});
    Shape(Front, Edge, {{2, 27}, {7, 17}, {31, 17}, {27, 27}});
    Shape(Arrow, ArrowEdge, {{15, 1}, {21, 1}, {21, 10}, {25, 10}, {18, 19}, {11, 10}, {15, 10}});
    P.end();
    return Image.convertToFormat(QImage::Format_ARGB32);
}

QIcon ProgramIcon()
{
    QIcon Icon;
    for (int Size : ProgramIconSizes)
        Icon.addPixmap(QPixmap::fromImage(DrawFolderArrow(Size)));
    return Icon;
}
