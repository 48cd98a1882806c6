// A registered navigation mesh as the pathfinding manager keeps it: its
// handle and package, its triangles (the engine's records) and one record
// per triangle of the searches' visit stamps and of the triangle's lock.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"

struct NMNavMeshTriInfos;

enum NavMeshTriLockType : uint8_t {
    NAVMESH_TRI_LOCK_NONE = 0,
    NAVMESH_TRI_LOCK_PATH_MODULE = 1,
    NAVMESH_TRI_LOCK_CIRCLE = 2,
    NAVMESH_TRI_LOCK_ZONE = 3,
};

struct NavMeshTriRecord {
    // Equal to the manager's current stamp once this search has seen it.
    uint16_t muiStamp = 0;
    uint8_t mucLockType = NAVMESH_TRI_LOCK_NONE;
    GameObjHandle mhLockOwner = kNoGameObjHandle;
    uint8_t mucSpare = 0;
};

struct NavMeshInformation {
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;

    NavMeshHandle mhNavMesh;
    uint8_t mucRegistered = 0;
    uint16_t muiPackage = 0;
    uint32_t muiTriCount = 0;
    const NMNavMeshTriInfos* mpTriangles = nullptr;
    NavMeshTriRecord* mpRecords = nullptr;
};
