// Stand-in: see GRWebStandIn.h.
#include "Engine/Graphics/GRWebStandIn.h"

#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

GRWebMgrBC* gpWebMgrPtr = nullptr;

GRWeb::~GRWeb()
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

void GRWebMgrBC::Update(float)
{
    ++muiUpdates;
    muiMarked = 0;
}

void GRWebMgrBC::SetNeedUpdate(unsigned int id)
{
    if (muiMarked < kMaxMarked)
        mauiMarked[muiMarked++] = id;
}
