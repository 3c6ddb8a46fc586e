// Hears a process's live regions the way screen readers do: from a process
// of its own, a hook for the live-region event out of context, which gets
// the object the event names and reads its name, what NVDA and Narrator
// speak. Prints "ready" once the hook is set, then one line a heard event,
// in UTF-8: "WINDOW OBJECT CHILD NAME" (the window's handle in decimal).
// Ends once it has heard the name LAST.
//
//   hear_live_region PID LAST

#include <windows.h>
#include <oleacc.h>

#include <cwchar>
#include <deque>
#include <string>

namespace {

constexpr DWORD EventLiveRegionChanged = 0x8019;
const wchar_t* Last = L"";

void Print(const std::wstring& Line)
{
    const std::wstring Text = Line + L"\n";
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string Bytes(static_cast<size_t>(Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Bytes.data(), Size, nullptr,
                        nullptr);
    DWORD Written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
}

struct TEvent {
    HWND Window;
    LONG Object;
    LONG Child;
};
std::deque<TEvent> Waiting;

// Called inside the hook's wait for the window's answer too, when a later
// event comes in then: so each event is only noted here, and read in turn
// from the message loop, as NVDA does, in the order raised.
void CALLBACK Heard(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD)
{
    if (Event != EventLiveRegionChanged)
        return;
    Waiting.push_back({Window, Object, Child});
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// Reads the name of the object the event names; false after the last.
bool Read(const TEvent& Heard)
{
    const HWND Window = Heard.Window;
    const LONG Object = Heard.Object, Child = Heard.Child;
    std::wstring Name = L"(no object)";
    IAccessible* Accessible = nullptr;
    VARIANT Which;
    VariantInit(&Which);
    if (SUCCEEDED(AccessibleObjectFromEvent(Window, static_cast<DWORD>(Object), static_cast<DWORD>(Child),
                                            &Accessible, &Which)) &&
        Accessible) {
        BSTR Text = nullptr;
        Name = SUCCEEDED(Accessible->get_accName(Which, &Text)) && Text ? Text : L"";
        SysFreeString(Text);
        Accessible->Release();
    }
    VariantClear(&Which);
    Print(std::to_wstring(reinterpret_cast<UINT_PTR>(Window)) + L" " + std::to_wstring(Object) + L" " +
          std::to_wstring(Child) + L" " + Name);
    return Name != Last;
}

} // namespace

int wmain(int Count, wchar_t** Arguments)
{
    if (Count != 3)
        return 2;
    const DWORD Process = static_cast<DWORD>(std::wcstoul(Arguments[1], nullptr, 10));
    Last = Arguments[2];
    CoInitialize(nullptr);
    const HWINEVENTHOOK Hook = SetWinEventHook(EventLiveRegionChanged, EventLiveRegionChanged, nullptr, Heard,
                                               Process, 0, WINEVENT_OUTOFCONTEXT);
    if (!Hook)
        return 1;
    Print(L"ready");
    MSG Message;
    bool Listening = true;
    while (Listening && GetMessageW(&Message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&Message);
        while (Listening && !Waiting.empty()) {
            const TEvent Next = Waiting.front();
            Waiting.pop_front();
            Listening = Read(Next);
        }
    }
    UnhookWinEvent(Hook);
    CoUninitialize();
    return 0;
}
