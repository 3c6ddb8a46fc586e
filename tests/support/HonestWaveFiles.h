#pragma once
// For the fault tests: every WAVE file a run left in a folder has a header
// that counts exactly the bytes that follow it.

#include <gtest/gtest.h>

#include <filesystem>

#include "TTempDir.h"
#include "WaveFields.h"

inline void ExpectHonestWaveFiles(const std::filesystem::path& Folder)
{
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
        if (!Entry.is_regular_file())
            continue;
        SCOPED_TRACE(Entry.path().string());
        const auto B = ReadBytes(Entry.path());
        ASSERT_GE(B.size(), 44u);
        EXPECT_EQ(U32(B, 40), B.size() - 44);
        EXPECT_EQ(U32(B, 4), B.size() - 8);
    }
}
