// Stand-in: see GLParamBlockResourceStandIn.h.
#include "Engine/GameLogic/GLParamBlockResourceStandIn.h"

#include "Engine/Resources/RZResourceMgr.h"

ResourceHandle GLParamBlockResourceFind(uint32_t type, uint32_t nameHash)
{
    if (gpResourceMgrPtr == nullptr)
        return kNoResourceHandle;
    return gpResourceMgrPtr->GetResourceHandleByCRC(type, nameHash, false);
}
