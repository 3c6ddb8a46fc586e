#include "uOpenDialog.h"

#include <commdlg.h>

#include <vector>

#include "uWinHandles.h"

String TOpenDialog::SystemFilter(const String& Filter)
{
    String Result = Filter;
    for (char16_t& C : Result)
        if (C == u'|')
            C = u'\0';
    Result.push_back(u'\0');
    Result.push_back(u'\0');
    return Result;
}

bool TOpenDialog::Execute(HWND Owner)
{
    // Room for the longest path the system knows.
    std::vector<wchar_t> Name(32768, L'\0');
    FileName.copy(reinterpret_cast<char16_t*>(Name.data()), Name.size() - 1);
    const String Filters = SystemFilter(Filter);

    OPENFILENAMEW Dialog{};
    Dialog.lStructSize = sizeof(Dialog);
    Dialog.hwndOwner = Owner;
    Dialog.lpstrFilter = W(Filters);
    Dialog.nFilterIndex = 1;
    Dialog.lpstrFile = Name.data();
    Dialog.nMaxFile = static_cast<DWORD>(Name.size());
    Dialog.lpstrTitle = Title.empty() ? nullptr : W(Title);
    // Resizable, no read-only check box, and a typed name is taken whether
    // or not the file exists.
    Dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&Dialog))
        return false;
    FileName = FromW(Name.data());
    return true;
}
