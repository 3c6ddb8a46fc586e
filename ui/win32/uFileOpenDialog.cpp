#include "uFileOpenDialog.h"

#include "uWinHandles.h"

bool TFileOpenDialog::Execute(HWND Owner)
{
    TComPtr<IFileOpenDialog> Dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                Dialog.PutVoid())))
        return false;
    // Pick-folders mode and no other option.
    if (FAILED(Dialog->SetOptions(FOS_PICKFOLDERS)))
        return false;
    if (!Title.empty() && FAILED(Dialog->SetTitle(W(Title))))
        return false;
    // The folder chosen last stands in the name box again.
    if (!FileName.empty() && FAILED(Dialog->SetFileName(W(FileName))))
        return false;

    // Cancelling comes back as HRESULT_FROM_WIN32(ERROR_CANCELLED).
    if (FAILED(Dialog->Show(Owner)))
        return false;
    TComPtr<IShellItem> Choice;
    if (FAILED(Dialog->GetResult(Choice.Put())))
        return false;
    TCoTaskMem<PWSTR> Path;
    FileName = SUCCEEDED(Choice->GetDisplayName(SIGDN_FILESYSPATH, Path.Put())) ? FromW(Path.Get()) : String();
    return true;
}
