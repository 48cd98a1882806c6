// Field-only stand-ins of what the crawl hands to, or reads from, hero
// modules that are not built yet: the ledge run's and the wall idle's
// entry fields and the web shot's pending state.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// The ledge run's entry: its cue, its spline and two settings.
struct LedgeRunEntryStandIn {
    ResourceHandle muiEntryCue = kNoResourceHandle;
    GameObjHandle mhSpline = kNoGameObjHandle;
    float mfFirstSetting = 0.0f;
    float mfSecondSetting = 0.0f;
};

// The wall idle's entry: the orientation it turns to, where it starts,
// whether its stick pushes away from the wall, and the flag a hand-over
// from the vault clears.
struct WallIdleEntryStandIn {
    BXMatrix3 mTargetOri = BXMatrix3::sIdentity;
    BXVector3 mPos = BXVector3::sInvalid;
    bool mbPushAway = false;
    bool mbEntryFlag = true;
};

// The web shot's pending state; kNone while nothing is pending.
struct WebShotPendingStandIn {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t muiPendingState = kNone;
};
