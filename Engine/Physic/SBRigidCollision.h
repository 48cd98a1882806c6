#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class PSObjColPrim;
class PSRigidBody;

// A contact of a particle with a collision primitive of a rigid body,
// found once a step and re-evaluated by every solver iteration.
struct SBRigidCollision {
    uint32_t particle = 0;
    PSRigidBody* body = nullptr;
    PSObjColPrim* prim = nullptr;
    float margin = 0.0f;
    BUVector3 normal{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
};
