/*
 * Runs the shell's folder tree modally and turns the chosen item into a path. Execute hands its
 * own address to the dialog, through which the static callback reaches Directory. That string
 * carries the choice from one call to the next.
 */
#include "uBrowseForFolderDialog.h"

#include <shlobj.h>

#include "uOleError.h"
#include "uScreen.h"
#include "uWinHandles.h"

int CALLBACK TBrowseForFolderDialog::Callback(HWND Dialog, UINT Message, LPARAM, LPARAM Data) noexcept
{
    if (Message == BFFM_INITIALIZED) {
        CentreOnWorkArea(Dialog);
        const auto* Self = reinterpret_cast<const TBrowseForFolderDialog*>(Data);
        // TRUE marks the parameter as a path string rather than an item ID list.
        if (!Self->Directory.empty())
            SendMessageW(Dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(W(Self->Directory)));
    }
    return 0;
}

namespace {

HRESULT DesktopDirectory(HWND Owner, PIDLIST_ABSOLUTE* Root)
{
    return SHGetFolderLocation(Owner, CSIDL_DESKTOPDIRECTORY, nullptr, 0, Root);
}

} // namespace

HRESULT (*TBrowseForFolderDialog::GetRoot)(HWND Owner, PIDLIST_ABSOLUTE* Root) = DesktopDirectory;

bool TBrowseForFolderDialog::Execute(HWND Owner)
{
    TCoTaskMem<PIDLIST_ABSOLUTE> Root;
    OleCheck(GetRoot(Owner, Root.Put()));

    wchar_t DisplayName[MAX_PATH] = {};
    BROWSEINFOW Browse{};
    Browse.hwndOwner = Owner;
    Browse.pidlRoot = Root.Get();
    Browse.pszDisplayName = DisplayName;
    Browse.lpszTitle = W(Title);
    Browse.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    Browse.lpfn = Callback;
    Browse.lParam = reinterpret_cast<LPARAM>(this);

    TCoTaskMem<PIDLIST_ABSOLUTE> Chosen;
    *Chosen.Put() = SHBrowseForFolderW(&Browse);
    // Null means no choice, and Directory keeps its earlier value.
    if (!Chosen.Get())
        return false;
    wchar_t Path[MAX_PATH] = {};
    // An item without a file-system path still counts as confirmed, with Directory left empty.
    Directory = SHGetPathFromIDListW(Chosen.Get(), Path) ? FromW(Path) : String();
    return true;
}
