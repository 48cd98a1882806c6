// An arc query as game code fills it: the arc of the circle of radius
// around centre that runs from A to B, the environment masks and the
// normal-y window of faces to pass over, and the object masks (an object
// mask of 0 tests no objects).
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct TestArcCircleCollisionInputData {
    TestArcCircleCollisionInputData();

    uint32_t tag;
    uint32_t size;
    BUVector3 centre;
    BUVector3 pointA;
    BUVector3 pointB;
    float radius;
    uint32_t envMask;
    uint32_t envExclusionMask;
    // Faces whose normal's y lies strictly between these are passed over.
    float normalYLow;
    float normalYHigh;
    uint32_t objectMask;
    uint32_t objectDisableMask;
    uint32_t objectExclusionMask;
};

static_assert(sizeof(TestArcCircleCollisionInputData) == 76);
static_assert(offsetof(TestArcCircleCollisionInputData, centre) == 8);
static_assert(offsetof(TestArcCircleCollisionInputData, pointA) == 20);
static_assert(offsetof(TestArcCircleCollisionInputData, pointB) == 32);
static_assert(offsetof(TestArcCircleCollisionInputData, radius) == 44);
static_assert(offsetof(TestArcCircleCollisionInputData, envMask) == 48);
static_assert(offsetof(TestArcCircleCollisionInputData, normalYLow) == 56);
static_assert(offsetof(TestArcCircleCollisionInputData, objectMask) == 64);
static_assert(offsetof(TestArcCircleCollisionInputData, objectExclusionMask) == 72);
