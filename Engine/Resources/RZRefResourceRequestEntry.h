// A deferred reference request: a copy of the reference, what to do with
// it and at which priority, linked into the request thread's queue.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZRefResource.h"

class RZRefResourceRequestEntry {
    BU_DECLARE_POOL(RZRefResourceRequestEntry, 16)

public:
    static constexpr uint8_t kKindLoad = 0;
    static constexpr uint8_t kKindUnload = 1;
    static constexpr uint8_t kKindUnresolve = 2;

    RZRefResource mRef;
    uint8_t mucKind = kKindLoad;
    uint8_t mucPriority = 1;
    RZRefResourceRequestEntry* mpNext = nullptr;
    RZRefResourceRequestEntry* mpPrev = nullptr;
};
