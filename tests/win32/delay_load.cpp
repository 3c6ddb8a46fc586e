// A program that delay-loads a shell32.dll function the import list
// doesn't name, for the import check to fail on.
#include <windows.h>
#include <shellapi.h>

extern "C" int mainCRTStartup()
{
    SHFILEOPSTRUCTW Operation = {};
    ExitProcess(static_cast<UINT>(SHFileOperationW(&Operation)));
}
