/*
 * Every put takes the next bytes of the window through Take and returns the writer, so a record's
 * fields chain in file order. Record cuts out a sub-window whose writer keeps its own position.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"

namespace {

constexpr unsigned kBitsPerByte = 8;

} // namespace

uint8_t* SaveRecordWriter::Take(size_t count)
{
    BU_ASSERT(count <= mSize - mPos, "save record written past its size");
    uint8_t* at = mpBytes + mPos;
    mPos += count;
    return at;
}

SaveRecordWriter& SaveRecordWriter::U8(uint8_t value)
{
    *Take(1) = value;
    return *this;
}

SaveRecordWriter& SaveRecordWriter::U16(uint16_t value)
{
    uint8_t* at = Take(sizeof(value));
    // The lowest byte goes first: 0x1234 is stored as 34 12.
    for (size_t i = 0; i < sizeof(value); ++i)
        at[i] = static_cast<uint8_t>(value >> (kBitsPerByte * i));
    return *this;
}

SaveRecordWriter& SaveRecordWriter::U32(uint32_t value)
{
    uint8_t* at = Take(sizeof(value));
    for (size_t i = 0; i < sizeof(value); ++i)
        at[i] = static_cast<uint8_t>(value >> (kBitsPerByte * i));
    return *this;
}

SaveRecordWriter& SaveRecordWriter::F32(float value)
{
    uint32_t bits = 0;
    // The bit pattern is kept, not the number converted: 1.0f goes out as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof(bits));
    return U32(bits);
}

SaveRecordWriter& SaveRecordWriter::Bytes(const uint8_t* source, size_t count)
{
    std::memcpy(Take(count), source, count);
    return *this;
}

SaveRecordWriter& SaveRecordWriter::Pad(size_t count)
{
    std::memset(Take(count), 0, count);
    return *this;
}

SaveRecordWriter SaveRecordWriter::Record(size_t size)
{
    // Bytes the sub-writer leaves unwritten keep what the buffer held.
    return SaveRecordWriter(Take(size), size);
}
