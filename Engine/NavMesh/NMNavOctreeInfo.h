// Where a navigation-mesh query landed: a mesh of the map and a triangle of
// it. As a query's input the mesh limits the search (kAllMeshes: every
// mesh of the map).
#pragma once

#include <cstdint>

struct NMNavOctreeInfo {
    static constexpr uint32_t kAllMeshes = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;

    uint32_t muiNavMesh = kAllMeshes;
    uint32_t muiTriangle = kNoTriangle;
};
