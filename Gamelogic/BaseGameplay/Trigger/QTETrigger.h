// Turns a zone into a quick-time event: once the hero has spawned and
// steps inside, a button prompt and the danger-sense tingle show, the hero
// may be held, and one press of the interact input within the time limit
// fires the success list; otherwise the failure list fires. At most once
// per load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class QTETrigger : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_WAIT = 0,
        STATE_QTE = 1,
        STATE_COUNT = 2,
    };

    // Argument record.
    static constexpr size_t kArgTimeLimit = 12;   // f32 seconds
    static constexpr size_t kArgSuccessList = 16; // action list
    static constexpr size_t kArgFailureList = 20; // action list
    static constexpr size_t kArgHoldHero = 24;    // u32

    // Self-posted when the hero steps in.
    static constexpr uint32_t kMsgStartQTE = 0x9668675E;
    // To the hero: HoldHero_MsgData.
    static constexpr uint32_t kMsgHoldHero = 0xC27478AB;
    static constexpr uint32_t kHoldInputFlags = 0x800;
    // The input pressed and the context it is read under.
    static constexpr uint32_t kInput = 57;
    static constexpr uint32_t kInputFlags = 0x880;
    // The prompt and the interaction-prompt object.
    static constexpr uint32_t kPromptId = 6;
    static constexpr uint32_t kPromptDisplayKind = 1;
    static constexpr uint32_t kPromptText = 0x5E61EA05;
    static constexpr uint32_t kNoSecondText = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgPromptRemove = 0x845A0489; // u32 prompt id
    static constexpr uint32_t kPromptObjectName = 0xD67EA982;
    static constexpr uint32_t kMsgPromptObjectShow = 0x4FA5942E;
    static constexpr uint32_t kPromptObjectShowValue = 1;
    static constexpr uint32_t kMsgPromptObjectHide = 0x5C5096DF;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;

    struct HoldHero_MsgData {
        uint8_t mbHold;
        uint32_t muiInputFlags;
    };

    explicit QTETrigger(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetTimeLeft() const { return mfTimeLeft; }
    uint32_t GetTingle() const { return muiTingle; }

private:
    void UpdateWait(float dt);
    void EnterQTE(uint32_t previous);
    void UpdateQTE(float dt);
    void ExitQTE(uint32_t next);
    void HoldHero(bool hold) const;

    float mfTimeLeft = 0.0f;
    uint32_t muiTingle = kNoTingle;
    bool mbTriggered = false;
};

BaseObject* GLInstanciateQTETrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
