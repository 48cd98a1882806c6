// Stand-in: see GRProjectedDecalInfoStandIn.h.
#include "Engine/Graphics/GRProjectedDecalInfoStandIn.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

// Every decal is a sub-chunk of its own, so the chunk holds at most one
// decal per header and record.
constexpr unsigned long long kDecalChunkSize = LDChunk::kHeaderSize + GRProjectedDecalInfo::kDecalSize;

} // namespace

GRProjectedDecalInfo::~GRProjectedDecalInfo()
{
    Clear();
}

void GRProjectedDecalInfo::Clear()
{
    delete[] mpDecals;
    mpDecals = nullptr;
    muiCount = 0;
}

bool GRProjectedDecalInfo::Load(LDChunk& chunk, BUStream& stream)
{
    // The old decals go first and the members are set only at the end, so each failure below
    // leaves an empty set.
    Clear();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, 1, sizeof(uint32_t)))
        return false;
    const uint32_t count = stream.ReadInt32();
    sub.Close(stream);
    // Bounding the count by the bytes left comes before the allocation, and dividing avoids an
    // overflowing product: with room for three decal chunks, a count of 4 is refused.
    if (stream.Fail() || count > RZBytesLeft(chunk, stream) / kDecalChunkSize)
        return false;
    if (count == 0)
        return true;
    auto* decals = new (std::nothrow) uint8_t[static_cast<size_t>(count) * kDecalSize];
    if (decals == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Record i goes to offset i * 156, so decal 2 starts at byte 312.
        if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, 1, kDecalSize) ||
            stream.Read(decals + static_cast<size_t>(i) * kDecalSize, kDecalSize) != kDecalSize || stream.Fail()) {
            // The buffer is still local here, so Clear would not free it.
            delete[] decals;
            return false;
        }
        sub.Close(stream);
    }
    mpDecals = decals;
    muiCount = count;
    return true;
}

const uint8_t* GRProjectedDecalInfo::GetDecal(unsigned int index) const
{
    // The test also covers the empty set, whose count is 0 and whose mpDecals is null.
    return index < muiCount ? mpDecals + static_cast<size_t>(index) * kDecalSize : nullptr;
}
