// The name and description a screen reader reads for a control: told by
// the system's annotation service where it sets them, by the control's own
// accessible object where it doesn't, and read back as a screen reader
// reads them.

#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <ostream>
#include <string>
#include <vector>

#include "uAccessibleText.h"
#include "uLiveRegion.h"
#include "uSystemLibrary.h"
#include "uWinHandles.h"

// Windows 8 or later: the row's system where it is named, the kernel's
// word otherwise.
bool SystemIsWindows8OrLater();

namespace {

constexpr IID IidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID PropIdName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID PropIdDescription = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

const String Name = u"Log";
const String Description = u"Then choose where to save the files";

// Stands in for the system's annotation service: keeps what it is told to
// set and to clear, and answers each setting with Result. The system's own
// keeps the texts where every screen reader finds them; this one keeps them
// to itself, so that a reader who gets them got them from the control.
class TAnnotations : public IAccPropServices {
public:
    struct TSet {
        HWND Control;
        DWORD Object;
        DWORD Child;
        GUID Property;
        std::wstring Text;
    };

    HRESULT Result = S_OK;
    size_t SucceedFirst = 0; // settings taken before Result answers
    std::vector<TSet> Sets;
    struct TValue {
        HWND Control;
        DWORD Object;
        DWORD Child;
        GUID Property;
        VARTYPE Type;
        LONG Value;
    };
    std::vector<TValue> Values;
    std::vector<HWND> Cleared;
    std::vector<std::vector<GUID>> ClearedProperties; // each clearing's, in order
    ULONG References = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IidAccPropServices)) {
            *Object = this;
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }

    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND Control, DWORD Object, DWORD Child, MSAAPROPID Property,
                                             LPCWSTR Text) override
    {
        Sets.push_back({Control, Object, Child, Property, Text});
        return Sets.size() <= SucceedFirst ? S_OK : Result;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND Control, DWORD, DWORD, const MSAAPROPID* Properties,
                                             int Count) override
    {
        Cleared.push_back(Control);
        ClearedProperties.emplace_back(Properties, Properties + (Properties && Count > 0 ? Count : 0));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND Control, DWORD Object, DWORD Child, MSAAPROPID Property,
                                          VARIANT Value) override
    {
        Values.push_back({Control, Object, Child, Property, Value.vt, Value.vt == VT_I4 ? Value.lVal : 0});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override
    {
        return E_NOTIMPL;
    }
};

TAnnotations* Service = nullptr;
HRESULT ServiceGiven(IAccPropServices** Out)
{
    *Out = Service;
    Service->AddRef();
    return S_OK;
}
HRESULT NoService(IAccPropServices** Out)
{
    *Out = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// The control's accessible object, as a screen reader gets it.
TComPtr<IAccessible> AccessibleOf(HWND Control)
{
    using TFromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    const auto FromWindow = SystemLibrary::Function<TFromWindow>(SystemLibrary::Load(L"oleacc.dll"),
                                                                 "AccessibleObjectFromWindow");
    TComPtr<IAccessible> Object;
    if (FromWindow)
        FromWindow(Control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), Object.PutVoid());
    return Object;
}

std::wstring Read(IAccessible* Object, HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT, BSTR*))
{
    VARIANT Self;
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    BSTR Text = nullptr;
    std::wstring Result = SUCCEEDED((Object->*Get)(Self, &Text)) && Text ? Text : L"";
    SysFreeString(Text);
    return Result;
}

TComPtr<IUnknown> IdentityOf(IUnknown* Object)
{
    TComPtr<IUnknown> Identity;
    Object->QueryInterface(IID_IUnknown, Identity.PutVoid());
    return Identity;
}

class AccessibleTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = AccessibleText::CreateAnnotations;
        Service = &Annotations;
        Parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        Control = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 50, Parent,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(Control, nullptr);
    }
    void TearDown() override
    {
        if (Parent)
            DestroyWindow(Parent);
        AccessibleText::CreateAnnotations = Saved;
        Service = nullptr;
        // Every reference the control took is given back.
        EXPECT_EQ(Annotations.References, 1u);
    }

    HRESULT (*Saved)(IAccPropServices**) = nullptr;
    TAnnotations Annotations;
    HWND Parent = nullptr;
    HWND Control = nullptr;
};

TEST_F(AccessibleTexts, WhereTheSystemAnnotatesTheControlTheTextsAreSetOnceAndClearedWhenItGoes)
{
    AccessibleText::CreateAnnotations = ServiceGiven;
    AccessibleText::Attach(Control, &Name, &Description);

    ASSERT_EQ(Annotations.Sets.size(), 2u);
    const GUID Properties[] = {PropIdName, PropIdDescription};
    const std::wstring Texts[] = {L"Log", L"Then choose where to save the files"};
    for (size_t I = 0; I < 2; ++I) {
        EXPECT_EQ(Annotations.Sets[I].Control, Control);
        EXPECT_EQ(Annotations.Sets[I].Object, static_cast<DWORD>(OBJID_CLIENT));
        EXPECT_EQ(Annotations.Sets[I].Child, static_cast<DWORD>(CHILDID_SELF));
        EXPECT_TRUE(IsEqualGUID(Annotations.Sets[I].Property, Properties[I])) << I;
        EXPECT_EQ(Annotations.Sets[I].Text, Texts[I]);
    }
    // The control no longer answers with texts of its own: the system's
    // object is read, which this service told nothing.
    const TComPtr<IAccessible> Object = AccessibleOf(Control);
    ASSERT_TRUE(Object);
    EXPECT_NE(Read(Object.Get(), &IAccessible::get_accName), L"Log");
    EXPECT_TRUE(Annotations.Cleared.empty());

    DestroyWindow(Parent);
    Parent = nullptr;
    EXPECT_EQ(Annotations.Cleared, std::vector<HWND>{Control});
}

