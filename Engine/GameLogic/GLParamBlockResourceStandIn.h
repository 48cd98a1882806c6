// Stand-in: the two Resource-family calls that follow a link to a block of a
// parameter-block resource (find the resource by type and name id, take its
// block at an index), until that family fills its slots: no resource is
// ever found.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLResourceHandleStandIn.h"

class GLParamBlock;

inline ResourceHandle GLParamBlockResourceFind(uint32_t, uint32_t)
{
    return 0xFFFFFFFF;
}

inline GLParamBlock* GLParamBlockResourceGetBlock(ResourceHandle, uint32_t)
{
    return nullptr;
}
