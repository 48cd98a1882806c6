// Writes a bool property of a bank (a value above 1 is written as 0), then has the owner drop its current behaviour.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BoolSetterBehavior : public BTBaseNode {
public:
    BoolSetterBehavior(Enums::KnowledgeBankType_e bank, unsigned int property, int value)
        : muiBankType(bank), muiPropertyId(property), miValue(value > 1 ? 0 : value)
    {}

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;

private:
    uint32_t muiBankType;
    uint32_t muiPropertyId;
    int miValue;
};
