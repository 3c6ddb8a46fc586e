#include "uAccessibleText.h"

#include <commctrl.h>
#include <oleacc.h>

#include "uComObject.h"
#include "uSystemLibrary.h"
#include "uWinHandles.h"

namespace AccessibleText {

namespace {

// Together with the procedure's address this identifies the subclass, so setting and removing it
// must use the same value.
constexpr UINT_PTR SubclassId = 0x5AC1;

// Dynamic Annotation's class, its interface and the two properties set
// through it, as oleacc.h names them. Defined here: the toolchains keep
// them in different libraries, the SDK's in oleacc.lib, whose functions
// the program must not import.
constexpr CLSID ClsidAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID IidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID PropIdName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr MSAAPROPID PropIdDescription = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// Names both properties even if only one was set, so callers need not track which texts were
// given.
void ClearAnnotations(IAccPropServices* Services, HWND Control)
{
    const MSAAPROPID Properties[] = {PropIdName, PropIdDescription};
    Services->ClearHwndProps(Control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, Properties, 2);
}

// What the subclass knows about one control. The strings are borrowed, not copied: they must
// outlive the control and any proxy made for it. A null pointer means that the control's own text
// stands. Copying is forbidden because the destructor clears the window's annotations, which must
// happen once.
struct TTexts {
    HWND Control;
    const String* Name;
    const String* Description;
    // Set where the system annotates the control itself: then the control
    // answers WM_GETOBJECT as it always does, and the texts are cleared
    // when it goes.
    TComPtr<IAccPropServices> Annotations;

