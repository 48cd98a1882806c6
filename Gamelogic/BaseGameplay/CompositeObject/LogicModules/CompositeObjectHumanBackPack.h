// Lets a composite object's human be carried on the hero's back: runs a
// human backpack module in its layer 1, set up from this module's block.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

namespace ParamDescBlocks {

// The human backpack's own arguments (same offsets as the logic object's).
struct CompositeObjectHumanBackpackArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x7B7E3BF0;
};

} // namespace ParamDescBlocks

class CompositeObjectHumanBackPack : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectHumanBackpackArgs;

    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kModuleLayer = 1;

    explicit CompositeObjectHumanBackPack(const Args* args);

    void OnModuleRegistered() override;

    HumanBackPackModule& GetModule() { return mModule; }

private:
    const Args* mpArgs;
    HumanBackPackModule mModule;
};

uint32_t CompositeObjectHumanBackPackCreate(uint8_t* buffer, const BaseArgs* args);
