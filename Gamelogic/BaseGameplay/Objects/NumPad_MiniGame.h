// The number-pad mini game: the keys of a ten-key pad light up one after
// another in the level's sequence, and the player types it back. The typed
// digits show in a display whose frame turns green on the right code, or
// red, after which the sequence is shown again; so does a long wait.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"

class NumPad_MiniGame : public MiniGame {
public:
    enum NumPadState_e : uint32_t {
        STATE_SHOWSEQUENCE = 5,
        NUMPAD_STATE_COUNT = 6,
    };

    static constexpr uint32_t kBlockName = 0xD2DD7A2Eu;
    // Block 0.
    static constexpr uint32_t kBlockKeyObjects = 16;
    static constexpr uint32_t kBlockDisplay = 20;
    // Block 1.
    static constexpr uint32_t kBlockFlashTime = 12;
    static constexpr uint32_t kBlockFlashColour = 16; // four f32 in 0..1
    static constexpr uint32_t kBlockIdleTimeout = 32;
    static constexpr uint32_t kBlockFlashGap = 36;
    // Construction arguments.
    static constexpr uint32_t kArgOnSuccess = 12;
    static constexpr uint32_t kArgOnReset = 16;
    static constexpr uint32_t kArgOnQuit = 20;
    static constexpr uint32_t kArgOnPrepare = 24;
    static constexpr uint32_t kArgOnComplete = 28;
    static constexpr uint32_t kArgOnWrongCode = 32;
    static constexpr uint32_t kArgCode = 36;

    static constexpr uint32_t kKeyCount = 10;
    // The display holds this many digits.
    static constexpr uint32_t kMaxDigits = 10;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kTimerSuccess = 0;
    static constexpr uint32_t kTimerWrong = 1;
    static constexpr float kSuccessDelay = 2.0f;
    static constexpr float kWrongDelay = 1.0f;
    // u32 colour (bytes red, green, blue, alpha), f32 seconds.
    static constexpr uint32_t kMsgFlash = 0x68874637u;

    struct Flash_MsgData {
        uint32_t muiColour;
        float mfTime;
    };

    explicit NumPad_MiniGame(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void PrepareMiniGame(GameObjHandle* starter) override;
    void BeginMiniGame() override;
    void EndMiniGame(bool won) override;
    void HandleInput(unsigned int code) override;
    float GetInstructionDisplayTime() override { return InstructionDisplayTimeOf(mpParams); }
    float GetInstructionFadeoutTime() override { return InstructionFadeoutTimeOf(mpParams); }
    float GetSuccessActiveTime() override { return kSuccessActiveTime; }
    HUDWndHandle GetInstructionHUD() override { return InstructionHUDOf(mpParams); }
    StringHandle GetInstructionText() override { return InstructionTextOf(mpParams); }

    uint8_t GetTyped() const { return mucTyped; }
    uint8_t GetLength() const { return mucLength; }
    bool IsCorrect() const { return mbCorrect; }
    const char16_t* GetText() const { return maText; }
    uint32_t GetFlashColour() const { return muiFlashColour; }
    bool IsTimerRunning() const { return muiTimer != kNoTimer; }

private:
    uint32_t CodeDigit(uint32_t index) const;
    void ResetSequence();
    void ShowText();
    void SetFrameColour(uint8_t red, uint8_t green, uint8_t blue);
    void HandleTimer(uint32_t userValue);

    void EnterShowSequence(uint32_t previous);
    void UpdateShowSequence(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);

    const BaseArgs* mpParams = nullptr;
    HUD mDisplay;
    HUD mDisplayFrame;
    uint8_t mucTyped = 0;
    uint8_t mucLength = 0;
    // The typed digits and room for the end mark after the last.
    char16_t maText[kMaxDigits + 1] = {};
    bool mbCorrect = true;
    uint32_t muiTimer = kNoTimer;
    GameObjHandle mahKeys[kKeyCount];
    uint32_t muiFlashColour = 0;
    uint32_t muiShown = 0;
    float mfFlashTime = 0.0f;
    float mfElapsed = 0.0f;
    float mfFlashGap = 0.0f;
    float mfIdleTimeout = 0.0f;
};
