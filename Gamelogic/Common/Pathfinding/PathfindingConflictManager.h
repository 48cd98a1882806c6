// Triangle locks of the navigation meshes that paths avoid or pay to cross.
// Level objects register a footprint (a circle, an oriented box or a zone's
// polygon) and the manager locks the triangles under it, following the
// object as it moves; path modules lock the triangle their agent stands on
// and the special links of their path. A lock lives in the pathfinding
// manager's per-triangle record and only rises. A level object acting as a
// singleton, reached through static functions; locks are written on the
// main thread only, calls from other threads are posted to it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// An object's footprint as registered; passed by value in messages.
struct PathfindingConflictRegisteredObject {
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    static constexpr uint16_t kNoPackage = 0xFFFF;
    // Kept while the object is inactive.
    static constexpr uint32_t kFlagKeepInactive = 0x2;
    // Set by the manager on its slots.
    static constexpr uint32_t kFlagInUse = 0x4;
    // Locks only on nav meshes of the object's package.
    static constexpr uint32_t kFlagOwnPackage = 0x8;

    enum Shape_e : uint8_t {
        SHAPE_CIRCLE = 0,
        SHAPE_BOX = 1,
        SHAPE_ZONE = 2,
    };

    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiTriangle = kNoTriangle;
    NavMeshHandle mNavMesh;
    BXVector3 mCentre;
    BUBox mBox{BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f)};
    uint32_t muiFlags = 0;
    float mfSpare = 2.0f;
    float mfRadiusFactor = 2.0f;
    float mfRadius = 0.0f;
    uint8_t mucShape = SHAPE_CIRCLE;
    uint16_t muiPackage = kNoPackage;
};

// Copied into posted messages.
static_assert(std::is_trivially_copyable_v<PathfindingConflictRegisteredObject>);

class PathfindingConflictManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgRegisterObject = 0x1FBFF9B5;   // registered-object record
    static constexpr uint32_t kMsgUnregisterObject = 0xB737BD5D; // registered-object record
    static constexpr uint32_t kMsgLockNode = 0x87B3453E;         // LockNode_MsgData
    static constexpr uint32_t kMsgUnlockNode = 0x5E925C42;       // LockNode_MsgData, owner -1, type 0
    static constexpr uint32_t kMsgAddFlags = 0x3AE20456;         // Flags_MsgData
    static constexpr uint32_t kMsgClearFlags = 0xA93544E9;       // Flags_MsgData

    static constexpr uint32_t kMaxObjects = 128;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr float kRefreshPeriod = 0.1f;
    // Projections of a footprint's centre reach this many half heights.
    static constexpr float kProjectionHeights = 1.2f;
    // A polygon walk projects its centre this many radii up and down.
    static constexpr float kPolygonProjectionRadii = 1.5f;
    static constexpr uint32_t kPolygonQueueSize = 100;

    struct LockNode_MsgData {
        NavMeshHandle mNavMesh;
        uint32_t muiTriangle = PathfindingConflictRegisteredObject::kNoTriangle;
        GameObjHandle mhOwner = kNoGameObjHandle;
        uint8_t mucType = NAVMESH_TRI_LOCK_NONE;
    };
    struct Flags_MsgData {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint32_t muiBits = 0;
    };
    static_assert(std::is_trivially_copyable_v<LockNode_MsgData>);

    explicit PathfindingConflictManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void RegisterObject(PathfindingConflictRegisteredObject& record);
    static void UnregisterObject(PathfindingConflictRegisteredObject& record);
    // Raises the triangle's lock to type, owned by owner.
    static void LockNode(GameObjHandle owner, NavMeshHandle navMesh, uint32_t triangle, NavMeshTriLockType type);
    static void UnlockNode(NavMeshHandle navMesh, uint32_t triangle);
    // 3 when the nav mesh is not registered or the triangle out of range.
    static NavMeshTriLockType GetNodeLockedType(NavMeshHandle navMesh, uint32_t triangle);
    // The object that holds the triangle's lock; none out of range.
    static GameObjHandle GetNodeLockOwner(NavMeshHandle navMesh, uint32_t triangle);

    void EnterActive(uint32_t previous);
    void PostUpdateActive(float step);
    uint32_t GetObjectRegisteredIndex(GameObjHandle object) const;
    void RegisterObjectImp(const PathfindingConflictRegisteredObject& record);
    void UnregisterObjectImp(const PathfindingConflictRegisteredObject& record);
    void LockNodeByObject(PathfindingConflictRegisteredObject& record, float halfHeight);
    void LockNodeByObjectOnNavMesh(PathfindingConflictRegisteredObject& record, NavMeshHandle navMesh);
    void LockNeighborNode(const PathfindingConflictRegisteredObject& record, NavMeshHandle navMesh, uint32_t tri,
                          uint32_t from, NavMeshTriLockType type, float radiusSq);
    void LockNeighborNodeUsing2DPoly(const PathfindingConflictRegisteredObject& record, NavMeshHandle navMesh,
                                     uint32_t tri, NavMeshTriLockType type, const BXVector2* polygon,
                                     uint32_t count);
    void UnlockNodeByObject(const PathfindingConflictRegisteredObject& record);
    void RefreshLockedNode();

    uint32_t GetRegisteredCount() const { return muiRegisteredCount; }
    const PathfindingConflictRegisteredObject& GetRegistered(uint32_t i) const { return maRegistered[i]; }

    static GameObjHandle smhMyHandle;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    static void ApplyLock(GameObjHandle owner, NavMeshHandle navMesh, uint32_t triangle, NavMeshTriLockType type);
    static void ApplyUnlock(NavMeshHandle navMesh, uint32_t triangle);
    // Footprint centre, box and radius measured again, then locked anew.
    void RebuildFootprint(PathfindingConflictRegisteredObject& record);
    // Centre and radius from the object's bounding sphere (a zone's own).
    static void ReadSphere(const PathfindingConflictRegisteredObject& record, BXVector3& centre, float& radius);

    float mfRefreshTimer = 0.0f;
    PathfindingConflictRegisteredObject maRegistered[kMaxObjects];
    uint32_t muiRegisteredCount = 0;
    uint32_t muiRefreshCursor = 0;
};

BaseObject* GLInstanciatePathfindingConflictManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
