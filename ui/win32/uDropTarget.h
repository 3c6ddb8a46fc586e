#pragma once
// What the window takes when something is dropped on it: one file, nothing
// else (several files, a folder, text). The pointer shows a refusal over the
// window for anything it won't take.

#include <windows.h>
#include <oleidl.h>

#include <atomic>
#include <functional>

#include "uSysUtils.h"

class TDropTarget : public IDropTarget {
public:
    // CanTake says whether a drop may start now; Take gets the file.
    TDropTarget(std::function<bool()> CanTake, std::function<void(const String&)> Take);
    virtual ~TDropTarget() = default;

    // The one file Data holds, or empty.
    static String OneFile(IDataObject* Data) noexcept;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;
    // IDropTarget
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) noexcept override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) noexcept override;
    HRESULT STDMETHODCALLTYPE DragLeave() noexcept override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) noexcept override;

private:
    // Copy, when the drag brings one file, a run may start and the source
    // allows a copy (Allowed, the effects it offers); otherwise none.
    DWORD EffectFor(bool HasFile, DWORD Allowed) const noexcept;

    std::atomic<ULONG> FReferences{1};
    std::function<bool()> FCanTake;
    std::function<void(const String&)> FTake;
    bool FHasFile = false; // the drag over the window brings one file
};
