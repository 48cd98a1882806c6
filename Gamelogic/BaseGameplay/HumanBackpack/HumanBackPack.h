// A civilian placed in a level that the hero can carry on his back: a plain
// logic object running the human backpack module in its second layer. The
// module takes the object's construction arguments once the object has
// finished its own set-up.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class HumanBackPack : public BaseLogic {
public:
    // Posted to itself from Init: the module reads the arguments.
    static constexpr uint32_t kMsgInitModule = 0x5FF6BDA7;
    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kModuleLayer = 1;

    explicit HumanBackPack(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    HumanBackPackModule& GetModule() { return mModule; }

private:
    HumanBackPackModule mModule;
};

BaseObject* GLInstanciateHumanBackPack(const BaseArgs* args, uint32_t* first, uint32_t* second);
