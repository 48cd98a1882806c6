/*
 * Keeps loaded maps in an intrusive singly linked list and puts those with an octree box into a
 * bounding-box tree as well. Ray and point queries hand the tree a box and a callback that gathers
 * the best triangle, so a map without a leaf is listed but not found by them. Registration and
 * queries share one lock.
 */
#include "Engine/NavMesh/NMNavMeshMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/NavMesh/NMFindNearestTriIdxFromPointCallback.h"
#include "Engine/NavMesh/NMFindNearestTriIdxFromRayCallback.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/Physic/PSRequestUtils.h"

// Maps still listed belong to packages that outlive the manager: they
// keep their data and lose their leaves.
NMNavMeshMgr::~NMNavMeshMgr()
{
    while (mpFirstMap != nullptr)
        Unregister(mpFirstMap);
}

void NMNavMeshMgr::Register(NMNavMeshMap* map)
{
    BUScopedLock lock(mCS);
    if (map == nullptr || IsListed(map))
        return;
    map->mpNext = mpFirstMap;
    mpFirstMap = map;
    BUVector3 min;
    BUVector3 max;
    // From here on a return leaves the map listed with no leaf, which Unregister recognises by its
    // null node.
    if (!map->GetOctreeBox(min, max))
        return;
    BUDbvtNode<NMNavMeshMap>* leaf = mTree.Insert(map, min, max);
    if (leaf == nullptr)
        return;
    ++muiLeafCount;
    map->SetNode(leaf);
}

void NMNavMeshMgr::Unregister(NMNavMeshMap* map)
{
    BUScopedLock lock(mCS);
    // Walking the address of each link lets the head go like the rest: with A, B, C listed,
    // removing B ends at A's mpNext, which then takes C.
    NMNavMeshMap** link = &mpFirstMap;
    while (*link != nullptr && *link != map)
        link = &(*link)->mpNext;
    if (map == nullptr || *link == nullptr)
        return;
    *link = map->mpNext;
    map->mpNext = nullptr;
    if (map->GetNode() == nullptr)
        return;
    BU_ASSERT(muiLeafCount > 0, "navigation-mesh leaf count out of step with the tree");
    mTree.Remove(map->GetNode());
    --muiLeafCount;
    map->SetNode(nullptr);
}

bool NMNavMeshMgr::IsListed(const NMNavMeshMap* map) const
{
    // Takes no lock itself; Register calls it with mCS held.
    for (const NMNavMeshMap* listed = mpFirstMap; listed != nullptr; listed = listed->mpNext) {
        if (listed == map)
            return true;
    }
    return false;
}

uint32_t NMNavMeshMgr::FindNearestTriIdxFromRay(const BUVector3& from, const BUVector3& to,
                                               EnvironmentHandle& environment, uint32_t& mesh)
{
    NMFindNearestTriIdxFromRayCallback callback(from, to);
    BUAABB box;
    PSRequestUtils::FillRaycastVolume(box, from, to, 0.0f);
    {
        BUScopedLock lock(mCS);
        mTree.Collide(box, callback);
    }
    // The results sit in the local callback, so they are read after the lock is released.
    environment = callback.mhEnvironment;
    mesh = callback.muiNavMesh;
    return callback.muiTriangle;
}

uint32_t NMNavMeshMgr::FindNearestTriIdxFromPoint(const BUVector3& point, float radius,
                                                 EnvironmentHandle& environment, uint32_t& mesh)
{
    NMFindNearestTriIdxFromPointCallback callback(point, radius);
    // Point (10, 0, 5) with radius 2 gives the box (8, -2, 3) to (12, 2, 7); its corners lie
    // beyond the radius, which the callback therefore gets too.
    const BUVector3 reach(radius, radius, radius);
    const BUAABB box(point - reach, point + reach);
    {
        BUScopedLock lock(mCS);
        mTree.Collide(box, callback);
    }
    environment = callback.mhEnvironment;
    mesh = callback.muiNavMesh;
    return callback.muiTriangle;
}
