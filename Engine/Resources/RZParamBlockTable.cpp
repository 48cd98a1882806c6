/*
 * Owns an array of parameter-block pointers whose blocks are loaded and released through the block
 * manager. LoadCounted reads a count and then one sub-chunk per slot; a caller may instead use
 * Allocate and fill the slots itself with LoadSlot. Slots may stay null, and DataOf answers null
 * for those as for an index past the end.
 */
#include "Engine/Resources/RZParamBlockTable.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

bool RZParamBlockTable::LoadCounted(LDChunk& chunk, BUStream& stream)
{
    Release();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() < kRZCountSize)
        return false;
    const uint32_t count = stream.ReadInt32();
    // Every block is a sub-chunk of its own: at least a header each.
    if (stream.Fail() || !RZFits(chunk, stream, count, LDChunk::kHeaderSize) || !Allocate(count))
        return false;
    // Running out of sub-chunks early is no failure: the remaining slots stay null.
    for (uint32_t index = 0; index < count && chunk.ReadSub(sub, stream); ++index)
        LoadSlot(sub, stream, index);
    return true;
}

bool RZParamBlockTable::Allocate(uint32_t count)
{
    Release();
    if (count == 0)
        return true;
    // The trailing parentheses zero the slots, which DataOf and Release rely on to recognise
    // unfilled ones.
    mppBlocks = new (std::nothrow) GLParamBlock*[count]();
    if (mppBlocks == nullptr)
        return false;
    muiCount = count;
    return true;
}

void RZParamBlockTable::LoadSlot(LDChunk& sub, BUStream& stream, uint32_t index)
{
    BU_ASSERT(index < muiCount, "parameter-block slot past the table");
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Load(sub, stream, false, mppBlocks[index]);
}

const BaseArgs* RZParamBlockTable::DataOf(uint32_t index) const
{
    if (index >= muiCount || mppBlocks[index] == nullptr)
        return nullptr;
    return mppBlocks[index]->GetData();
}

void RZParamBlockTable::Release()
{
    for (uint32_t index = 0; index < muiCount; ++index)
        if (mppBlocks[index] != nullptr && gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Release(mppBlocks[index]);
    delete[] mppBlocks;
    mppBlocks = nullptr;
    muiCount = 0;
}
