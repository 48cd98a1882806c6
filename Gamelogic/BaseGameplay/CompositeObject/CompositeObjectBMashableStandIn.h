// Stand-in: the button-mash module of composite objects, until the combat
// work lands. It keeps its argument block and reserves the module's size.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

struct CompositeObjectBMashableArgs : BaseArgs {
    // Game id of "COMPOSITEOBJECTBMASHABLE".
    static constexpr uint32_t kTypeId = 0x14B332C8;
};

class CompositeObjectBMashableStandIn : public CompositeObjectBaseModule {
public:
    // Bytes of the module on the handheld.
    static constexpr uint32_t kDeviceSize = 160;
    static constexpr uint32_t kNoStates = 0;
    static constexpr uint32_t kOneLayer = 1;
    static constexpr uint16_t kSavedBytes = 0;

    explicit CompositeObjectBMashableStandIn(const CompositeObjectBMashableArgs* args)
        : CompositeObjectBaseModule(kNoStates, kOneLayer), mpArgs(args)
    {}

    void OnModuleRegistered() override {}

    const CompositeObjectBMashableArgs* GetArgs() const { return mpArgs; }

private:
    const CompositeObjectBMashableArgs* mpArgs;
    uint8_t mauiBody[kDeviceSize] = {};
};
