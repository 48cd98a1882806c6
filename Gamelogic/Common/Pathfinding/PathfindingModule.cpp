/*
 * Carries one agent from a path request to the end of its path. RequestPath queues a copy of the
 * default settings with the manager; the finished spline enters through SetSpline, Init decides
 * whether it can be followed, and PathAdvance then turns the agent's position into progress and a
 * target. Progress is a distance along the spline, kept in step with the index of the current
 * node, whose data record gives the mesh and movement type. Triangle locks are found again through
 * the spline's nodes and the stored triangle, so they are released before either is replaced.
 */
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingNodeData.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"

namespace {

// Yields 0 without an engine, which still differs from kNeverCancelled, so a module that was never
// cancelled can make requests.
uint32_t FrameCount()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
}

float Distance(const BXVector3& a, const BXVector3& b, bool flat)
{
    const float dx = a.x - b.x;
    const float dy = flat ? 0.0f : a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Outside a running logic instance there is no current object to ask for, and the own handle stays
// kNoGameObjHandle.
PathfindingModule::PathfindingModule()
{
    if (GLLogicMgrBC::GetCurrentLogicInstance() != nullptr)
        mhOwnHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

PathfindingModule::~PathfindingModule()
{
    ReleaseStandingLock();
    if (mhSpline != kNoGameObjHandle) {
        // The link locks are looked up through the spline's node data, so they have to go before
        // the spline is killed.
        ReleaseLinks();
        GLAPIGameObj::Kill(mhSpline, nullptr);
        mhSpline = kNoGameObjHandle;
    }
    PathfindingManager::CancelPath(*this);
}

// Two of these values steer the next PathAdvance: zero travel makes it test the first node for a
// special link, and the FLT_MAX position makes it measure progress from the nearest point on the
// spline instead of adding a step.
void PathfindingModule::ClearProgress()
{
    mucReachedType = 0;
    mucStatus = 0;
    mfTravelled = 0.0f;
    muiCurrentNode = 0;
    mLastPos = BXVector3(FLT_MAX, FLT_MAX, FLT_MAX);
}

void PathfindingModule::RequestPath(const BXVector3& start, const BXVector3& goal)
{
    // A request made in the same frame as a cancel is dropped and leaves the state as it was.
    if (muiCancelFrame == FrameCount())
        return;
    ClearProgress();
    mucPathState = PATHSTATE_QUEUED;
    if (gpAPILogic != nullptr)
        muiOwnerState = static_cast<uint16_t>(gpAPILogic->GetCurrentState(mhOwnHandle, nullptr));
    // The defaults are copied whole first, so the fields set below must come after. The start
    // triangle is the one last stored by SetCurrentNavMeshInfo; it is not searched for from the
    // start position.
    mRequest = mDefaultSettings;
    mRequest.mStartPos = start;
    mRequest.mGoalPos = goal;
    mRequest.mStartNavMesh = mCurrentNavMesh;
    mRequest.muiStartTri = muiCurrentTri;
    PathfindingManager::RequestPath(*this);
}

void PathfindingModule::Cancel()
{
    muiCancelFrame = FrameCount();
    // The state has to be tested before Reset overwrites it. The spline and its link locks stay
    // until SetSpline or the destructor replaces or removes them.
    if (mucPathState == PATHSTATE_QUEUED)
        PathfindingManager::CancelPath(*this);
    Reset();
}

void PathfindingModule::Reset()
{
    mucPathState = PATHSTATE_NO_PATH;
    ClearProgress();
}

// Releasing needs the old handle and the old node count, locking the new ones, so the order of
// steps matters. Passing kNoGameObjHandle just drops the path: the node count becomes 0 and
// LockLinks finds nothing to lock.
void PathfindingModule::SetSpline(GameObjHandle spline)
{
    if (mhSpline != kNoGameObjHandle) {
        ReleaseLinks();
        GLAPIGameObj::Kill(mhSpline, nullptr);
    }
    mhSpline = spline;
    muiNodeCount = 0;
    mfPathLength = 0.0f;
    if (spline != kNoGameObjHandle && gpAPIBSpline != nullptr) {
        muiNodeCount = static_cast<uint16_t>(gpAPIBSpline->GetNodeCount(spline, nullptr));
        mfPathLength = gpAPIBSpline->GetLength(spline, nullptr);
    }
    LockLinks();
}

void PathfindingModule::Init()
{
    // Two nodes on the same spot make a spline without length, which would give PathAdvance no
    // direction to follow, so it counts as no path.
    if (muiNodeCount > 1 && mfPathLength > kMinPathLength) {
        mfLastProjection = 0.0f;
        mucPathState = PATHSTATE_FOLLOWING;
    } else {
        mucPathState = PATHSTATE_NO_PATH;
    }
    mucAdvanceResult = PATHADVANCE_FOLLOW;
    mfRetryDelay = 0.0f;
}

const PathfindingNodeData* PathfindingModule::NodeData(uint32_t node) const
{
    if (mhSpline == kNoGameObjHandle || gpAPIBSpline == nullptr)
        return nullptr;
    const BaseArgs* args = gpAPIBSpline->GetNodeData(mhSpline, nullptr, node);
    // The size check comes before the cast, so a node with a different parameter block reads as
    // having no data.
    if (args == nullptr || args->muiSize != PathfindingNodeData::kRecordSize)
        return nullptr;
    return static_cast<const PathfindingNodeData*>(args);
}

BXVector3 PathfindingModule::NodePosition(uint32_t node) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (mhSpline != kNoGameObjHandle && gpAPIBSpline != nullptr)
        gpAPIBSpline->GetNodePosition(mhSpline, nullptr, node, position, nullptr, nullptr);
    return position;
}

// Not const, because the cursor is handed to the spline call and kept in the module from one
// lookup to the next.
BXVector3 PathfindingModule::PosAtDistance(float distance)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (gpAPIBSpline != nullptr)
        gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, distance, &position, nullptr, &mCursor);
    return position;
}

