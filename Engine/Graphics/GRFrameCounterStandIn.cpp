/*
 * Adds an adjustable offset to the graphics manager's frame count, which is taken as 0 while there
 * is no manager. Reset clears the offset alone.
 */
#include "Engine/Graphics/GRFrameCounterStandIn.h"

#include <atomic>

#include "Engine/Graphics/GRGraphicsMgr.h"

namespace GRFrameCounterStandIn {

namespace {
std::atomic<uint32_t> suiAdded{0};
}

uint32_t Get()
{
    const uint32_t rendered = gpGraphicsMgrPtr != nullptr ? gpGraphicsMgrPtr->GetFrameCounter() : 0;
    return rendered + suiAdded.load();
}

void Advance(uint32_t frames)
{
    suiAdded.fetch_add(frames);
}

void Reset()
{
    suiAdded.store(0);
}

} // namespace GRFrameCounterStandIn
