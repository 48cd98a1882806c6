// Field-only stand-ins of what the crawl hands to, or reads from, hero
// modules that are not built yet: the ledge run's entry fields and the
// web shot's pending state.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// The ledge run's entry: its cue, its spline and two settings.
struct LedgeRunEntryStandIn {
    ResourceHandle muiEntryCue = kNoResourceHandle;
    GameObjHandle mhSpline = kNoGameObjHandle;
    float mfFirstSetting = 0.0f;
    float mfSecondSetting = 0.0f;
};

// The web shot's pending state; kNone while nothing is pending.
struct WebShotPendingStandIn {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t muiPendingState = kNone;
};
