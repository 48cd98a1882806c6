// The base of the move modules of a moving effect object: a logic module
// that its owner allocates, registers under itself, sets up from a
// parameter block and runs in one of its slots.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

class FXModule : public BaseModule {
public:
    // The name hash of an object copied at run time.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    explicit FXModule(uint32_t stateCount, uint32_t slotCount = 1) : BaseModule(stateCount, slotCount) {}

    virtual void Reset() {}
    virtual void SetParams(const BaseArgs* block) = 0;

    // The record of the object's parameter block at index; null when none.
    static const BaseArgs* ParamBlockArgs(GameObjHandle object, uint32_t index);

    // Registers under owner unless it already is.
    void RegisterModuleOwner(BaseObject* owner);
};
