/*
 * Hands a drop target either the file list or the text, as one block of global memory. Whether
 * FFiles is empty decides which, and GetData() asks QueryGetData() first, so both agree on the
 * format. The object deletes itself when its last reference is released.
 */
#include "TFileDataObject.h"

#include <shlobj.h>

#include <cstring>

HRESULT STDMETHODCALLTYPE TFileDataObject::QueryInterface(REFIID Iid, void** Object)
{
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDataObject)) {
        *Object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TFileDataObject::Release()
{
    const ULONG Left = --FReferences;
    if (Left == 0)
        delete this;
    return Left;
}

HRESULT STDMETHODCALLTYPE TFileDataObject::QueryGetData(FORMATETC* Format)
{
    const CLIPFORMAT Offered = FFiles.empty() ? CF_UNICODETEXT : CF_HDROP;
    return Format->cfFormat == Offered && (Format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
}

HRESULT STDMETHODCALLTYPE TFileDataObject::GetData(FORMATETC* Format, STGMEDIUM* Medium)
{
    if (QueryGetData(Format) != S_OK)
        return DV_E_FORMATETC;
    // CF_HDROP: a DROPFILES head, then each name ended by a NUL, and one NUL
    // more at the end of the list.
    std::wstring Names;
    if (FFiles.empty()) {
        Names = FText + L'\0';
    } else {
        for (const auto& File : FFiles)
            Names += File + L'\0';
        Names += L'\0';
    }
    // The files "a" and "b" make 5 characters with their NULs, so 10 bytes after the head; the
    // text "ab" makes 6 bytes and has no head.
    const size_t Head = FFiles.empty() ? 0 : sizeof(DROPFILES);
    const size_t Size = Head + Names.size() * sizeof(wchar_t);
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
    if (!Memory)
        return E_OUTOFMEMORY;
    auto* Bytes = static_cast<char*>(GlobalLock(Memory));
    if (!FFiles.empty()) {
        auto* Drop = reinterpret_cast<DROPFILES*>(Bytes);
        // The offset in bytes from the head to the names; fWide marks them as UTF-16.
        Drop->pFiles = sizeof(DROPFILES);
        Drop->fWide = TRUE;
    }
    std::memcpy(Bytes + Head, Names.data(), Names.size() * sizeof(wchar_t));
    GlobalUnlock(Memory);
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = Memory;
    // With no owner named here, the receiver frees the memory.
    Medium->pUnkForRelease = nullptr;
    return S_OK;
}
