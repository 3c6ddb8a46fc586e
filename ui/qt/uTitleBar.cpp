#include "uTitleBar.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QWindow>
#include <QtMath>

namespace {

// How a decoration of Qt's lays out its title bar, in logical pixels, as
// their screenshots show it: the caption centred on the client area, moved
// right by Shift; the buttons reaching Reach in from the client area's right
// edge; the caption in the interface's font, bold or not, at its own size
// or at PixelSize. Where CentredAsPlain, the caption may be centred by its
// width in the interface's own font, not bold, while drawn bold: then it
// lies right of centre by half the difference.
struct TDecoration {
    bool Bold;
    int PixelSize; // 0: the interface font's own
    int Reach;
    int Shift;
    bool CentredAsPlain;
};

// Qt's Adwaita one (6.8 on, on GNOME): the caption bold, moved right by the
// frame's shadow; the close button's disc, drawn over it, 35 pixels in. It
// centres the caption by its width as last laid out, and lays it out anew
// in the application's font, not bold, whenever the caption is set; it
// learns that the desktop's title bar font is bold from the desktop's
// portal, which answers after the window is made. So the first title bar
// it paints in bold has the caption right of centre by half its extra
// width (4 pixels at 14 points), and keeps it there until it paints the
// title bar again. It does when the window gets the keyboard: where the
// portal answers first, the caption ends centred; where the window got the
// keyboard first (a loaded machine), it stays off centre. Both must leave
// it its room.
constexpr TDecoration Adwaita{true, 0, 35, 12, true};
// Qt's own ("bradient"): the caption at 14 pixels, cut off 74 pixels before
// the right edge, where its three buttons start.
constexpr TDecoration Bradient{false, 14, 74, 0, false};
// Between the caption and where the decoration cuts it or puts a button.
constexpr int Clearance = 6;

// KWin's Breeze (Plasma's own title bar, which KWin draws on Wayland) puts
// the caption between its buttons and elides its middle where it has no
// room. The room it needs beside the caption grows with the title bar's
// font, in steps (its buttons' size follows the font): measured in a
// Plasma 6.3 session (KWin 6.3) on Wayland at scale 2, with Breeze's
// default buttons only (the window's menu on the left; minimize, maximize
// and close on the right), the narrowest client area that shows the
// caption whole, less the caption's advance in that font, is from 5.3 to
// 6.45 times the font's height at every size tried from 8 to 24 points
// (Noto Sans: 92 pixels at 8, 109 at 10, 108 at 11, 139 at 12, 155 at 14,
// 184 at 16, 201 at 18, 231 at 20, 276 at 24). The window takes 6.5 of
// them, which leaves as little as 2 pixels (at 16 points), and Clearance
// on each side of the centred caption on top, as for Qt's decorations.
constexpr double BreezeRoom = 6.5;

bool OnDesktop(const char* Name)
{
    for (const QByteArray& Desktop : qgetenv("XDG_CURRENT_DESKTOP").split(':'))
        if (Desktop.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A Plasma 6 session, as it tells its programs: the one the Breeze rule was
// measured in. There KDE's platform theme gives Qt the title bar's font
// from the desktop's settings; Plasma 5's has none for Qt 6.
bool InPlasma6Session()
{
    bool Number = false;
    const int Version = qEnvironmentVariableIntValue("KDE_SESSION_VERSION", &Number);
    return OnDesktop("KDE") && Number && Version >= 6;
}

bool AdwaitaInstalled()
{
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/wayland-decoration-client/libadwaita.so"));
}

// The decoration Qt takes: the one asked for, else on GNOME its Adwaita one
// where Qt has it, else its own.
const TDecoration& Decoration()
{
    const QByteArray Asked = qgetenv("QT_WAYLAND_DECORATION");
    if (!Asked.isEmpty())
        return Asked == "adwaita" ? Adwaita : Bradient;
    return OnDesktop("GNOME") && AdwaitaInstalled() ? Adwaita : Bradient;
}

// The room Qt's decoration needs for the caption, in the interface's font.
int QtDecorationWidthNeeded(const QWindow& Window)
{
    const TDecoration& Layout = Decoration();
    const QFont Plain = QGuiApplication::font();
    QFont Font = Plain;
    Font.setBold(Layout.Bold);
    if (Layout.PixelSize > 0)
        Font.setPixelSize(Layout.PixelSize);
    const qreal Caption = QFontMetricsF(Font).horizontalAdvance(Window.title());
    // Centred as the plain one, the bold caption reaches further right by
    // half its extra width; the window grows by all of it, which leaves the
    // caption off centre the room a centred one had.
    const qreal Drift = Layout.CentredAsPlain
                            ? qMax(0.0, Caption - QFontMetricsF(Plain).horizontalAdvance(Window.title()))
                            : 0.0;
    return qCeil(Caption) + qCeil(Drift) + 2 * (Layout.Reach + Layout.Shift + Clearance);
}

// The room Breeze needs, in the title bar's font as KDE's platform theme
// gives it from the desktop's settings ([WM] activeFont), which KWin's own
// Qt takes too.
int BreezeWidthNeeded(const QWindow& Window)
{
    const QFontMetricsF Metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return qCeil(Metrics.horizontalAdvance(Window.title()) + BreezeRoom * Metrics.height()) + 2 * Clearance;
}

} // namespace

int TitleBarWidthNeeded(const QWindow& Window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return 0;
    // Where the desktop draws the title bar, Qt gives the window no frame
    // of its own on Wayland: in a Plasma 6 session, Breeze's; elsewhere
    // (sway; Plasma 5, whose title bar font Qt 6 is not told) none whose
    // room is known.
    const QMargins Frame = Window.frameMargins();
    int Needed = 0;
    if (Frame.top() > 0)
        Needed = QtDecorationWidthNeeded(Window);
    else if (InPlasma6Session())
        Needed = BreezeWidthNeeded(Window);
    else
        return 0;
    if (const QScreen* Screen = Window.screen())
        Needed = qMin(Needed, Screen->availableGeometry().width() - Frame.left() - Frame.right());
    return Needed;
}
