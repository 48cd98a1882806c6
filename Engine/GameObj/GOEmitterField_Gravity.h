// A gravity field: a constant acceleration (parameter: strength).
#pragma once

#include "Engine/GameObj/GOEmitterBaseField.h"

class GOEmitterField_Gravity : public GOEmitterBaseField {
public:
    GOEmitterField_Gravity() : GOEmitterBaseField(EMITTER_FIELD_GRAVITY) {}

    void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                    float scaleMax) override;
    void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks) override;

private:
    // The velocity change of the step.
    BUVector3 mDelta{0.0f, 0.0f, 0.0f};
};
