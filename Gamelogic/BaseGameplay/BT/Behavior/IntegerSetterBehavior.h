// Writes an integer property of a bank, then has the owner drop its current behaviour.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class IntegerSetterBehavior : public BTBaseNode {
public:
    IntegerSetterBehavior(Enums::KnowledgeBankType_e bank, unsigned int property, int value)
        : muiBankType(bank), muiPropertyId(property), miValue(value)
    {}

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;

private:
    uint32_t muiBankType;
    uint32_t muiPropertyId;
    int miValue;
};
