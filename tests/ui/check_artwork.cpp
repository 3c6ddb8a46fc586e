// check_artwork SHOT X Y SCALE: whether the screenshot SHOT shows the
// button's picture drawn in the screen's own pixels. X and Y are the
// window's top left corner in logical pixels, SCALE the screen's scale;
// the picture sits 16 logical pixels in from it (the button 8, the picture
// 8 more), 32 logical pixels square.
// Exit 0 when the pixels there are the artwork drawn at 32 x SCALE pixels
// over the button's face (in its normal or its bright tone, for a pointer
// that rests on the button), 1 when not, 2 on a usage or file error.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "uArtwork.h"

namespace {

// The largest difference of one colour channel between the artwork over
// the face and the screenshot's square at Left, Top.
int Difference(const QImage& Shot, int Left, int Top, const QImage& Artwork)
{
    const int Side = Artwork.width();
    if (Left < 0 || Top < 0 || Left + Side > Shot.width() || Top + Side > Shot.height())
        return std::numeric_limits<int>::max();
    // The artwork leaves its top left corner clear: that is the face.
    QImage Expected(Side, Side, QImage::Format_ARGB32);
    Expected.fill(Shot.pixel(Left, Top));
    QPainter(&Expected).drawImage(0, 0, Artwork);
    int Worst = 0;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const QRgb A = Shot.pixel(Left + X, Top + Y), B = Expected.pixel(X, Y);
            Worst = std::max({Worst, std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                              std::abs(qBlue(A) - qBlue(B))});
        }
    return Worst;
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
    const double X = std::atof(argv[2]), Y = std::atof(argv[3]), Scale = std::atof(argv[4]);
    const int Side = qRound(32 * Scale);
    const int Left = qRound((X + 16) * Scale), Top = qRound((Y + 16) * Scale);
    int Best = std::numeric_limits<int>::max();
    for (TArtworkTone Tone : {TArtworkTone::Normal, TArtworkTone::Bright}) {
        const QImage Artwork = DrawFolderArrow(Side, Tone);
        // A fractional scale may put the corner half a pixel either way.
        for (int Dy = -1; Dy <= 1; ++Dy)
            for (int Dx = -1; Dx <= 1; ++Dx)
                Best = std::min(Best, Difference(Shot, Left + Dx, Top + Dy, Artwork));
    }
    if (Best <= 2) {
        std::printf("the button's picture is the artwork drawn at %d pixels\n", Side);
        return 0;
    }
    std::printf("the button's picture at (%d, %d) is not the artwork drawn at %d pixels (off by up to %d)\n", Left, Top,
                Side, Best);
    return 1;
}
