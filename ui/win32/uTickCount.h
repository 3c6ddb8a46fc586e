#pragma once
// The 64-bit tick count on every system, XP included.

#include <windows.h>

namespace TickCount {

// XP's fallback: a 32-bit tick count Now, widened with the wraps seen so
// far. LastLow and Wraps are its state between calls.
ULONGLONG Widen(DWORD Now, volatile LONG& LastLow, volatile LONG& Wraps) noexcept;

} // namespace TickCount
