// Stand-in: the pathfinding manager's nearest-triangle search over every
// registered navigation mesh and its mesh information, until navigation
// lands. Tests register one mesh (its triangle records) and the triangle
// the search answers; the searches asked for are recorded.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Util/NavMeshInformation.h"
#include "Gamelogic/Main/Math/BXVector3.h"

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
