/*
 * Keeps each living audio object in one locked registry, so that it can be counted and found by
 * handle. The constructor enters the object and the destructor takes it out; Release leads to the
 * destructor when the last reference goes.
 */
#include "Engine/Audio2/ADAudioObjectStandIn.h"

#include <algorithm>
#include <new>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace {
std::atomic<uint32_t> suiNextSerial{1};

struct Registry {
    BUCriticalSection lock; // the list of live objects
    std::vector<ADAudioObject*> live;
};

Registry& Live()
{
    // Built on first use, so objects made during static initialization find it ready.
    static Registry registry;
    return registry;
}
} // namespace

void* ADAudioObject::operator new(size_t size) noexcept
{
    // Since this operator is noexcept, a failed allocation makes the new expression yield null
    // without running the constructor.
    return ::operator new(size, std::nothrow);
}

void ADAudioObject::operator delete(void* object)
{
    ::operator delete(object);
}

ADAudioObject::ADAudioObject(bool flagged)
    : mhHandle(suiNextSerial.fetch_add(1) & 0xFFFFu), muiFlags(flagged ? kFlagFromEvent : 0)
{
    Registry& registry = Live();
    BUScopedLock guard(registry.lock);
    registry.live.push_back(this);
}

ADAudioObject::~ADAudioObject()
{
    Registry& registry = Live();
    BUScopedLock guard(registry.lock);
    registry.live.erase(std::find(registry.live.begin(), registry.live.end(), this));
    // The storage goes with the last object: it may come from a heap that goes next.
    if (registry.live.empty())
        std::vector<ADAudioObject*>().swap(registry.live);
}

void ADAudioObject::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. A new
    // object starts at 0 and needs AddRef first.
    if (miRefCount.fetch_sub(1) == 1)
        delete this;
}

uint32_t ADAudioObject::GetLiveCount()
{
    Registry& registry = Live();
    BUScopedLock guard(registry.lock);
    return static_cast<uint32_t>(registry.live.size());
}

ADAudioObject* ADAudioObject::Find(AudioObjectHandle handle)
{
    Registry& registry = Live();
    BUScopedLock guard(registry.lock);
    for (ADAudioObject* object : registry.live) {
        if (object->mhHandle == handle)
            return object;
    }
    return nullptr;
}
