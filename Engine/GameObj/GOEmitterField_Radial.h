// A radial field: pulls towards its position, or pushes away with a
// negative strength (parameter: strength).
#pragma once

#include "Engine/GameObj/GOEmitterBaseField.h"

class GOEmitterField_Radial : public GOEmitterBaseField {
public:
    GOEmitterField_Radial() : GOEmitterBaseField(EMITTER_FIELD_RADIAL) {}

    void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                    float scaleMax) override;
    void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks) override;

private:
    BUVector3 mCentre{0.0f, 0.0f, 0.0f};
    float mfStepStrength = 0.0f;
};
