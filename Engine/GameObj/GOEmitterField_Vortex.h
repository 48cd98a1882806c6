// A vortex: spins particles around its direction while pulling them in,
// with a speed cap (parameters: spin, pull, max speed).
#pragma once

#include "Engine/GameObj/GOEmitterBaseField.h"

class GOEmitterField_Vortex : public GOEmitterBaseField {
public:
    GOEmitterField_Vortex() : GOEmitterBaseField(EMITTER_FIELD_VORTEX) {}

    void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                    float scaleMax) override;
    void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks) override;

private:
    BUVector3 mCentre{0.0f, 0.0f, 0.0f};
    BUVector3 mAxis{0.0f, 1.0f, 0.0f};
    float mfStepSpin = 0.0f;
    float mfStepPull = 0.0f;
    float mfMaxSpeed = 0.0f;
};
