// A module an object embeds to remind the player of what can be done with
// it: while the hero stands within a set distance of the owner a two-text
// button prompt shows; when the hero moves away it goes again.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class ReminderModule : public BaseModule {
public:
    enum State_e : uint32_t {
        STATE_REMINDER = 0,
        STATE_REMINDER_SHOWN = 1,
        STATE_COUNT = 2,
    };

    struct ReminderModuleArgs {
        uint32_t TextCRC;       // -1 none
        uint32_t SecondTextCRC; // -1 none
        float ShowDistanceSq;   // squared world units
    };

    static constexpr uint32_t kNoText = 0xFFFFFFFFu;
    static constexpr float kfDefaultShowDistanceSq = 25.0f;
    // A show distance at or below this leaves the module disabled.
    static constexpr float kfMinShowDistanceSq = 1.0f;
    static constexpr uint32_t kPromptPriority = 0;
    static constexpr uint32_t kPromptDisplayKind = 2;

    ReminderModule();

    // Enables the module when both texts are set and the distance is
    // above the minimum; otherwise leaves it as it is.
    void Init(const ReminderModuleArgs& args);
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    uint32_t GetTextCRC() const { return muiTextCRC; }
    uint32_t GetSecondTextCRC() const { return muiSecondTextCRC; }
    float GetShowDistanceSq() const { return mfShowDistanceSq; }
    bool IsEnabled() const { return mbEnabled; }

private:
    void UpdateReminder(float dt);
    void EnterReminderShown(uint32_t previous);
    void UpdateReminderShown(float dt);
    void ExitReminderShown(uint32_t next);
    // False when there is no hero.
    bool HeroDistanceSq(float& distanceSq) const;

    uint32_t muiTextCRC = kNoText;
    uint32_t muiSecondTextCRC = kNoText;
    float mfShowDistanceSq = kfDefaultShowDistanceSq;
    bool mbEnabled = false;
};
