#pragma once

#include "Gamelogic/Main/Math/BXVector3.h"

// A camera as MathUtil::WorldToVirtualScreen sees it. The axes come in the
// order right, at, up (not the rows of a BXMatrix3).
struct VirtualCamData {
    BXVector3 mPosition;
    BXVector3 mRight;
    BXVector3 mAt;
    BXVector3 mUp;
    // Vertical, radians.
    float mfFOV = 0.0f;
    // Width over height.
    float mfAspect = 0.0f;
};
