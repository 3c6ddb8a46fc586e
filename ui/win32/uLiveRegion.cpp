#include "uLiveRegion.h"

#include "uAccessibleText.h"
#include "uOsVersion.h"

namespace {

// UI Automation's live-setting property and its value for a polite region,
// and the event, as the SDK's headers from Windows 8 on name them.
constexpr MSAAPROPID PropIdLiveSetting = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG LiveSettingPolite = 1;
constexpr DWORD EventObjectLiveRegionChanged = 0x8019;

bool SystemReadsLiveRegions() { return RealOsIsAtLeast(6, 2); }

} // namespace

void TLiveRegion::Attach(HWND Control)
{
    Detach();
    if (!SystemReadsLiveRegions())
        return;
    FControl = Control;
    TComPtr<IAccPropServices> Services;
    if (FAILED(AccessibleText::CreateAnnotations(Services.Put())) || !Services)
        return;
    VARIANT Polite{};
    Polite.vt = VT_I4;
    Polite.lVal = LiveSettingPolite;
    if (FAILED(Services->SetHwndProp(Control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PropIdLiveSetting,
                                     Polite)))
        return;
    FAnnotations.Swap(Services);
}

void TLiveRegion::Detach() noexcept
{
    if (FAnnotations)
        FAnnotations->ClearHwndProps(FControl, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &PropIdLiveSetting, 1);
    FAnnotations.Reset();
    FControl = nullptr;
}

void TLiveRegion::Changed() const noexcept
{
    // Raised also where the service took no setting (Wine's sets none): a
    // reader that doesn't take the control for live lets the event pass.
    if (FControl)
        NotifyWinEvent(EventObjectLiveRegionChanged, FControl, OBJID_CLIENT, CHILDID_SELF);
}
