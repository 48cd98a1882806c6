// Writes a save record field by field, little-endian, into a byte window of
// the record's exact size. Padding is written as zero, so a record's bytes
// never depend on the in-memory layout of its struct.
#pragma once

#include <cstddef>
#include <cstdint>

class SaveRecordWriter {
public:
    SaveRecordWriter(uint8_t* bytes, size_t size) : mpBytes(bytes), mSize(size) {}

    SaveRecordWriter& U8(uint8_t value);
    SaveRecordWriter& U16(uint16_t value);
    SaveRecordWriter& U32(uint32_t value);
    SaveRecordWriter& F32(float value);
    SaveRecordWriter& Bytes(const uint8_t* source, size_t count);
    SaveRecordWriter& Pad(size_t count);

    // A writer over the next size bytes; this writer moves past them.
    SaveRecordWriter Record(size_t size);

    size_t Pos() const { return mPos; }
    bool IsAtEnd() const { return mPos == mSize; }

private:
    // The next count bytes; the layouts are fixed, so running past the
    // window is a fault of the record code.
    uint8_t* Take(size_t count);

    uint8_t* mpBytes;
    size_t mSize;
    size_t mPos = 0;
};
