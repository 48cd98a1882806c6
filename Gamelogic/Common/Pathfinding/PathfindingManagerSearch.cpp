// The corridor search: A* over the triangles of one registered mesh, with
// nodes from a fixed pool and an open list of small heaps bucketed by
// estimate.
#include <bit>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingGroups.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

namespace {

// Covers the whole pool, and is used for both requesting and releasing the buffer so that the two
// sizes agree.
constexpr uint32_t kNodeBlockSize = PathfindingManager::kMaxNodes * sizeof(PathfindingManager::NavMeshNodeInfo);

// Impassable costs are told by their bits: 0x7EFFFFFF and above.
bool IsImpassable(float cost)
{
    // Positive floats sort like their bit patterns, so infinity also counts as impassable. A
    // negative value becomes a negative integer and does not.
    return std::bit_cast<int32_t>(cost) >= std::bit_cast<int32_t>(PathfindingManager::kImpassable);
}

float DistanceSq(const BUVector3& a, const BUVector3& b)
{
    const BUVector3 d = a - b;
    return d.Dot(d);
}

// Edge e joins these two vertices.
constexpr uint32_t kEdgeVertices[3][2] = {{0, 2}, {1, 2}, {0, 1}};

} // namespace

// Gives the estimate stored in mfH for entering triangle to through the given edge of from, or
// kImpassable if the step is barred. Type costs, lock factors and the avoid factor act only here;
// the travelled cost mfG comes from the edge costs alone.
float PathfindingManager::EstimateCost(const NavMeshInformation& info, uint32_t from, uint32_t to, uint32_t goal,
                                       PathfindingModule& module, uint32_t edge)
{
    // The goal is accepted before any barrier is tested, so neither its lock, its type nor a
    // narrow last edge keeps the search out.
    if (to == goal)
        return 0.0f;
    const NMNavMeshTriInfos& f = info.mpTriangles[from];
    const NMNavMeshTriInfos& t = info.mpTriangles[to];
    const PathRequestSettings& r = module.mRequest;
    // The start is estimated with from equal to to, where no edge is crossed and the edge argument
    // means nothing.
    if (from != to) {
        const BUVector3& a = f.maVertices[kEdgeVertices[edge][0]];
        const BUVector3& b = f.maVertices[kEdgeVertices[edge][1]];
        const float width = 2.0f * module.mfPathRadius;
        // The edge must be at least as long as the path is wide: a radius of 0.5 needs a length of
        // 1. Squares are compared to save the root.
        if (width * width > DistanceSq(a, b))
            return kImpassable;
    }
    float penalty = 1.0f;
    if (t.muiGroup != NMNavMeshTriInfos::kNoGroup) {
        const uint32_t type = PathfindingGroups::MovementType(info, to);
        if (type != Enums::PATHFINDINGMOVEMENTTYPE_0) {
            const float rise = t.mCentre.y - f.mCentre.y;
            // Type 3 bars steps up and type 2 steps down beyond kStepHeight, measured between the
            // centres. Type 7 can be entered only from within its own group.
            if ((type == Enums::PATHFINDINGMOVEMENTTYPE_3 && rise > kStepHeight) ||
                (type == Enums::PATHFINDINGMOVEMENTTYPE_2 && -rise > kStepHeight) ||
                (type == Enums::PATHFINDINGMOVEMENTTYPE_7 && f.muiGroup != t.muiGroup))
                return kImpassable;
            const float cost =
                type < PathfindingModule::kMovementTypeCount ? module.mafMoveTypeCosts[type] : kImpassable;
            if (IsImpassable(cost))
                return kImpassable;
            penalty = cost;
        }
    }
    if (r.mucUseLocks != 0) {
        const NavMeshTriRecord& lock = info.mpRecords[to];
        switch (lock.mucLockType) {
        case NAVMESH_TRI_LOCK_ZONE:
            // A zone lock admits only its owner, and even then the owner's group must match unless
            // the request takes any lock group. The other two kinds merely raise the penalty,
            // whoever owns them.
            if (lock.mhLockOwner != module.mhOwnHandle ||
                (r.muiLockGroup != PathRequestSettings::kAnyLockGroup &&
                 GLAPIGameObj::GetGroupId(lock.mhLockOwner, nullptr) != r.muiLockGroup))
                return kImpassable;
            break;
        case NAVMESH_TRI_LOCK_CIRCLE:
            penalty *= r.mfLockFactorCircle;
            break;
        case NAVMESH_TRI_LOCK_PATH_MODULE:
            penalty *= r.mfLockFactorPathModule;
            break;
        default:
            break;
        }
    }
    if (r.mhAvoidObject != kNoGameObjHandle) {
        // The distance is taken from the triangle being left, not the one entered. With
        // mucAvoidOnlyNearer set, the factor applies only where that triangle is nearer to the
        // avoided position than the start is.
        const float fromAvoid = DistanceSq(f.mCentre, r.mAvoidPos);
        const bool inside = fromAvoid < r.mfAvoidRadius * r.mfAvoidRadius;
        if (inside && (r.mucAvoidOnlyNearer == 0 || DistanceSq(r.mStartPos, r.mAvoidPos) > fromAvoid))
            penalty *= r.mfAvoidFactor;
    }
    // The penalty is added to the distance and does not scale it: a penalty of 3 at 10 from the
    // goal gives 13 before kHeuristicScale.
    return (penalty + std::sqrt(DistanceSq(r.mGoalPos, t.mCentre))) * kHeuristicScale;
}

