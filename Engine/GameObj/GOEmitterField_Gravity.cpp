#include "Engine/GameObj/GOEmitterField_Gravity.h"

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"

// A world field on a world emission pulls straight down whatever its
// direction; otherwise along its direction in the particles' frame.
void GOEmitterField_Gravity::InitUpdate(GOEmitterData* emission, RZParticleType*, float step, const BUMatrix& m,
                                        bool notLocal, float scaleMax)
{
    ComputeBounds(m, notLocal, scaleMax);
    const float strength = mafParams[0] * emission->scale * step;
    if (mData.frameMode == GOEmitterFieldData::kFrameWorld && notLocal) {
        mDelta = BUVector3(0.0f, -strength, 0.0f);
        return;
    }
    BUVector3 direction = Direction(m, notLocal);
    if (direction.LengthSq() > 0.0f)
        direction.SetLength(1.0f);
    mDelta = direction * (strength * scaleMax);
}

void GOEmitterField_Gravity::BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks)
{
    const BUVector3 delta = mDelta;
    ForMasked(batch, count, masks, [&delta](APIParticleData& particle) { particle.velocity += delta; });
}
