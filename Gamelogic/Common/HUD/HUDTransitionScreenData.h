// One queued transition of the full-screen colour layer: fade-in, hold and
// fade-out times, colour, who to tell, priority and an event resource.
// It has virtual operations, so it is filled and copied field by field.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class HUDTransitionScreenData {
public:
    static constexpr uint32_t kDefaultPriority = 8;
    static constexpr uint32_t kNoEventResource = 0xFFFFFFFFu;

    HUDTransitionScreenData() = default;
    HUDTransitionScreenData(const HUDTransitionScreenData&) = default;
    HUDTransitionScreenData& operator=(const HUDTransitionScreenData&) = default;
    virtual ~HUDTransitionScreenData() = default;

    virtual void Reset() { *this = HUDTransitionScreenData(); }

    float mfInTime = 0.0f;
    float mfHoldTime = 0.0f;
    float mfOutTime = 0.0f;
    float mfElapsed = 0.0f;
    float mfRed = 0.0f;
    float mfGreen = 0.0f;
    float mfBlue = 0.0f;
    float mfAlpha = 1.0f;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiPriority = kDefaultPriority;
    uint32_t muiEventResource = kNoEventResource;
};
