// A node of a collision map's octree as the queries walk it: its box and,
// for an inner node, the indices of its present children in the map's node
// array; for a leaf, ranges of the map's leaf item lists.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSOctreeNode {
    static constexpr unsigned kChildren = 8;
    // flags: bit i set when child i is present; child i lies on the + side
    // of x for bit 0 of i, of y for bit 1, of z for bit 2.
    static constexpr uint32_t kChildMask = 0xFF;
    static constexpr uint32_t kFlagLeaf = 0x100;

    bool IsLeaf() const { return (flags & kFlagLeaf) != 0; }
    bool HasChild(unsigned i) const { return (flags & (1u << i)) != 0; }

    uint32_t flags = 0;
    BUVector3 centre{0.0f, 0.0f, 0.0f};
    BUVector3 halfSize{0.0f, 0.0f, 0.0f};
    // Inner node: node indices of the present children.
    uint32_t children[kChildren] = {};
    // Leaf: first entry and count in the map's leaf triangle, instance and
    // primitive lists.
    uint32_t firstTriangle = 0;
    uint32_t triangleCount = 0;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    uint32_t firstPrim = 0;
    uint32_t primCount = 0;
};
