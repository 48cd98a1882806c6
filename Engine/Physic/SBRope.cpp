/*
 * Lays out a line of particles, evenly spaced from start to end, then pins the requested ends and
 * links each neighbour pair.
 */
#include "Engine/Physic/SBRope.h"

#include "Engine/Physic/SBRopeParams.h"

SBRope::SBRope(uint32_t flags, const SBRopeParams& params) : PSSoftBody(flags, SB_SPRINGSYSTEM_ROPE)
{
    const unsigned count = params.muiInnerParticles + 2;
    if (!AllocSpringParticles(count))
        return;
    // Three inner particles make a count of 5, so the step is a quarter of the span.
    const BUVector3 step = (params.mEnd - params.mStart) * (1.0f / static_cast<float>(count - 1));
    for (unsigned i = 0; i < count; ++i) {
        SBSpringParticle& p = mParticles[i];
        p.position = params.mStart + step * static_cast<float>(i);
        p.previous = p.position;
        p.mass = kParticleMass;
        p.inverseMass = kParticleInverseMass;
    }
    // The pins are set before the links are made, because a link's coefficient sums both inverse
    // masses.
    const bool pins[2] = {(params.muiFlags & SBRopeParams::kuiPinFirst) != 0,
                          (params.muiFlags & SBRopeParams::kuiPinLast) != 0};
    for (int end = 0; end < 2; ++end) {
        if (!pins[end])
            continue;
        SBSpringParticle& p = mParticles[end == 0 ? 0 : count - 1];
        p.mass = 0.0f;
        p.inverseMass = 0.0f;
    }
    for (unsigned i = 0; i + 1 < count; ++i)
        CreateNewLink(i, i + 1);
    FinalizeInit();
}
