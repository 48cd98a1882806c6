// Stand-in: see MMGpuCacheStandIn.h.
#include "Engine/Memory/MMGpuCacheStandIn.h"

namespace {

MMUpdateBufferHook sHook = nullptr;
void* sCookie = nullptr;

} // namespace

extern "C" void nngxUpdateBuffer(const void* buffer, int size)
{
    // The cookie is not looked at here; it goes back to the hook unchanged with each buffer and
    // size.
    if (sHook != nullptr)
        sHook(buffer, size, sCookie);
}

void MMSetUpdateBufferHook(MMUpdateBufferHook hook, void* cookie)
{
    sHook = hook;
    sCookie = cookie;
}
