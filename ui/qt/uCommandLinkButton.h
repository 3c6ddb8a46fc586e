#pragma once
// A command-link button as the window wants it: its caption wraps like its
// note, it shows a focus mark while it has the focus, and Enter or keypad
// Enter press it as Space does, as push buttons do on Windows.

#include <QCommandLinkButton>

class TCommandLinkButton : public QCommandLinkButton {
    Q_OBJECT

public:
    using QCommandLinkButton::QCommandLinkButton;

    // Where the caption and the note go at the button's present width,
    // wrapped, whether or not the button is tall enough to show them whole.
    QRect CaptionRect() const;
    QRect NoteRect() const;
    // The narrowest width that cuts no word, and the height that shows
    // caption and note whole at a width.
    int TextWidthNeeded() const;
    int TextHeightNeeded(int Width) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QFont CaptionFont() const;
    int TextLeft() const;
    QRect TextArea() const;
};
