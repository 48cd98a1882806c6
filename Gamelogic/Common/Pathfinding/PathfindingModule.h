// An agent's side of pathfinding: its default request settings, the
// request handed to the pathfinding manager, the path that comes back as a
// spline object, and the agent's progress along it. Each frame the
// navigation code asks PathAdvance for a target a look-ahead ahead on the
// path; it answers arrived, moving, no path, or the start of a special link
// with its landing point. The module also keeps a lock on the triangle the
// agent stands on and on its path's special links.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"
#include "Gamelogic/Common/Pathfinding/PathRequestSettings.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VelocityObstacleAvoidance;
struct PathfindingNodeData;

class PathfindingModule {
public:
    static constexpr uint32_t kMovementTypeCount = 9;
    static constexpr uint32_t kClassCount = 3;
    // Bit pattern 0x7EFFFFFF: a cost that forbids the step.
    static constexpr float kImpassable = 1.7014117e38f;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    // A spline shorter than this is no path.
    static constexpr float kMinPathLength = 1e-6f;
    // The target is re-projected when it drifts outside these fractions of
    // the look-ahead.
    static constexpr float kReprojectAbove = 1.2f;
    static constexpr float kReprojectBelow = 0.8f;
    // Added to a collision primitive's half width for the path radius.
    static constexpr float kColPrimMargin = 0.05f;
    static constexpr uint32_t kNoCursorStamp = 0xFFFFFFFFu;
    // Cancel frame of a module never cancelled: no frame swallows its requests.
    static constexpr uint32_t kNeverCancelled = 0xFFFFFFFFu;

    enum PathState_e : uint8_t {
        PATHSTATE_NONE = 0,
        PATHSTATE_QUEUED = 1,
        PATHSTATE_FOLLOWING = 2,
        PATHSTATE_NO_PATH = 3,
    };
    enum PathAdvance_e : uint8_t {
        PATHADVANCE_END = 0,
        PATHADVANCE_FOLLOW = 1,
        PATHADVANCE_FAILED = 3,
        PATHADVANCE_SPECIAL_LINK = 5,
    };

    PathfindingModule();
    ~PathfindingModule();
    PathfindingModule(const PathfindingModule&) = delete;
    PathfindingModule& operator=(const PathfindingModule&) = delete;

    void RequestPath(const BXVector3& start, const BXVector3& goal);
    void Cancel();
    void Reset();
    // The new path replaces the old, whose spline object is killed.
    void SetSpline(GameObjHandle spline);
    // Starts following the path set.
    void Init();
    // The second argument has no effect; flat measures without heights.
    PathAdvance_e PathAdvance(BXVector3* target, bool, bool flat, float down, float up, bool snapToNode);
    void SetCurrentNavMeshInfo(NavMeshHandle navMesh, uint32_t triangle);
    void FindSpecialActionDestination(uint32_t node);
    float CalculatePathRadiusFromColPrim(uint32_t primitive);
    float CalculatePathRadiusFromBoundingBox();

    void SetAvoidance(VelocityObstacleAvoidance* avoidance) { mpAvoidance = avoidance; }
    VelocityObstacleAvoidance* GetAvoidance() const { return mpAvoidance; }

    // What the pathfinding manager and the navigation code read and write.
    uint8_t mucPathState = PATHSTATE_NONE;
    uint8_t mucAdvanceResult = PATHADVANCE_FOLLOW;
    uint8_t mucStatus = 0;
    uint8_t mucReachedType = 0;
    uint16_t muiNodeCount = 0;
    uint16_t muiCurrentNode = 0;
    uint16_t muiStandingLockType = NAVMESH_TRI_LOCK_PATH_MODULE;
    uint16_t muiOwnerState = 0;
    uint32_t muiCurrentTri = kNoTriangle;
    NavMeshHandle mCurrentNavMesh;
    float mfLookAhead = 1.0f;
    float mfArriveRadius = 1.0f;
    GameObjHandle mhSpline = kNoGameObjHandle;
    BSplineCursor mCursor{0.0f, 0, kNoCursorStamp};
    float mfPathLength = 0.0f;
    float mfTravelled = 0.0f;
    float mfLastProjection = 0.0f;
    BXVector3 mLastPos{FLT_MAX, FLT_MAX, FLT_MAX};
    float mfRetryDelay = 0.0f;
    BXVector3 mSpecialDestination;
    PathRequestSettings mRequest;
    PathRequestSettings mDefaultSettings;
    GameObjHandle mhOwnHandle = kNoGameObjHandle;
    float mfPathRadius = 1.0f;
    uint32_t muiCancelFrame = kNeverCancelled;
    float mafMoveTypeCosts[kMovementTypeCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, kImpassable, 200.0f, 1.0f};
    float mafClassFactors[kClassCount] = {1.0f, 1.0f, 1.0f};
    uint8_t mucLockStandingTri = 1;

private:
    bool HasLastPos() const { return mLastPos.x != FLT_MAX; }
    void ClearProgress();
    const PathfindingNodeData* NodeData(uint32_t node) const;
    BXVector3 NodePosition(uint32_t node) const;
    BXVector3 PosAtDistance(float distance);
    float NearestDistance(const BXVector3& p) const;
    // Locks of type 1 on each special link's two triangles, taken or given back.
    void LockLinks();
    void ReleaseLinks();
    // The standing lock, given back when it is still this agent's.
    void ReleaseStandingLock();

    VelocityObstacleAvoidance* mpAvoidance = nullptr;
};
