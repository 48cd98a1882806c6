// Cycles through a list of levels for stress testing: loads each, waits a
// while after it is up, moves on, and shows the elapsed time on screen. It
// starts idle until its activate message arrives.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Util/TimeStamp.h"

// Declares a logic object that takes its messages through HandleMessage and keeps its progress in
// a few members: its place in the level list, the time waited and a running clock. The clock is
// its own TimeStamp::Clock, apart from the static play-time and level-time clocks, so clearing
// those does not touch it. The member initializers are all zero, which makes a new object inactive
// and places it at the first list entry.
class StressTester : public BaseLogic {
public:
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgIsActive = 0x4BE96FA2;
    static constexpr uint32_t kMsgLevelActivated = 0x3651623C;
    static constexpr uint32_t kMsgNotifyStart = 0xD471D89E;
    static constexpr uint32_t kNotifiedObjectId = 0xC90D06A3;
    static constexpr GameObjectTypes_e kNotifiedObjectType = GAMEOBJ_BASE;
    static constexpr uint32_t kClockWindowId = 0xED1DA395;
    static constexpr uint32_t kClockStringId = 0x138490F5;
    static constexpr uint32_t kGroupId = 26;
    static constexpr uint32_t kLoadTimerValue = 0;
    static constexpr uint32_t kDisplayTimerValue = 1;
    static constexpr float kLoadDelay = 1.0f;
    static constexpr float kDisplayInterval = 5.0f;
    static constexpr float kLevelWaitTime = 15.0f;
    static constexpr uint32_t kClockTextLength = 256;

    // Holds the same three words, in the same order, as UtilityAPIStandIn::LevelRequest.
    struct LevelEntry {
        uint32_t muiLevel;
        uint32_t muiSection;
        uint32_t muiCheckpoint;
    };
    // Sizes smLevelList, so it has to change together with the list's definition.
    static constexpr uint32_t kLevelCount = 1;
    static const LevelEntry smLevelList[kLevelCount];

    explicit StressTester(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void Activate();
    void OnTimer(void* data);
    void Enter(uint32_t previous);
    void Update(float step);
    void StartLoadTimer();
    void RefreshClockText();

    uint32_t muiCycleLength = 0;
    // An index into smLevelList, so it must stay below kLevelCount; with one level only 0 is
    // valid.
    uint32_t muiLevelIndex = 0;
    uint8_t mbLevelActivated = 0;
    float mfWaitTime = 0.0f;
    TimeStamp::Clock mClock{};
    uint32_t muiTimer = 0;
    uint8_t mbActive = 0;
};
