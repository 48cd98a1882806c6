/*
 * Gives a body identity transforms and sets its activation state without testing the present one.
 */
#include "Engine/Physic/PSBody.h"

PSBody::PSBody()
{
    mWorld.SetIdentity();
    mInvWorld.SetIdentity();
}

void PSBody::OverrideActivationState(ActivationState state)
{
    mActivationState = state;
    if (state == kStateActive)
        mfDeactivationTimer = 0.0f;
}
