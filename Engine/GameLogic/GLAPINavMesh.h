// The NavMesh family of the engine API (14 slots on this platform): game
// code finds an environment's navigation meshes and groups by name, reads
// their triangles and group data, and finds the triangle a segment crosses
// or whose centre is nearest a point, in one environment or over every
// loaded environment. An environment that does not resolve (bad handle,
// empty package slot, no navigation meshes) answers the slot's default.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Package/EnvironmentHandle.h"

class BUVector3;
struct BaseArgs;
struct NMNavMeshTriInfos;

// clang-format off
#define APINavMesh_SLOTS(S)                                                                                           \
    S(uint32_t, FindNavMeshIndexFromCRC, (EnvironmentHandle, uint32_t crc))                                         \
    S(uint32_t, FindGroupIndexFromCRC, (EnvironmentHandle, uint32_t crc))                                           \
    S(const BaseArgs*, GetGroupData, (EnvironmentHandle, uint32_t group))                                           \
    S(uint32_t, FindTriIdxFromRay, (EnvironmentHandle, uint32_t mesh, const BUVector3& start, const BUVector3& end,  \
                                    uint32_t hint))                                                                 \
    S(uint32_t, FindNearestTriIdxFromPoint, (EnvironmentHandle, uint32_t mesh, const BUVector3& point,              \
                                             float radius))                                                         \
    S(uint32_t, GetTriCount, (EnvironmentHandle, uint32_t mesh))                                                    \
    S(const NMNavMeshTriInfos*, GetTriangles, (EnvironmentHandle, uint32_t mesh))                                   \
    S(uint32_t, FindNearestTriIdxFromRay, (EnvironmentHandle, uint32_t mesh, const BUVector3& start,                \
                                           const BUVector3& end))                                                   \
    S(EnvironmentHandle, GetNeighborRemoteEnvHandle, (EnvironmentHandle, uint32_t environment))                     \
    S(uint32_t, FindNavMeshTriIdxFromRay, (EnvironmentHandle, uint32_t mesh, const BUVector3& start,                \
                                           const BUVector3& end, uint32_t hint, EnvironmentHandle& outEnv,          \
                                           uint32_t& outTri))                                                       \
    S(uint32_t, FindNavMeshNearestTriIdxFromPoint, (const BUVector3& point, float radius,                           \
                                                    EnvironmentHandle& outEnv, uint32_t& outMesh))                  \
    S(uint32_t, FindNavMeshNearestTriIdxFromRay, (const BUVector3& start, const BUVector3& end,                     \
                                                  EnvironmentHandle& outEnv, uint32_t& outMesh))                    \
    S(uint32_t, GetNavMeshCount, (EnvironmentHandle))                                                               \
    S(void, SetGroupData, (EnvironmentHandle, uint32_t group, const BaseArgs*))
// clang-format on
GLAPI_DECLARE_TABLE(APINavMesh, APINavMesh_SLOTS)

inline constexpr char APINavMeshName[] = "NavMesh";

class GLAPINavMesh : public GLBaseAPI_t<APINavMesh, APINavMeshName> {
public:
    static constexpr unsigned kPlatformSlotCount = 14;
    static_assert(APINavMesh::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    void InitAPI() override;
};

extern APINavMesh* gpAPINavMesh;
