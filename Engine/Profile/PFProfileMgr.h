// Frame-rate meter: frames per second averaged over 15 frames.
#pragma once

#include <cstdint>

#include "BaseUtils/3ds/BUTimer.h"

class PFProfileMgr {
public:
    PFProfileMgr();

    // Once per frame, from the main loop.
    void Update();
    float GetFPS() const { return mfFPS; }

private:
    static constexpr uint32_t kFramesPerAverage = 15;

    float mfFPS = 0.0f;
    BUTimer mTimer;
    uint32_t muiFrameCount = 0;
};

extern PFProfileMgr* gpProfileMgr;
