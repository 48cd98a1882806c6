/*
 * Reads a height map's fixed header once and keeps it, while the height block comes and goes
 * separately, its pointer and size mirrored into the record that game code reads.
 */
#include "Engine/Resources/RZHeightMap.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

#include <cstddef>
#include <cstring>

BUPool<RZHeightMap, 32> RZHeightMap::sPool;

void RZHeightMap::Load(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() != kHeaderFileSize)
        return;
    uint32_t words[kHeaderWords];
    // The words go to a local array first, so a failed read leaves the old header whole.
    for (uint32_t& word : words)
        word = stream.ReadInt32();
    if (stream.Fail())
        return;
    for (unsigned int i = 0; i < kHeaderWords; ++i)
        mauiHeader[i] = words[i];
    // Twelve words are 48 bytes, so the copy must end exactly where the data pointer begins.
    static_assert(offsetof(RZHeightMapData, mpData) == sizeof(words));
    std::memcpy(&mRecord, words, sizeof(words));
}

void RZHeightMap::SetData(void* data, uint32_t size)
{
    mpData = data;
    muiDataSize = size;
    mRecord.mpData = data;
    mRecord.muiDataSize = size;
}

bool RZHeightMap::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int)
{
    UnloadDiscardableData();
    LDChunk heights;
    if (!record.ReadSub(heights, stream) || stream.Fail())
        return false;
    const uint32_t size = heights.GetSize();
    if (size == 0)
        return true;
    void* block = AllocData(size, kDataAlign, -1);
    if (block == nullptr)
        return false;
    if (stream.Read(block, size) != size || stream.Fail()) {
        // No member holds the block yet, so nothing else would free it.
        FreeData(block);
        return false;
    }
    SetData(block, size);
    return true;
}

int RZHeightMap::UnloadDiscardableData()
{
    FreeData(mpData);
    SetData(nullptr, 0);
    return 1;
}
