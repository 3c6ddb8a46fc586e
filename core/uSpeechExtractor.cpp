#include "uSpeechExtractor.h"

#include <cmath>

#include "uOsFile.h"
#include "uWaveFile.h"

namespace {

// Releases the run's reader however the walk ends.
class TReaderRelease {
public:
    explicit TReaderRelease(std::unique_ptr<TExplorerFileStream>& Reader) : FReader(Reader) {}
    TReaderRelease(const TReaderRelease&) = delete;
    TReaderRelease& operator=(const TReaderRelease&) = delete;
    ~TReaderRelease() { FReader.reset(); }

private:
    std::unique_ptr<TExplorerFileStream>& FReader;
};

// The run's hold on the folder it writes into, from its first file to
// its end, however the walk ends: its names are made in one turn.
class TFolderHold {
public:
    explicit TFolderHold(const String& Folder) { OsFile::HoldFolder(Folder); }
    TFolderHold(const TFolderHold&) = delete;
    TFolderHold& operator=(const TFolderHold&) = delete;
    ~TFolderHold() { OsFile::LetGoOfFolder(); }
};

// Rate, codec and samples are counted in the block length; the block
// length field itself and the type byte are not.
constexpr int32_t RateAndCodecBytes = 2;
// Type byte plus the 24-bit length field: how far the terminator test
// reaches beyond N.
constexpr int32_t TypeAndLengthBytes = 4;

} // namespace

int32_t TSpeechExtractor::RateOf(uint8_t RateByte)
{
    switch (RateByte) {
    case 165:
    case 166:
        return 11025;
    case 210:
    case 211:
        return 22050;
    default:
        // lrint rounds in the default mode, to nearest with ties to even.
        return static_cast<int32_t>(std::lrint(1000000.0 / (256 - RateByte)));
    }
}

bool TSpeechExtractor::ExtractAll()
{
    MonsterFile = std::make_unique<TExplorerFileStream>(SourceFile);
    const TReaderRelease Release(MonsterFile);

    MonsterFile->SetPosition(0);
    if (MonsterFile->ReadBlockName() != u"SOU ") {
        Log(u"SOU block missing!");
        return false;
    }
    MonsterFile->Seek(4, TSeekOrigin::soCurrent);

    const String Folder = IncludeTrailingPathDelimiter(DestFolder);
    const TFolderHold Hold(Folder);
    int64_t Entry = 1;
    do {
        if (MonsterFile->ReadBlockName() != u"SBL ") {
            Log(u"SBL block missing! at offset " + IntToStr(MonsterFile->Position() - 4));
            return false;
        }
        MonsterFile->Seek(19, TSeekOrigin::soCurrent);
        const auto EntryLength = static_cast<int32_t>(MonsterFile->ReadDWordBE());
        ExtractEntry(EntryLength, Folder + IntToStr(Entry) + u".wav");
        ++Entry;
    } while (MonsterFile->Position() < MonsterFile->Size());

    Log(u"All done! " + IntToStr(Entry - 1) + u" files dumped");
    return true;
}

void TSpeechExtractor::ExtractEntry(int32_t EntryLength, const String& FileName)
{
    const uint8_t BlockType = MonsterFile->ReadByte();
    if (BlockType != 1) {
        Log(u"Unexpected blocktype of " + IntToStr(BlockType) + u" at offset " + IntToStr(MonsterFile->Position() - 1));
        return;
    }
    // Where the length field begins, taken before it is read: a file that
    // ends inside it, or before the codec byte, moves the position less.
    const int64_t LengthAt = MonsterFile->Position();
    const uint32_t BlockLength = MonsterFile->ReadTriByte();
    const int32_t Rate = RateOf(MonsterFile->ReadByte());
    const uint8_t Codec = MonsterFile->ReadByte();
    if (Codec != 0) {
        Log(u"Unmanaged codec " + IntToStr(Codec) + u" at offset " + IntToStr(MonsterFile->Position() - 1));
        return;
    }
    // Too short to hold its own rate and codec bytes: there is no sample
    // count to copy, so no file is made for it.
    if (BlockLength < static_cast<uint32_t>(RateAndCodecBytes)) {
        Log(u"Unexpected block length of " + IntToStr(BlockLength) + u" at offset " + IntToStr(LengthAt));
        return;
    }

    {
        TWaveFile Dest(FileName, 1, 8, Rate);
        Dest.CopyFrom(*MonsterFile, static_cast<int64_t>(BlockLength) - RateAndCodecBytes);
        Dest.Close();
    }

    if (static_cast<int64_t>(BlockLength) + TypeAndLengthBytes < EntryLength) {
        if (MonsterFile->ReadByte() != 0)
            Log(u"Terminator byte not 0! At offset " + IntToStr(MonsterFile->Position() - 1));
    }
}
