// check_caption SHOT SCALE FONT CAPTION [BAR]: whether the title bar in the
// screenshot SHOT (a window with its frame, at the screen's scale SCALE)
// shows CAPTION whole, clear of everything else drawn beside it: the
// title bar's buttons most of all. FONT is the title bar's font as the
// decoration sets it: a family, "Bold" or not, then a size in points or
// pixels ("Cantarell 14px", "Cantarell Bold 11pt"). BAR, where the
// compositor tells it, is the title bar's height in logical pixels from
// the shot's top; without it, the title bar lies within the top 80, its
// shadow included.
// The caption is drawn here in that font, and looked for in the shot's top
// by its first words, which no button covers; then, column by column, the
// shot must have ink wherever the caption drawn here has it (nothing cut
// off), and none where it has none, from a few pixels before the caption
// to a few after it (no button under it or against it); and some button
// must be drawn after it.
// Exit 0 when it is so, 1 when not, 2 on a usage or file error.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Darker than the background by this much (of 255) is ink; by Faint,
// something drawn there all the same (a button's light disc); by Solid, a
// stroke's body, which every renderer draws alike: the faint columns where
// two glyphs meet differ from one to another.
constexpr int Ink = 64, Faint = 12, Solid = 128;
// What the caption keeps clear of on either side, in logical pixels.
constexpr int Gap = 4;

// How much darker than Background each pixel is, 0 where lighter.
std::vector<int> Darkness(const QImage& Image, int Background)
{
    std::vector<int> Result(static_cast<size_t>(Image.width()) * Image.height());
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Result[static_cast<size_t>(Y) * Image.width() + X] = std::max(0, Background - qGray(Image.pixel(X, Y)));
    return Result;
}

// The caption, dark on white, cropped to its ink; Offset moves it right by
// that part of a pixel of the shot's.
QImage Drawn(const QFont& Font, const QString& Caption, double Scale, double Offset)
{
    const int Width = qCeil(Font.pixelSize() > 0 ? Font.pixelSize() : Font.pointSizeF() * 2) * (Caption.size() + 4);
    QImage Image(qCeil(Width * Scale), qCeil(Width * Scale / Caption.size() + 40 * Scale), QImage::Format_ARGB32);
    Image.setDevicePixelRatio(Scale);
    Image.fill(Qt::white);
    {
        QPainter Painter(&Image);
        Painter.setFont(Font);
        Painter.setPen(Qt::black);
        Painter.drawText(QPointF(8 + Offset / Scale, Image.height() / Scale * 0.7), Caption);
    }
    int Left = Image.width(), Right = -1, Top = Image.height(), Bottom = -1;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (255 - qGray(Image.pixel(X, Y)) >= Ink) {
                Left = std::min(Left, X);
                Right = std::max(Right, X);
                Top = std::min(Top, Y);
                Bottom = std::max(Bottom, Y);
            }
    if (Right < 0)
        return {};
    QImage Cropped = Image.copy(Left, Top, Right - Left + 1, Bottom - Top + 1);
    Cropped.setDevicePixelRatio(1);
    return Cropped;
}

// The title bar's background: the commonest grey in the shot's top rows.
int Background(const QImage& Shot, int Rows)
{
    std::vector<int> Count(256);
    for (int Y = 0; Y < std::min(Rows, Shot.height()); ++Y)
        for (int X = 0; X < Shot.width(); ++X)
            if (qAlpha(Shot.pixel(X, Y)) == 255)
                ++Count[qGray(Shot.pixel(X, Y))];
    return static_cast<int>(std::max_element(Count.begin(), Count.end()) - Count.begin());
}

