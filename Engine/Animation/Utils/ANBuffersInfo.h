// The work buffers of one object update: as many bone buffers as the
// calling thread's work buffer holds (at most eight), lent to the nodes of
// the tree walk and given back in stack order.
#pragma once

#include <cstdint>

#include "Engine/Animation/Utils/ANBufferSizes.h"

class ANAnimationHandler;
struct ANAnimBuffer;

struct ANBuffersInfo {
    static constexpr uint32_t kMaxWorkBuffers = 8;

    void Init(ANAnimationHandler& handler);
    void Terminate(ANAnimationHandler& handler);
    // The next free work buffer, reset when it was written; null when all
    // available ones are lent.
    ANAnimBuffer* TakeWorkBuffer();
    // Gives back the last one taken.
    void GiveBackWorkBuffer();

    ANAnimBuffer* mapWorkBuffers[kMaxWorkBuffers] = {};
    uint32_t muiAvailable = 0;
    uint32_t muiInUse = 0;
    ANBufferSizes mSizes{};
};
