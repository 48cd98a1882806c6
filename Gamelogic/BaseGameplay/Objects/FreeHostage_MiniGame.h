// The hostage mini game: the picture is mirrored at random each time, and
// the touch codes are mirrored with it so that the pairs follow the
// picture. Nothing moves on the screen; the pairs are only counted.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/PairingMiniGame.h"

class FreeHostage_MiniGame : public PairingMiniGame {
public:
    static constexpr uint32_t kBlockName = 0xB2D7C154u;
    static constexpr uint32_t kBlockSpareWindow = 20;
    static constexpr uint32_t kBlockPicture = 24;
    static constexpr uint32_t kPointCount = 8;
    static constexpr unsigned int kHalf = 4;

    explicit FreeHostage_MiniGame(const BaseArgs* args);

    void Init() override;
    void PrepareMiniGame(GameObjHandle* starter) override;

    bool IsFlippedX() const { return mbFlipX; }
    bool IsFlippedY() const { return mbFlipY; }
    // A touched code as it reads on the picture mirrored so.
    static unsigned int Mirror(unsigned int code, bool flipX, bool flipY);

protected:
    uint32_t GetMaxPairNumber() const override { return kPointCount; }
    uint8_t SecondCode(uint32_t number) const override { return static_cast<uint8_t>(number); }
    unsigned int MapInput(unsigned int code) const override { return Mirror(code, mbFlipX, mbFlipY); }

private:
    HUD mSpareWindow;
    HUD mPicture;
    bool mbFlipX = false;
    bool mbFlipY = false;
};
