// Stand-in: the two Resource-family calls that follow a link to a block of a
// parameter-block resource, until that family fills its slots. The resource
// is found by type and name id in the resource manager; taking its block at
// an index waits for parameter-block resources, so no block is found yet.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class GLParamBlock;

// The handle of the resource of that type and name, -1 when none.
ResourceHandle GLParamBlockResourceFind(uint32_t type, uint32_t nameHash);

inline GLParamBlock* GLParamBlockResourceGetBlock(ResourceHandle, uint32_t)
{
    return nullptr;
}
