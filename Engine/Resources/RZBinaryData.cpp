/*
 * Loads a blob in two steps: the class data gives the size, and the discardable load copies that
 * many bytes into an aligned block this object owns. The size must therefore be read first.
 */
#include "Engine/Resources/RZBinaryData.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<RZBinaryData, 32> RZBinaryData::sPool;

void RZBinaryData::Load(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() < 4)
        return;
    const uint32_t size = stream.ReadInt32();
    muiSize = stream.Fail() ? 0 : size;
}

// The first sub-chunk's payload lies between the stream's position and the
// record's cursor.
bool RZBinaryData::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int)
{
    UnloadDiscardableData();
    const unsigned long long position = stream.GetPos();
    if (record.GetCursor() < position || record.GetCursor() - position < muiSize)
        return false;
    if (muiSize == 0)
        return true;
    // Rounds up to whole blocks: 33 bytes take 64. A size such as 0xFFFFFFE1 wraps to 0 here,
    // which the next check catches.
    const unsigned int rounded = (muiSize + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
    if (rounded < muiSize)
        return false;
    void* block = AllocData(rounded, kBlockAlign, mcHeap);
    if (block == nullptr)
        return false;
    if (stream.Read(block, muiSize) != muiSize || stream.Fail()) {
        FreeData(block);
        return false;
    }
    mpData = block;
    return true;
}

int RZBinaryData::UnloadDiscardableData()
{
    FreeData(mpData);
    mpData = nullptr;
    return 1;
}
