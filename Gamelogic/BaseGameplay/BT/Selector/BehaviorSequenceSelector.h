// Runs its children in order, going on to the next in the same evaluation
// when one succeeds; a running child is resumed at the next evaluation, a
// failing one fails the sequence.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BehaviorSequenceSelector : public BTBaseNode {
public:
    BehaviorSequenceSelector() = default;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    // Tears the current child down and forgets it.
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;

private:
    BTBaseNode* mpCurrentChild = nullptr;
};
