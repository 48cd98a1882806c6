#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

// The settings of a spring system as game code sets them, in this order.
struct SBSpringSystemParams {
    BUVector3 mGravity;
    float mfDamping;
    uint32_t muiIterations;
    float mfLinkStiffness;
    float mafExtra[2];
};
