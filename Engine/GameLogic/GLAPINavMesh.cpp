/*
 * Answers game code's navigation-mesh queries by turning an environment handle into a package and
 * an index, and passing the question to that environment's map. Queries without a handle go to the
 * navigation-mesh manager instead. The functions keep no state of their own, and each checks for a
 * missing package, map or manager before using it, except the one that only builds a handle.
 * InitAPI puts them into the table, which is the only way to reach them from outside.
 */
#include "Engine/GameLogic/GLAPINavMesh.h"

#include "Engine/GameLogic/GLEnvironmentHandle.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"

APINavMesh* gpAPINavMesh = nullptr;

namespace {

// The upper 16 bits of an environment handle, which hold the package; the lower 16 hold the
// environment's index within it.
constexpr uint32_t kPackageMask = 0xFFFF0000u;
// The answers of the environment slots when the environment does not resolve.
constexpr uint32_t kUnresolvedIndex = 0;
// These defaults are 0, while FindNavMeshIndexFromCRC and the manager-wide queries answer kNone,
// so callers cannot test every slot for failure in the same way.
constexpr uint32_t kUnresolvedTriangle = 0;

// The environment's navigation-mesh map, or null.
NMNavMeshMap* Map(EnvironmentHandle environment)
{
    // The package has to be resolved first, because the index taken from the handle means
    // something only within that package.
    const PKPackage* package = GLEnvironmentPackage(environment);
    return package != nullptr ? package->GetNavMeshMap(GLEnvironmentIndex(environment)) : nullptr;
}

uint32_t FindNavMeshIndexFromCRC(EnvironmentHandle environment, uint32_t crc)
{
    const PKPackage* package = GLEnvironmentPackage(environment);
    // kNone is refused as a name before the search, so it can never match a mesh.
    if (crc == GLAPINavMesh::kNone || package == nullptr)
        return GLAPINavMesh::kNone;
    // The cast turns a result of -1 into 0xFFFFFFFF, which is the value of kNone.
    return static_cast<uint32_t>(package->FindNavMeshIndexFromCRC(GLEnvironmentIndex(environment), crc));
}

uint32_t FindGroupIndexFromCRC(EnvironmentHandle environment, uint32_t crc)
{
    const NMNavMeshMap* map = Map(environment);
    return map != nullptr ? map->FindGroupIndexFromCRC(crc) : kUnresolvedIndex;
}

const BaseArgs* GetGroupData(EnvironmentHandle environment, uint32_t group)
{
    const NMNavMeshMap* map = Map(environment);
    return map != nullptr ? map->GetGroupData(group) : nullptr;
}

void SetGroupData(EnvironmentHandle environment, uint32_t group, const BaseArgs* args)
{
    if (NMNavMeshMap* map = Map(environment))
        map->SetGroupData(group, args);
}

// Shared body of the two segment queries on one mesh. The answer is read from info after the call,
// and the distance t is dropped.
uint32_t RayQuery(EnvironmentHandle environment, uint32_t mesh, const BUVector3& start, const BUVector3& end,
                  uint32_t hint, bool nearest)
{
    const NMNavMeshMap* map = Map(environment);
    if (map == nullptr)
        return kUnresolvedTriangle;
    // The direction passed below is end - start, not normalised, so t is a fraction of the
    // segment: 0 is start and 1 is end. From height 10 down to height 0, t = 0.25 lies at height
    // 7.5.
    float t = 1.0f;
    NMNavOctreeInfo info;
    map->FindTriIdxFromRay(mesh, start, end - start, hint, nearest, t, info);
    return info.muiTriangle;
}

uint32_t FindTriIdxFromRay(EnvironmentHandle environment, uint32_t mesh, const BUVector3& start,
                           const BUVector3& end, uint32_t hint)
{
    return RayQuery(environment, mesh, start, end, hint, false);
}

// Has no hint in its slot, so it passes kNone for it.
uint32_t FindNearestTriIdxFromRay(EnvironmentHandle environment, uint32_t mesh, const BUVector3& start,
                                  const BUVector3& end)
{
    return RayQuery(environment, mesh, start, end, GLAPINavMesh::kNone, true);
}

uint32_t FindNearestTriIdxFromPoint(EnvironmentHandle environment, uint32_t mesh, const BUVector3& point,
                                    float radius)
{
    const NMNavMeshMap* map = Map(environment);
    if (map == nullptr)
        return kUnresolvedTriangle;
    NMNavOctreeInfo info;
    map->FindNearestTriIdxFromPoint(mesh, point, radius, info);
    return info.muiTriangle;
}

uint32_t GetTriCount(EnvironmentHandle environment, uint32_t mesh)
{
    const NMNavMeshMap* map = Map(environment);
    return map != nullptr ? map->GetTriCount(mesh) : 0;
}

const NMNavMeshTriInfos* GetTriangles(EnvironmentHandle environment, uint32_t mesh)
{
    const NMNavMeshMap* map = Map(environment);
    return map != nullptr ? map->GetTriangles(mesh) : nullptr;
}

// Keeps the package of the given handle and replaces the index: 0x00050002 with index 7 gives
// 0x00050007. The index must fit in 16 bits, as it is merged in unmasked, and nothing checks that
// the new handle resolves.
EnvironmentHandle GetNeighborRemoteEnvHandle(EnvironmentHandle environment, uint32_t index)
{
    return (environment & kPackageMask) | index;
}

// When the environment does not resolve, outEnv and outTri keep the values the caller gave them,
// so set them before the call if they are read afterwards.
uint32_t FindNavMeshTriIdxFromRay(EnvironmentHandle environment, uint32_t mesh, const BUVector3& start,
                                  const BUVector3& end, uint32_t hint, EnvironmentHandle& outEnv, uint32_t& outTri)
{
    const NMNavMeshMap* map = Map(environment);
    if (map == nullptr)
        return kUnresolvedTriangle;
    return map->FindNavMeshTriIdxFromRay(mesh, start, end - start, hint, false, outEnv, outTri);
}

uint32_t FindNavMeshNearestTriIdxFromPoint(const BUVector3& point, float radius, EnvironmentHandle& outEnv,
                                           uint32_t& outMesh)
{
    // Both outputs are set before the manager is checked, so they are defined even when no manager
    // exists.
    outEnv = GLAPINavMesh::kNone;
    outMesh = GLAPINavMesh::kNone;
    if (gpNavMeshMgrPtr == nullptr)
        return GLAPINavMesh::kNone;
    return gpNavMeshMgrPtr->FindNearestTriIdxFromPoint(point, radius, outEnv, outMesh);
}

uint32_t FindNavMeshNearestTriIdxFromRay(const BUVector3& start, const BUVector3& end, EnvironmentHandle& outEnv,
                                         uint32_t& outMesh)
{
    outEnv = GLAPINavMesh::kNone;
    outMesh = GLAPINavMesh::kNone;
    if (gpNavMeshMgrPtr == nullptr)
        return GLAPINavMesh::kNone;
    return gpNavMeshMgrPtr->FindNearestTriIdxFromRay(start, end, outEnv, outMesh);
}

uint32_t GetNavMeshCount(EnvironmentHandle environment)
{
    const PKPackage* package = GLEnvironmentPackage(environment);
    return package != nullptr ? package->GetNavMeshCount(GLEnvironmentIndex(environment)) : 0;
}

} // namespace

