// Watches the pause button while the game runs. An accepted press freezes
// the game (an input mask that leaves only the menu layer, a pause flag, a
// HUD-manager flag), fires the level's on-pause actions and opens the phone
// as the pause screen; the phone's close lifts exactly what was raised,
// fires the on-resume actions and re-arms the watch after half a second.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class PauseMenuControl : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_COUNT = 1,
    };

    static constexpr unsigned int kNoKey = 0xFFFFFFFFu;
    // Arguments: an unused HUD object name, then the two action lists.
    static constexpr uint32_t kArgOnPauseActions = 16;
    static constexpr uint32_t kArgOnResumeActions = 20;
    // The pause button (the menu start input) is read on the game's layers.
    static constexpr uint32_t kPauseInputLayers = 0x43;
    // While paused only the menu layer is applied.
    static constexpr unsigned int kPauseInputMask = 4;
    static constexpr unsigned int kPauseInputPriority = 9;
    static constexpr uint32_t kHUDManagerFlag = 8;
    // A press this soon after a resume is ignored.
    static constexpr float kRearmTime = 0.5f;
    static constexpr float kReverbPaused = 0.0f;
    static constexpr float kReverbRunning = 1.0f;
    static constexpr unsigned int kPackagePauseMask = 2;
    // The phone reports it has opened; nothing is to be done.
    static constexpr uint32_t kMsgPhoneOpened = 0xC0F845B4u;

    explicit PauseMenuControl(const BaseArgs* args);
    ~PauseMenuControl() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsHoldingAnything() const
    {
        return muiInputMaskKey != kNoKey || muiPauseFlagKey != kNoKey || muiHUDManagerFlagKey != kNoKey;
    }

private:
    // No blocking busy flag: movies and kind 4 let the game pause.
    static bool CanPause();
    void Pause();
    void Resume();
    void ReleaseKeys();
    void FireActions(uint32_t offset);
    static void SetReverb(float volume);
    void PostLogicIdle(float dt);

    unsigned int muiInputMaskKey = kNoKey;
    unsigned int muiPauseFlagKey = kNoKey;
    unsigned int muiHUDManagerFlagKey = kNoKey;
    float mfRearmTimer = 0.0f;
};

BaseObject* GLInstanciatePauseMenuControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
