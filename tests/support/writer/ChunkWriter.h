// Builds nested chunks byte-exact to the loaders' format: a 12-byte header
// {u32 type, u16 version, u16 reserved, u32 payload size} and the payload,
// little-endian, no padding. Sizes are computed bottom-up when Build runs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace romwriter {

using Bytes = std::vector<uint8_t>;

class ChunkWriter {
public:
    static constexpr uint32_t kHeaderSize = 12;

    explicit ChunkWriter(uint32_t type, uint16_t version = 0) : mType(type), mVersion(version) {}

    ChunkWriter& U8(uint8_t value);
    ChunkWriter& U16(uint16_t value);
    ChunkWriter& U32(uint32_t value);
    ChunkWriter& F32(float value);
    ChunkWriter& Raw(const Bytes& bytes);
    // A fixed text field: the text, then zeros up to width bytes. The text
    // is cut to width - 1 bytes so that a terminator always follows.
    ChunkWriter& Text(std::string_view text, uint32_t width);
    // Appends a built sub-chunk, header and all.
    ChunkWriter& Sub(const ChunkWriter& sub);

    // Fixtures for broken files: the header claims this payload size
    // whatever the payload holds.
    ChunkWriter& ClaimSize(uint32_t size);

    uint32_t Type() const { return mType; }
    const Bytes& Payload() const { return mPayload; }
    // Header and payload.
    Bytes Build() const;

private:
    uint32_t mType;
    uint16_t mVersion;
    bool mClaimed = false;
    uint32_t mClaimedSize = 0;
    Bytes mPayload;
};

void PutU16(Bytes& out, uint16_t value);
void PutU32(Bytes& out, uint32_t value);

} // namespace romwriter
