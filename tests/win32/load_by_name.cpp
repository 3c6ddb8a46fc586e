// load_by_name DLL...: loads each DLL by its bare name, as a program that
// trusts the search order does. Beside planted DLLs it shows that the
// planting took: the loader preferred what lies beside the program.

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    int Missing = 0;
    for (int I = 1; I < argc; ++I) {
        if (LoadLibraryW(argv[I])) {
            std::wprintf(L"loaded %ls\n", argv[I]);
        } else {
            std::wprintf(L"could not load %ls: error %lu\n", argv[I], GetLastError());
            ++Missing;
        }
    }
    return Missing == 0 ? 0 : 1;
}
