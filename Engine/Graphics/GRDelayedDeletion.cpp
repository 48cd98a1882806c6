#include "Engine/Graphics/GRDelayedDeletion.h"

#include "Engine/Graphics/GRGraphicsMgr.h"

void GRDelayedDeletion::RequestDelayedDeletion()
{
    muiFrameStamp = gpGraphicsMgrPtr->GetFrameCounter();
    gpGraphicsMgrPtr->DelayedDelete(this);
}

void GRDelayedDeletion::Release(GRDelayedDeletion* object)
{
    if (object == nullptr)
        return;
    if (gpGraphicsMgrPtr != nullptr)
        object->RequestDelayedDeletion();
    else
        delete object;
}