float PathfindingModule::NearestDistance(const BXVector3& p) const
{
    if (gpAPIBSpline == nullptr)
        return 0.0f;
    // The nearest point comes back as a fraction of the spline: 0.25 on a path of length 40 gives
    // 10.
    return gpAPIBSpline->GetNearestPoint(mhSpline, nullptr, 0, p, nullptr, nullptr) * mfPathLength;
}

// Moves progress along by the agent's step, corrects it against the spline, and passes at most one
// node per call. The answer is also stored in mucAdvanceResult. On a special link the target is
// not on the path; the caller finds the landing in mSpecialDestination.
PathfindingModule::PathAdvance_e PathfindingModule::PathAdvance(BXVector3* target, bool, bool flat, float down,
                                                                float up, bool snapToNode)
{
    auto answer = [this](PathAdvance_e result) {
        mucAdvanceResult = result;
        return result;
    };
    if (mucPathState != PATHSTATE_FOLLOWING)
        return answer(PATHADVANCE_FAILED);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector3 forward(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhOwnHandle, nullptr, nullptr, nullptr, &forward, &position);
    const BXVector3 p(position);
    // A fallback one forward vector ahead, which stays in place for the answers that return before
    // a path target is set.
    if (target != nullptr)
        *target = p + BXVector3(forward);

    // The last stretch: steer to the end node.
    if (muiCurrentNode + 1 >= muiNodeCount) {
        const BXVector3 end = NodePosition(muiCurrentNode);
        if (target != nullptr)
            *target = end;
        return answer(Distance(end, p, false) < mfArriveRadius ? PATHADVANCE_END : PATHADVANCE_FOLLOW);
    }

    const PathfindingNodeData* data = NodeData(muiCurrentNode);
    if (data != nullptr) {
        BXVector3 projected = p;
        // Flat movement searches at the last known height, so a change in the agent's own height
        // does not move the search for its triangle.
        if (flat && HasLastPos())
            projected.y = mLastPos.y;
        const uint32_t tri = PathfindingManager::FindNavMeshTriIdxFromPoint(data->mNavMesh, projected, muiCurrentTri,
                                                                            down, up, nullptr, nullptr);
        if (tri != PathfindingManager::kNoTriangle)
            SetCurrentNavMeshInfo(data->mNavMesh, tri);
    }

    // A path that starts on a special link reports it before any progress.
    if (mfTravelled == 0.0f) {
        mucReachedType = static_cast<uint8_t>(data != nullptr ? data->muiMovementType : 0);
        if (!PathfindingManager::IsPlainMovementType(mucReachedType)) {
            // The node moves on while the travel is still 0, so the next call tests the new
            // current node in the same way, unless it is the last.
            ++muiCurrentNode;
            FindSpecialActionDestination(muiCurrentNode);
            return answer(PATHADVANCE_SPECIAL_LINK);
        }
    }

    if (HasLastPos())
        mfTravelled += Distance(p, mLastPos, false);
    else
        mfTravelled = NearestDistance(p);
    mLastPos = p;

    // The look-ahead point may lie beyond the path. The agent has then arrived if it is within the
    // arrive radius of the path's end; otherwise the target is held at the end.
    float d = mfTravelled + mfLookAhead;
    if (mfPathLength < d) {
        if (Distance(PosAtDistance(mfPathLength), p, false) < mfArriveRadius)
            return answer(PATHADVANCE_END);
        d = mfPathLength;
    }

    // A target too near or too far: the agent left the path's pace, so its
    // progress is measured again on the spline.
    const float toTarget = Distance(PosAtDistance(d), p, flat);
    // With a look-ahead of 2 the target may be 1.6 to 2.4 away. Progress that ran too far ahead
    // goes back by one look-ahead: travel 10, look-ahead 1 and projection 8.5 give 9. Progress
    // that fell behind jumps straight to the projection: travel 5 with projection 7 gives 7. The
    // distance d is not recomputed, so the correction reaches the target on the next call.
    if (toTarget > kReprojectAbove * mfLookAhead || toTarget < kReprojectBelow * mfLookAhead) {
        const float projection = NearestDistance(p);
        if (projection > mfLastProjection && mfTravelled - mfLookAhead > projection)
            mfTravelled -= mfLookAhead;
        else if (mfTravelled + mfLookAhead < projection)
            mfTravelled = projection;
        mfLastProjection = projection;
    }

    const float nextNode = gpAPIBSpline != nullptr
                               ? gpAPIBSpline->GetNodePosInSpline(mhSpline, nullptr, muiCurrentNode + 1u) *
                                     mfPathLength
                               : mfPathLength;
    // A node counts as passed once the look-ahead point is beyond it: with the node at 12, a
    // travel of 11.2 and a look-ahead of 1 pass it 0.8 early. The early return for the last
    // stretch guarantees that the next node exists.
    if (mfTravelled + mfLookAhead > nextNode) {
        ++muiCurrentNode;
        BU_ASSERT(muiCurrentNode < muiNodeCount, "a path passes only the nodes its spline has");
        // Holds the target on the node for this call, so the agent steers at the corner instead of
        // past it.
        if (snapToNode)
            d = nextNode;
        const PathfindingNodeData* reached = NodeData(muiCurrentNode);
        mucReachedType = static_cast<uint8_t>(reached != nullptr ? reached->muiMovementType : 0);
        if (!PathfindingManager::IsPlainMovementType(mucReachedType)) {
            FindSpecialActionDestination(muiCurrentNode);
            return answer(PATHADVANCE_SPECIAL_LINK);
        }
    }

    if (target != nullptr)
        *target = PosAtDistance(d);
    return answer(PATHADVANCE_FOLLOW);
}

