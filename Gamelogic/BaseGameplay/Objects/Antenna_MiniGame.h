// The antenna mini game: eight plugs, four on each side; a correct pair
// snaps plug to plug, and a wrong touch makes a warning window blink.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/PairingMiniGame.h"
#include "Gamelogic/Main/Math/BXVector2.h"

class Antenna_MiniGame : public PairingMiniGame {
public:
    static constexpr uint32_t kBlockName = 0x615AA23Eu;
    static constexpr uint32_t kBlockBoard = 20;
    static constexpr uint32_t kPlugCount = 8;
    static constexpr uint32_t kPlugsPerSide = 4;
    // Plug windows in input-code order (codes 1 to 8).
    static constexpr uint32_t kPlugNames[kPlugCount] = {0xAC7F02A3u, 0x11B56E6Du, 0xCC23B7E8u, 0xB150B1B0u,
                                                        0x6CC66835u, 0xD10C04FBu, 0x0C9ADD7Eu, 0x2BEA084Bu};
    static constexpr uint32_t kSuccessWindowName = 0x13063031u;
    static constexpr uint32_t kUpperWindowName = 0x4C0C754Bu;
    static constexpr uint32_t kBoardTextureWindowName = 0xE5359058u;
    static constexpr uint32_t kBlinkWindowName = 0xB0BCD685u;
    // Alpha only, with child windows, there and back.
    static constexpr uint32_t kBlinkFlags = 0x1C8;
    static constexpr float kBlinkTime = 0.25f;
    static constexpr uint32_t kBlinks = 3;

    explicit Antenna_MiniGame(const BaseArgs* args);

    void Init() override;
    void PrepareMiniGame(GameObjHandle* starter) override;

    bool IsBlinking() const { return mbBlinking; }
    uint32_t GetBlinkCount() const { return muiBlinkCount; }

protected:
    uint32_t GetMaxPairNumber() const override { return kPlugsPerSide; }
    uint8_t SecondCode(uint32_t number) const override { return static_cast<uint8_t>(number + kPlugsPerSide); }
    void ShowConnection(const Pair& pair) override;
    void ShowWrongTouch() override;
    void PutPointsHome() override;
    void UpdateWarning(float dt) override;

private:
    HUD maPlugs[kPlugCount];
    BXVector2 mavPlugHome[kPlugCount];
    HUD mBoard;
    AnimatedHUD mBlink;
    bool mbBlinking = false;
    uint32_t muiBlinkCount = 0;
};
