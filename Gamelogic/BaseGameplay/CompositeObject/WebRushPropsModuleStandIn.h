// Stand-in: the web-rush module of composite objects, until the web-rush
// work lands. It keeps its argument block and reserves the module's size.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

struct CompositeObjectWebRushPropsArgs : BaseArgs {
    // Game id of "COMPOSITEOBJECTWEBRUSHPROPS".
    static constexpr uint32_t kTypeId = 0xE0747469;
};

class WebRushPropsModuleStandIn : public CompositeObjectBaseModule {
public:
    // Bytes of the module on the handheld.
    static constexpr uint32_t kDeviceSize = 2272;
    static constexpr uint32_t kNoStates = 0;
    static constexpr uint32_t kOneLayer = 1;
    static constexpr uint16_t kSavedBytes = 4;

    explicit WebRushPropsModuleStandIn(const CompositeObjectWebRushPropsArgs* args)
        : CompositeObjectBaseModule(kNoStates, kOneLayer), mpArgs(args)
    {}

    void OnModuleRegistered() override {}

    const CompositeObjectWebRushPropsArgs* GetArgs() const { return mpArgs; }

private:
    const CompositeObjectWebRushPropsArgs* mpArgs;
    uint8_t mauiBody[kDeviceSize] = {};
};
