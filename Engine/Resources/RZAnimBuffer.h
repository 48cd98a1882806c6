// One block of an animation's key-frame stream, linked to the next.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class RZAnimBuffer {
    BU_DECLARE_POOL(RZAnimBuffer, 16)

public:
    RZAnimBuffer() = default;
    // Frees the data block with the buffer.
    virtual ~RZAnimBuffer();
    RZAnimBuffer(const RZAnimBuffer&) = delete;
    RZAnimBuffer& operator=(const RZAnimBuffer&) = delete;

    // Destroys this buffer and every one linked after it.
    static void DestroyList(RZAnimBuffer* first);

    uint32_t muiSize = 0;
    RZAnimBuffer* mpNext = nullptr;
    uint8_t* mpData = nullptr;
};
