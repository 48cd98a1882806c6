// Stand-in: see GLParamBlockResourceStandIn.h.
#include "Engine/GameLogic/GLParamBlockResourceStandIn.h"

#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

ResourceHandle GLParamBlockResourceFind(uint32_t type, uint32_t nameHash)
{
    if (gpResourceMgrPtr == nullptr)
        return kNoResourceHandle;
    return gpResourceMgrPtr->GetResourceHandleByCRC(type, nameHash, false);
}

// The block stays with the resource's array: the lookup's reference is
// dropped at once, the package's keeps the resource.
GLParamBlock* GLParamBlockResourceGetBlock(ResourceHandle handle, uint32_t index)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return nullptr;
    const GLParamBlockArray* array = resource->GetParamBlock();
    GLParamBlock* block = array != nullptr ? array->GetBlock(index) : nullptr;
    resource->Release();
    return block;
}
