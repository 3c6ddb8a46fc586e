#pragma once
// A command-link button as the window wants it: its caption wraps like its
// note, it shows a focus mark while it has the focus, and Enter or keypad
// Enter press it as Space does, as push buttons do on Windows.

#include <QCommandLinkButton>

class TCommandLinkButton : public QCommandLinkButton {
    Q_OBJECT

public:
    using QCommandLinkButton::QCommandLinkButton;

    // Where the caption goes at the button's present width, wrapped.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QFont CaptionFont() const;
    QRect TextArea() const;
};
