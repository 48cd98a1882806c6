// The shared rule of the pairing mini games: touch points come in pairs;
// the player touches a point, then its partner, and the pair connects; a
// wrong touch undoes every connection one second later; connecting every
// pair wins. The kinds say how a pair's second number becomes an input code
// and what the screen shows of connections and wrong touches.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"

class PairingMiniGame : public MiniGame {
public:
    // Construction arguments: six action lists, the pairs and a texture.
    static constexpr uint32_t kArgOnSuccess = 12;
    static constexpr uint32_t kArgOnReset = 16;
    static constexpr uint32_t kArgOnQuit = 20;
    static constexpr uint32_t kArgOnPrepare = 24;
    static constexpr uint32_t kArgOnComplete = 28;
    static constexpr uint32_t kArgOnWrongTouch = 32;
    static constexpr uint32_t kArgPairs = 36;
    static constexpr uint32_t kArgTexture = 40;
    // A pair element: two u32 numbers after its header.
    static constexpr uint32_t kPairFirst = 12;
    static constexpr uint32_t kPairSecond = 16;
    // Block 0: the touch buttons, in code order.
    static constexpr uint32_t kBlockButtons = 16;

    static constexpr uint32_t kMaxPairs = 4;
    static constexpr uint8_t kNoCode = 0xFF;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kTimerSuccess = 0;
    static constexpr uint32_t kTimerReset = 1;
    static constexpr float kSuccessDelay = 2.0f;
    static constexpr float kResetDelay = 1.0f;
    // Sent to every button when the board is reset.
    static constexpr uint32_t kMsgButtonsReset = 0x2F9A711Au;

    struct Pair {
        uint8_t mucFirst;  // input code of the first point
        uint8_t mucSecond; // input code of its partner
    };

    PairingMiniGame(const BaseArgs* args, uint32_t blockName);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void BeginMiniGame() override;
    void EndMiniGame(bool won) override;
    void HandleInput(unsigned int code) override;
    float GetInstructionDisplayTime() override { return InstructionDisplayTimeOf(mpParams); }
    float GetInstructionFadeoutTime() override { return InstructionFadeoutTimeOf(mpParams); }
    float GetSuccessActiveTime() override { return kSuccessActiveTime; }
    HUDWndHandle GetInstructionHUD() override { return InstructionHUDOf(mpParams); }
    StringHandle GetInstructionText() override { return InstructionTextOf(mpParams); }

    uint32_t GetPairCount() const { return muiPairCount; }
    const Pair& GetPair(uint32_t index) const;
    bool IsConnected(uint32_t index) const;
    uint8_t GetConnectedCount() const { return mucConnectedCount; }
    uint8_t GetPending() const { return mucPending; }
    uint8_t GetSelected() const { return mucSelected; }
    bool IsTimerRunning() const { return muiTimer != kNoTimer; }

protected:
    // Highest number a pair element may hold.
    virtual uint32_t GetMaxPairNumber() const = 0;
    // The input code of a pair's second number.
    virtual uint8_t SecondCode(uint32_t number) const = 0;
    // The code the touched point stands for on the current screen.
    virtual unsigned int MapInput(unsigned int code) const { return code; }
    virtual void ShowConnection(const Pair&) {}
    virtual void ShowWrongTouch() {}
    virtual void PutPointsHome() {}
    virtual void UpdateWarning(float) {}

    void UpdateActive(float dt);

    const BaseArgs* mpParams = nullptr;
    uint32_t muiBlockName;
    bool mabConnected[kMaxPairs] = {};
    uint8_t mucConnectedCount = 0;
    uint8_t mucPending = kNoCode;
    uint8_t mucSelected = kNoCode;
    uint32_t muiTimer = kNoTimer;

private:
    void ReadPairs();
    void ResetBoard();
    void WrongTouch();
    void Connect(uint8_t code);
    void HandleTimer(uint32_t userValue);

    Pair maPairs[kMaxPairs] = {};
    uint32_t muiPairCount = 0;
};
