#include "uAnnouncement.h"

#include <uiautomationcore.h>

#include <new>

#include "uComObject.h"
#include "uOsVersion.h"
#include "uSystemLibrary.h"
#include "uWinHandles.h"

namespace {

// Not in the toolchains' headers; the values are the system's.
constexpr int NotificationKindActionCompleted = 2;
constexpr int NotificationProcessingMostRecent = 3;
constexpr int ProviderOptionsServerSide = 0x1;
constexpr int ProviderOptionsUseComThreading = 0x20;
constexpr HRESULT ElementNotAvailable = static_cast<HRESULT>(0x80040201);

// Windows 10 1709, the first with UI Automation's notification.
bool SystemTakesNotifications() { return RealOsIsAtLeast(10, 0, 16299); }

// UI Automation's core is no KnownDLL: taken from the system folder when
// first asked for.
using TClientsAreListening = BOOL(WINAPI*)();
using THostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using TRaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

struct TUiaCore {
    HMODULE Module = SystemLibrary::Load(L"uiautomationcore.dll");
    TClientsAreListening ClientsAreListening =
        SystemLibrary::Function<TClientsAreListening>(Module, "UiaClientsAreListening");
    THostProviderFromHwnd HostProviderFromHwnd =
        SystemLibrary::Function<THostProviderFromHwnd>(Module, "UiaHostProviderFromHwnd");
    TRaiseNotificationEvent RaiseNotificationEvent =
        SystemLibrary::Function<TRaiseNotificationEvent>(Module, "UiaRaiseNotificationEvent");
};

const TUiaCore& UiaCore()
{
    static const TUiaCore Functions;
    return Functions;
}

// The label as UI Automation's element: the window's own element, which
// UI Automation makes of the label's window, with nothing added.
class TLabelProvider : public TComObject<IRawElementProviderSimple> {
public:
    explicit TLabelProvider(HWND Label) : FLabel(Label) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        return Offer(Iid, Object, {IID_IUnknown, __uuidof(IRawElementProviderSimple)});
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* Options) override
    {
        if (!Options)
            return E_POINTER;
        *Options = static_cast<ProviderOptions>(ProviderOptionsServerSide | ProviderOptionsUseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** Pattern) override
    {
        if (!Pattern)
            return E_POINTER;
        *Pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* Value) override
    {
        if (!Value)
            return E_POINTER;
        Value->vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** Host) override
    {
        if (!Host)
            return E_POINTER;
        *Host = nullptr;
        if (!IsWindow(FLabel) || !UiaCore().HostProviderFromHwnd)
            return ElementNotAvailable;
        return UiaCore().HostProviderFromHwnd(FLabel, Host);
    }

private:
    HWND FLabel;
};

// A string for the length of a call.
struct TBstr {
    BSTR Text;
    explicit TBstr(const wchar_t* From) : Text(SysAllocString(From)) {}
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    ~TBstr() { SysFreeString(Text); }
};

// UI Automation's notification of Line on the label; false where it could
// not be raised, or where no client of UI Automation would hear it: a
// reader of Active Accessibility alone hears the live region.
bool Notify(HWND Label, const String& Line)
{
    const TUiaCore& Uia = UiaCore();
    if (!Uia.ClientsAreListening || !Uia.HostProviderFromHwnd || !Uia.RaiseNotificationEvent ||
        !Uia.ClientsAreListening())
        return false;
    TComPtr<IRawElementProviderSimple> Provider;
    *Provider.Put() = new (std::nothrow) TLabelProvider(Label);
    const TBstr Text(W(Line));
    // Names this kind of notification, so that a reader may let a newer
    // one of its kind replace an older one still waiting.
    const TBstr Activity(L"RunEnded");
    if (!Provider || !Text.Text || !Activity.Text)
        return false;
    return SUCCEEDED(Uia.RaiseNotificationEvent(Provider.Get(), NotificationKindActionCompleted,
                                                NotificationProcessingMostRecent, Text.Text, Activity.Text));
}

} // namespace

void TAnnouncement::Attach(HWND Label)
{
    Detach();
    FLabel = Label;
    FLive.Attach(Label);
}

void TAnnouncement::Detach() noexcept
{
    FLive.Detach();
    FLabel = nullptr;
}

void TAnnouncement::Say(const String& Line) noexcept
{
    if (!FLabel)
        return;
    // The label's name is its text, which is what a reader of the live
    // region speaks, and what one that looks at the label later finds.
    SetWindowTextW(FLabel, W(Line));
    bool Notified = false;
    try {
        Notified = SystemTakesNotifications() && Notify(FLabel, Line);
    } catch (...) {
        // No memory for UI Automation's path: the live region says it.
    }
    if (!Notified)
        FLive.Changed();
}
