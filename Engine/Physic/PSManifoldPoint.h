// One contact point of a manifold: where it lies on each body, the normal
// and separation, the combined material values, what the solver keeps from
// step to step, and which primitives (and, against the environment, which
// triangle and material) it joins.
#pragma once

#include <cstdint>
#include <type_traits>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector3.h"

class PSEnvColTriangle;
struct PSEnvColMaterial;

class PSManifoldPoint {
    BU_DECLARE_POOL(PSManifoldPoint, 16)

public:
    // Marks a primitive index that names no primitive (the environment side).
    static constexpr uint16_t kNoPrimitive = 0xFFFF;

    // Zeroes every field.
    void Clear();
    // The solver's starting lateral directions of an object contact.
    void SetDefaultLateralFrictionDirs();

    // On body 0 in its frame; on body 1 in its frame (the world for the environment).
    BUVector3 localPointA;
    BUVector3 localPointB;
    BUVector3 worldPointA;
    BUVector3 worldPointB;
    // From body 1 towards body 0.
    BUVector3 normal;
    // Along the normal; negative when the bodies overlap.
    float distance;
    float combinedFriction;
    float combinedRestitution;
    // What the solver has applied so far; kept when the point is refreshed.
    float appliedImpulse;
    // Steps since the point was made; kept when the point is refreshed.
    uint32_t lifeTime;
    BUVector3 lateralFrictionDir1;
    BUVector3 lateralFrictionDir2;
    uint16_t primIndexA;
    uint16_t primIndexB;
    PSEnvColTriangle* triangle;
    PSEnvColMaterial* material;
};

static_assert(std::is_trivially_copyable_v<PSManifoldPoint>, "points are copied whole");
