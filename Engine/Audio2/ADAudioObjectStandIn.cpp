#include "Engine/Audio2/ADAudioObjectStandIn.h"

#include <new>

namespace {
std::atomic<uint32_t> suiNextSerial{1};
std::atomic<uint32_t> suiLive{0};
} // namespace

void* ADAudioObject::operator new(size_t size) noexcept
{
    return ::operator new(size, std::nothrow);
}

void ADAudioObject::operator delete(void* object)
{
    ::operator delete(object);
}

ADAudioObject::ADAudioObject(bool flagged)
    : mhHandle(suiNextSerial.fetch_add(1) & 0xFFFFu), muiFlags(flagged ? kFlagFromEvent : 0)
{
    suiLive.fetch_add(1);
}

ADAudioObject::~ADAudioObject()
{
    suiLive.fetch_sub(1);
}

void ADAudioObject::Release()
{
    if (miRefCount.fetch_sub(1) == 1)
        delete this;
}

uint32_t ADAudioObject::GetLiveCount()
{
    return suiLive.load();
}
