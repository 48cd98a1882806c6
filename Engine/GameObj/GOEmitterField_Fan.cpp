/*
 * InitUpdate scales the distances and works out the full push of the step; BatchProcess fades that
 * push by distance from the centre and limits the resulting speed.
 */
#include "Engine/GameObj/GOEmitterField_Fan.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"

namespace {

enum FanParam : unsigned { kMaxSpeed, kStrength, kNear, kFar };

} // namespace

void GOEmitterField_Fan::InitUpdate(GOEmitterData* emission, RZParticleType*, float step, const BUMatrix& m,
                                    bool notLocal, float scaleMax)
{
    ComputeBounds(m, notLocal, scaleMax);
    const float scale = emission->scale * scaleMax;
    mCentre = Centre(m, notLocal);
    mfNear = mafParams[kNear] * scale;
    mfFar = mafParams[kFar] * scale;
    // Equal distances give 0 instead of a division by zero, so the falloff stays 0 and the push is
    // full everywhere.
    mfInvRange = mfFar != mfNear ? 1.0f / (mfFar - mfNear) : 0.0f;
    mPush = Direction(m, notLocal) * (mafParams[kStrength] * scale * step);
}

// The speed cap is not scaled.
void GOEmitterField_Fan::BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks)
{
    const float maxSpeed = mafParams[kMaxSpeed];
    ForMasked(batch, count, masks, [&](APIParticleData& particle) {
        const float d = (particle.position - mCentre).Length();
        // With near 2 and far 6, a particle at 5 has falloff 0.75 and takes a quarter of the push.
        const float falloff = std::clamp((d - mfNear) * mfInvRange, 0.0f, 1.0f);
        particle.velocity += mPush * (1.0f - falloff);
        const float speedSq = particle.velocity.LengthSq();
        if (speedSq > maxSpeed * maxSpeed)
            particle.velocity *= maxSpeed / std::sqrt(speedSq);
    });
}
