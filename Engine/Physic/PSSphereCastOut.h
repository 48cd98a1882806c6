// What a shape touched by a query sphere answers when asked to.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSSphereCastOut {
    uint32_t tag;
    uint32_t size;
    BUVector3 point;
    // From the shape towards the query sphere's centre.
    BUVector3 normal;
};
