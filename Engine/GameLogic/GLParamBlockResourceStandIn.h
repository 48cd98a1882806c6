// Stand-in: the two Resource-family calls that follow a link to a block of a
// parameter-block resource, until that family fills its slots. The resource
// is found by type and name id in the resource manager, and its block at an
// index in the resource's parameter-block array.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class GLParamBlock;

// The handle of the resource of that type and name, -1 when none.
ResourceHandle GLParamBlockResourceFind(uint32_t type, uint32_t nameHash);

// Block index of the resource's parameter-block array; null for a dead
// handle, a resource without blocks or an index out of range.
GLParamBlock* GLParamBlockResourceGetBlock(ResourceHandle resource, uint32_t index);
