/*
 * InitUpdate fixes the centre and the velocity change of the step, which BatchProcess applies
 * along each masked particle's line to the centre.
 */
#include "Engine/GameObj/GOEmitterField_Radial.h"

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"

void GOEmitterField_Radial::InitUpdate(GOEmitterData* emission, RZParticleType*, float step, const BUMatrix& m,
                                       bool notLocal, float scaleMax)
{
    ComputeBounds(m, notLocal, scaleMax);
    mCentre = Centre(m, notLocal);
    mfStepStrength = mafParams[0] * emission->scale * step * scaleMax;
}

// A particle on the centre has no direction and is left alone.
void GOEmitterField_Radial::BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks)
{
    ForMasked(batch, count, masks, [this](APIParticleData& particle) {
        const BUVector3 d = particle.position - mCentre;
        const float l = d.Length();
        // Dividing by l cancels the distance: for step strength 2, an offset of (0, 4, 0) lowers
        // velocity.y by 2, as would (0, 1, 0).
        if (l != 0.0f)
            particle.velocity -= d * (mfStepStrength / l);
    });
}
