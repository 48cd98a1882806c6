// The record a wall-crawl spline hands to the hero when the hero starts
// crawling on it (message 0x56E9C8CB); the hero keeps it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct CrawlSplineInfo {
    // Bits of muiFlags.
    static constexpr uint32_t kFlagOneWay = 0x1;
    static constexpr uint32_t kFlagAutoMove = 0x2;

    GameObjHandle mhSpline = kNoGameObjHandle;
    // The spline's camera; carried, not used by the crawl.
    GameObjHandle mhCamera = kNoGameObjHandle;
    // Multiplies the crawl speed on this spline.
    float mfSpeedFactor = 1.0f;
    uint32_t muiFlags = 0;
    // The spline's start (t = 0) and end (t = 1) are vent mouths.
    uint8_t mbStartIsVent = 1;
    uint8_t mbEndIsVent = 1;
};
static_assert(offsetof(CrawlSplineInfo, mfSpeedFactor) == 8);
static_assert(offsetof(CrawlSplineInfo, muiFlags) == 12);
static_assert(offsetof(CrawlSplineInfo, mbStartIsVent) == 16);
static_assert(offsetof(CrawlSplineInfo, mbEndIsVent) == 17);
