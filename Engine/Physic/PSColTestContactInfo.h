// One contact found by an environment test. The point on the primitive is
// position + normal x depth.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

struct PSColTestContactInfo {
    // Signed distance between the surfaces: negative when they overlap.
    float depth;
    // Unit, from the environment towards the primitive.
    BUVector3 normal;
    // On the environment's surface, in world space.
    BUVector3 position;
};
