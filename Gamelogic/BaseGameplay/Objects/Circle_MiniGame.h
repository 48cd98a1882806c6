// The circle mini game: a circle grows inside a frame until it fills it; a
// touch after that starts a one-second wait, after which the game is won.
// Touches before are ignored; once running it can neither be lost nor quit.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"

class Circle_MiniGame : public MiniGame {
public:
    static constexpr uint32_t kBlockName = 0x43250022u;
    // Block 0.
    static constexpr uint32_t kBlockButtons = 16;
    // Block 1.
    static constexpr uint32_t kBlockFrame = 12;
    static constexpr uint32_t kBlockCircle = 16;
    // Construction arguments.
    static constexpr uint32_t kArgOnSuccess = 12;
    static constexpr uint32_t kArgOnTimerOne = 16;
    static constexpr uint32_t kArgOnPrepare = 24;
    static constexpr uint32_t kArgPlacementWindow = 36;
    static constexpr uint32_t kArgGrowDuration = 40;
    static constexpr uint32_t kArgStartSize = 44;
    static constexpr uint32_t kArgGrowDelay = 52;

    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kTimerSuccess = 0;
    static constexpr uint32_t kTimerOne = 1;
    static constexpr float kSuccessDelay = 1.0f;

    explicit Circle_MiniGame(const BaseArgs* args);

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

    bool IsTimerRunning() const { return muiTimer != kNoTimer; }

private:
    void UpdateActive(float dt);
    float ArgFloat(uint32_t offset) const;

    const BaseArgs* mpParams = nullptr;
    HUD mFrame;
    AnimatedHUD mCircle;
    uint32_t muiTimer = kNoTimer;
};
