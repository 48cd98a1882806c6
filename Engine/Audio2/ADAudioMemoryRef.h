// A sample image shared by every user of one sample id, with the count of
// its users.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct ADAudioMemoryRef {
    BU_DECLARE_POOL(ADAudioMemoryRef, 16)

public:
    uint32_t muiId = 0;
    std::atomic<int32_t> miCount{0};
    unsigned char* mpData = nullptr;
    ADAudioMemoryRef* mpNext = nullptr;
};
