#pragma once
// Answers the modal windows a click opens, from a thread of its own, the way
// a user would: it waits for each window to appear (polling, with a time-out),
// then types into it and confirms or cancels. Steps run in order, each on the
// next window that matches it. What a step can't do it reports through
// GoogleTest.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TDialogDriver {
public:
    using TAction = std::function<void(HWND Dialog)>;
    struct TStep {
        std::wstring Caption; // the dialog's caption; empty matches any dialog
        TAction Action;
    };

    explicit TDialogDriver(std::vector<TStep> Steps);
    // Stops a step still waiting and waits for the thread.
    ~TDialogDriver();

    // Waits until every step has run or given up; returns how many ran.
    size_t Wait();
    size_t Count() const { return FSteps.size(); }

    // Helpers for actions, safe to call from the driver's thread.
    static std::vector<HWND> Children(HWND Parent, const wchar_t* Class);
    static std::wstring Text(HWND Window);
    static std::wstring ClassOf(HWND Window);
    // Selects what the edit holds and types Text over it, key by key.
    static void Type(HWND Edit, const std::wstring& Text);
    // Presses the dialog's button with this id (IDOK, IDCANCEL).
    static void Press(HWND Dialog, int Id);

private:
    void Run();
    void CloseAll();

    std::vector<TStep> FSteps;
    std::atomic<size_t> FDone{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Runs the window's messages until Done() or the time-out passes.
bool PumpUntil(const std::function<bool()>& Done, DWORD TimeoutMs = 20000);
