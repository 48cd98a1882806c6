// The payload of "CustomHit": a hit whose reaction the attacker describes
// (launch speed, the three animations, an override camera and collision
// flags for the hero's body for a moment).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

struct VNCustomHitData {
    static constexpr float kDefaultLaunchSpeed = 20.0f;
    // The no-collision-response flags value that means none.
    static constexpr uint32_t kNoCRFlagsNone = 1;

    HitData mHit;
    float mfLaunchSpeed = kDefaultLaunchSpeed;
    ResourceHandle mhLaunchAnim = kNoResourceHandle;
    ResourceHandle mhLoopAnim = kNoResourceHandle;
    ResourceHandle mhLandingAnim = kNoResourceHandle;
    GameObjHandle mhOverrideCamera = kNoGameObjHandle;
    uint32_t muiNoCRFlags = kNoCRFlagsNone;
};

static_assert(sizeof(VNCustomHitData) == 96, "VNCustomHitData is copied as a 96-byte message payload");
