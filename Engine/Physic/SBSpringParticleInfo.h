#pragma once

#include "BaseUtils/Math/BUVector3.h"

// One particle of a spring system as game code reads and writes it.
struct SBSpringParticleInfo {
    BUVector3 mPosition;
    BUVector3 mPrevious;
    BUVector3 mVelocity;
};
