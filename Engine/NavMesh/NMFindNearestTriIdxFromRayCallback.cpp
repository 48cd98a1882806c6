/*
 * Asks one map for the triangle its ray query finds and keeps it if no earlier map had a smaller
 * t.
 */
#include "Engine/NavMesh/NMFindNearestTriIdxFromRayCallback.h"

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/NavMesh/NMNavMeshMap.h"

bool NMFindNearestTriIdxFromRayCallback::Process(const BUDbvtNode<NMNavMeshMap>* leaf)
{
    const NMNavMeshMap* map = leaf->mpObject;
    if (map == nullptr)
        return true;
    // A copy, so that a miss or a farther hit leaves mfBest as it was.
    float t = mfBest;
    NMNavOctreeInfo info;
    // Nearest, so that a leaf holding two floors answers the upper one.
    map->FindTriIdxFromRay(NMNavOctreeInfo::kAllMeshes, *mpFrom, *mpTo - *mpFrom, kNone, true, t, info);
    // An equal t replaces the earlier hit.
    if (info.muiTriangle != NMNavOctreeInfo::kNoTriangle && t <= mfBest) {
        mfBest = t;
        mhEnvironment = map->GetEnvironment();
        muiNavMesh = info.muiNavMesh;
        muiTriangle = info.muiTriangle;
    }
    return true;
}