// Takes the first node from the given one on that is plain or has no data as the landing. If all
// of them are special, the last node serves; with no nodes the old destination stays.
void PathfindingModule::FindSpecialActionDestination(uint32_t node)
{
    for (uint32_t j = node; j < muiNodeCount; ++j) {
        const PathfindingNodeData* data = NodeData(j);
        if (data != nullptr && !PathfindingManager::IsPlainMovementType(data->muiMovementType))
            continue;
        mSpecialDestination = NodePosition(j);
        // The stored height applies only when the search moved past at least one special node,
        // which also guarantees that node j - 1 exists.
        if (j == node || data == nullptr || !(data->mfHeight > PathfindingNodeData::kNoHeight))
            return;
        const PathfindingNodeData* before = NodeData(j - 1);
        // After a type 5 link the landing keeps its own height; after other types it is raised to
        // the stored one, for example from 1 to 5.
        if (before == nullptr || before->muiMovementType != Enums::PATHFINDINGMOVEMENTTYPE_5)
            mSpecialDestination.y = data->mfHeight;
        return;
    }
    if (muiNodeCount != 0)
        mSpecialDestination = NodePosition(muiNodeCount - 1u);
}

// The standing lock is only given back while it is still this agent's own:
// a footprint or another agent may hold the triangle now.
void PathfindingModule::ReleaseStandingLock()
{
    if (mucLockStandingTri == 0 || !mCurrentNavMesh.IsValid() || muiCurrentTri == kNoTriangle)
        return;
    if (PathfindingConflictManager::GetNodeLockedType(mCurrentNavMesh, muiCurrentTri) == muiStandingLockType &&
        PathfindingConflictManager::GetNodeLockOwner(mCurrentNavMesh, muiCurrentTri) == mhOwnHandle)
        PathfindingConflictManager::UnlockNode(mCurrentNavMesh, muiCurrentTri);
}

