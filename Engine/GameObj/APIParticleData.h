// One particle of an emission's ring, also the record the emitter's logic
// receives. A free slot has age -1.0, any negative age is a dead particle;
// a life of 0 lives until killed.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

struct APIParticleData {
    static constexpr float kFree = -1.0f;
    static constexpr unsigned kUVCount = 8;

    float age;
    float life;
    BUVector3 velocity;
    // World space, or emission space for local emissions and instances.
    BUVector3 position;
    float uv[kUVCount];
    BUVector3 halfAxisA;
    BUVector3 halfAxisB;
    float size;
    BUVector3 emissionAxis;
    float unused[2];
};
static_assert(sizeof(APIParticleData) == 112);
