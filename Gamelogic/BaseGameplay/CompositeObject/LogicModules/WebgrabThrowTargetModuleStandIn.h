// Stand-in: the module that lets web-grabbed things be thrown at its owner,
// until the gameplay-object modules land. It counts how often it was
// switched on and off.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class WebgrabThrowTargetModuleStandIn : public BaseModule {
public:
    WebgrabThrowTargetModuleStandIn() : BaseModule(0) {}

    void Activate() { ++muiActivations; }
    void Deactivate() { ++muiDeactivations; }

    uint32_t GetActivations() const { return muiActivations; }
    uint32_t GetDeactivations() const { return muiDeactivations; }

private:
    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
};
