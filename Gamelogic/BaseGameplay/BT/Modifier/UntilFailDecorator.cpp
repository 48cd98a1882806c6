/*
 * Loops the child by turning its success into running, so that failure is the way this node
 * finishes.
 */
#include "Gamelogic/BaseGameplay/BT/Modifier/UntilFailDecorator.h"

AIBehaviorStatus_e UntilFailDecorator::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    const AIBehaviorStatus_e result = BTBaseModifier::Run(dt, info);
    if (result == AIBEHAVIORSTATUS_SUCCESS) {
        // The child exists here, since the base Run fails without one.
        GetFirstChild()->Teardown(info);
        return AIBEHAVIORSTATUS_RUNNING;
    }
    if (result == AIBEHAVIORSTATUS_FAILURE)
        return result;
    return AIBEHAVIORSTATUS_RUNNING;
}
