// drag_source [--move] FILE...: another program to drag files from. Its
// window, "Drag source", starts an OLE drag of the files given when the left
// button goes down in it, as a file manager does, offering them to be copied
// (or, with --move, only to be moved), and when the drag is over prints how
// the drop ended: "copy" or "move" when it was taken, "none" when not.

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TFileDataObject.h"

namespace {

class TDropSource : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDropSource)) {
            *Object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack for the whole drag.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL Escape, DWORD Keys) override
    {
        if (Escape)
            return DRAGDROP_S_CANCEL;
        return (Keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

std::vector<std::wstring> Files;
DWORD Offered = DROPEFFECT_COPY;

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept
{
    if (Message == WM_LBUTTONDOWN) {
        auto* Data = new TFileDataObject(Files);
        TDropSource Source;
        DWORD Effect = DROPEFFECT_NONE;
        const HRESULT Result = DoDragDrop(Data, &Source, Offered, &Effect);
        Data->Release();
        const bool Taken = Result == DRAGDROP_S_DROP;
        std::puts(Taken && (Effect & DROPEFFECT_COPY) ? "copy" : Taken && (Effect & DROPEFFECT_MOVE) ? "move" : "none");
        std::fflush(stdout);
        DestroyWindow(Window);
        return 0;
    }
    if (Message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Window, Message, WParam, LParam);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int First = 1;
    if (argc > 1 && std::wstring(argv[1]) == L"--move") {
        Offered = DROPEFFECT_MOVE;
        First = 2;
    }
    for (int I = First; I < argc; ++I)
        Files.emplace_back(argv[I]);
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    WNDCLASSW Class{};
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    Class.lpszClassName = L"TDragSource";
    RegisterClassW(&Class);
    HWND Window = CreateWindowExW(WS_EX_TOPMOST, Class.lpszClassName, L"Drag source", WS_OVERLAPPEDWINDOW, 0, 0, 240,
                                  160, nullptr, nullptr, Class.hInstance, nullptr);
    ShowWindow(Window, SW_SHOWNORMAL);
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    OleUninitialize();
    return 0;
}