// Fills all 14 slots. Assignment is by name, so the order of these lines is free, and a function
// whose signature differs from its slot does not compile.
void GLAPINavMesh::InitAPI()
{
    mAPI.FindNavMeshIndexFromCRC = &FindNavMeshIndexFromCRC;
    mAPI.FindGroupIndexFromCRC = &FindGroupIndexFromCRC;
    mAPI.GetGroupData = &GetGroupData;
    mAPI.FindTriIdxFromRay = &FindTriIdxFromRay;
    mAPI.FindNearestTriIdxFromPoint = &FindNearestTriIdxFromPoint;
    mAPI.GetTriCount = &GetTriCount;
    mAPI.GetTriangles = &GetTriangles;
    mAPI.FindNearestTriIdxFromRay = &FindNearestTriIdxFromRay;
    mAPI.GetNeighborRemoteEnvHandle = &GetNeighborRemoteEnvHandle;
    mAPI.FindNavMeshTriIdxFromRay = &FindNavMeshTriIdxFromRay;
    mAPI.FindNavMeshNearestTriIdxFromPoint = &FindNavMeshNearestTriIdxFromPoint;
    mAPI.FindNavMeshNearestTriIdxFromRay = &FindNavMeshNearestTriIdxFromRay;
    mAPI.GetNavMeshCount = &GetNavMeshCount;
    mAPI.SetGroupData = &SetGroupData;
}
