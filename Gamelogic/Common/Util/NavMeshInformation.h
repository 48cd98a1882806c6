// What a registered navigation mesh tells the game code: its triangle
// records and their count (given by PathfindingManagerStandIn until
// navigation lands).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Gamelogic/Main/Math/BXVector3.h"

using NavMeshHandle = uint32_t;

struct NavMeshInformation {
    // Triangle records: the triangle's point in the first three floats and
    // the three neighbouring triangle indices (-1 none) at kNeighbourOffset.
    static constexpr uint32_t kTriangleSize = 88;
    static constexpr uint32_t kNeighbourOffset = 48;
    static constexpr uint32_t kNeighbourCount = 3;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;

    const uint8_t* mpTriangles = nullptr;
    uint32_t muiTriCount = 0;

    // The point of a triangle inside the mesh.
    BXVector3 GetTriPoint(uint32_t tri) const
    {
        float xyz[3];
        std::memcpy(xyz, mpTriangles + size_t{tri} * kTriangleSize, sizeof(xyz));
        return BXVector3(xyz[0], xyz[1], xyz[2]);
    }
    uint32_t GetNeighbour(uint32_t tri, uint32_t index) const
    {
        uint32_t neighbour;
        std::memcpy(&neighbour, mpTriangles + size_t{tri} * kTriangleSize + kNeighbourOffset + index * sizeof(uint32_t),
                    sizeof(neighbour));
        return neighbour;
    }
};
