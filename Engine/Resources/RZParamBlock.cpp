/*
 * Passes the resource's parameter-block array between its class data and the block manager, which
 * loads it and later releases it.
 */
#include "Engine/Resources/RZParamBlock.h"

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"

BUPool<RZParamBlock, 32> RZParamBlock::sPool;

void RZParamBlock::Load(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (gpParamBlockMgrPtr == nullptr || !chunk.ReadSub(sub, stream))
        return;
    gpParamBlockMgrPtr->Load(sub, stream, false, ParamBlockField());
}

void RZParamBlock::Unload()
{
    GLParamBlockArray*& array = ParamBlockField();
    if (array != nullptr && gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(array);
    // Cleared even without a manager, so a repeated Unload has nothing to release.
    array = nullptr;
}
