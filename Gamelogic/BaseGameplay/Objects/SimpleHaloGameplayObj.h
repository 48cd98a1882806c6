// A halo highlight of fixed colour (gold, or red) on its object, switched
// on and off by messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SimpleHaloGameplayObj : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kHaloFlagOffset = 12; // u32, passed to the halo
    static constexpr size_t kGroup256Offset = 32; // u32 bool
    static constexpr size_t kRedOffset = 36;      // u32 bool

    static constexpr uint32_t kMsgGetColour = 0x97D53CE6; // out: 4 x f32
    static constexpr uint32_t kMsgHaloOn = 0xAE768DB0;
    static constexpr uint32_t kMsgHaloOff = 0xCE2FF3AD;
    static constexpr uint32_t kMsgSetGroup = 0x3B78F813; // bool
    static constexpr uint32_t kGroupMask = 256;
    static constexpr float kfColourScale = 255.0f;
    static constexpr float kfGoldRed = 218.0f, kfGoldGreen = 178.0f, kfGoldBlue = 20.0f;
    static constexpr float kfRedGreen = 0.0784f;
    static constexpr float kfAlpha = 1.0f;

    explicit SimpleHaloGameplayObj(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const HaloHelper& GetHalo() const { return mHalo; }

private:
    uint32_t Arg(size_t offset) const;

    HaloHelper mHalo;
};

BaseObject* GLInstanciateSimpleHaloGameplayObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
