/*
 * Accumulates time for a timer and reports when its interval has passed. Update takes out one
 * interval per firing, and ResolveHitCount takes out the whole intervals that a long step left
 * behind.
 */
#include "Engine/GameObj/GOTimer.h"

BUPool<GOTimer, 16> GOTimer::sPool;
GOTimer::Handles GOTimer::sHandles;

GOTimer::GOTimer(uint32_t timerId) : id(timerId)
{
    handle = sHandles.Allocate(this);
}

GOTimer::~GOTimer()
{
    if (handle != 0)
        sHandles.Release(handle);
}

bool GOTimer::Update(float step)
{
    if (!(flags & kFlagRunning) || (flags & kFlagDelete))
        return false;
    elapsed += step;
    if (interval <= 0.0f || elapsed <= interval)
        return false;
    elapsed -= interval;
    return true;
}

uint32_t GOTimer::ResolveHitCount()
{
    if (interval <= 0.0f)
        return 0;
    const uint32_t hits = static_cast<uint32_t>(elapsed / interval);
    elapsed -= static_cast<float>(hits) * interval;
    // Rounding in the division can leave a remainder outside 0 to interval, so such a remainder
    // becomes 0.
    if (elapsed >= interval || elapsed < 0.0f)
        elapsed = 0.0f;
    return hits;
}

GOTimer* GOTimer::Get(uint32_t timerHandle)
{
    if (timerHandle == 0 || timerHandle >= kHandleLimit)
        return nullptr;
    return sHandles.Get(timerHandle);
}
