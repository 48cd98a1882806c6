// A fan: pushes along its direction, fully up to the near distance and
// not at all beyond the far one, then caps the speed (parameters: max speed,
// strength, near and far distances).
#pragma once

#include "Engine/GameObj/GOEmitterBaseField.h"

class GOEmitterField_Fan : public GOEmitterBaseField {
public:
    GOEmitterField_Fan() : GOEmitterBaseField(EMITTER_FIELD_FAN) {}

    void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                    float scaleMax) override;
    void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks) override;

private:
    BUVector3 mCentre{0.0f, 0.0f, 0.0f};
    BUVector3 mPush{0.0f, 0.0f, 0.0f};
    float mfNear = 0.0f;
    float mfFar = 0.0f;
    float mfInvRange = 0.0f;
};
