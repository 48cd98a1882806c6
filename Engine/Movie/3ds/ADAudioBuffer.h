// A chunk of movie audio shared by several outputs: each output copies it
// once; it is reused when none still needs it.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class ADAudioBuffer {
    BU_DECLARE_POOL(ADAudioBuffer, 16)

public:
    ADAudioBuffer() = default;
    ~ADAudioBuffer();
    ADAudioBuffer(const ADAudioBuffer&) = delete;
    ADAudioBuffer& operator=(const ADAudioBuffer&) = delete;

    // Room for bytes in two planes (left, then right at the middle); false
    // when memory is short.
    bool Reserve(uint32_t bytes);

    uint32_t muiCapacity = 0;
    uint32_t muiSize = 0;
    unsigned char* mpLeft = nullptr;
    unsigned char* mpRight = nullptr;
    uint32_t muiPendingMask = 0;
    ADAudioBuffer* mpNext = nullptr;
};
