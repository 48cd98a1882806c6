/*
 * Collects a chunk's payload in memory and puts the header in front only in Build. The appending
 * calls return the writer so that they can be chained, and Sub nests a finished chunk inside
 * another. Values are split by shifts, so the bytes come out low first on any host: 0x11223344 is
 * stored as 44 33 22 11.
 */
#include "support/writer/ChunkWriter.h"

#include <cstring>

namespace romwriter {

void PutU16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value)
{
    PutU16(out, static_cast<uint16_t>(value));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

ChunkWriter& ChunkWriter::U8(uint8_t value)
{
    mPayload.push_back(value);
    return *this;
}

ChunkWriter& ChunkWriter::U16(uint16_t value)
{
    PutU16(mPayload, value);
    return *this;
}

ChunkWriter& ChunkWriter::U32(uint32_t value)
{
    PutU32(mPayload, value);
    return *this;
}

ChunkWriter& ChunkWriter::F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Raw(const Bytes& bytes)
{
    // An empty vector has no storage: the library would move from a null
    // pointer, which the sanitizer stops on.
    if (bytes.empty()) {
        return *this;
    }
    if (mPayload.empty()) {
        mPayload = bytes;
        return *this;
    }
    mPayload.insert(mPayload.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkWriter& ChunkWriter::Text(std::string_view text, uint32_t width)
{
    if (width == 0) {
        return *this;
    }
    // Keeps room for at least one closing zero: "abcdef" at width 4 becomes "abc" and a zero. The
    // check above matters because width - 1 would wrap at 0.
    const size_t used = text.size() < width ? text.size() : width - 1;
    mPayload.insert(mPayload.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
    mPayload.insert(mPayload.end(), width - used, 0);
    return *this;
}

ChunkWriter& ChunkWriter::Sub(const ChunkWriter& sub)
{
    // The sub-chunk is built now, so later changes to it do not reach this payload.
    return Raw(sub.Build());
}

ChunkWriter& ChunkWriter::ClaimSize(uint32_t size)
{
    mClaimed = true;
    mClaimedSize = size;
    return *this;
}

Bytes ChunkWriter::Build() const
{
    Bytes out;
    out.reserve(kHeaderSize + mPayload.size());
    PutU32(out, mType);
    PutU16(out, mVersion);
    PutU16(out, 0);
    // The size leaves out the 12-byte header. A claimed size replaces only this number; the
    // payload is still written whole.
    PutU32(out, mClaimed ? mClaimedSize : static_cast<uint32_t>(mPayload.size()));
    out.insert(out.end(), mPayload.begin(), mPayload.end());
    return out;
}

} // namespace romwriter
