#pragma once
// Answers the modal dialogs a click opens, one step per dialog, in order:
// each step gets the next modal window that appears. What a step can't do
// to a dialog it reports through GoogleTest.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class TModalScript {
public:
    using TStep = std::function<void(QWidget*)>;

    explicit TModalScript(std::vector<TStep> Steps);
    ~TModalScript();

    // Steps that never got a dialog.
    size_t Left() const { return FSteps.size() - FNext; }

private:
    void Poll();

    std::vector<TStep> FSteps;
    size_t FNext = 0;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};
