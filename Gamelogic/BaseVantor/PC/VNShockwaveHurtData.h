// The payload of "ShockwaveHurt": the hit and the point the shockwave
// started from, which the hero is thrown away from.
#pragma once

#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct VNShockwaveHurtData {
    HitData mHit;
    BXVector3 mOrigin;
};

static_assert(sizeof(VNShockwaveHurtData) == 84, "VNShockwaveHurtData is copied as an 84-byte message payload");