bool PathfindingManager::InsertNode(NavMeshNodeInfo* node)
{
    const float bucket = node->mfH * kBucketScale;
    // Written as a negation so that a value that is not a number is refused too, before the
    // conversion to an index. The fraction is cut off, so 2.7 goes into bucket 2.
    if (!(bucket < static_cast<float>(kBucketCount)))
        return false;
    maBuckets[static_cast<uint32_t>(bucket)].Push(node);
    return true;
}

// Buckets are chosen by mfH but the heap tops are compared by mfF, so every bucket has to be
// looked at. On a tie the lower bucket wins; null means that the open list is empty.
PathfindingManager::NavMeshNodeInfo* PathfindingManager::PopNode()
{
    PriorityHeap<NavMeshNodeInfo, kBucketSize>* best = nullptr;
    for (auto& bucket : maBuckets) {
        const NavMeshNodeInfo* top = bucket.Top();
        if (top != nullptr && (best == nullptr || top->mfF < best->Top()->mfF))
            best = &bucket;
    }
    return best != nullptr ? best->Pop() : nullptr;
}

// Expects mucStatus to be STATUS_OK on entry, since it does not set that itself and the loop runs
// only while it holds. The result is the corridor in maPathTris or a failure status.
void PathfindingManager::FindPath(PathfindingModule& module)
{
    PathRequestSettings& r = module.mRequest;
    muiPathLength = 0;
    // The heaps hold pointers into the pool of an earlier search, which has been released, so they
    // must be emptied before anything is inserted.
    for (auto& bucket : maBuckets)
        bucket.Clear();
    NavMeshInformation info;
    if (!GetNavMeshInfo(r.mStartNavMesh, info) || r.muiStartTri >= info.muiTriCount ||
        r.muiGoalTri >= info.muiTriCount || gpAPIUtil == nullptr) {
        module.mucStatus = STATUS_NO_PATH;
        return;
    }
    mpNodePool = static_cast<NavMeshNodeInfo*>(gpAPIUtil->GetWorkBuffer(kNodeBlockSize));
    muiNodesUsed = 0;
    if (mpNodePool == nullptr) {
        module.mucStatus = STATUS_OUT_OF_NODES;
        return;
    }
    const uint16_t stamp = IncrementRefCount();
    // The avoided object's position is fetched before the first estimate, because EstimateCost
    // reads it from the request.
    if (r.mhAvoidObject != kNoGameObjHandle)
        GLAPIGameObj::GetPos(r.mhAvoidObject, nullptr, nullptr, nullptr, nullptr, &r.mAvoidPos);
    // Ring values other than both above 0 count as no ring.
    const bool ring = r.mfRingMin > 0.0f && r.mfRingMax > 0.0f;

    NavMeshNodeInfo* start = &mpNodePool[muiNodesUsed++];
    const float h = EstimateCost(info, r.muiStartTri, r.muiStartTri, r.muiGoalTri, module, 0);
    *start = {r.muiStartTri, 0.0f, h, h, nullptr};
    // A start whose estimate fits no bucket is as far as a neighbour's would be.
    if (!InsertNode(start))
        module.mucStatus = STATUS_OUT_OF_NODES;
    NavMeshNodeInfo* closest = start;
    NavMeshNodeInfo* last = nullptr;
    NavMeshNodeInfo* end = nullptr;
    while (end == nullptr && module.mucStatus == STATUS_OK) {
        NavMeshNodeInfo* node = PopNode();
        if (node == nullptr) {
            // With the open list empty, the last node taken out stands in as the end. Without a
            // ring, WriteCorridor turns this into STATUS_NO_PATH unless that node is on the goal.
            end = last;
            break;
        }
        last = node;
        const NMNavMeshTriInfos& triangle = info.mpTriangles[node->muiTri];
        info.mpRecords[node->muiTri].muiStamp = stamp;
        if (node->mfH < closest->mfH)
            closest = node;
        if (IsImpassable(node->mfG)) {
            module.mucStatus = STATUS_NO_PATH;
            break;
        }
        if (node->muiTri == r.muiGoalTri) {
            end = node;
            break;
        }
        if (node->mfG > r.mfMaxCost) {
            module.mucStatus = STATUS_TOO_COSTLY;
            break;
        }
        if (ring && triangle.muiGroup == NMNavMeshTriInfos::kNoGroup) {
            const float d = DistanceSq(triangle.mCentre, r.mGoalPos);
            // With a ring the first triangle without a group that lies strictly between the two
            // radii ends the search, and its centre becomes the goal position. Radii of 2 and 5
            // accept squared distances between 4 and 25.
            if (r.mfRingMin * r.mfRingMin < d && d < r.mfRingMax * r.mfRingMax) {
                r.mGoalPos = BXVector3(triangle.mCentre.x, triangle.mCentre.y, triangle.mCentre.z);
                end = node;
                break;
            }
        }
        for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
            const uint32_t neighbour = triangle.mauiNeighbours[e];
            if (neighbour >= info.muiTriCount || info.mpRecords[neighbour].muiStamp == stamp)
                continue;
            if (muiNodesUsed == kMaxNodes) {
                module.mucStatus = STATUS_OUT_OF_NODES;
                continue;
            }
            NavMeshNodeInfo* next = &mpNodePool[muiNodesUsed++];
            next->muiTri = neighbour;
            next->mfG = node->mfG + triangle.mafEdgeCosts[e];
            next->mfH = EstimateCost(info, node->muiTri, neighbour, r.muiGoalTri, module, e);
            next->mfF = next->mfG + next->mfH;
            next->mpParent = node;
            // Marked even if the estimate then bars it, so a triangle gets at most one node per
            // search and is not reopened at a lower cost.
            info.mpRecords[neighbour].muiStamp = stamp;
            if (IsImpassable(next->mfH))
                continue;
            if (!InsertNode(next))
                module.mucStatus = STATUS_OUT_OF_NODES;
        }
        if (module.mucStatus == STATUS_OUT_OF_NODES) {
            // A successful partial corridor sets end and restores STATUS_OK, which ends the loop
            // by its condition. Otherwise the break keeps STATUS_OUT_OF_NODES.
            if (node->muiTri == r.muiStartTri || !TryPartialCorridor(module, info, closest, end))
                break;
        }
    }
    if (end != nullptr && module.mucStatus == STATUS_OK)
        WriteCorridor(module, info, end, last != nullptr ? last->muiTri : r.muiStartTri);
    // The corridor is read through parent pointers in the pool, so WriteCorridor has to finish
    // before this release.
    gpAPIUtil->FreeWorkBuffer(kNodeBlockSize, mpNodePool);
    mpNodePool = nullptr;
    muiNodesUsed = 0;
}