bool ParseFont(const QString& Text, QFont& Font)
{
    QStringList Words = Text.split(u' ', Qt::SkipEmptyParts);
    if (Words.size() < 2)
        return false;
    const QString Size = Words.takeLast();
    bool Bold = false;
    if (Words.size() > 1 && Words.last() == QLatin1String("Bold")) {
        Bold = true;
        Words.removeLast();
    }
    Font = QFont(Words.join(u' '));
    Font.setBold(Bold);
    bool Ok = false;
    if (Size.endsWith(QLatin1String("px"))) {
        const int Pixels = Size.chopped(2).toInt(&Ok);
        if (Ok)
            Font.setPixelSize(Pixels);
    } else if (Size.endsWith(QLatin1String("pt"))) {
        const double Points = Size.chopped(2).toDouble(&Ok);
        if (Ok)
            Font.setPointSizeF(Points);
    }
    return Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    QFont Font;
    if ((argc != 5 && argc != 6) || (argc == 6 && std::atof(argv[5]) <= 0) || !ParseFont(QString::fromLocal8Bit(argv[3]), Font) || std::atof(argv[2]) <= 0) {
        std::fputs("usage: check_caption SHOT SCALE FONT CAPTION [BAR] (FONT as \"Cantarell Bold 11pt\")\n", stderr);
        return 2;
    }
    const QImage Read(QString::fromLocal8Bit(argv[1]));
    if (Read.isNull()) {
        std::fprintf(stderr, "check_caption: can't read %s\n", argv[1]);
        return 2;
    }
    // The frame's shadow, over white as over an empty desktop.
    QImage Shot(Read.size(), QImage::Format_ARGB32);
    Shot.fill(Qt::white);
    QPainter(&Shot).drawImage(0, 0, Read);
    const double Scale = std::atof(argv[2]);
    const QString Caption = QString::fromLocal8Bit(argv[4]);
    // The caption drawn at each quarter of a pixel: glyphs placed between
    // pixels are drawn otherwise, and a decoration places its caption
    // where its layout falls (Breeze's between pixels). The one most like
    // the shot is looked at.
    constexpr int Phases = 4;
    QImage Expected[Phases];
    for (int Phase = 0; Phase < Phases; ++Phase)
        if ((Expected[Phase] = Drawn(Font, Caption, Scale, double(Phase) / Phases)).isNull()) {
            std::fputs("check_caption: the caption draws nothing in that font\n", stderr);
            return 2;
        }

    // The title bar: as tall as the compositor says, else within the
    // window's top 80 logical pixels, its shadow included. Its background
    // is the commonest grey there: a band taller than a bar whose colour
    // is not the window's (Breeze's) would take the window's for it.
    const double Bar = argc == 6 ? std::atof(argv[5]) : 80;
    const int Band = std::min(Shot.height(), qRound(Bar * Scale));
    const int Bg = Background(Shot, Band);
    const std::vector<int> D = Darkness(Shot.copy(0, 0, Shot.width(), Band), Bg);
    const int W = Shot.width();
    auto At = [&](int X, int Y) { return X < 0 || X >= W || Y < 0 || Y >= Band ? 0 : D[static_cast<size_t>(Y) * W + X]; };

    // Where the caption's first third matches best (normalised).
    int Ew = 0, Eh = 0, Lead = 0;
    std::vector<int> E;
    double LeadNorm = 0;
    auto Take = [&](const QImage& Drawing) {
        Ew = Drawing.width();
        Eh = Drawing.height();
        E = Darkness(Drawing, 255);
        Lead = Ew / 3;
        LeadNorm = 0;
        for (int Y = 0; Y < Eh; ++Y)
            for (int X = 0; X < Lead; ++X)
                LeadNorm += double(E[size_t(Y) * Ew + X]) * E[size_t(Y) * Ew + X];
    };
    auto Match = [&](int X, int Y) {
        double Sum = 0, Norm = 0;
        for (int J = 0; J < Eh; ++J)
            for (int I = 0; I < Lead; ++I) {
                const int S = At(X + I, Y + J);
                Sum += double(S) * E[size_t(J) * Ew + I];
                Norm += double(S) * S;
            }
        return Norm > 0 ? Sum / std::sqrt(Norm * LeadNorm) : 0.0;
    };
    double Best = -1;
    int X0 = 0, Y0 = 0, Chosen = 0;
    // Every other place first, at the whole pixel; then each place around
    // the best of those, at each quarter.
    Take(Expected[0]);
    for (int Y = 0; Y + Eh <= Band; Y += 2)
        for (int X = 0; X + Lead <= W; X += 2)
            if (const double M = Match(X, Y); M > Best) {
                Best = M;
                X0 = X;
                Y0 = Y;
            }
    const int CoarseX = X0, CoarseY = Y0;
    for (int Phase = 0; Phase < Phases; ++Phase) {
        Take(Expected[Phase]);
        for (int Y = CoarseY - 2; Y <= CoarseY + 2; ++Y)
            for (int X = CoarseX - 2; X <= CoarseX + 2; ++X)
                if (const double M = Match(X, Y); M > Best) {
                    Best = M;
                    X0 = X;
                    Y0 = Y;
                    Chosen = Phase;
                }
    }
    Take(Expected[Chosen]);
    if (Best < 0.75) {
        std::printf("no caption starting '%s' in %s shows in the title bar (the best match is %.2f alike)\n",
                    qPrintable(Caption.left(Caption.size() / 3)), argv[3], Best);
        return 1;
    }

    // Column by column, from Gap before the caption to Gap after it: ink
    // where the caption has a stroke's body (a pixel either way, as the two
    // may be placed half a pixel apart), none where it has none.
    auto ExpectedInk = [&](int Column) {
        if (Column < 0 || Column >= Ew)
            return 0;
        int Most = 0;
        for (int Y = 0; Y < Eh; ++Y)
            Most = std::max(Most, E[size_t(Y) * Ew + Column]);
        return Most;
    };
    auto ShotInk = [&](int Column, int Pad) {
        int Most = 0;
        for (int Y = Y0 - Pad; Y < Y0 + Eh + Pad; ++Y)
            Most = std::max(Most, At(Column, Y));
        return Most;
    };
    const int Clear = qCeil(Gap * Scale);
    const int Pad = qRound(2 * Scale);
    int Missing = 0, FirstMissing = -1, Stray = 0, FirstStray = -1;
    for (int C = -Clear; C < Ew + Clear; ++C) {
        const bool Inked = ExpectedInk(C - 1) >= Solid && ExpectedInk(C) >= Solid && ExpectedInk(C + 1) >= Solid;
        const bool Blank = ExpectedInk(C - 1) < Faint && ExpectedInk(C) < Faint && ExpectedInk(C + 1) < Faint;
        if (Inked && ShotInk(X0 + C, 0) < Ink / 2) {
            if (FirstMissing < 0)
                FirstMissing = C;
            ++Missing;
        }
        if (Blank && ShotInk(X0 + C, Pad) >= Faint) {
            if (FirstStray < 0)
                FirstStray = C;
            ++Stray;
        }
    }
    // What is drawn next after the caption's last stroke, on its line: the
    // first button.
    int End = X0 + Ew, Next = -1;
    while (End < W && ShotInk(End, Pad) >= Faint)
        ++End;
    for (int X = End; X < W && Next < 0; ++X)
        if (ShotInk(X, Pad) >= Faint)
            Next = X;
    const QString Where = QStringLiteral("at (%1, %2), %3 x %4 pixels, in %5 (%6 alike)")
                              .arg(X0).arg(Y0).arg(Ew).arg(Eh).arg(QString::fromLocal8Bit(argv[3]))
                              .arg(Best, 0, 'f', 2);
    const QString Beside = Next < 0 ? QStringLiteral("nothing is drawn after it")
                                    : QStringLiteral("the next thing drawn %1 pixels after it").arg(Next - End);
    if (Missing > 0) {
        std::printf("the caption %s is cut: %d of its inked columns show nothing, the first %d pixels in (%.0f%% "
                    "along); %s\n",
                    qPrintable(Where), Missing, FirstMissing, 100.0 * FirstMissing / Ew, qPrintable(Beside));
        return 1;
    }
    if (Stray > 0) {
        std::printf("the caption %s has something else drawn %s it: %d columns inked where it has none, the first "
                    "%d pixels in; %s\n",
                    qPrintable(Where), FirstStray >= Ew ? "against" : "over", Stray, FirstStray, qPrintable(Beside));
        return 1;
    }
    // Both of Qt's decorations put their buttons after the caption: with
    // none there, the title bar is not the one looked for.
    if (Next < 0) {
        std::printf("the caption %s shows whole, but no button is drawn after it\n", qPrintable(Where));
        return 1;
    }
    std::printf("the caption is drawn whole %s; %s\n", qPrintable(Where), qPrintable(Beside));
    return 0;
}
