// Stand-in: see GLLogicCodeStandIn.h.
#include "Engine/GameLogic/GLLogicCodeStandIn.h"

#include "Engine/Resources/RZResourceMgrBC.h"

// A resource whose handle is 0 is answered with kNoHandle, so callers have one failure value to
// test.
ResourceHandle GLLogicCodeStandIn::Add(RZLogicCode* code)
{
    const ResourceHandle handle = code->GetHandle();
    return handle != 0 ? handle : kNoHandle;
}

void GLLogicCodeStandIn::Remove(ResourceHandle handle)
{
    // The reference taken by this lookup keeps the resource alive while its handle is freed and
    // reset; the last line gives it back.
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return;
    RZResourceMgrBC::FreeHandle(handle, resource);
    resource->SetHandle(kNoHandle);
    resource->Release();
}

RZLogicCode* GLLogicCodeStandIn::Acquire(ResourceHandle handle)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return nullptr;
    if (resource->GetType() != CM_RESOURCE_LOGIC_CODE) {
        // The lookup took a reference here too, so it goes back before the type mismatch is
        // answered with null.
        resource->Release();
        return nullptr;
    }
    return static_cast<RZLogicCode*>(resource);
}
