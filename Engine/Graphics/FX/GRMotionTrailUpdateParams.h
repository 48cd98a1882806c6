// What a motion trail hands its trail system for one update, and what it
// gets back (the clip box and the trail's length).
#pragma once

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix.h"

struct GRMotionTrailUpdateParams {
    BUBox box;
    float length = 0.0f;
    float step = 0.0f;
    bool paused = false;
    bool pausedByDistance = false;
    // The owner's world matrix, and one model-space matrix per sampled point.
    BUMatrix owner;
    const BUMatrix* bones = nullptr;
};
