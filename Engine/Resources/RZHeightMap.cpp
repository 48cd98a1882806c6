#include "Engine/Resources/RZHeightMap.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<RZHeightMap, 32> RZHeightMap::sPool;

void RZHeightMap::Load(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() != kHeaderFileSize)
        return;
    uint32_t words[kHeaderWords];
    for (uint32_t& word : words)
        word = stream.ReadInt32();
    if (stream.Fail())
        return;
    for (unsigned int i = 0; i < kHeaderWords; ++i)
        mauiHeader[i] = words[i];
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
        FreeData(block);
        return false;
    }
    mpData = block;
    muiDataSize = size;
    return true;
}

int RZHeightMap::UnloadDiscardableData()
{
    FreeData(mpData);
    mpData = nullptr;
    muiDataSize = 0;
    return 1;
}
