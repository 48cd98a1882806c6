// A drag field: damps each velocity axis (parameters: drag x, y, z).
#pragma once

#include "Engine/GameObj/GOEmitterBaseField.h"

class GOEmitterField_Drag : public GOEmitterBaseField {
public:
    GOEmitterField_Drag() : GOEmitterBaseField(EMITTER_FIELD_DRAG) {}

    void InitUpdate(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m, bool notLocal,
                    float scaleMax) override;
    void BatchProcess(APIParticleData* batch, unsigned count, const uint32_t* masks) override;

private:
    float mafFactors[3] = {1.0f, 1.0f, 1.0f};
};
