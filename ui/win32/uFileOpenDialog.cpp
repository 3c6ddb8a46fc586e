#include "uFileOpenDialog.h"

#include "uOleError.h"
#include "uWinHandles.h"

namespace {

HRESULT CreateSystemDialog(IFileOpenDialog** Dialog)
{
    return CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                            reinterpret_cast<void**>(Dialog));
}

} // namespace

HRESULT (*TFileOpenDialog::CreateInstance)(IFileOpenDialog** Dialog) = CreateSystemDialog;

bool TFileOpenDialog::Execute(HWND Owner)
{
    TComPtr<IFileOpenDialog> Dialog;
    OleCheck(CreateInstance(Dialog.Put()));
    // Pick-folders mode and no other option.
    OleCheck(Dialog->SetOptions(FOS_PICKFOLDERS));
    if (!Title.empty())
        OleCheck(Dialog->SetTitle(W(Title)));
    // The folder chosen last stands in the name box again.
    if (!FileName.empty())
        OleCheck(Dialog->SetFileName(W(FileName)));

    // Cancelling is the one failure that is the user's.
    const HRESULT Shown = Dialog->Show(Owner);
    if (Shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return false;
    OleCheck(Shown);
    TComPtr<IShellItem> Choice;
    OleCheck(Dialog->GetResult(Choice.Put()));
    TCoTaskMem<PWSTR> Path;
    FileName = SUCCEEDED(Choice->GetDisplayName(SIGDN_FILESYSPATH, Path.Put())) ? FromW(Path.Get()) : String();
    return true;
}
