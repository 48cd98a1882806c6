// The calls game code makes on animation while the animation update runs,
// recorded in order with copies of their parameter records, and replayed
// once the update is over. The node array and the copy area come from the
// calling thread's work buffer between TurnOn and TurnOff.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"

struct ANOperationNode;

class ANAPIStack {
public:
    using Callback = void (*)(ANOperationNode*);
    // Copies start on this boundary so pointer members stay aligned.
    static constexpr size_t kCopyAlign = 16;

    ANAPIStack() = default;
    ANAPIStack(const ANAPIStack&) = delete;
    ANAPIStack& operator=(const ANAPIStack&) = delete;

    void TurnOn(uint32_t capacity, uint32_t dataBytes);
    bool OperationCheck();
    // Records the node with copies of record and array; a copy that does
    // not fit leaves its pointer null. False, recording nothing, when the
    // node array is full.
    bool Add(const ANOperationNode& node, const void* record, size_t recordBytes, const void* array,
             size_t arrayBytes);
    // Stops recording, then replays every node in order outside the lock
    // and gives the memory back.
    void TurnOff(Callback callback);
    uint32_t GetCount();

private:
    // Room for bytes in the copy area, null when they do not fit.
    void* Copy(const void* from, size_t bytes);

    // Guards everything below: on flag, count, nodes and the copy area.
    BUCriticalSection mCS;
    uint32_t muiOn = 0;
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    ANOperationNode* mpOperations = nullptr;
    uint8_t* mpData = nullptr;
    uint32_t muiDataCapacity = 0;
    uint32_t muiDataUsed = 0;
};
