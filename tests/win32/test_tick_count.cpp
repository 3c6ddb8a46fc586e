// The 64-bit tick count that stands in for XP's missing GetTickCount64.

#include <gtest/gtest.h>

#include "uTickCount.h"

namespace {

TEST(TickCount, WidensXpsCountAcrossItsWraps)
{
    volatile LONG LastLow = 0, Wraps = 0;
    EXPECT_EQ(TickCount::Widen(1000, LastLow, Wraps), 1000u);
    EXPECT_EQ(TickCount::Widen(0xFFFFFF00u, LastLow, Wraps), 0xFFFFFF00u);
    EXPECT_EQ(TickCount::Widen(0xFFFFFF00u, LastLow, Wraps), 0xFFFFFF00u) << "the same tick twice is no wrap";
    EXPECT_EQ(TickCount::Widen(5, LastLow, Wraps), 0x100000005u);
    EXPECT_EQ(TickCount::Widen(0xFFFFFFFFu, LastLow, Wraps), 0x1FFFFFFFFu);
    EXPECT_EQ(TickCount::Widen(0, LastLow, Wraps), 0x200000000u);
}

TEST(TickCount, TheProgramsSlotCountsAsTheSystemDoes)
{
    // This executable links the stand-in too, so the runtime's timed waits
    // and this call go through it.
    const ULONGLONG Before = GetTickCount64();
    Sleep(50);
    const ULONGLONG After = GetTickCount64();
    EXPECT_GT(After, Before);
    // Its low half is the 32-bit count, give or take the time between.
    EXPECT_NEAR(static_cast<double>(static_cast<DWORD>(After)), static_cast<double>(GetTickCount()), 1000.0);
}

} // namespace
