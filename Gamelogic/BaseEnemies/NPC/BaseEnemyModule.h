// The base of the enemy reaction modules: animation ends and events reach
// their handlers while the module runs, and the enemy's set-up messages
// ask each module for its animation and sound handles. An animation event
// the module leaves alone comes back at the next flush as a posted event.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

struct AnimCueEnd_MsgData;
struct AnimEvent_MsgData;

class BaseEnemyModule : public BaseModule {
public:
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgPostAnimEvent = 0x88D915EC;
    static constexpr uint32_t kMsgInitSFXHandle = 0x9569EF82;
    static constexpr uint32_t kMsgInitAnimHandle = 0x7186113E;
    // Posted to the enemy with the byte of the event that is over.
    static constexpr uint32_t kMsgEventEnd = 0x4AC7F675;

    explicit BaseEnemyModule(uint32_t stateCount, uint32_t slotCount = 1);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // The handlers answer whether they used the message.
    virtual bool HandleAnimEnd(AnimCueEnd_MsgData* data);
    virtual bool HandleAnimEvent(AnimEvent_MsgData* data);
    virtual bool HandlePostAnimEvent(AnimEvent_MsgData* data);
    virtual void InitAnimHandle() {}
    virtual void InitSFXHandle() {}
};
