#pragma once
// An icon that draws its picture at the size it is asked for, in device
// pixels: sharp at any screen scale, whole or fractional, where a set of
// fixed pixmaps would be scaled up or down.

#include <QIconEngine>
#include <QList>
#include <QVersionNumber>
#include <functional>

class TDrawnIconEngine : public QIconEngine {
public:
    // Draws the picture Side x Side device pixels for a mode of the icon.
    using TDraw = std::function<QImage(int Side, QIcon::Mode Mode)>;

    // Sizes are the ones the icon says it has, for those that ask (X11's
    // window icon takes one picture of each).
    TDrawnIconEngine(TDraw Draw, QList<QSize> Sizes);

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override;
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override { return false; }

    // scaledPixmap as the Qt of version AskingQt means it: the size in
    // device pixels before 6.8, in logical ones from 6.8 on.
    QPixmap ScaledPixmap(const QSize& Size, QIcon::Mode Mode, qreal Scale, const QVersionNumber& AskingQt) const;

private:
    // The picture DeviceSide pixels square, tagged with the ratio Scale of
    // device pixels to logical ones.
    QPixmap Drawn(int DeviceSide, QIcon::Mode Mode, qreal Scale) const;

    TDraw FDraw;
    QList<QSize> FSizes;
};
