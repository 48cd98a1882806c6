// The goal strip: a text that slides in from the left edge, holds for its
// display time, slides out and may come back after a repeat interval. Level
// data set the goal and hold or clear it by message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

struct BaseArgs;

class HUDGoalReminder : public BaseLogic {
public:
    static constexpr uint32_t kTextUnits = 128;

    // Payload of the set-goal message.
    struct GoalMsg {
        char16_t text[kTextUnits]; // terminated, except in faulty data
        float displayTime;
        float initialDelay;
        float repeatInterval;
    };

    enum State_e : uint32_t {
        STATE_INITIAL_DELAY = 0,
        STATE_ACTIVE = 1,
        STATE_TIMED_OUT = 2,
        STATE_DISABLED = 3,
        STATE_COUNT,
    };

    static constexpr uint32_t kStripName = 0xBE4ABEF8u;
    static constexpr uint32_t kTextName = 0xCE099B27u;
    static constexpr uint32_t kAlternateColorSlot = 0;
    static constexpr uint32_t kAlternateColor = 0xFF00AEFFu; // r, g, b, a from the low byte up
    static constexpr float kSlideInTime = 0.35f;
    static constexpr float kSlideOutTime = 0.15f;
    // The HUD sound block: show and hide sound event names.
    static constexpr uint32_t kSoundBlockName = 0xF4B5D132u;
    static constexpr uint32_t kSoundBlockType = 0x78C3B546u;
    static constexpr uint32_t kShowSoundOffset = 12;
    static constexpr uint32_t kHideSoundOffset = 16;

    static constexpr uint32_t kMsgAppear = 0x049B34B5u;  // bool
    static constexpr uint32_t kMsgVisible = 0x4C465AB4u; // bool
    static constexpr uint32_t kMsgShowStrip = 0x54F6611Au;
    static constexpr uint32_t kMsgHideStrip = 0xC204DB85u;
    static constexpr uint32_t kMsgSetGoal = 0xB5617056u; // GoalMsg
    static constexpr uint32_t kMsgHold = 0x40ED59E5u;    // bool
    static constexpr uint32_t kMsgClear = 0x4BFC18C7u;
    static constexpr uint32_t kMsgGetWindow = 0xFBCF4EEDu; // HUDWndHandle out

    explicit HUDGoalReminder(const BaseArgs* args);
    ~HUDGoalReminder() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const char16_t* GetText() const { return maText; }
    uint32_t GetTextLength() const { return muiLength; }
    bool IsHeld() const { return mbHeld; }
    float GetElapsed() const { return mfElapsed; }
    const AnimatedHUD& GetStrip() const { return mStrip; }

    static inline GameObjHandle smGoalReminderObj = kNoGameObjHandle;

private:
    void SetGoal(const GoalMsg& goal);
    void ShowText();
    void PlaySound(uint32_t offset);
    void Slide(bool in, float time);
    float Delta() const;
    void EnterInitialDelay(uint32_t other);
    void UpdateInitialDelay(float step);
    void EnterActive(uint32_t other);
    void UpdateActive(float step);
    void ExitActive(uint32_t other);
    void EnterTimedOut(uint32_t other);
    void UpdateTimedOut(float step);
    void UpdateDisabled(float step);

    AnimatedHUD mStrip;
    HUD mText;
    char16_t maText[kTextUnits] = {};
    uint32_t muiLength = 0;
    float mfElapsed = 0.0f;
    float mfDisplayTime = 0.0f;
    float mfInitialDelay = 0.0f;
    float mfRepeatInterval = 0.0f;
    bool mbClearRequested = false;
    bool mbHeld = false;
    const BaseArgs* mpSoundBlock = nullptr;
};

static_assert(offsetof(HUDGoalReminder::GoalMsg, displayTime) == 256);
static_assert(offsetof(HUDGoalReminder::GoalMsg, initialDelay) == 260);
static_assert(offsetof(HUDGoalReminder::GoalMsg, repeatInterval) == 264);
static_assert(sizeof(HUDGoalReminder::GoalMsg) == 268);

BaseObject* GLInstanciateHUDGoalReminder(const BaseArgs* args, uint32_t* first, uint32_t* second);
