// The activation-state change every kind of body shares.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSBody.h"

// Nothing for a body that never sleeps or is outside the simulation;
// otherwise a change of state clears the moved flag.
inline void PSChangeActivationState(PSBody& body, uint8_t state, bool clearTimer)
{
    if (body.mActivationState == PSBody::kStateNeverSleeps || body.mActivationState == PSBody::kStateOutside)
        return;
    if (body.mActivationState != state)
        body.muiBodyFlags &= ~PSBody::kBodyFlagMoved;
    body.mActivationState = static_cast<PSBody::ActivationState>(state);
    if (clearTimer)
        body.mfDeactivationTimer = 0.0f;
}
