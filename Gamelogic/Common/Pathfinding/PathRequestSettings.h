// One path request of an agent: where from and to, the search's tuning
// and, once projected, the start and goal triangles.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct PathRequestSettings {
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    // A lock group that lets the owner pass its own zone locks whatever its group.
    static constexpr uint32_t kAnyLockGroup = 1;

    BXVector3 mGoalPos;
    BXVector3 mStartPos;
    GameObjHandle mhAvoidObject = kNoGameObjHandle;
    BXVector3 mAvoidPos;
    float mfAvoidRadius = 0.0f;
    uint8_t mucAvoidOnlyNearer = 0;
    float mfAvoidFactor = 5.0f;
    uint8_t mucSpare0 = 0;
    uint8_t mucUseLocks = 1;
    int8_t mcAcceptLockedGoal = 0;
    uint8_t mucPriority = 2;
    float mfMaxCost = 1000.0f;
    float mfSpare1 = 2.0f;
    float mfProjectionUp = 2.0f;
    float mfProjectionDown = 20.0f;
    uint32_t muiLockGroup = kAnyLockGroup;
    float mfStartSpare = 3.0f;
    float mfGoalSpare = 3.0f;
    float mfStartHeightTolerance = 0.5f;
    float mfGoalHeightTolerance = 3.0f;
    float mfLockFactorCircle = 15.0f;
    float mfLockFactorPathModule = 1.0f;
    float mfRingMin = 0.0f;
    float mfRingMax = 0.0f;
    uint8_t mucSpare2 = 0;
    NavMeshHandle mStartNavMesh;
    NavMeshHandle mGoalNavMesh;
    uint32_t muiStartTri = kNoTriangle;
    uint32_t muiGoalTri = kNoTriangle;
};
