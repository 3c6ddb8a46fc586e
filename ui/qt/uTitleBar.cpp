#include "uTitleBar.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFont>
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
// or at PixelSize.
struct TDecoration {
    bool Bold;
    int PixelSize; // 0: the interface font's own
    int Reach;
    int Shift;
};

// Qt's Adwaita one (6.8 on, on GNOME): the caption bold, moved right by the
// frame's shadow; the close button's disc, drawn over it, 35 pixels in.
constexpr TDecoration Adwaita{true, 0, 35, 12};
// Qt's own ("bradient"): the caption at 14 pixels, cut off 74 pixels before
// the right edge, where its three buttons start.
constexpr TDecoration Bradient{false, 14, 74, 0};
// Between the caption and where the decoration cuts it or puts a button.
constexpr int Clearance = 6;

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
    for (const QByteArray& Desktop : qgetenv("XDG_CURRENT_DESKTOP").split(':'))
        if (Desktop.compare("GNOME", Qt::CaseInsensitive) == 0 && AdwaitaInstalled())
            return Adwaita;
    return Bradient;
}

} // namespace

int TitleBarWidthNeeded(const QWindow& Window)
{
    // Where the desktop draws the title bar, Qt gives the window no frame
    // of its own on Wayland.
    const QMargins Frame = Window.frameMargins();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || Frame.top() <= 0)
        return 0;
    const TDecoration& Layout = Decoration();
    QFont Font = QGuiApplication::font();
    Font.setBold(Layout.Bold);
    if (Layout.PixelSize > 0)
        Font.setPixelSize(Layout.PixelSize);
    const int Caption = qCeil(QFontMetricsF(Font).horizontalAdvance(Window.title()));
    int Needed = Caption + 2 * (Layout.Reach + Layout.Shift + Clearance);
    if (const QScreen* Screen = Window.screen())
        Needed = qMin(Needed, Screen->availableGeometry().width() - Frame.left() - Frame.right());
    return Needed;
}
