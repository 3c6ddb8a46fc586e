#pragma once
// A COM call that failed for another reason than the user's Cancel: raised
// with the system's text for its HRESULT, so that it ends in the error box
// rather than looking like a dialog the user cancelled.

#include <windows.h>

#include "uExceptions.h"

class EOleSysError : public Exception {
public:
    explicit EOleSysError(HRESULT ErrorCode);
    HRESULT ErrorCode() const { return FErrorCode; }

    // The system's description of ErrorCode, or "OLE error" and its number
    // when the system has none.
    static String Text(HRESULT ErrorCode);

private:
    HRESULT FErrorCode;
};

// Raises EOleSysError when Result is a failure.
inline void OleCheck(HRESULT Result)
{
    if (FAILED(Result))
        throw EOleSysError(Result);
}
