/*
 * Ends the caller's use of an object: the pointer must not be touched afterwards, whichever way
 * the deletion goes.
 */
#include "Engine/Graphics/GRDelayedRelease.h"

#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

void GRReleaseDelayed(GRDelayedDeletion* object)
{
    if (object == nullptr)
        return;
    if (gpGraphicsMgrPtr != nullptr)
        object->RequestDelayedDeletion();
    else
        delete object;
}
