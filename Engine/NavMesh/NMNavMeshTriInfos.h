// One triangle of a navigation mesh: its centre (what path costs and
// nearest-point searches measure from), its corners, and per edge the
// neighbour across it, the cost of crossing and a third value kept as read.
// Edge 0 joins vertices 0 and 2, edge 1 vertices 1 and 2, edge 2 vertices 0
// and 1.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct NMNavMeshTriInfos {
    static constexpr unsigned kEdgeCount = 3;
    // A border edge has no neighbour.
    static constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;
    // Neighbour values from here up name no triangle of the mesh.
    static constexpr uint32_t kFirstForeignNeighbour = 0x10000;
    static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

    BUVector3 mCentre;
    BUVector3 maVertices[3];
    uint32_t mauiNeighbours[kEdgeCount] = {};
    float mafEdgeCosts[kEdgeCount] = {};
    uint32_t mauiEdgeValues[kEdgeCount] = {};
    uint32_t muiGroup = kNoGroup;
};

// The record's stride is the file's.
static_assert(sizeof(NMNavMeshTriInfos) == 88);
