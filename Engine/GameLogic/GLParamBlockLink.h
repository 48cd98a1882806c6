// Links from one argument record to a block of a parameter-block resource:
// the resource's name hash and the block's index. The answer points at the
// block's data pointer, so it follows the block if its data is replaced.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockResourceStandIn.h"

inline constexpr uint32_t kParamBlockResourceType = 21;

// Null when the name hash is -1, or when the resource, the block or its
// data is missing.
template <class T>
T* const* GetParamBlockLinkSafe(uint32_t resourceNameHash, uint32_t index)
{
    if (resourceNameHash == 0xFFFFFFFF)
        return nullptr;
    const ResourceHandle resource = GLParamBlockResourceFind(kParamBlockResourceType, resourceNameHash);
    if (resource == 0xFFFFFFFF)
        return nullptr;
    GLParamBlock* block = GLParamBlockResourceGetBlock(resource, index);
    if (block == nullptr || block->mpData == nullptr)
        return nullptr;
    return reinterpret_cast<T* const*>(&block->mpData);
}
