/*
 * Passes the resource operations of movies on to the installed hooks, and answers null or false
 * while there are none. The release calls ignore a null resource, so the result of a failed
 * acquire can be handed back unchecked.
 */
#include "Engine/Movie/MVResourcesStandIn.h"

MVResourcesStandIn::Hooks* MVResourcesStandIn::smpHooks = nullptr;

RZBinaryData* MVResourcesStandIn::AcquireBinaryData(ResourceHandle handle)
{
    return smpHooks != nullptr ? smpHooks->AcquireBinaryData(handle) : nullptr;
}

RZResource* MVResourcesStandIn::AcquireTexture(ResourceHandle handle, GRTexture*& texture)
{
    // Cleared first, so the caller has a defined value even without hooks.
    texture = nullptr;
    return smpHooks != nullptr ? smpHooks->AcquireTexture(handle, texture) : nullptr;
}

void MVResourcesStandIn::ReleaseBinaryData(RZBinaryData* resource)
{
    if (smpHooks != nullptr && resource != nullptr)
        smpHooks->ReleaseBinaryData(resource);
}

void MVResourcesStandIn::ReleaseTexture(RZResource* resource)
{
    if (smpHooks != nullptr && resource != nullptr)
        smpHooks->ReleaseTexture(resource);
}

bool MVResourcesStandIn::GetBinaryData(RZBinaryData* resource, const unsigned char*& data, unsigned int& size)
{
    data = nullptr;
    size = 0;
    return smpHooks != nullptr && resource != nullptr && smpHooks->GetBinaryData(resource, data, size);
}
