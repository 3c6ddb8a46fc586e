/*
 * A COM data object with a fixed content, set when it is made, that a test or a drag source
 * creates with new and passes to a drop target. The target asks QueryGetData() and then GetData();
 * the other requests are refused, since nothing can be stored in it or watched for changes.
 */
#pragma once
// What a file manager puts into a drag: a list of file names (CF_HDROP), or
// plain text when Files is empty and Text is not.

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

class TFileDataObject : public IDataObject {
public:
    explicit TFileDataObject(std::vector<std::wstring> Files, std::wstring Text = {})
        : FFiles(std::move(Files)), FText(std::move(Text))
    {
    }
    virtual ~TFileDataObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* Out) override
    {
        Out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The format can't be listed, so a target has to ask for it by name.
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Starts at 1 for the creator, who must call Release() once; as that may delete the object, it
    // has to live on the heap.
    std::atomic<ULONG> FReferences{1};
    std::vector<std::wstring> FFiles;
    std::wstring FText;
};
