// The answer to a ray query against designated objects; only a hit writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSPhysicRecord.h"

struct PSRayIntersectionVsGOOut {
    static constexpr uint32_t kTag = PSPhysicRecord::Tag(0x0C);
    static constexpr uint8_t kHitObject = 2;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSRayIntersectionVsGOOut);
    BUVector3 point{0.0f, 0.0f, 0.0f};
    BUVector3 normal{0.0f, 0.0f, 0.0f};
    GameObjHandle object = kNoGameObjHandle;
    // Object-wide index of the primitive hit.
    uint32_t primitive = 0;
    float fraction = 1.0f;
    // kHitObject on a hit.
    uint8_t hit = 0;
    uint8_t padding[3] = {};
};

static_assert(sizeof(PSRayIntersectionVsGOOut) == 48);
static_assert(offsetof(PSRayIntersectionVsGOOut, object) == 32);
static_assert(offsetof(PSRayIntersectionVsGOOut, fraction) == 40);
static_assert(offsetof(PSRayIntersectionVsGOOut, hit) == 44);
