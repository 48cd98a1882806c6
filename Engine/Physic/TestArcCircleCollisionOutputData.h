// The answer to an arc query: the touch nearest the circle's centre, its
// distance (radius + kNoTouchMargin while nothing was touched), and the
// surface touched (an object leaves the normal, flags, map and material at
// their defaults). The triangle is a native pointer, so the size word is
// this record's own size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Package/EnvironmentHandle.h"

class PSEnvColTriangle;

struct TestArcCircleCollisionOutputData {
    static constexpr float kNoTouchMargin = 0.0001f;
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    static constexpr int32_t kNoMaterial = -1;

    // The distance starts at radius + kNoTouchMargin.
    explicit TestArcCircleCollisionOutputData(float radius = 0.0f);

    uint32_t tag;
    uint32_t size;
    BUVector3 point;
    BUVector3 normal;
    float distance;
    uint32_t collisionFlags;
    EnvironmentHandle environment;
    int32_t materialIndex;
    PSEnvColTriangle* triangle;
};

static_assert(offsetof(TestArcCircleCollisionOutputData, point) == 8);
static_assert(offsetof(TestArcCircleCollisionOutputData, normal) == 20);
static_assert(offsetof(TestArcCircleCollisionOutputData, distance) == 32);
static_assert(offsetof(TestArcCircleCollisionOutputData, collisionFlags) == 36);
static_assert(offsetof(TestArcCircleCollisionOutputData, environment) == 40);
static_assert(offsetof(TestArcCircleCollisionOutputData, materialIndex) == 44);
static_assert(offsetof(TestArcCircleCollisionOutputData, triangle) == 48);