TEST_F(AccessibleTexts, ALiveRegionIsPoliteFromWindows8OnAndTakenBackWhenDetached)
{
    // UI Automation's LiveSetting, as Windows 8's SDK names it; Polite is 1.
    constexpr GUID LiveSetting = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
    AccessibleText::CreateAnnotations = ServiceGiven;
    const bool Live = SystemIsWindows8OrLater();
    {
        TLiveRegion Region;
        Region.Attach(Control);
        ASSERT_EQ(Annotations.Values.size(), Live ? 1u : 0u);
        if (Live) {
            const auto& Set = Annotations.Values[0];
            EXPECT_EQ(Set.Control, Control);
            EXPECT_EQ(Set.Object, static_cast<DWORD>(OBJID_CLIENT));
            EXPECT_EQ(Set.Child, static_cast<DWORD>(CHILDID_SELF));
            EXPECT_TRUE(IsEqualGUID(Set.Property, LiveSetting));
            EXPECT_EQ(Set.Type, VT_I4);
            EXPECT_EQ(Set.Value, 1);
        }
        EXPECT_TRUE(Annotations.Cleared.empty());
    }
    EXPECT_EQ(Annotations.Cleared, Live ? std::vector<HWND>{Control} : std::vector<HWND>{});
    EXPECT_EQ(Annotations.ClearedProperties,
              Live ? std::vector<std::vector<GUID>>{{LiveSetting}} : std::vector<std::vector<GUID>>{});
}

struct TFallback {
    const char* Case;
    HRESULT (*Create)(IAccPropServices**);
    HRESULT SetResult;
    size_t SucceedFirst;
    size_t ClearedAtOnce;
    friend void PrintTo(const TFallback& Row, std::ostream* Out) { *Out << Row.Case; }
};

class AccessibleTextsWithoutAnnotation : public AccessibleTexts, public ::testing::WithParamInterface<TFallback> {};

TEST_P(AccessibleTextsWithoutAnnotation, TheControlTellsBothTextsAndIsOneObjectWhateverItIsAskedFor)
{
    AccessibleText::CreateAnnotations = GetParam().Create;
    Annotations.Result = GetParam().SetResult;
    Annotations.SucceedFirst = GetParam().SucceedFirst;
    AccessibleText::Attach(Control, &Name, &Description);
    // What the service took before it failed (the name, when the
    // description fails) is taken back.
    EXPECT_EQ(Annotations.Cleared.size(), GetParam().ClearedAtOnce);

    const TComPtr<IAccessible> Object = AccessibleOf(Control);
    ASSERT_TRUE(Object);
    EXPECT_EQ(Read(Object.Get(), &IAccessible::get_accName), L"Log");
    EXPECT_EQ(Read(Object.Get(), &IAccessible::get_accDescription), L"Then choose where to save the files");

    // COM identity: whatever interface the object gives, asked for
    // IUnknown it is the same object, and asked for IAccessible it still
    // tells the texts.
    const TComPtr<IUnknown> Identity = IdentityOf(Object.Get());
    ASSERT_TRUE(Identity);
    // It gives IDispatch, which IAccessible is; it refuses what the
    // system's object has beside, whose IAccessible would be the system's,
    // without the texts.
    const struct {
        const char* Name;
        IID Iid;
        bool Given;
    } Others[] = {{"IDispatch", IID_IDispatch, true},
                  {"IOleWindow", IID_IOleWindow, false},
                  {"IEnumVARIANT", IID_IEnumVARIANT, false},
                  {"IServiceProvider", IID_IServiceProvider, false}};
    for (const auto& Interface : Others) {
        SCOPED_TRACE(Interface.Name);
        TComPtr<IUnknown> Other;
        const bool Given = SUCCEEDED(Object->QueryInterface(Interface.Iid, Other.PutVoid()));
        EXPECT_EQ(Given, Interface.Given);
        if (!Given)
            continue;
        EXPECT_EQ(IdentityOf(Other.Get()).Get(), Identity.Get());
        TComPtr<IAccessible> Again;
        ASSERT_TRUE(SUCCEEDED(Other->QueryInterface(__uuidof(IAccessible), Again.PutVoid())));
        EXPECT_EQ(Read(Again.Get(), &IAccessible::get_accName), L"Log");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessibleTextsWithoutAnnotation,
                         ::testing::Values(TFallback{"NoService", NoService, S_OK, 0, 0},
                                           TFallback{"ServiceSetsNothing", ServiceGiven, E_NOTIMPL, 0, 1},
                                           TFallback{"NameSetThenDescriptionFails", ServiceGiven, E_NOTIMPL, 1, 1}),
                         [](const ::testing::TestParamInfo<TFallback>& Info) { return std::string(Info.param.Case); });

} // namespace
