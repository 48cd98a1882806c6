// A cloth: a grid of particles between four corners, with structural links,
// optional diagonals and bending links between particles a given number of
// links apart.
#pragma once

#include "Engine/Physic/PSSoftBody.h"

struct SBClothParams;

class SBCloth : public PSSoftBody {
public:
    static constexpr float kParticleMass = 0.46875f;
    static constexpr float kParticleInverseMass = 2.1333333f;
    static constexpr uint32_t kUnreachable = 0x7FFFFFFFu;

    SBCloth(uint32_t flags, const SBClothParams& params);

private:
    void PlaceParticles(const SBClothParams& params, unsigned columns, unsigned rows);
    void LinkGrid(bool diagonals, unsigned columns, unsigned rows);
    // Links every two particles exactly distance links apart.
    void LinkAtDistance(uint32_t distance);
};

static_assert(sizeof(SBCloth) == sizeof(PSSoftBody), "every kind of soft body fits the soft-body pool's slots");
