#pragma once
// The abstract byte stream every reader and writer of the tool is built on.

#include <cstdint>

enum class TSeekOrigin { soBeginning, soCurrent };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Bytes actually moved; 0 at the end, and 0 when the OS call failed.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // New position, or -1 when the stream can't seek there.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin);
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }

    // Exactly Count bytes, asking again after short reads; raises
    // EReadError when a read delivers nothing before Count bytes arrived.
    void ReadBuffer(void* Buffer, int64_t Count);
    // Exactly Count bytes, or EWriteError.
    void WriteBuffer(const void* Buffer, int64_t Count);
};
