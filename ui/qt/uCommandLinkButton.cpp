/*
 * Measures and paints a button whose bold caption and plain note both wrap beside an optional
 * icon. The measuring methods and paintEvent share the same margins, fonts and text flags, so a
 * size worked out by TextWidthNeeded and TextHeightNeeded fits what is drawn. A change to the
 * spacing or a font in one of them has to be made in the others as well.
 */
#include "uCommandLinkButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr int Margin = 8;      // around the image and the text
constexpr int NoteSpacing = 2; // between caption and note
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

QFont TCommandLinkButton::CaptionFont() const
{
    QFont Caption = font();
    Caption.setBold(true);
    return Caption;
}

QRect TCommandLinkButton::TextArea() const { return rect().adjusted(TextLeft(), Margin, -Margin, -Margin); }

// The icon brings a second margin with it: one 20 pixels wide puts the text at 8 + 20 + 8 = 36,
// and without an icon it starts at 8.
int TCommandLinkButton::TextLeft() const { return Margin + (icon().isNull() ? 0 : iconSize().width() + Margin); }

QRect TCommandLinkButton::CaptionRect() const
{
    return QFontMetrics(CaptionFont()).boundingRect(TextArea(), TextFlags, text());
}

QRect TCommandLinkButton::NoteRect() const
{
    QRect Area = TextArea();
    // bottom() is the last row inside the rectangle, hence the 1: a caption at top 8 and 17 high
    // ends at row 24, and the note starts at 27.
    Area.setTop(CaptionRect().bottom() + 1 + NoteSpacing);
    return QFontMetrics(font()).boundingRect(Area, TextFlags, description());
}

int TCommandLinkButton::TextWidthNeeded() const
{
    // Wrapped at every space, the widest line is the widest word: the text
    // is cut at no narrower width.
    const QRect Narrowest(0, 0, 1, QWIDGETSIZE_MAX);
    const int Widest = qMax(QFontMetrics(CaptionFont()).boundingRect(Narrowest, TextFlags, text()).width(),
                            QFontMetrics(font()).boundingRect(Narrowest, TextFlags, description()).width());
    return TextLeft() + Widest + Margin;
}

int TCommandLinkButton::TextHeightNeeded(int Width) const
{
    // At width 200 with a 20 pixel icon the text column is 200 - 36 - 8 = 156 wide. The lower
    // bound of 1 keeps the column from being empty or negative on a very narrow button.
    const QRect Column(0, 0, qMax(1, Width - TextLeft() - Margin), QWIDGETSIZE_MAX);
    const int Text = QFontMetrics(CaptionFont()).boundingRect(Column, TextFlags, text()).height() + NoteSpacing +
                     QFontMetrics(font()).boundingRect(Column, TextFlags, description()).height();
    const int Image = icon().isNull() ? 0 : iconSize().height();
    // The taller of text and icon decides: text 49 high beside a 20 pixel icon gives 8 + 49 + 8 =
    // 65.
    return Margin + qMax(Text, Image) + Margin;
}

void TCommandLinkButton::paintEvent(QPaintEvent*)
{
    QStylePainter Painter(this);
    QStyleOptionButton Panel;
    initStyleOption(&Panel);
    // The style draws only the panel; icon and text follow by hand, where both can wrap and be
    // placed.
    Panel.text.clear();
    Panel.icon = QIcon();
    // Flat but for the mouse over it or a press, as command links are.
    const bool Lit = Panel.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    if (!Lit)
        Panel.features |= QStyleOptionButton::Flat;
    Painter.drawControl(QStyle::CE_PushButtonBevel, Panel);

    const QIcon::Mode Mode = !isEnabled() ? QIcon::Disabled : QIcon::Normal;
    if (!icon().isNull())
        icon().paint(&Painter, QRect(QPoint(Margin, Margin), iconSize()), Qt::AlignCenter, Mode);

    Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect Area = TextArea();
    // On a button too short for its caption, the caption is cut at the text area's bottom margin.
    const QRect Caption = CaptionRect() & Area;
    Painter.setFont(CaptionFont());
    Painter.drawText(Caption, TextFlags, text());
    Painter.setFont(font());
    QRect Note = Area;
    Note.setTop(Caption.bottom() + 1 + NoteSpacing);
    Painter.drawText(Note, TextFlags, description());

    if (hasFocus()) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(this);
        Focus.rect = rect().adjusted(3, 3, -3, -3);
        Focus.backgroundColor = palette().color(QPalette::Button);
        Painter.drawPrimitive(QStyle::PE_FrameFocusRect, Focus);
    }
}

void TCommandLinkButton::keyPressEvent(QKeyEvent* Event)
{
    // A held key presses the button once; its repeats go to the base class.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && !Event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QCommandLinkButton::keyPressEvent(Event);
}
