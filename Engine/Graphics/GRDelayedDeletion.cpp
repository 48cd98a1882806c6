/*
 * Stamps the object before queueing it, so the stamp is already set when the manager receives it.
 * A graphics manager must exist.
 */
#include "Engine/Graphics/GRDelayedDeletion.h"

#include "Engine/Graphics/GRGraphicsMgr.h"

void GRDelayedDeletion::RequestDelayedDeletion()
{
    muiFrameStamp = gpGraphicsMgrPtr->GetFrameCounter();
    gpGraphicsMgrPtr->DelayedDelete(this);
}
