// Stand-in: the module that lists its owner as a web-shot target, until the
// gameplay-object modules land. It counts how often targeting was switched
// on and off; nothing is listed yet, so withdrawing an object does nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

class WebshotTargetModuleStandIn : public BaseModule {
public:
    WebshotTargetModuleStandIn() : BaseModule(0) {}

    static void UnregisterTarget(GameObjHandle) {}

    void ActivateTargetting() { ++muiActivations; }
    void DeactivateTargetting() { ++muiDeactivations; }

    uint32_t GetActivations() const { return muiActivations; }
    uint32_t GetDeactivations() const { return muiDeactivations; }

private:
    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
};
