/*
 * A timer, which also fires inside a dialog's own event loop, hands a newly active modal window to
 * the next step.
 */
#include "TModalScript.h"

#include <QApplication>
#include <utility>

TModalScript::TModalScript(std::vector<TStep> Steps) : FSteps(std::move(Steps))
{
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

TModalScript::~TModalScript() { FTimer.stop(); }

void TModalScript::Poll()
{
    QWidget* Modal = QApplication::activeModalWidget();
    if (Modal == nullptr || Modal == FLast || FNext >= FSteps.size() || !Modal->isVisible())
        return;
    // Set before the step runs, so that a poll nested in the step skips this dialog.
    FLast = Modal;
    FSteps[FNext++](Modal);
}
