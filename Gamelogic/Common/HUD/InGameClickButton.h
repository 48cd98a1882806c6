// A touch button of the in-game lower screen: it goes away for cutscenes
// and the hero's death, comes back after them, and can show its window
// only in the hero's power states that use it.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/ClickableHUD.h"

class InGameClickButton : public ClickableHUD {
public:
    static constexpr uint32_t kArgVisibilityRule = 32; // u32
    // The window follows the hero's power state.
    static constexpr uint32_t kRuleFollowPowerState = 1;
    static constexpr unsigned int kGroupMask = 0x01008008u;

    static constexpr uint32_t kMsgCutsceneEnd = 0x2E5C66D6u;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961u;
    static constexpr uint32_t kMsgCutsceneStart = 0x4CBDF288u;
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781u;
    static constexpr uint32_t kMsgSetVisible = 0xA9ABC627u; // bool

    explicit InGameClickButton(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void ApplyVisibility(bool visible);

    const BaseArgs* mpButtonArgs = nullptr;
};

BaseObject* GLInstanciateInGameClickButton(const BaseArgs* args, uint32_t* first, uint32_t* second);
