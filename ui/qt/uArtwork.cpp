#include "uArtwork.h"

#include <QIcon>
#include <QList>
#include <QPainter>
#include <QPolygonF>

#include "uDrawnIconEngine.h"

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
    // Drawn without antialiasing at Scale times the size, then each pixel
    // is the plain average of its Scale x Scale samples. Unlike the painter's
    // own antialiasing, whose blending takes a different path on each CPU,
    // this gives the same bytes on every machine.
    constexpr int Scale = 8;
    QImage Big(Size * Scale, Size * Scale, QImage::Format_ARGB32);
    Big.fill(Qt::transparent);
    QPainter P(&Big);
    P.scale(Size * Scale / 32.0, Size * Scale / 32.0);

    const QColor Back = Toned(QColor(0xD9, 0xA4, 0x1E), Tone);
    const QColor Front = Toned(QColor(0xF7, 0xC9, 0x4A), Tone);
    const QColor Edge = Toned(QColor(0x9A, 0x6B, 0x0C), Tone);
    const QColor Arrow = Toned(QColor(0x2E, 0xA0, 0x3C), Tone);
    const QColor ArrowEdge = Toned(QColor(0x17, 0x62, 0x21), Tone);

    // Outlines on a 32 x 32 grid, filled in this order: the back wall with
    // its tab, the front flap tilted open, and the arrow pointing down into
    // the folder. Every colour is opaque, so each sample is either a colour
    // or nothing.
    const auto Shape = [&](QColor Fill, QColor Outline, std::initializer_list<QPointF> Corners) {
        P.setPen(QPen(Outline, 1));
        P.setBrush(Fill);
        P.drawPolygon(QPolygonF(Corners));
    };
    Shape(Back, Edge, {{2, 11}, {2, 27}, {27, 27}, {27, 13}, {14, 13}, {12, 10}, {3, 10}});
    Shape(Front, Edge, {{2, 27}, {7, 17}, {31, 17}, {27, 27}});
    Shape(Arrow, ArrowEdge, {{15, 1}, {21, 1}, {21, 10}, {25, 10}, {18, 19}, {11, 10}, {15, 10}});
    P.end();

    QImage Image(Size, Size, QImage::Format_ARGB32);
    for (int Y = 0; Y < Size; ++Y) {
        auto* Out = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < Size; ++X) {
            int Covered = 0, R = 0, G = 0, B = 0;
            for (int Sy = 0; Sy < Scale; ++Sy) {
                const auto* In = reinterpret_cast<const QRgb*>(Big.constScanLine(Y * Scale + Sy)) + X * Scale;
                for (int Sx = 0; Sx < Scale; ++Sx) {
                    if (qAlpha(In[Sx]) == 0)
                        continue;
                    ++Covered;
                    R += qRed(In[Sx]);
                    G += qGreen(In[Sx]);
                    B += qBlue(In[Sx]);
                }
            }
            const auto Mean = [Covered](int Sum) { return (2 * Sum + Covered) / (2 * Covered); };
            constexpr int Samples = Scale * Scale;
            Out[X] = Covered == 0 ? qRgba(0, 0, 0, 0)
                                  : qRgba(Mean(R), Mean(G), Mean(B), (2 * 255 * Covered + Samples) / (2 * Samples));
        }
    }
    return Image;
}

QIcon ProgramIcon()
{
    QList<QSize> Sizes;
    for (int Size : ProgramIconSizes)
        Sizes << QSize(Size, Size);
    return QIcon(new TDrawnIconEngine([](int Side, QIcon::Mode) { return DrawFolderArrow(Side); }, Sizes));
}
