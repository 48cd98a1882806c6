// Runs every child in each evaluation. Type 0: succeeds when all children
// succeeded in this evaluation, fails when all failed, else keeps running
// (finished children are torn down and run again next time). Type 1: the
// first child to finish decides.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BehaviorParallel : public BTBaseNode {
public:
    enum Type_e : uint8_t {
        TYPE_ALL_AGREE = 0,
        TYPE_FIRST_DECIDES = 1,
    };

    explicit BehaviorParallel(Type_e type) : meType(type) {}

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;

private:
    Type_e meType;
};
