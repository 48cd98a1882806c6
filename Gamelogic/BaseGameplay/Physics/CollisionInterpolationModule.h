// Catches contacts a discrete physics step would miss on fast primitives:
// each update sweeps a sphere of each watched primitive's radius from its
// last position to its current one, and the physics reports what the sweep
// meets.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct CollisionInterpolationData {
    static constexpr unsigned kPrimitiveCount = 5;

    GameObjHandle mhBody = kNoGameObjHandle;
    // Left out of every sweep.
    GameObjHandle mhExcluded = kNoGameObjHandle;
    void* mpUser = nullptr;
    // The caller's five primitive indices, read at every update.
    const uint32_t* mpPrimitives = nullptr;
};

class CollisionInterpolationModule {
public:
    static constexpr unsigned kPrimitiveCount = CollisionInterpolationData::kPrimitiveCount;
    // Sweep filter: objects are reported by message, object group 2,
    // environment group 1.
    static constexpr uint32_t kSweepFlags = 0x400;
    static constexpr uint32_t kSweepObjectMask = 2;
    static constexpr uint32_t kSweepEnvironmentMask = 1;
    static constexpr uint32_t kPrimitiveActive = 0x1;
    static constexpr float kfEpsilon = 1e-6f;

    CollisionInterpolationModule();

    void Reset();
    void Initialize(const CollisionInterpolationData& data);
    void UpdateCollisionCheck();

    bool IsInitialized() const { return mbInitialized; }
    const BXVector3& GetLastPosition(unsigned index) const { return mavLastPositions[index]; }

private:
    void CheckPrimitive(unsigned index, uint32_t primitive);

    bool mbInitialized = false;
    BXVector3 mavLastPositions[kPrimitiveCount];
    GameObjHandle mhBody = kNoGameObjHandle;
    GameObjHandle mhExcluded = kNoGameObjHandle;
    // Null until a first position is recorded.
    BXVector3* mpLastPositions = nullptr;
    const uint32_t* mpPrimitives = nullptr;
};
