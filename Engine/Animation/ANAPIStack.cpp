/*
 * Queues calls as nodes and plays them back through a callback. TurnOn has to come first, as it
 * gives Add its node array and Copy its data area; OperationCheck reports whether recording is on.
 * TurnOff runs the callback over the nodes and then returns the object to its empty state, ready
 * for another TurnOn.
 */
#include "Engine/Animation/ANAPIStack.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANOperationNode.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

void ANAPIStack::TurnOn(uint32_t capacity, uint32_t dataBytes)
{
    BUScopedLock lock(mCS);
    muiOn = 1;
    muiCount = 0;
    muiDataUsed = 0;
    mpOperations = static_cast<ANOperationNode*>(MTThreadMgr::GetWorkBuffer().Get(capacity * sizeof(ANOperationNode)));
    // A failed allocation leaves a capacity of 0, so Add returns false instead of writing through
    // null.
    muiCapacity = mpOperations != nullptr ? capacity : 0;
    mpData = dataBytes != 0 ? static_cast<uint8_t*>(MTThreadMgr::GetWorkBuffer().Get(dataBytes)) : nullptr;
    muiDataCapacity = mpData != nullptr ? dataBytes : 0;
}

bool ANAPIStack::OperationCheck()
{
    BUScopedLock lock(mCS);
    return muiOn != 0;
}

uint32_t ANAPIStack::GetCount()
{
    BUScopedLock lock(mCS);
    return muiCount;
}

void* ANAPIStack::Copy(const void* from, size_t bytes)
{
    // Rounds up to the next multiple of 16: with 20 bytes used, 35 / 16 * 16 gives 32.
    const size_t start = (muiDataUsed + kCopyAlign - 1) / kCopyAlign * kCopyAlign;
    // start is tested first because the unsigned subtraction would wrap if it were past the
    // capacity.
    if (start > muiDataCapacity || bytes > muiDataCapacity - start)
        return nullptr;
    void* to = mpData + start;
    std::memcpy(to, from, bytes);
    muiDataUsed = static_cast<uint32_t>(start + bytes);
    return to;
}

bool ANAPIStack::Add(const ANOperationNode& node, const void* record, size_t recordBytes, const void* array,
                     size_t arrayBytes)
{
    BUScopedLock lock(mCS);
    if (muiCount >= muiCapacity)
        return false;
    ANOperationNode& slot = mpOperations[muiCount++];
    slot = node;
    // The caller's pointers are dropped, since its records may be gone by replay.
    slot.mpParams = nullptr;
    slot.mpArray = nullptr;
    if (record == nullptr)
        return true;
    slot.mpParams = Copy(record, recordBytes);
    if (array != nullptr)
        slot.mpArray = Copy(array, arrayBytes);
    return true;
}

void ANAPIStack::TurnOff(Callback callback)
{
    uint32_t count = 0;
    {
        BUScopedLock lock(mCS);
        // Cleared before the replay, so OperationCheck returns false to code the callback runs.
        muiOn = 0;
        count = muiCount;
    }
    for (uint32_t i = 0; i < count; ++i)
        callback(&mpOperations[i]);
    BUScopedLock lock(mCS);
    if (mpData != nullptr)
        MTThreadMgr::GetWorkBuffer().Free(muiDataCapacity, mpData);
    if (mpOperations != nullptr)
        MTThreadMgr::GetWorkBuffer().Free(muiCapacity * static_cast<uint32_t>(sizeof(ANOperationNode)), mpOperations);
    mpData = nullptr;
    mpOperations = nullptr;
    muiCount = 0;
    muiCapacity = 0;
    muiDataCapacity = 0;
    muiDataUsed = 0;
}
