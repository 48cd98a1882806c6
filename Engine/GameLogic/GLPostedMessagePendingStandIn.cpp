/*
 * Counts messages by object handle in one map, taking a lock around each access so that several
 * threads can use it. A handle has an entry only while its count is above zero: Increment creates
 * it and Decrement erases it.
 */
#include "Engine/GameLogic/GLPostedMessagePendingStandIn.h"

#include <unordered_map>

#include "BaseUtils/Multithread/BUCriticalSection.h"

namespace {

// Loading threads post while the main thread delivers.
BUCriticalSection& Lock()
{
    static BUCriticalSection sLock;
    return sLock;
}

std::unordered_map<GameObjHandle, uint32_t>& Counts()
{
    static std::unordered_map<GameObjHandle, uint32_t> sCounts;
    return sCounts;
}

} // namespace

namespace GLPostedMessagePendingStandIn {

void Increment(GameObjHandle object)
{
    Lock().Enter();
    ++Counts()[object];
    Lock().Leave();
}

void Decrement(GameObjHandle object)
{
    Lock().Enter();
    auto it = Counts().find(object);
    // An unknown handle is ignored, so the unsigned count cannot wrap below zero.
    if (it != Counts().end() && --it->second == 0)
        Counts().erase(it);
    Lock().Leave();
}

uint32_t GetCount(GameObjHandle object)
{
    Lock().Enter();
    auto it = Counts().find(object);
    const uint32_t count = it != Counts().end() ? it->second : 0;
    Lock().Leave();
    return count;
}

} // namespace GLPostedMessagePendingStandIn
