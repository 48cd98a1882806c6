/*
 * Asks one map for its triangle nearest the point and keeps it if no earlier map had a nearer one.
 */
#include "Engine/NavMesh/NMFindNearestTriIdxFromPointCallback.h"

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/NavMesh/NMNavMeshMap.h"

bool NMFindNearestTriIdxFromPointCallback::Process(const BUDbvtNode<NMNavMeshMap>* leaf)
{
    const NMNavMeshMap* map = leaf->mpObject;
    if (map == nullptr)
        return true;
    // The query works on a copy, so mfBest changes only together with the stored triangle.
    float distance = mfBest;
    NMNavOctreeInfo info;
    map->FindNearestTriIdxFromPoint(NMNavOctreeInfo::kAllMeshes, *mpPoint, distance, info);
    // On equal distances the later map wins.
    if (info.muiTriangle != NMNavOctreeInfo::kNoTriangle && distance <= mfBest) {
        mfBest = distance;
        mhEnvironment = map->GetEnvironment();
        muiNavMesh = info.muiNavMesh;
        muiTriangle = info.muiTriangle;
    }
    return true;
}
