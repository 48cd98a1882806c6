// The reader of one nested chunk: a 12-byte header {u32 type, u16 version,
// u16 reserved, u32 payload size} followed by the payload, which may itself
// be a list of chunks laid back to back.
#pragma once

#include <cstdint>

class BUStream;

class LDChunk {
public:
    static constexpr unsigned int kHeaderSize = 12;

    LDChunk() = default;

    // Reads a header at the stream's position. False on a short read, or
    // when the payload runs past the end of the stream (the stream is then
    // marked failed: the file is broken).
    bool Read(BUStream& stream);
    // Reads the next sub-chunk header of this (parent) chunk into sub,
    // first passing over whatever the previous sub-chunk's reader left.
    // False at the end of the list, on a short read or a missed seek, for
    // fewer than 12 bytes left in this chunk and for a sub-chunk that runs
    // past this chunk's end. A broken list does not fail the stream (only a
    // short read of the file does) and leaves this chunk's cursor where it
    // was, so every later call returns false too; IsListEnded tells it from
    // the end of a well-formed list.
    bool ReadSub(LDChunk& sub, BUStream& stream);
    // After ReadSub returned false: true when every sub-chunk up to this
    // chunk's end was visited, false when the list broke before it.
    bool IsListEnded() const { return mCursor >= mEnd; }
    // 1 when the stream stands at or beyond the end, 3 when it cannot get there.
    int Skip(BUStream& stream);
    // 0 already there, 2 moved there, 3 cannot get there.
    int Close(BUStream& stream);
    // Rebases the positions: each becomes value - from + to.
    void ChangeOffset(unsigned long long from, unsigned long long to);

    unsigned int GetType() const { return mType; }
    unsigned short GetVersion() const { return mVersion; }
    unsigned int GetSize() const { return mSize; }
    bool IsClosed() const { return mClosed != 0; }
    unsigned long long GetEnd() const { return mEnd; }
    unsigned long long GetCursor() const { return mCursor; }

private:
    bool ReadHeader(BUStream& stream);

    unsigned int mType = 0;
    unsigned short mVersion = 0;
    unsigned short mReserved = 0;
    unsigned int mSize = 0;
    uint8_t mClosed = 1;
    unsigned long long mEnd = 0;
    unsigned long long mCursor = 0;
};
