// The record each node of a path spline carries: the corridor triangle it
// belongs to, the movement type that starts there (a non-plain type starts
// a special link) and, for a link's landing, the height to land at.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"

struct PathfindingNodeData : BaseArgs {
    static constexpr uint32_t kRecordSize = 32;
    static constexpr uint32_t kTypeId = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    // FLT_MIN: no height override.
    static constexpr float kNoHeight = 1.1754944e-38f;

    PathfindingNodeData() : BaseArgs{kRecordSize, kTypeId, kRecordSize} {}

    NavMeshHandle mNavMesh;
    uint32_t muiTriangle = kNoTriangle;
    uint32_t muiMovementType = 0;
    float mfHeight = kNoHeight;
};

// Stored on spline nodes by its size word: no pointers, the handheld's size.
static_assert(sizeof(PathfindingNodeData) == PathfindingNodeData::kRecordSize);
