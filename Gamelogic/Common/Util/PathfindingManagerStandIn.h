// Stand-in: the pathfinding manager's nearest-triangle search over every
// registered navigation mesh and its mesh information, the adding and
// removing of a package's meshes, and the navigation API's mesh lookup by
// name, until navigation lands. Tests register one mesh (its triangle
// records) and the triangle the search answers, and the meshes the lookup
// finds; searches, additions and removals are recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/Common/Util/NavMeshInformation.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class PathfindingManagerStandIn {
public:
    static constexpr NavMeshHandle kNoNavMesh = 0xFFFFFFFFu;

    // The triangle nearest to the point over every mesh, -1 when none; the
    // mesh's handle into mesh.
    static uint32_t FindNearestNavIndexFromPointOnAllNavMesh(BXVector3& point, NavMeshHandle& mesh, float limit, float,
                                                             bool, bool, bool)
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

    struct NamedMesh {
        uint32_t muiEnvironment;
        uint32_t muiName;
        NavMeshHandle mhMesh;
    };
    struct AddedMesh {
        NavMeshHandle mhMesh;
        uint32_t muiPackage;
    };

    // The mesh of that name in the environment; -1 when none.
    static NavMeshHandle FindNavMeshIndexFromCRC(uint32_t environment, uint32_t name)
    {
        for (const NamedMesh& entry : smNamedMeshes)
            if (entry.muiEnvironment == environment && entry.muiName == name)
                return entry.mhMesh;
        return kNoNavMesh;
    }
    static void AddNavMesh(NavMeshHandle mesh, uint32_t package) { smAdded.push_back({mesh, package}); }
    static void RemoveNavMesh(NavMeshHandle mesh) { smRemoved.push_back(mesh); }

    static void Reset()
    {
        smNamedMeshes.clear();
        smAdded.clear();
        smRemoved.clear();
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
    static inline std::vector<NamedMesh> smNamedMeshes;
    static inline std::vector<AddedMesh> smAdded;
    static inline std::vector<NavMeshHandle> smRemoved;
};