void PathfindingModule::SetCurrentNavMeshInfo(NavMeshHandle navMesh, uint32_t triangle)
{
    const bool changed = !(navMesh == mCurrentNavMesh) || triangle != muiCurrentTri;
    // The old lock is found through the stored mesh and triangle, so it must be released before
    // they are overwritten. An invalid new position releases it too but leaves the stored triangle
    // unchanged.
    if (changed)
        ReleaseStandingLock();
    if (!navMesh.IsValid() || triangle == kNoTriangle)
        return;
    mCurrentNavMesh = navMesh;
    muiCurrentTri = triangle;
    if (!changed)
        return;
    if (mpAvoidance != nullptr)
        mpAvoidance->CalculateNavMeshLimitObstacle(navMesh, triangle);
    // Takes the standing lock only on a free triangle, so a lock already held there is not
    // replaced.
    if (mucLockStandingTri != 0 &&
        PathfindingConflictManager::GetNodeLockedType(navMesh, triangle) == NAVMESH_TRI_LOCK_NONE)
        PathfindingConflictManager::LockNode(mhOwnHandle, navMesh, triangle,
                                             static_cast<NavMeshTriLockType>(muiStandingLockType));
}

// Walks the nodes in pairs: a node with a type other than 0 is locked together with the one after
// it, and both are then skipped. With types 0, 5, 0, 0, nodes 1 and 2 are locked and the walk goes
// on at 3.
void PathfindingModule::LockLinks()
{
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        const PathfindingNodeData* data = NodeData(i);
        if (data == nullptr || data->muiMovementType == Enums::PATHFINDINGMOVEMENTTYPE_0)
            continue;
        PathfindingConflictManager::LockNode(mhOwnHandle, data->mNavMesh, data->muiTriangle,
                                             NAVMESH_TRI_LOCK_PATH_MODULE);
        if (const PathfindingNodeData* next = NodeData(i + 1))
            PathfindingConflictManager::LockNode(mhOwnHandle, next->mNavMesh, next->muiTriangle,
                                                 NAVMESH_TRI_LOCK_PATH_MODULE);
        ++i;
    }
}

// Only the links' locks still held by this agent go: a link triangle may
// have been taken by a footprint or another agent first.
void PathfindingModule::ReleaseLinks()
{
    auto release = [this](const PathfindingNodeData& data) {
        if (PathfindingConflictManager::GetNodeLockedType(data.mNavMesh, data.muiTriangle) ==
                NAVMESH_TRI_LOCK_PATH_MODULE &&
            PathfindingConflictManager::GetNodeLockOwner(data.mNavMesh, data.muiTriangle) == mhOwnHandle)
            PathfindingConflictManager::UnlockNode(data.mNavMesh, data.muiTriangle);
    };
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        const PathfindingNodeData* data = NodeData(i);
        if (data == nullptr || data->muiMovementType == Enums::PATHFINDINGMOVEMENTTYPE_0)
            continue;
        if (PathfindingConflictManager::GetNodeLockedType(data->mNavMesh, data->muiTriangle) !=
            NAVMESH_TRI_LOCK_PATH_MODULE)
            continue;
        release(*data);
        if (const PathfindingNodeData* next = NodeData(i + 1))
            release(*next);
        ++i;
    }
}

// The manager reads the stored radius when it builds a path, so a new value affects later paths
// and not the current spline. A width of 0.4 gives 0.45; without the physics interface only the
// margin remains.
float PathfindingModule::CalculatePathRadiusFromColPrim(uint32_t primitive)
{
    BUVector3 size(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimGetDim(mhOwnHandle, nullptr, primitive, size);
    mfPathRadius = size.x + kColPrimMargin;
    return mfPathRadius;
}

float PathfindingModule::CalculatePathRadiusFromBoundingBox()
{
    BUBox box(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->CalculateBoundingBox(mhOwnHandle, nullptr, box);
    // Half the box's diagonal in plan, so the circle covers the box at any heading: half extents
    // of 3 and 4 give 5. Height is left out, and without the physics interface the radius is 0.
    mfPathRadius = std::sqrt(box.mHalfExtents.x * box.mHalfExtents.x + box.mHalfExtents.z * box.mHalfExtents.z);
    return mfPathRadius;
}
