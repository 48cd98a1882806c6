// Stand-in: see RZRefResourceArrayStandIn.h.
#include "Engine/Resources/RZRefResourceArrayStandIn.h"

#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceMgr.h"

bool RZRefResourceArray::Load(LDChunk& chunk, BUStream&, unsigned int, unsigned int)
{
    return chunk.GetType() == kChunkType;
}

void RZRefResourceArray::RequestLoadImmediate(RZResource* resource, RZResDiscardablePriority_e priority)
{
    // fetch_add returns the count before this load, so the data is asked for on the step from 0 to
    // 1.
    if (miLoadCount.fetch_add(1) == 0 && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->LoadDiscardableData(resource, priority);
}

void RZRefResourceArray::RequestUnloadImmediate(RZResource* resource)
{
    int32_t count = miLoadCount.load();
    // Retries until the count is lowered or found at 0, so it cannot go negative. count keeps the
    // value before the step: 1 means the last load.
    while (count > 0 && !miLoadCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1 && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->UnloadDiscardableData(resource);
}