    TTexts(HWND C, const String* N, const String* D) : Control(C), Name(N), Description(D) {}
    TTexts(const TTexts&) = delete;
    TTexts& operator=(const TTexts&) = delete;
    ~TTexts()
    {
        if (Annotations)
            ClearAnnotations(Annotations.Get(), Control);
    }
};

// Returns the text as a newly allocated BSTR, which the caller must free. Text must not be null;
// both callers check that first.
HRESULT Answer(const String* Text, BSTR* Out)
{
    if (!Out)
        return E_POINTER;
    *Out = SysAllocString(W(*Text));
    return *Out ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, but for its name and description.
class TProxy : public TComObject<IAccessible> {
public:
    TProxy(IAccessible* Inner, const TTexts& Texts) : FInner(Inner), FName(Texts.Name), FDescription(Texts.Description)
    {
        FInner->AddRef();
    }
    ~TProxy() override { FInner->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        // Nothing else, though the system's object has more: an interface
        // of the inner object, asked for IAccessible, would hand back the
        // inner object without the texts.
        return Offer(Iid, Object, {IID_IUnknown, IID_IDispatch, __uuidof(IAccessible)});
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
        // Only a question about the control itself gets the stored text. A child element, or a
        // text that was not given, is left to the system's object.
        if (IsSelf(Child) && FName)
            return Answer(FName, Name);
        return FInner->get_accName(Child, Name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override
    {
        if (IsSelf(Child) && FDescription)
            return Answer(FDescription, Description);
        return FInner->get_accDescription(Child, Description);
    }

    // From here to the last public method, calls pass through unchanged, with the inner object's
    // result code.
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
    // CHILDID_SELF is 0 and counts only as a VT_I4: a VT_I4 of 3 means a child, and a variant of
    // another type is passed on too.
    static bool IsSelf(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF; }

    IAccessible* FInner;
    const String* FName;
    const String* FDescription;
};

// Active Accessibility is no KnownDLL: taken from the system folder when
// first asked for.
using TCreateStdAccessibleObject = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using TLresultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

// Members are initialised in the order they are declared, so Module must stay first: both lookups
// use it.
struct TOleAcc {
    HMODULE Module = SystemLibrary::Load(L"oleacc.dll");
    TCreateStdAccessibleObject CreateStdAccessibleObject =
        SystemLibrary::Function<TCreateStdAccessibleObject>(Module, "CreateStdAccessibleObject");
    TLresultFromObject LresultFromObject = SystemLibrary::Function<TLresultFromObject>(Module, "LresultFromObject");
};

// The local static loads the library on the first call and keeps the result, success or failure,
// for the rest of the run.
const TOleAcc& OleAcc()
{
    static const TOleAcc Functions;
    return Functions;
}

HRESULT CreateSystemAnnotations(IAccPropServices** Services)
{
    // COM finds the class's DLL by a name that may have no folder; loaded
    // from the system folder first, that one is taken, not one planted
    // beside the program.
    if (!OleAcc().Module)
        return E_NOINTERFACE;
    // COM must already be initialised on this thread; otherwise the call fails and the proxy is
    // used instead.
    return CoCreateInstance(ClsidAccPropServices, nullptr, CLSCTX_INPROC_SERVER, IidAccPropServices,
                            reinterpret_cast<void**>(Services));
}

HRESULT Annotate(IAccPropServices* Services, HWND Control, const MSAAPROPID& Property, const String* Text)
{
    // A text that was not given counts as success, so a control can have just a name or just a
    // description.
    if (!Text)
        return S_OK;
    return Services->SetHwndPropStr(Control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, Property, W(*Text));
}

// The control annotated with its texts, where the system can: Active
// Accessibility 2.0 has it from XP on; Wine makes the object but sets no
// property.
void AnnotateWithSystem(TTexts& Texts)
{
    TComPtr<IAccPropServices> Services;
    // Goes through the pointer, so a replacement creator takes effect here. Returning early leaves
    // Annotations empty, which is what makes Subclass use the proxy.
    if (FAILED(CreateAnnotations(Services.Put())) || !Services)
        return;
    if (FAILED(Annotate(Services.Get(), Texts.Control, PropIdName, Texts.Name)) ||
        FAILED(Annotate(Services.Get(), Texts.Control, PropIdDescription, Texts.Description))) {
        // Both texts or neither: if the name was set but the description failed, the name is
        // withdrawn, and the proxy then supplies both.
        ClearAnnotations(Services.Get(), Texts.Control);
        return;
    }
    // Hands the reference to the record, whose destructor will need it to clear the texts.
    Texts.Annotations.Swap(Services);
}

// Runs ahead of the control's own procedure. Data is the record passed by Attach, valid until
// WM_NCDESTROY. Being noexcept, it must let no exception out, so the proxy's allocation is
// guarded.
LRESULT CALLBACK Subclass(HWND Control, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data) noexcept
{
    auto* Texts = reinterpret_cast<TTexts*>(Data);
    // Only the low 32 bits of LParam are compared: OBJID_CLIENT is negative, and in a 64-bit
    // process it may arrive with or without its sign extended.
    if (Message == WM_GETOBJECT && !Texts->Annotations &&
        static_cast<LONG>(LParam) == static_cast<LONG>(OBJID_CLIENT) && OleAcc().CreateStdAccessibleObject &&
        OleAcc().LresultFromObject) {
        TComPtr<IAccessible> Inner;
        if (SUCCEEDED(OleAcc().CreateStdAccessibleObject(Control, OBJID_CLIENT, __uuidof(IAccessible),
                                                         Inner.PutVoid()))) {
            try {
                auto* Proxy = new TProxy(Inner.Get(), *Texts);
                // A successful result keeps its own reference to the proxy, so the creator's is
                // dropped straight after. If the call failed, that release destroys the proxy.
                const LRESULT Result = OleAcc().LresultFromObject(__uuidof(IAccessible), WParam, Proxy);
                Proxy->Release();
                return Result;
            } catch (...) {
                // No memory for the wrapper: the system's own object answers.
            }
        }
    }
    if (Message == WM_NCDESTROY) {
        // The subclass goes before its record, so no later message can reach a deleted one. The
        // window handle is still valid at this point, which the record's destructor relies on to
        // clear the annotations. The message then continues to the control's own procedure, which
        // needs nothing from the record.
        RemoveWindowSubclass(Control, Subclass, SubclassId);
        delete Texts;
    }
    return DefSubclassProc(Control, Message, WParam, LParam);
}

} // namespace

// Read at each Attach, so a replacement affects only controls attached afterwards.
HRESULT (*CreateAnnotations)(IAccPropServices** Services) = CreateSystemAnnotations;

// Call it once per control, since the subclass holds a single record. Annotating comes before
// subclassing, so the choice between annotation and proxy is settled before the first WM_GETOBJECT
// reaches Subclass.
void Attach(HWND Control, const String* Name, const String* Description)
{
    auto* Texts = new TTexts(Control, Name, Description);
    AnnotateWithSystem(*Texts);
    // Without the subclass nothing would free the record later, so it goes now, and any
    // annotations already set go with it.
    if (!SetWindowSubclass(Control, Subclass, SubclassId, reinterpret_cast<DWORD_PTR>(Texts)))
        delete Texts;
}

} // namespace AccessibleText
