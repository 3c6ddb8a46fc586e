#include "uDrawnIconEngine.h"

#include <QLibraryInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <utility>

TDrawnIconEngine::TDrawnIconEngine(TDraw Draw, QList<QSize> Sizes) : FDraw(std::move(Draw)), FSizes(std::move(Sizes))
{
}

QPixmap TDrawnIconEngine::Drawn(int DeviceSide, QIcon::Mode Mode, qreal Scale) const
{
    if (DeviceSide <= 0)
        return {};
    QPixmap Picture = QPixmap::fromImage(FDraw(DeviceSide, Mode));
    Picture.setDevicePixelRatio(Scale);
    return Picture;
}

namespace {

int DeviceSide(int Side, qreal Scale) { return Side > 0 ? qMax(1, qRound(Side * Scale)) : 0; }

} // namespace

void TDrawnIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State)
{
    // The painter's device says how many device pixels one of its own is:
    // the screen's scale for a window, 1 for an image.
    const qreal Scale = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    const int Side = qMin(Rect.width(), Rect.height());
    const QPixmap Picture = Drawn(DeviceSide(Side, Scale), Mode, Scale);
    if (Picture.isNull())
        return;
    const QRect Square(Rect.x() + (Rect.width() - Side) / 2, Rect.y() + (Rect.height() - Side) / 2, Side, Side);
    Painter->drawPixmap(Square, Picture);
}

QSize TDrawnIconEngine::actualSize(const QSize& Size, QIcon::Mode, QIcon::State)
{
    const int Side = qMin(Size.width(), Size.height());
    return {Side, Side};
}

QPixmap TDrawnIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State)
{
    return Drawn(qMin(Size.width(), Size.height()), Mode, 1.0);
}

QPixmap TDrawnIconEngine::scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State, qreal Scale)
{
    // The Qt that asks is the one the program runs on, which may be newer
    // than the one it was built with.
    return ScaledPixmap(Size, Mode, Scale, QLibraryInfo::version());
}

QPixmap TDrawnIconEngine::ScaledPixmap(const QSize& Size, QIcon::Mode Mode, qreal Scale,
                                       const QVersionNumber& AskingQt) const
{
    // Qt before 6.8 asks in device pixels, from 6.8 on in logical ones.
    const int Side = qMin(Size.width(), Size.height());
    if (AskingQt < QVersionNumber(6, 8))
        return Drawn(Side, Mode, Scale);
    return Drawn(DeviceSide(Side, Scale), Mode, Scale);
}

QList<QSize> TDrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State) { return FSizes; }

QString TDrawnIconEngine::key() const { return QStringLiteral("TDrawnIconEngine"); }

QIconEngine* TDrawnIconEngine::clone() const { return new TDrawnIconEngine(FDraw, FSizes); }
