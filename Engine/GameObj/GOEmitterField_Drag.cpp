/*
 * Turns per-axis drag into a velocity multiplier once a step, then applies it to the masked
 * particles.
 */
#include "Engine/GameObj/GOEmitterField_Drag.h"

#include <algorithm>

#include "Engine/GameObj/APIParticleData.h"

void GOEmitterField_Drag::InitUpdate(GOEmitterData*, RZParticleType*, float step, const BUMatrix& m, bool notLocal,
                                     float scaleMax)
{
    ComputeBounds(m, notLocal, scaleMax);
    // The min stops a factor going negative and reversing the motion: at step 0.1, drag 3 gives
    // 0.7 and drag 20 gives 0.
    for (unsigned axis = 0; axis < 3; ++axis)
        mafFactors[axis] = 1.0f - std::min(mafParams[axis] * step, 1.0f);
}

void GOEmitterField_Drag::BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks)
{
    ForMasked(batch, count, masks, [this](APIParticleData& particle) {
        particle.velocity.x *= mafFactors[0];
        particle.velocity.y *= mafFactors[1];
        particle.velocity.z *= mafFactors[2];
    });
}
