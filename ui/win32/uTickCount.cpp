// XP has no GetTickCount64, yet the C++ runtime's thread layer (winpthreads)
// imports it for its timed waits, and XP's loader refuses a program with an
// import it cannot resolve. This unit stands in for that import: it is
// linked as one of the program's own objects, so the linker takes its
// import slot before it would look in kernel32's import library. The call
// goes to the system's GetTickCount64 where there is one (Vista and later)
// and otherwise widens XP's 32-bit GetTickCount.

#include "uTickCount.h"

namespace {

ULONGLONG WINAPI TickCount64() noexcept
{
    using TGetTickCount64 = ULONGLONG(WINAPI*)();
    static const auto SystemTickCount64 = reinterpret_cast<TGetTickCount64>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
    if (SystemTickCount64)
        return SystemTickCount64();
    static volatile LONG LastLow = 0;
    static volatile LONG Wraps = 0;
    return TickCount::Widen(GetTickCount(), LastLow, Wraps);
}

} // namespace

ULONGLONG TickCount::Widen(DWORD Now, volatile LONG& LastLow, volatile LONG& Wraps) noexcept
{
    // Good for calls at least once every 49.7 days, which any wait makes.
    // A race between two threads at the wrap can miss one wrap; the waits
    // that use this only ever measure short spans.
    const DWORD Previous = static_cast<DWORD>(InterlockedExchange(&LastLow, static_cast<LONG>(Now)));
    if (Now < Previous)
        InterlockedIncrement(&Wraps);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(Wraps)) << 32) | Now;
}

// The import slot itself: a pointer named as the import library names it
// (stdcall-decorated on x86). Only MinGW's runtime needs it.
#if defined(__MINGW32__)
#if defined(__i386__)
#define SPEECH_IMP_GETTICKCOUNT64 "__imp__GetTickCount64@0"
#else
#define SPEECH_IMP_GETTICKCOUNT64 "__imp_GetTickCount64"
#endif
extern "C" ULONGLONG(WINAPI* const SpeechImpGetTickCount64)() __asm__(SPEECH_IMP_GETTICKCOUNT64);
extern "C" ULONGLONG(WINAPI* const SpeechImpGetTickCount64)() = TickCount64;
#endif
