/*
 * Accepts a dragged file over OLE and hands its path to a callback. DragEnter inspects the data
 * and keeps the answer in FHasFile, because DragOver gets no data object; Drop reads the data
 * afresh. EffectFor asks FCanTake again at each step, so the answer can change during one drag.
 * Exceptions from the callbacks stop here, since the methods OLE calls are noexcept.
 */
#include "uDropTarget.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "uWinHandles.h"

TDropTarget::TDropTarget(std::function<bool()> CanTake, std::function<void(const String&)> Take)
    : FCanTake(std::move(CanTake)), FTake(std::move(Take))
{
}

String TDropTarget::OneFile(IDataObject* Data) noexcept
{
    if (!Data)
        return {};
    FORMATETC Format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    if (FAILED(Data->GetData(&Format, &Medium)))
        return {};
    String Result;
    if (auto* Drop = static_cast<HDROP>(GlobalLock(Medium.hGlobal))) {
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        if (DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0) == 1) {
            // The length leaves out the terminating NUL: "C:\a.wav" gives 8, so the buffer needs
            // 9.
            const UINT Length = DragQueryFileW(Drop, 0, nullptr, 0);
            try {
                std::vector<wchar_t> Name(Length + 1, L'\0');
                DragQueryFileW(Drop, 0, Name.data(), Length + 1);
                const DWORD Attributes = GetFileAttributesW(Name.data());
                // A path whose attributes can't be read is refused like a folder.
                if (Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY))
                    Result = FromW(Name.data());
            } catch (...) {
                Result.clear();
            }
        }
        GlobalUnlock(Medium.hGlobal);
    }
    ReleaseStgMedium(&Medium);
    return Result;
}

HRESULT STDMETHODCALLTYPE TDropTarget::QueryInterface(REFIID Iid, void** Object) noexcept
{
    if (!Object)
        return E_POINTER;
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDropTarget)) {
        *Object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TDropTarget::AddRef() noexcept { return ++FReferences; }

ULONG STDMETHODCALLTYPE TDropTarget::Release() noexcept
{
    // The count is kept in a local because the object may be gone by the return.
    const ULONG Left = --FReferences;
    if (Left == 0)
        delete this;
    return Left;
}

DWORD TDropTarget::EffectFor(bool HasFile, DWORD Allowed) const noexcept
{
    try {
        // Allowed is a bit mask: copy and move (3) yields copy (1), move alone (2) yields none.
        return HasFile && (Allowed & DROPEFFECT_COPY) && FCanTake() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    } catch (...) {
        return DROPEFFECT_NONE;
    }
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragEnter(IDataObject* Data, DWORD, POINTL, DWORD* Effect) noexcept
{
    FHasFile = !OneFile(Data).empty();
    *Effect = EffectFor(FHasFile, *Effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragOver(DWORD, POINTL, DWORD* Effect) noexcept
{
    *Effect = EffectFor(FHasFile, *Effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragLeave() noexcept
{
    FHasFile = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropTarget::Drop(IDataObject* Data, DWORD, POINTL, DWORD* Effect) noexcept
{
    FHasFile = false;
    const String File = OneFile(Data);
    *Effect = EffectFor(!File.empty(), *Effect);
    // A refused drop still succeeds as a call; the effect alone tells the source.
    if (*Effect == DROPEFFECT_NONE)
        return S_OK;
    try {
        FTake(File);
    } catch (...) {
        *Effect = DROPEFFECT_NONE;
    }
    return S_OK;
}
