// Stand-in: the pathfinding manager's nearest-triangle search over every
// registered navigation mesh and its mesh information, until navigation
// lands. Tests register one mesh (its triangle records) and the triangle
// the search answers; the searches asked for are recorded.
#pragma once

#include <cstdint>
#include <cstring>

#include "Gamelogic/Main/Math/BXVector3.h"

using NavMeshHandle = uint32_t;

// What a registered mesh tells: its triangle records and their count.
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
        std::memcpy(&neighbour, mpTriangles + size_t{tri} * kTriangleSize + kNeighbourOffset + index * 4,
                    sizeof(neighbour));
        return neighbour;
    }
};

class PathfindingManagerStandIn {
public:
    static constexpr NavMeshHandle kNoNavMesh = 0xFFFFFFFFu;

    // The triangle nearest to the point over every mesh, -1 when none; the
    // mesh's handle into mesh.
    static uint32_t FindNearestNavIndexFromPointOnAllNavMesh(BXVector3& point, NavMeshHandle& mesh, float limit,
                                                             float, bool, bool, bool)
    {
        ++smuiSearches;
        smLastSearchPoint = point;
        smfLastSearchLimit = limit;
        mesh = smuiNearestTri != NavMeshInformation::kNoTriangle ? smhMesh : kNoNavMesh;
        return smuiNearestTri;
    }

    // The registered mesh's information; an empty one for another handle.
    static void GetNavMeshInfo(NavMeshHandle mesh, NavMeshInformation& info)
    {
        info = mesh == smhMesh ? smMeshInfo : NavMeshInformation();
    }

    static void Reset()
    {
        smhMesh = kNoNavMesh;
        smMeshInfo = NavMeshInformation();
        smuiNearestTri = NavMeshInformation::kNoTriangle;
        smuiSearches = 0;
        smLastSearchPoint = BXVector3();
        smfLastSearchLimit = 0.0f;
    }

    static inline NavMeshHandle smhMesh = kNoNavMesh;
    static inline NavMeshInformation smMeshInfo;
    static inline uint32_t smuiNearestTri = NavMeshInformation::kNoTriangle;
    static inline uint32_t smuiSearches = 0;
    static inline BXVector3 smLastSearchPoint;
    static inline float smfLastSearchLimit = 0.0f;
};
