// Guards its first child by comparing a float property of a bank with a
// reference; re-tested at every evaluation.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class FloatConditionBehavior : public BTBaseNode {
public:
    FloatConditionBehavior(Enums::KnowledgeBankType_e bank, Enums::BTNumberCondition_e condition, unsigned int property,
                           float reference)
        : muiBankType(bank), muiCondition(condition), muiPropertyId(property), mfReference(reference)
    {}

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;

private:
    uint32_t muiBankType;
    uint32_t muiCondition;
    uint32_t muiPropertyId;
    float mfReference;
};
