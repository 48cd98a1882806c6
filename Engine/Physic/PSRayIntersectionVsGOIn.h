// A ray query against the objects a handle designates only: a segment from
// start along rayVector, swept by radius when it is above 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSPhysicRecord.h"

struct PSRayIntersectionVsGOIn {
    static constexpr uint32_t kTag = PSPhysicRecord::Tag(0x0B);

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSRayIntersectionVsGOIn);
    BUVector3 start{0.0f, 0.0f, 0.0f};
    BUVector3 rayVector{0.0f, 0.0f, 1.0f};
    // 0 for a thin ray.
    float radius = 0.0f;
    uint32_t objectMask = 0;
    // As the flags of PSRayIntersectionIn; first contact ends the walk.
    uint32_t flags = 0;
    uint32_t objectDisableMask = 0;
    uint32_t objectExclusionMask = 0;
};

static_assert(sizeof(PSRayIntersectionVsGOIn) == 52);
static_assert(offsetof(PSRayIntersectionVsGOIn, rayVector) == 20);
static_assert(offsetof(PSRayIntersectionVsGOIn, radius) == 32);
static_assert(offsetof(PSRayIntersectionVsGOIn, flags) == 40);
static_assert(offsetof(PSRayIntersectionVsGOIn, objectExclusionMask) == 48);
