/*
 * Finds blocks by position or type id over two storage forms: one in-place pointer for counts 0
 * and 1, a pointer table from 2 up.
 */
#include "Engine/GameLogic/GLParamBlockArray.h"

#include "Engine/GameLogic/GLParamBlock.h"

BUPool<GLParamBlockArray, 16> GLParamBlockArray::sPool;

GLParamBlock* GLParamBlockArray::GetBlock(unsigned i) const
{
    if (muiCount < 2)
        return i == 0 ? mpBlock : nullptr;
    if (i >= muiCount || mppBlocks == nullptr)
        return nullptr;
    return mppBlocks[i];
}

GLParamBlock* GLParamBlockArray::GetPresentBlock(const GLParamBlockArray* array, unsigned i)
{
    // With a count of 0 this refuses index 0, although GetBlock would answer it.
    if (array == nullptr || i >= array->GetCount())
        return nullptr;
    GLParamBlock* block = array->GetBlock(i);
    return block != nullptr && block->GetData() != nullptr ? block : nullptr;
}

int GLParamBlockArray::FindParamBlockIndexFromCRC(uint32_t typeId) const
{
    // A count of 0 is searched as one position, matching GetBlock.
    const unsigned count = muiCount < 2 ? 1 : muiCount;
    for (unsigned i = 0; i < count; ++i) {
        const GLParamBlock* block = GetBlock(i);
        if (block != nullptr && block->GetData() != nullptr && block->GetData()->muiTypeId == typeId)
            return static_cast<int>(i);
    }
    return -1;
}
