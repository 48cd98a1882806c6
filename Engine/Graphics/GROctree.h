// The world octree as the package and the graphics manager hold it: pooled,
// loaded from its chunk (3003), linked in the graphics manager's list.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Graphics/3ds/GROctreeImp.h"

class GROctree : public GROctreeImp {
    BU_DECLARE_POOL(GROctree, 16)

public:
    GROctree(uint32_t packageIndex, uint32_t environmentIndex) : GROctreeImp(packageIndex, environmentIndex) {}
    ~GROctree() override = default;

    // Reads the octree chunk; false when the chunk is broken or any of its
    // records does not fit its chunk. The caller then deletes the octree,
    // which was never registered.
    bool Load(LDChunk& chunk, BUStream& stream);

    GROctree* mpNext = nullptr;

private:
    bool LoadHeader(LDChunk& chunk, BUStream& stream);
};
