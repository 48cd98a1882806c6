/*
 * Keeps the two lifetimes of a resource: a count of holders, whose end frees the handle, and a
 * list of package records, whose end takes the resource out of the name hash and queues it for
 * deletion. The list is guarded by a small spin lock, the count, handle and flags are atomics.
 * Loading the trailing chunks of a record and resolving names are handed on to the reference array
 * and the parameter-block manager.
 */
#include "Engine/Resources/RZResource.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceMgr.h"

RZResource::RZResource(unsigned int type, unsigned int nameCRC, bool enter)
    : muiNameCRC(nameCRC), muiType(static_cast<uint16_t>(type))
{
    if (!enter)
        return;
    if (nameCRC != kUnnamed) {
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->EnterInHash(this);
        return;
    }
    mhHandle.store(RZResourceMgrBC::TakeHandle(this));
}

RZResource::~RZResource()
{
    if (mpParamBlock != nullptr && gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
    FreeHandle();
}

int32_t RZResource::Release()
{
    // fetch_sub gives the old count, so with two threads releasing at 2 just one of them sees 0
    // and frees the handle.
    const int32_t count = miRefCount.fetch_sub(1) - 1;
    BU_ASSERT(count >= 0, "resource released more often than taken");
    if (count == 0)
        FreeHandle();
    return count;
}

void RZResource::FreeHandle()
{
    // The exchange lets one caller have the handle; Release, RemoveRef and the destructor may all
    // come here, and the later ones find nothing to free.
    const ResourceHandle handle = mhHandle.exchange(kNoResourceHandle);
    if (handle == kNoResourceHandle)
        return;
    muiReleaseFrame.store(GRFrameCounterStandIn::Get());
    RZResourceMgrBC::FreeHandle(handle, this);
}

// Spins while another thread holds the list; gives up when nobody holds the
// resource any more (it is on its way out).
bool RZResource::LockRefs()
{
    for (;;) {
        // A failed exchange overwrites expected with the value it found, so it is set back to 0 on
        // each turn.
        int32_t expected = 0;
        if (miRefLock.compare_exchange_weak(expected, 1))
            return true;
        if (miRefCount.load() == 0)
            return false;
    }
}

bool RZResource::AddRef(RZRef* ref)
{
    if (!LockRefs())
        return false;
    ref->mpNext = mpRefs;
    mpRefs = ref;
    UnlockRefs();
    return true;
}

void RZResource::RemoveRef(RZRef* ref)
{
    if (!LockRefs())
        return;
    RZRef** link = &mpRefs;
    while (*link != nullptr && *link != ref)
        link = &(*link)->mpNext;
    // The list running empty counts only when this call unlinked something, so removing a record
    // that is not listed cannot queue the resource again.
    const bool found = *link != nullptr;
    if (found) {
        *link = ref->mpNext;
        ref->mpNext = nullptr;
    }
    if (found && mpRefs == nullptr) {
        if (muiNameCRC != kUnnamed && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->RemoveFromHash(this);
        FreeHandle();
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AddResToDelete(this);
    }
    UnlockRefs();
}

void RZResource::MoveRef(RZRef* from, RZRef* to)
{
    if (!LockRefs())
        return;
    RZRef** link = &mpRefs;
    while (*link != nullptr && *link != from)
        link = &(*link)->mpNext;
    if (*link != nullptr) {
        to->mpNext = from->mpNext;
        *link = to;
        from->mpNext = nullptr;
    }
    UnlockRefs();
}

bool RZResource::IsResLoaded(bool deep)
{
    if ((GetFlags() & kFlagLoaded) == 0)
        return false;
    if (!deep)
        return IsSpecificSubResourcesLoaded(false);
    // A deep check needs a load request on the array as well as the loaded flag; the shallow one
    // above does not look at the array.
    if (mRefArray.GetLoadCount() == 0)
        return false;
    RZRefResource self = GetSelfRef();
    return mRefArray.IsSubResourcesLoaded(self);
}

bool RZResource::LoadRefResourceArray(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetType() != RZRefResourceArray::kChunkType)
        return false;
    return mRefArray.Load(chunk, stream, muiType, muiNameCRC);
}

// A record's trailing array replaces one its class data may have loaded
// into the same field: the earlier one is released, not dropped.
void RZResource::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    // The new block is loaded before the old one is released, so a failed load leaves the old one
    // in place.
    GLParamBlockArray* loaded = nullptr;
    if (!gpParamBlockMgrPtr->Load(chunk, stream, true, loaded))
        return;
    if (mpParamBlock != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = loaded;
}

void RZResource::ResolveCRC(unsigned int)
{
    mRefArray.ResolveCRC();
}

void RZResource::UnresolveCRC()
{
    mRefArray.UnresolveCRC(false);
}
