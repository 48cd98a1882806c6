// The result of a ray query, also the payload of the ray notification and
// delayed-answer messages. The triangle hit is a native pointer, so the
// user words follow it and the size word is this record's own size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"

class PSEnvColTriangle;

struct PSRayIntersectionOut {
    // result: what the ray met.
    static constexpr uint8_t kResultNone = 0;
    static constexpr uint8_t kResultEnvironment = 1;
    static constexpr uint8_t kResultObject = 2;

    static constexpr GameObjHandle kNoObject = 0xFFFFFFFFu;
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    static constexpr int32_t kNoMaterial = -1;

    PSRayIntersectionOut();

    uint32_t tag;
    uint32_t size;
    // For a delayed query that missed: the end point.
    BUVector3 point;
    // Turned to face against the ray.
    BUVector3 normal;
    // kNoObject for the environment.
    GameObjHandle object;
    // Object-wide index of the primitive hit; not written by the constructor.
    uint32_t primitive;
    float fraction;
    // The material's collision flags; 0 for an object.
    uint32_t collisionFlags;
    uint8_t result;
    uint8_t padding[3];
    EnvironmentHandle environment;
    int32_t materialIndex;
    // Of a delayed query; 0 for an immediate one.
    uint32_t requestNumber;
    PSEnvColTriangle* triangle;
    uint32_t userWord0;
    uint32_t userWord1;
};

static_assert(offsetof(PSRayIntersectionOut, point) == 8);
static_assert(offsetof(PSRayIntersectionOut, normal) == 20);
static_assert(offsetof(PSRayIntersectionOut, object) == 32);
static_assert(offsetof(PSRayIntersectionOut, primitive) == 36);
static_assert(offsetof(PSRayIntersectionOut, fraction) == 40);
static_assert(offsetof(PSRayIntersectionOut, collisionFlags) == 44);
static_assert(offsetof(PSRayIntersectionOut, result) == 48);
static_assert(offsetof(PSRayIntersectionOut, environment) == 52);
static_assert(offsetof(PSRayIntersectionOut, materialIndex) == 56);
static_assert(offsetof(PSRayIntersectionOut, requestNumber) == 60);
static_assert(offsetof(PSRayIntersectionOut, triangle) == 64);
static_assert(offsetof(PSRayIntersectionOut, userWord0) == offsetof(PSRayIntersectionOut, triangle) + sizeof(void*));
static_assert(offsetof(PSRayIntersectionOut, userWord1) == offsetof(PSRayIntersectionOut, userWord0) + 4);
