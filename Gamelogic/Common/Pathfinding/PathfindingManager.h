// The one place paths are computed: a level object acting as a singleton.
// It keeps the registry of the navigation meshes paths may use (with a
// visit and lock record per triangle), queues agents' path requests by
// priority, and each frame serves them for up to a millisecond: project
// start and goal, take a straight line when it is free, else search the
// triangle corridor (A* over triangle adjacency, open list of small heaps
// bucketed by estimate) and hand the path to the agent. Its projections and
// straight-line tests serve other code too. Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/PathfindingNodeData.h"
#include "Gamelogic/Main/Util/PriorityHeap.h"

struct BaseArgs;
struct NMNavMeshTriInfos;

namespace Enums {
enum PathfindingMovementType_e : uint32_t {
    PATHFINDINGMOVEMENTTYPE_0 = 0,
    PATHFINDINGMOVEMENTTYPE_1 = 1,
    // No drop of more than kStepHeight into the group.
    PATHFINDINGMOVEMENTTYPE_2 = 2,
    // No climb of more than kStepHeight into the group.
    PATHFINDINGMOVEMENTTYPE_3 = 3,
    PATHFINDINGMOVEMENTTYPE_4 = 4,
    PATHFINDINGMOVEMENTTYPE_5 = 5,
    PATHFINDINGMOVEMENTTYPE_6 = 6,
    // Never entered from another group.
    PATHFINDINGMOVEMENTTYPE_7 = 7,
    PATHFINDINGMOVEMENTTYPE_8 = 8,
};
} // namespace Enums

class PathfindingManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgAddNavMesh = 0x2D867F8C;    // AddNavMesh_MsgData
    static constexpr uint32_t kMsgRemoveNavMesh = 0x4DE71D90; // NavMeshHandle
    static constexpr uint32_t kMsgRequestPath = 0x06E2CE91;   // PathRequestData, posted
    static constexpr uint32_t kMsgCancelPath = 0x8D00172E;    // PathRequestData
    // To the owner of a module whose request has been processed; no payload.
    static constexpr uint32_t kMsgPathProcessed = 0x45DC1159;
    // {environment name, group name, movement type} in fields 3 to 5.
    static constexpr uint32_t kActionSetGroupMovementType = 0x821EA325;
    static constexpr uint32_t kActionEnvironmentOffset = 12;
    static constexpr uint32_t kActionGroupOffset = 16;
    static constexpr uint32_t kActionMovementTypeOffset = 20;

    static constexpr uint32_t kMaxNavMeshes = 32;
    static constexpr uint32_t kMaxRequests = 256;
    static constexpr uint32_t kMaxPathLength = 512;
    static constexpr uint32_t kMaxNodes = 512;
    static constexpr uint32_t kBucketCount = 200;
    static constexpr uint32_t kBucketSize = 40;
    static constexpr float kBucketScale = 0.02f;
    static constexpr float skfMaxRunTime = 0.001f;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    static constexpr float kImpassable = PathfindingModule::kImpassable;
    // A group parameter record of this size holds {movement type, class}.
    static constexpr uint32_t kGroupRecordSize = 20;
    static constexpr uint32_t kGroupMovementTypeOffset = 12;
    static constexpr uint32_t kGroupClassOffset = 16;
    static constexpr float kStepHeight = 0.1f;
    static constexpr float kHeuristicScale = 1.4142135f;
    // Triangles a move off a special triangle looks at.
    static constexpr uint32_t kClosestSearchTriangles = 80;
    // Retry delay after status 4 or 5: base + spread x a random fraction.
    static constexpr float kRetryDelayBase = 0.5f;
    static constexpr float kRetryDelaySpread = 0.5f;
    static constexpr float kRandomScale = 3.0518499e-05f;
    // A goal within the path radius of a goal-triangle corner is pushed to
    // this many radii from it.
    static constexpr float kEndPushRadii = 1.1f;
    static constexpr float kMinLength = 1e-6f;
    // Straight-line walks project their ends with these.
    static constexpr float kRayProjectionDown = 20.0f;
    static constexpr float kRayProjectionUp = 2.0f;
    static constexpr float kMovementTypeProbeDepth = 9999.0f;

    enum Status_e : uint8_t {
        STATUS_OK = 0,
        STATUS_START_OFF_MESH = 1,
        STATUS_GOAL_OFF_MESH = 2,
        STATUS_OUT_OF_NODES = 4,
        STATUS_DIFFERENT_MESHES = 5,
        STATUS_TOO_COSTLY = 6,
        STATUS_NO_PATH = 9,
    };

    struct PathRequestData {
        GameObjHandle mhOwner = kNoGameObjHandle;
        PathfindingModule* mpModule = nullptr;
    };

    struct AddNavMesh_MsgData {
        NavMeshHandle mhNavMesh;
        uint16_t muiPackage;
    };

    // One triangle reached by the search.
    struct NavMeshNodeInfo {
        uint32_t muiTri;
        float mfG;
        float mfF;
        float mfH;
        NavMeshNodeInfo* mpParent;
        float GetCost() const { return mfF; }
    };

    explicit PathfindingManager(const BaseArgs* args);
    ~PathfindingManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Registry and requests, through the manager's messages.
    static void AddNavMesh(NavMeshHandle navMesh, uint32_t package);
    static void RemoveNavMesh(NavMeshHandle navMesh);
    static void RequestPath(PathfindingModule& module);
    static void CancelPath(PathfindingModule& module);
    static bool GetNavMeshInfo(NavMeshHandle navMesh, NavMeshInformation& info);
    // A new visit stamp; on wrap-around every record is cleared first.
    static uint16_t IncrementRefCount();

    void PostUpdateActive(float step);
    void AddPathRequest(const PathRequestData* request);
    void InternalRemoveNavMesh(NavMeshHandle navMesh);
    void PreFindPath(PathfindingModule& module);
    void UpdatePathEndPos(const NavMeshInformation& info, uint32_t goalTri, PathfindingModule& module);
    void FindPath(PathfindingModule& module);
    float EstimateCost(const NavMeshInformation& info, uint32_t from, uint32_t to, uint32_t goal,
                       PathfindingModule& module, uint32_t edge);
    // The path through the corridor for the module's radius: funnel corners
    // kept off the vertices, special links jumped from centre to centre.
    // The points also stay with the manager until the next request.
    GameObjHandle CreateSplinePath(PathfindingModule& module);
    // The two vertices of from that to shares, side 2 first; without two
    // shared vertices those of the edge toward to. False when to is not
    // a neighbour of from.
    static bool GetTriSharedPoints(const NMNavMeshTriInfos& from, const NMNavMeshTriInfos& to, uint32_t toIndex,
                                   BXVector3& type2Point, BXVector3& type1Point);
    // Plain movement types are smoothed; the others are special links.
    static bool IsPlainMovementType(uint32_t type)
    {
        return type == Enums::PATHFINDINGMOVEMENTTYPE_0 || type == Enums::PATHFINDINGMOVEMENTTYPE_7 ||
               type == Enums::PATHFINDINGMOVEMENTTYPE_8;
    }
    static void FillNavMeshNodeData(const NavMeshInformation& info, uint32_t triangle, PathfindingNodeData& data);
    // Drops the corners that a straight line as wide as the agent can skip;
    // special links keep both their ends.
    static void OptimizeFinalPath(BXVector3* points, PathfindingNodeData* data, uint32_t& count,
                                  const NavMeshInformation& info, PathfindingModule& module);

    // Projections and straight-line tests.
    static uint32_t FindNavMeshTriIdxFromPoint(NavMeshHandle navMesh, const BXVector3& p, uint32_t hint, float down,
                                               float up, BXVector3* centre, const NavMeshInformation** slot);
    static void ValidateNavMeshTriIdx(BXVector3& p, NavMeshHandle& navMesh, uint32_t& tri, float down, float up,
                                      float, float heightTolerance, bool);
    static void ValidateNavMeshGroup(NavMeshHandle navMesh, uint32_t& startTri, uint32_t& goalTri,
                                     BXVector3& startPos, BXVector3& goalPos, bool acceptLockedGoal);
    static uint32_t FindNavMeshClosestOfMoveType(const NavMeshInformation& info, uint32_t tri,
                                                 Enums::PathfindingMovementType_e type, uint32_t maxTriangles,
                                                 BXVector3* centre, bool acceptLocked);
    static bool NavMeshRayCast(PathfindingModule& module);
    static bool IsRayClear(const BXVector3& from, const BXVector3& to, PathfindingModule& module,
                           const NavMeshInformation& info, uint32_t fromTri, uint32_t toTri);
    // Walks from the start triangle along the horizontal segment toward to;
    // the last triangle reached, with to moved onto it.
    static uint32_t NavMeshRayCast(NavMeshHandle navMesh, uint32_t startTri, const BXVector3& from, BXVector3& to,
                                   bool stopOnSpecial, bool keepEnd, bool allowSpecial);
    // The triangle's vertices by how many neighbours share them: met once
    // into b then a, met by none into c; 3 less the unshared ones, less one
    // more when both a and b were set.
    static uint32_t FindPointsOnNotConnectedNeighbor(const NavMeshInformation& info, const NMNavMeshTriInfos& tri,
                                                     BXVector3& a, BXVector3& b, BXVector3& c);
    static bool GetNavMeshMovementTypeUnderPoint(const BXVector3& p, Enums::PathfindingMovementType_e& type,
                                                 float up);
    static uint32_t FindNavMeshTriIdxFromPointOnAllNavMesh(NavMeshHandle& navMesh, const BXVector3& p, uint32_t hint,
                                                           float down, float up, BXVector3* centre,
                                                           const NavMeshInformation** slot);
    static uint32_t FindNearestNavIndexFromPointOnAllNavMesh(BXVector3& p, NavMeshHandle& navMesh, float maxDistance,
                                                             float maxHeight, bool writeBack, bool onlyGiven,
                                                             bool flat);
    static uint32_t FindNearestNavIndexFromRayOnAllNavMeshOptimized(const BXVector3& from, const BXVector3& to,
                                                                    NavMeshHandle& navMesh, BXVector3* centre);
    static uint32_t FindNearestNavIndexFromPointOnAllNavMeshOptimized(BXVector3& p, NavMeshHandle& navMesh,
                                                                      float radius, bool writeBack);

    // The corridor of the last search, start first once a request is done.
    uint32_t GetPathLength() const { return muiPathLength; }
    uint32_t GetPathTri(uint32_t i) const { return maPathTris[i]; }
    uint32_t GetRequestCount() const { return muiRequestCount; }
    const PathRequestData& GetRequest(uint32_t i) const { return maRequests[i]; }
    // The points of the last path and their node data.
    uint32_t GetPolylineCount() const { return muiPolylineCount; }
    const BXVector3& GetPolylinePoint(uint32_t i) const { return maPolyline[i]; }
    const PathfindingNodeData& GetPolylineData(uint32_t i) const { return maPolylineData[i]; }

    static uint16_t smuiPathRefCount;
    static GameObjHandle smhMyHandle;
    static uint32_t smuiNavMeshesCount;
    static NavMeshInformation smNavMeshes[kMaxNavMeshes];

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void RegisterNavMesh(const AddNavMesh_MsgData& data);
    void CancelRequest(const PathRequestData& request);
    void RemoveRequestAt(uint32_t index);
    void FreeSlot(NavMeshInformation& slot);
    bool InsertNode(NavMeshNodeInfo* node);
    NavMeshNodeInfo* PopNode();
    // The corridor's end: from node back to the start; false with a status set.
    void WriteCorridor(PathfindingModule& module, const NavMeshInformation& info, NavMeshNodeInfo* end,
                       uint32_t lastTri);
    bool TryPartialCorridor(PathfindingModule& module, const NavMeshInformation& info,
                            NavMeshNodeInfo* closest, NavMeshNodeInfo*& end);

    PathRequestData maRequests[kMaxRequests];
    uint32_t muiRequestCount = 0;
    NavMeshNodeInfo* mpNodePool = nullptr;
    uint32_t muiNodesUsed = 0;
    NavMeshHandle maPathNavMeshes[kMaxPathLength];
    uint32_t maPathTris[kMaxPathLength] = {};
    uint32_t muiPathLength = 0;
    PriorityHeap<NavMeshNodeInfo, kBucketSize> maBuckets[kBucketCount];
    // Two corners a corridor triangle at most, and the ends.
    static constexpr uint32_t kMaxPathPoints = 2 * kMaxPathLength + 2;
    BXVector3 maPolyline[kMaxPathPoints];
    PathfindingNodeData maPolylineData[kMaxPathPoints];
    uint32_t muiPolylineCount = 0;
};

BaseObject* GLInstanciatePathfindingManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