// From the closest node back toward the start, the first node on a
// triangle without a group or of an ordinary group becomes the goal.
bool PathfindingManager::TryPartialCorridor(PathfindingModule& module, const NavMeshInformation& info,
                                            NavMeshNodeInfo* closest, NavMeshNodeInfo*& end)
{
    uint32_t previousGroup = NMNavMeshTriInfos::kNoGroup;
    for (NavMeshNodeInfo* node = closest; node != nullptr; node = node->mpParent) {
        const uint32_t group = info.mpTriangles[node->muiTri].muiGroup;
        // In a run of nodes with the same group only the first has its type looked up; the rest
        // are passed over, as they share that group.
        const bool ordinary = group == NMNavMeshTriInfos::kNoGroup ||
                              (group != previousGroup &&
                               PathfindingGroups::MovementType(info, node->muiTri) == Enums::PATHFINDINGMOVEMENTTYPE_0);
        previousGroup = group;
        if (!ordinary)
            continue;
        PathRequestSettings& r = module.mRequest;
        const BUVector3& centre = info.mpTriangles[node->muiTri].mCentre;
        // The request itself gets the new goal, so that the comparison of end and goal in
        // WriteCorridor holds.
        r.muiGoalTri = node->muiTri;
        r.mGoalPos = BXVector3(centre.x, centre.y, centre.z);
        module.mucStatus = STATUS_OK;
        end = node;
        return true;
    }
    return false;
}

