#include "Engine/GameObj/GOActivationRequests.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"

GOActivationRequests::GOActivationRequests()
{
    mQueue.reserve(kInitialCapacity);
    mProcessing.reserve(kInitialCapacity);
}

void GOActivationRequests::Push(GOGameObj* object, unsigned int kind)
{
    constexpr uint32_t kPending = GOGameObj::kFlagActivatePending | GOGameObj::kFlagDeactivatePending;
    const uint32_t mine = kind == kActivate ? GOGameObj::kFlagActivatePending : GOGameObj::kFlagDeactivatePending;
    BUScopedLock lock(mLock);
    if (object->flags & mine)
        return;
    if (object->flags & kPending) {
        for (Request& request : mQueue) {
            if (request.object == object)
                request.object = nullptr;
        }
        object->flags &= ~kPending;
    }
    mQueue.push_back({object, kind});
    object->flags |= mine;
}

// The pending bit is cleared under the lock, after the request took effect,
// so a push racing with it either sees the bit (its request is a duplicate
// of one being applied) or queues a request of its own.
void GOActivationRequests::Process()
{
    {
        BUScopedLock lock(mLock);
        mProcessing.swap(mQueue);
    }
    for (const Request& request : mProcessing) {
        GOGameObj* object = request.object;
        if (!object)
            continue;
        if (request.kind == kActivate)
            object->Activate();
        else
            object->DeActivate(request.kind == kDeactivateUnregister);
        const uint32_t mine =
            request.kind == kActivate ? GOGameObj::kFlagActivatePending : GOGameObj::kFlagDeactivatePending;
        BUScopedLock lock(mLock);
        object->flags &= ~mine;
    }
    mProcessing.clear();
}

void GOActivationRequests::Remove(const GOGameObj* object)
{
    BUScopedLock lock(mLock);
    for (Request& request : mQueue) {
        if (request.object == object)
            request.object = nullptr;
    }
}

unsigned GOActivationRequests::GetCount()
{
    BUScopedLock lock(mLock);
    const unsigned count = static_cast<unsigned>(mQueue.size());
    return count;
}
