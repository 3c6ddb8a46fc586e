#include "uAccessibleText.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>

#include "uSystemLibrary.h"
#include "uWinHandles.h"

namespace AccessibleText {

namespace {

constexpr UINT_PTR SubclassId = 0x5AC1;

struct TTexts {
    const String* Name;
    const String* Description;
};

HRESULT Answer(const String* Text, BSTR* Out)
{
    if (!Out)
        return E_POINTER;
    *Out = SysAllocString(W(*Text));
    return *Out ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, but for its name and description.
class TProxy : public IAccessible {
public:
    TProxy(IAccessible* Inner, const TTexts& Texts) : FInner(Inner), FTexts(Texts) { FInner->AddRef(); }
    virtual ~TProxy() { FInner->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (!Object)
            return E_POINTER;
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDispatch) || IsEqualIID(Iid, __uuidof(IAccessible))) {
            *Object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return FInner->QueryInterface(Iid, Object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG Left = --FReferences;
        if (Left == 0)
            delete this;
        return Left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override { return FInner->GetTypeInfoCount(Count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override
    {
        return FInner->GetTypeInfo(Index, Locale, Info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Locale, DISPID* Ids) override
    {
        return FInner->GetIDsOfNames(Iid, Names, Count, Locale, Ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID Iid, LCID Locale, WORD Flags, DISPPARAMS* Params,
                                     VARIANT* Result, EXCEPINFO* Exception, UINT* ArgError) override
    {
        return FInner->Invoke(Id, Iid, Locale, Flags, Params, Result, Exception, ArgError);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override
    {
        if (IsSelf(Child) && FTexts.Name)
            return Answer(FTexts.Name, Name);
        return FInner->get_accName(Child, Name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override
    {
        if (IsSelf(Child) && FTexts.Description)
            return Answer(FTexts.Description, Description);
        return FInner->get_accDescription(Child, Description);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override { return FInner->get_accParent(Parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override { return FInner->get_accChildCount(Count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override
    {
        return FInner->get_accChild(Child, Object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override
    {
        return FInner->get_accValue(Child, Value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override
    {
        return FInner->get_accRole(Child, Role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override
    {
        return FInner->get_accState(Child, State);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override { return FInner->get_accHelp(Child, Help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override
    {
        return FInner->get_accHelpTopic(File, Child, Topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override
    {
        return FInner->get_accKeyboardShortcut(Child, Shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override { return FInner->get_accFocus(Child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override
    {
        return FInner->get_accSelection(Children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override
    {
        return FInner->get_accDefaultAction(Child, Action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override { return FInner->accSelect(Flags, Child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override
    {
        return FInner->accLocation(Left, Top, Width, Height, Child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override
    {
        return FInner->accNavigate(Direction, Start, End);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long Left, long Top, VARIANT* Child) override
    {
        return FInner->accHitTest(Left, Top, Child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override { return FInner->accDoDefaultAction(Child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override { return FInner->put_accName(Child, Name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override
    {
        return FInner->put_accValue(Child, Value);
    }

private:
    static bool IsSelf(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF; }

    std::atomic<ULONG> FReferences{1};
    IAccessible* FInner;
    TTexts FTexts;
};

// Active Accessibility is no KnownDLL: taken from the system folder when
// first asked for.
using TCreateStdAccessibleObject = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using TLresultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

struct TOleAcc {
    HMODULE Module = SystemLibrary::Load(L"oleacc.dll");
    TCreateStdAccessibleObject CreateStdAccessibleObject =
        SystemLibrary::Function<TCreateStdAccessibleObject>(Module, "CreateStdAccessibleObject");
    TLresultFromObject LresultFromObject = SystemLibrary::Function<TLresultFromObject>(Module, "LresultFromObject");
};

const TOleAcc& OleAcc()
{
    static const TOleAcc Functions;
    return Functions;
}

LRESULT CALLBACK Subclass(HWND Control, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data) noexcept
{
    if (Message == WM_GETOBJECT && static_cast<LONG>(LParam) == static_cast<LONG>(OBJID_CLIENT) &&
        OleAcc().CreateStdAccessibleObject && OleAcc().LresultFromObject) {
        TComPtr<IAccessible> Inner;
        if (SUCCEEDED(OleAcc().CreateStdAccessibleObject(Control, OBJID_CLIENT, __uuidof(IAccessible),
                                                         Inner.PutVoid()))) {
            try {
                auto* Proxy = new TProxy(Inner.Get(), *reinterpret_cast<const TTexts*>(Data));
                const LRESULT Result = OleAcc().LresultFromObject(__uuidof(IAccessible), WParam, Proxy);
                Proxy->Release();
                return Result;
            } catch (...) {
                // No memory for the wrapper: the system's own object answers.
            }
        }
    }
    if (Message == WM_NCDESTROY) {
        RemoveWindowSubclass(Control, Subclass, SubclassId);
        delete reinterpret_cast<TTexts*>(Data);
    }
    return DefSubclassProc(Control, Message, WParam, LParam);
}

} // namespace

void Attach(HWND Control, const String* Name, const String* Description)
{
    auto* Texts = new TTexts{Name, Description};
    if (!SetWindowSubclass(Control, Subclass, SubclassId, reinterpret_cast<DWORD_PTR>(Texts)))
        delete Texts;
}

} // namespace AccessibleText
