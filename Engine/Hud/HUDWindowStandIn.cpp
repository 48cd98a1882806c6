// Stand-in: see HUDWindowStandIn.h.
#include "Engine/Hud/HUDWindowStandIn.h"

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"

namespace {

// The window's references are loaded as a whole, through a reference to
// its array.
RZRefResource SelfRef(RZRefResourceArrayRef* refs, uint32_t nameCRC)
{
    return {RZRefResource::kTypeGameObj, RZRefResource::kFlagResolved, nameCRC, refs};
}

// As game objects ask: queued requests at the lowest priority, loads at
// once at the next.
constexpr RZResDiscardablePriority_e kQueuedPriority = RZ_DISCARDABLE_PRIORITY_LOWEST;
constexpr RZResDiscardablePriority_e kImmediatePriority = RZ_DISCARDABLE_PRIORITY_LOW;

} // namespace

// The uses are dropped first, because the last DropUse needs the reference array to send its
// unload request.
HUDWindow::~HUDWindow()
{
    while (miUseCount > 0)
        DropUse();
    if (mpUsedResources != nullptr)
        mpUsedResources->ReleaseRef();
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlocks);
}

void HUDWindow::Load(LDChunk& chunk, BUStream& stream)
{
    chunk.Close(stream);
}

void HUDWindow::LoadRefResourceArray(LDChunk& chunk, BUStream& stream)
{
    if (mpUsedResources != nullptr)
        mpUsedResources->ReleaseRef();
    // The names of the new array are not resolved yet, so ResolveCRC has to run again.
    mbResolved = false;
    mpUsedResources = RZRefResourceArrayRef::Create();
    if (mpUsedResources != nullptr)
        mpUsedResources->GetArray().Load(chunk, stream, CM_RESOURCE_NONE, muiNameCRC);
}

void HUDWindow::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlocks);
    // Cleared before the load, so the released pointer does not linger if the load leaves it
    // unset.
    mpParamBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlocks);
}

const RZRefResourceArray* HUDWindow::GetRefResourceArray() const
{
    return mpUsedResources != nullptr ? &mpUsedResources->GetArray() : nullptr;
}

void HUDWindow::ResolveCRC()
{
    if (mbResolved)
        return;
    mbResolved = true;
    if (mpUsedResources != nullptr)
        mpUsedResources->GetArray().ResolveCRC();
}

void HUDWindow::SetFlags(uint32_t flags)
{
    const bool wasInUse = (muiFlags & kFlagsInUse) == kFlagsInUse;
    // kFlagKept comes from the old word and is ignored in the new one: 0x80 with flags 0x401
    // becomes 0x481 and adds a use; flags 0x1 then give 0x81 and drop it.
    muiFlags = (flags & ~kFlagKept) | (muiFlags & kFlagKept);
    const bool inUse = (muiFlags & kFlagsInUse) == kFlagsInUse;
    if (inUse && !wasInUse)
        AddUse(false);
    else if (!inUse && wasInUse)
        DropUse();
}

// This use is separate from the one the flags hold. With both, clearing the flags takes the count
// from 2 to 1, and the data stays requested until the destructor drops the rest.
void HUDWindow::LoadUsedResourcesDiscardableData(bool immediate)
{
    if (immediate)
        muiFlags |= kFlagLoadedAtOnce;
    AddUse(immediate);
}

void HUDWindow::AddUse(bool immediate)
{
    // The increment stands first so that a use is counted even without an array. Only the step
    // from 0 to 1 can send a request.
    if (++miUseCount != 1 || mpUsedResources == nullptr || !mbResolved)
        return;
    RZRefResource self = SelfRef(mpUsedResources, muiNameCRC);
    if (immediate)
        mpUsedResources->GetArray().RequestLoadImmediate(self, kImmediatePriority);
    else
        RZRefResourceArray::RequestLoad(self, kQueuedPriority);
}

void HUDWindow::DropUse()
{
    // Testing the count before the decrement keeps it from going below zero. Only the step from 1
    // to 0 can request the unload.
    if (miUseCount <= 0 || --miUseCount != 0 || mpUsedResources == nullptr || !mbResolved)
        return;
    RZRefResource self = SelfRef(mpUsedResources, muiNameCRC);
    RZRefResourceArray::RequestUnload(self);
}
