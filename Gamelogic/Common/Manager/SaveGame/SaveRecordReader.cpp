/*
 * Every read goes through Take, which hands out the next bytes of the window and moves the
 * position. The first read that does not fit fails the reader for good, so a caller can read a
 * whole record and test HasFailed once at the end.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"

#include <cstring>

namespace {

constexpr unsigned kBitsPerByte = 8;

} // namespace

const uint8_t* SaveRecordReader::Take(size_t count)
{
    // The subtraction cannot wrap, as mPos never exceeds mSize; mPos + count could.
    if (mbFailed || count > mSize - mPos) {
        mbFailed = true;
        mPos = mSize;
        return nullptr;
    }
    const uint8_t* at = mpBytes + mPos;
    mPos += count;
    return at;
}

uint64_t SaveRecordReader::Unsigned(size_t width)
{
    const uint8_t* at = Take(width);
    if (at == nullptr)
        return 0;
    uint64_t value = 0;
    // Lowest byte first, whatever the host's order: bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(at[i]) << (kBitsPerByte * i);
    return value;
}

uint8_t SaveRecordReader::U8()
{
    return static_cast<uint8_t>(Unsigned(sizeof(uint8_t)));
}

uint16_t SaveRecordReader::U16()
{
    return static_cast<uint16_t>(Unsigned(sizeof(uint16_t)));
}

uint32_t SaveRecordReader::U32()
{
    return static_cast<uint32_t>(Unsigned(sizeof(uint32_t)));
}

float SaveRecordReader::F32()
{
    const uint32_t bits = U32();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void SaveRecordReader::Bytes(uint8_t* destination, size_t count)
{
    const uint8_t* at = Take(count);
    if (at == nullptr) {
        std::memset(destination, 0, count);
        return;
    }
    std::memcpy(destination, at, count);
}

void SaveRecordReader::Skip(size_t count)
{
    Take(count);
}

SaveRecordReader SaveRecordReader::Record(size_t size)
{
    const uint8_t* at = Take(size);
    SaveRecordReader record(at, at == nullptr ? 0 : size);
    // A later failure inside the sub-reader stays there and does not fail this reader.
    record.mbFailed = at == nullptr;
    return record;
}
