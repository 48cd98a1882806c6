// A rope: a line of particles, each linked to the next.
#pragma once

#include "Engine/Physic/PSSoftBody.h"

struct SBRopeParams;

class SBRope : public PSSoftBody {
public:
    static constexpr float kParticleMass = 0.2f;
    static constexpr float kParticleInverseMass = 5.0f;

    SBRope(uint32_t flags, const SBRopeParams& params);
};

static_assert(sizeof(SBRope) == sizeof(PSSoftBody), "every kind of soft body fits the soft-body pool's slots");