// Stores the corridor backwards, from the end at index 0 to the start as the last entry.
void PathfindingManager::WriteCorridor(PathfindingModule& module, const NavMeshInformation& info,
                                       NavMeshNodeInfo* end, uint32_t lastTri)
{
    PathRequestSettings& r = module.mRequest;
    const bool ring = r.mfRingMin > 0.0f && r.mfRingMax > 0.0f;
    if (end->muiTri != r.muiGoalTri && !ring) {
        module.mucStatus = STATUS_NO_PATH;
        return;
    }
    if (ring) {
        // This test needs the goal triangle of the request, which is why muiGoalTri is replaced
        // only after it.
        const float d = DistanceSq(info.mpTriangles[lastTri].mCentre, info.mpTriangles[r.muiGoalTri].mCentre);
        if (d > r.mfRingMax * r.mfRingMax || d < r.mfRingMin * r.mfRingMin)
            return;
        r.muiGoalTri = end->muiTri;
    }
    for (NavMeshNodeInfo* node = end; node != nullptr && node->muiTri != r.muiStartTri; node = node->mpParent) {
        if (IsImpassable(node->mfF)) {
            module.mucStatus = STATUS_NO_PATH;
            muiPathLength = 0;
            return;
        }
        maPathTris[muiPathLength] = node->muiTri;
        maPathNavMeshes[muiPathLength] = r.mStartNavMesh;
        // Reaching the limit here would leave no room for the start: with a limit of 4, three
        // triangles and the start fit, and a fourth triangle discards the path.
        if (++muiPathLength == kMaxPathLength) {
            module.mucStatus = STATUS_TOO_COSTLY;
            muiPathLength = 0;
            return;
        }
    }
    // The loop stops before the start, which is added here. If the end is the start itself, the
    // corridor consists of this one triangle.
    maPathTris[muiPathLength] = r.muiStartTri;
    maPathNavMeshes[muiPathLength] = r.mStartNavMesh;
    ++muiPathLength;
}
