// The base of every composite-object module: a logic module that its
// composite object registers under itself and runs in one of its layers.
// The owner pointer that RegisterOwner sets reaches the composite object.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class CompositeObjectBaseModule : public BaseModule {
public:
    CompositeObjectBaseModule(uint32_t stateCount, uint32_t layerCount);
    ~CompositeObjectBaseModule() override;

    void PostInit() override {}
    void OnModuleRegistered() override = 0;
};
