// Writes a float property of a bank, then has the owner drop its current behaviour.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class FloatSetterBehavior : public BTBaseNode {
public:
    FloatSetterBehavior(Enums::KnowledgeBankType_e bank, unsigned int property, float value)
        : muiBankType(bank), muiPropertyId(property), mfValue(value)
    {}

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;

private:
    uint32_t muiBankType;
    uint32_t muiPropertyId;
    float mfValue;
};
