/*
 * Fixes the exception's message at construction, trying the system's text before spelling out the
 * code.
 */
#include "uOleError.h"

#include "uOsFile.h"
#include "uWinHandles.h"

EOleSysError::EOleSysError(HRESULT ErrorCode) : Exception(Text(ErrorCode)), FErrorCode(ErrorCode) {}

String EOleSysError::Text(HRESULT ErrorCode)
{
    String Result = OsFile::ErrorText(static_cast<OsFile::TError>(static_cast<unsigned long>(ErrorCode)));
    if (!Result.empty())
        return Result;
    String Number = u"OLE error ";
    const auto Code = static_cast<unsigned long>(ErrorCode);
    // Takes four bits at a time, highest first: 0x80004005 ends as "80004005".
    for (int Shift = 28; Shift >= 0; Shift -= 4)
        Number += u"0123456789ABCDEF"[(Code >> Shift) & 0xF];
    return Number;
}
