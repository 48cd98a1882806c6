/*
 * InitUpdate puts the centre, axis and strengths into per-step form; BatchProcess then adds spin
 * and pull to each masked particle before limiting its speed.
 */
#include "Engine/GameObj/GOEmitterField_Vortex.h"

#include <cmath>

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"

namespace {

enum VortexParam : unsigned { kVortexSpin, kVortexPull, kVortexMaxSpeed };

} // namespace

void GOEmitterField_Vortex::InitUpdate(GOEmitterData* emission, RZParticleType*, float step, const BUMatrix& m,
                                       bool notLocal, float scaleMax)
{
    ComputeBounds(m, notLocal, scaleMax);
    const float scale = emission->scale * scaleMax;
    mCentre = Centre(m, notLocal);
    mAxis = Direction(m, notLocal);
    mfStepSpin = mafParams[kVortexSpin] * scale * step;
    mfStepPull = mafParams[kVortexPull] * scale * step;
    // A limit on speed, not a change per step, so it takes the scale but not the step.
    mfMaxSpeed = mafParams[kVortexMaxSpeed] * scale;
}

// A particle on the centre has no direction and is left alone.
void GOEmitterField_Vortex::BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks)
{
    ForMasked(batch, count, masks, [this](APIParticleData& particle) {
        const BUVector3 d = particle.position - mCentre;
        const float l = d.Length();
        if (l == 0.0f)
            return;
        const BUVector3 n = d * (1.0f / l);
        // The cross product is at right angles to both the offset and the axis, so a particle
        // straight along the axis gets no spin, only pull.
        particle.velocity += (n ^ mAxis) * mfStepSpin;
        particle.velocity -= n * mfStepPull;
        // Measured after both changes, so the limit also covers velocity the particle already had.
        const float speed = particle.velocity.Length();
        if (speed > mfMaxSpeed)
            particle.velocity *= mfMaxSpeed / speed;
    });
}
