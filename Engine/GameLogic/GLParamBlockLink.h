// Links from one argument record to a block of a parameter-block resource:
// the resource's name hash and the block's index. The answer points at the
// block's data pointer, so it follows the block if its data is replaced.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"

// Null when the name hash is 0 or -1, or when the resource, the block or
// its data is missing.
template <class T>
T* const* GetParamBlockLinkSafe(uint32_t resourceNameHash, uint32_t index)
{
    const ResourceHandle resource = GLAPIResource::FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, resourceNameHash);
    GLParamBlock* block = GLAPIResource::GetParamBlock(resource, index);
    if (block == nullptr)
        return nullptr;
    return reinterpret_cast<T* const*>(&block->mpData);
}
