// Reads a save record field by field, little-endian, from a byte window of
// the record's exact size. A read past the window (a cut image) gives 0 and
// leaves the reader failed instead of touching memory beyond it.
#pragma once

#include <cstddef>
#include <cstdint>

class SaveRecordReader {
public:
    SaveRecordReader(const uint8_t* bytes, size_t size) : mpBytes(bytes), mSize(size) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    float F32();
    // Copies count bytes; zeros when they are not there.
    void Bytes(uint8_t* destination, size_t count);
    void Skip(size_t count);

    // A reader over the next size bytes; this reader moves past them.
    SaveRecordReader Record(size_t size);

    size_t Pos() const { return mPos; }
    bool IsAtEnd() const { return mPos == mSize; }
    bool HasFailed() const { return mbFailed; }

private:
    // The next count bytes, or null (and failed) when fewer are left.
    const uint8_t* Take(size_t count);
    uint64_t Unsigned(size_t width);

    const uint8_t* mpBytes;
    size_t mSize;
    size_t mPos = 0;
    bool mbFailed = false;
};
