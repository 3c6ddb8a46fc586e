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

QRect TCommandLinkButton::TextArea() const
{
    const int Left = Margin + (icon().isNull() ? 0 : iconSize().width() + Margin);
    return rect().adjusted(Left, Margin, -Margin, -Margin);
}

QRect TCommandLinkButton::CaptionRect() const
{
    const QRect Area = TextArea();
    return QFontMetrics(CaptionFont()).boundingRect(Area, TextFlags, text()) & Area;
}

void TCommandLinkButton::paintEvent(QPaintEvent*)
{
    QStylePainter Painter(this);
    QStyleOptionButton Panel;
    initStyleOption(&Panel);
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
    const QRect Caption = CaptionRect();
    Painter.setFont(CaptionFont());
    Painter.drawText(Caption, TextFlags, text());
    Painter.setFont(font());
    QRect Note = TextArea();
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
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && !Event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QCommandLinkButton::keyPressEvent(Event);
}
