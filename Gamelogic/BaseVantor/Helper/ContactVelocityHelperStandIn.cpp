/*
 * Counts the calls of each phase and keeps the latest time step and update pointer, without
 * reading the pointed-to data.
 */
#include "Gamelogic/BaseVantor/Helper/ContactVelocityHelperStandIn.h"

void ContactVelocityHelperStandIn::PreUpdate(float dt)
{
    ++muiPreUpdates;
    mfLastDt = dt;
}

void ContactVelocityHelperStandIn::Update(const PSRedirector_Update_MsgData* data)
{
    ++muiUpdates;
    mpLastUpdate = data;
}

void ContactVelocityHelperStandIn::PostUpdate()
{
    ++muiPostUpdates;
}
