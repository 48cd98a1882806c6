// A named countdown on a game object: while running it adds the object's
// step (or the engine's clamped frame time) and fires every interval, the
// object's logic hearing of it as message 5. Timers are reached by handle
// from game code; the object owns them and deletes those marked for it at
// its next timer update.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Containers/BUPool.h"

class GOTimer {
    BU_DECLARE_POOL(GOTimer, 16)

public:
    static constexpr uint32_t kFlagRunning = 0x1;
    static constexpr uint32_t kFlagUnscaled = 0x2;
    static constexpr uint32_t kFlagSingleShot = 0x4;
    static constexpr uint32_t kFlagDelete = 0x80000000u;
    static constexpr unsigned kHandleCount = 4096;
    using Handles = BUHandle<GOTimer, kHandleCount>;
    // Every timer handle lies below this bound.
    static constexpr uint64_t kHandleLimit = Handles::kHandleLimit;
    // The message a firing timer sends, and the replies its receiver may set.
    static constexpr unsigned kMsgTimerFired = 5;
    static constexpr uint8_t kReplyStop = 1;
    static constexpr uint8_t kReplyDelete = 2;

    // Payload of the timer message.
    struct Message {
        uint32_t handle;
        uint32_t id;
        float interval;
        uint32_t unused;
        uint8_t reply;
    };

    // Stopped, interval 0, with a handle from the table (0 when it is full).
    explicit GOTimer(uint32_t timerId);
    ~GOTimer();
    GOTimer(const GOTimer&) = delete;
    GOTimer& operator=(const GOTimer&) = delete;

    // True when the timer fired.
    bool Update(float step);
    // Whole intervals in the elapsed time, taken out of it.
    uint32_t ResolveHitCount();

    // The timer of a handle; null for a stale, full-table or out-of-range one.
    static GOTimer* Get(uint32_t timerHandle);

    uint32_t id;
    float elapsed = 0.0f;
    float interval = 0.0f;
    uint32_t flags = 0;
    uint32_t handle = 0;
    GOTimer* next = nullptr;

    static Handles sHandles;
};
