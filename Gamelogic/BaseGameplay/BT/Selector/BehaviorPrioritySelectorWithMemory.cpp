/*
 * Lets the base selector choose while no child is current, then bypasses the priority scan and
 * runs the chosen child directly.
 */
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelectorWithMemory.h"

AIBehaviorStatus_e BehaviorPrioritySelectorWithMemory::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    if (mpCurrentChild == nullptr)
        return BehaviorPrioritySelector::Run(dt, info);
    // The current child is already set up.
    const AIBehaviorStatus_e result = mpCurrentChild->Run(dt, info);
    // The finished child stays current, so the selector's Teardown must come before a new choice.
    if (IsDone(result))
        mpCurrentChild->Teardown(info);
    return result;
}
