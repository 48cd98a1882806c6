// Delivers one message to another object after a delay, then removes its
// own object. The request names the message, its payload (which the timer
// owns from then on), the delay and the target.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObject.h"

class ExternTimer : public BaseObject {
public:
    static constexpr uint32_t kMsgStart = 0xBB2CDF6B;
    static constexpr uint32_t kMsgCancel = 0x2DE0D24C;
    static constexpr uint32_t kFlagClearPausable = 0x2;
    static constexpr uint32_t kFlagAddGroupMask = 0x4;
    static constexpr uint32_t kFlagPost = 0x8;
    static constexpr uint32_t kGroupMaskBit = 0x4000;
    // The payload is freed with this allocation tag.
    static constexpr unsigned short kPayloadTag = 1;

    struct Request {
        uint32_t muiFlags;
        uint32_t muiMessage;
        float mfDelay;
        uint32_t muiTarget;
        void* mpPayload; // an AllocUtil block
        uint32_t muiSize;
    };

    explicit ExternTimer(const BaseArgs* args);
    ~ExternTimer() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void Start(Request* request);
    void Deliver();
    // Bytes to post: the request's size, or the payload block's own size
    // when the request leaves it 0.
    uint32_t PayloadSize() const;

    Request mRequest;
};
