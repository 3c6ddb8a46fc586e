// check_artwork SHOT X Y SCALE: whether the screenshot SHOT shows the
// button's picture drawn in the screen's own pixels. X and Y are the
// window's top left corner in logical pixels, SCALE the screen's scale;
// the picture sits 16 logical pixels in from it (the button 8, the picture
// 8 more), 32 logical pixels square. X and Y given as "find": the shot is
// of the window with its frame, whose size this doesn't know, and the
// picture is looked for in its top left corner.
// Exit 0 when the pixels there are the artwork drawn at 32 x SCALE pixels
// over the button's face (in its normal or its bright tone, for a pointer
// that rests on the button), 1 when not, 2 on a usage or file error.
// Where the window's 320 x 223 logical pixels are no whole number of the
// screen's (223 x 1.5), the compositor resamples it to fit, and no pixel
// is exact: there the picture must be much nearer the artwork drawn at
// that size than the 32-pixel picture scaled to it.

#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "uArtwork.h"

namespace {

struct TDifference {
    int Worst = std::numeric_limits<int>::max(); // of one colour channel
    double Mean = std::numeric_limits<double>::max();
};

// How far the screenshot's square at Left, Top is from the artwork over the
// button's face.
TDifference Difference(const QImage& Shot, int Left, int Top, const QImage& Artwork)
{
    const int Side = Artwork.width();
    if (Left < 0 || Top < 0 || Left + Side > Shot.width() || Top + Side > Shot.height())
        return {};
    // The artwork leaves its top left corner clear: that is the face.
    QImage Expected(Side, Side, QImage::Format_ARGB32);
    Expected.fill(Shot.pixel(Left, Top));
    QPainter(&Expected).drawImage(0, 0, Artwork);
    TDifference Result{0, 0.0};
    long Sum = 0;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const QRgb A = Shot.pixel(Left + X, Top + Y), B = Expected.pixel(X, Y);
            for (const int D : {std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                                std::abs(qBlue(A) - qBlue(B))}) {
                Result.Worst = std::max(Result.Worst, D);
                Sum += D;
            }
        }
    Result.Mean = static_cast<double>(Sum) / (3.0 * Side * Side);
    return Result;
}

// The nearest of the artworks to the screenshot around Left, Top.
TDifference Nearest(const QImage& Shot, int Left, int Top, const QList<QImage>& Artworks)
{
    TDifference Best;
    for (const QImage& Artwork : Artworks)
        // A fractional scale may put the corner a pixel either way.
        for (int Dy = -1; Dy <= 1; ++Dy)
            for (int Dx = -1; Dx <= 1; ++Dx) {
                const TDifference D = Difference(Shot, Left + Dx, Top + Dy, Artwork);
                if (D.Mean < Best.Mean)
                    Best = D;
            }
    return Best;
}

// Where in the shot's top left corner the picture is nearest the artwork:
// its top left pixel, or (-1, -1).
QPoint Find(const QImage& Shot, const QImage& Artwork, double Scale)
{
    const int Reach = qRound(120 * Scale);
    QPoint Best(-1, -1);
    double BestMean = std::numeric_limits<double>::max();
    // A coarse look at a few pixels of each place first: the artwork's
    // opaque pixels are few enough to try every place with.
    QList<QPoint> Opaque;
    for (int Y = 0; Y < Artwork.height(); Y += 3)
        for (int X = 0; X < Artwork.width(); X += 3)
            if (qAlpha(Artwork.pixel(X, Y)) == 255)
                Opaque << QPoint(X, Y);
    for (int Top = 0; Top <= std::min(Reach, Shot.height() - Artwork.height()); ++Top)
        for (int Left = 0; Left <= std::min(Reach, Shot.width() - Artwork.width()); ++Left) {
            long Sum = 0;
            for (const QPoint& P : Opaque) {
                const QRgb A = Shot.pixel(Left + P.x(), Top + P.y()), B = Artwork.pixel(P);
                Sum += std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B));
            }
            const double Mean = static_cast<double>(Sum) / std::max<qsizetype>(1, Opaque.size());
            if (Mean < BestMean) {
                BestMean = Mean;
                Best = QPoint(Left, Top);
            }
        }
    return Best;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    if (argc != 5) {
        std::fputs("usage: check_artwork SHOT X Y SCALE\n", stderr);
        return 2;
    }
    const QImage Shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (Shot.isNull()) {
        std::fprintf(stderr, "check_artwork: can't read %s\n", argv[1]);
        return 2;
    }
    const double Scale = std::atof(argv[4]);
    const int Side = qRound(32 * Scale);
    int Left = 0, Top = 0;
    if (std::string_view(argv[2]) == "find" && std::string_view(argv[3]) == "find") {
        const QPoint At = Find(Shot, DrawFolderArrow(Side, TArtworkTone::Normal), Scale);
        Left = At.x();
        Top = At.y();
    } else {
        Left = qRound((std::atof(argv[2]) + 16) * Scale);
        Top = qRound((std::atof(argv[3]) + 16) * Scale);
    }
    QList<QImage> Drawn, Scaled;
    for (TArtworkTone Tone : {TArtworkTone::Normal, TArtworkTone::Bright}) {
        Drawn << DrawFolderArrow(Side, Tone);
        Scaled << DrawFolderArrow(32, Tone).scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const TDifference Exact = Nearest(Shot, Left, Top, Drawn);
    const bool Whole = std::fmod(320 * Scale, 1.0) == 0 && std::fmod(223 * Scale, 1.0) == 0;
    if (Whole && Exact.Worst <= 2) {
        std::printf("the button's picture is the artwork drawn at %d pixels\n", Side);
        return 0;
    }
    const TDifference Blurred = Nearest(Shot, Left, Top, Scaled);
    if (!Whole && Exact.Mean * 2 < Blurred.Mean) {
        std::printf("the button's picture is the artwork drawn at %d pixels, resampled by the compositor "
                    "(off by %.1f on average; the 32-pixel picture scaled would be off by %.1f)\n",
                    Side, Exact.Mean, Blurred.Mean);
        return 0;
    }
    std::printf("the button's picture at (%d, %d) is not the artwork drawn at %d pixels (off by up to %d, %.1f on "
                "average; the 32-pixel picture scaled, %.1f)\n",
                Left, Top, Side, Exact.Worst, Exact.Mean, Blurred.Mean);
    return 1;
}
