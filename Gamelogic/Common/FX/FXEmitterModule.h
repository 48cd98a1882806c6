// The base of every effect-emitter module: a logic module that the emitter
// builds in its module block and registers under itself.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class FXEmitterModule : public BaseModule {
public:
    // The name hash of an object copied at run time.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    explicit FXEmitterModule(uint32_t stateCount, uint32_t slotCount = 1) : BaseModule(stateCount, slotCount) {}

    // Moves the module from its current owner (if any) to owner (if not
    // null); nothing when the owner does not change.
    void RegisterEmitterModuleOwner(BaseObject* owner);
};
