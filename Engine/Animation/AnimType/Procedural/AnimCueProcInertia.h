// The inertia procedural's play record, shared with game code: the
// procedural head (with the skeleton's constraint set), the options, and
// per chain the caller's arrays, read only at the play.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"

struct AnimCueProcInertia : AnimCueProcParams {
    // Options.
    // Each bone turns under its skeleton constraint instead of by the chain frame.
    static constexpr uint32_t kOptionConstraintTurn = 0x1;
    // Each bone stretches to the distance between its particles.
    static constexpr uint32_t kOptionStretch = 0x2;

    AnimCueProcInertia() : AnimCueProcParams(ANRecordTag::kProcInertia, sizeof(AnimCueProcInertia)) {}

    uint32_t muiOptions = 0;
    uint32_t muiChainCount = 0;
    // Per chain: its bone count (1 to 65) and bone indices from the root down.
    const uint32_t* mpBoneCounts = nullptr;
    const uint32_t* const* mppBones = nullptr;
    // Per chain, per bone: how far the particle may leave the bind pose (0 or less: no limit).
    const float* const* mppLimitRadii = nullptr;
    // Per chain: the soft body's settings.
    const float* mpDamping = nullptr;
    const float* mpStiffness = nullptr;
    // Three floats a chain.
    const float* mpGravity = nullptr;
    const uint32_t* mpObjCollisionFlags = nullptr;
    const uint32_t* mpEnvCollisionFlags = nullptr;
    const float* mpParticleRadius = nullptr;
};
