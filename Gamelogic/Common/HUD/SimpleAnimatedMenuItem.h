// A decoration of a menu driven by actions alone: it plays an animation or
// a material animation and fires an action list when that ends, shows an
// animation's last frame at once, or swaps two materials.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class SimpleAnimatedMenuItem : public BaseLogic {
public:
    // {12 animation, 16 list now, 20 list at the end, 24 loop}
    static constexpr uint32_t kActionPlayAnim = 0x9AE2EDE9u;
    // {12 animation}: shows its last frame.
    static constexpr uint32_t kActionShowAnimEnd = 0xAB43DC60u;
    // {12 material, 16 material animation, 20 list now, 24 list at the end}
    static constexpr uint32_t kActionPlayMatAnim = 0x3DCA14C0u;
    // {12 material, 16 material animation}: shows its last state.
    static constexpr uint32_t kActionShowMatAnimEnd = 0x4C666841u;
    // {12 material A, 16 material B}
    static constexpr uint32_t kActionSwapMaterials = 0x2E68BB92u;
    static constexpr uint32_t kArg0 = 12;
    static constexpr uint32_t kArg1 = 16;
    static constexpr uint32_t kArg2 = 20;
    static constexpr uint32_t kArg3 = 24;

    explicit SimpleAnimatedMenuItem(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

private:
    // A list inside the record of the action that stored it.
    struct StoredList {
        const BaseArgs* mpRecord = nullptr;
        uint32_t muiOffset = 0;
    };

    void PlayAnim(const BaseArgs& action);
    void ShowAnimEnd(const BaseArgs& action);
    void PlayMatAnim(const BaseArgs& action);
    void ShowMatAnimEnd(const BaseArgs& action);
    void SwapMaterials(const BaseArgs& action);

    AnimTreeHelper mAnimTree;
    StoredList mAnimEndList;
    StoredList mMatAnimEndList;
};

BaseObject* GLInstanciateSimpleAnimatedMenuItem(const BaseArgs* args, uint32_t* first, uint32_t* second);
