// One row of a composite-object factory: the parameter-block type it turns
// into a module, the function that builds the module, how many bytes the
// module keeps across checkpoints and whether it needs the pathfinding
// block. CompositeObjectCreate is the build function of a module class.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

// Builds the module at buffer (null buffer: only its size); 0 when the block
// is not the module's.
using CompositeObjectCreateFn = uint32_t (*)(uint8_t* buffer, const BaseArgs* args);

struct CompositeObjectModuleInfo {
    static constexpr uint16_t kFlagPathfinding = 0x1;

    uint32_t muiBlockTypeId = 0;
    CompositeObjectCreateFn mCreate = nullptr;
    uint16_t muiSavedBytes = 0;
    uint16_t muiFlags = 0;
};

// Module is built from its argument block of type Args (Args::kTypeId): 0
// for another block; otherwise the module's size, the module constructed at
// buffer when one is given. The factory keeps the buffer as the module's
// address, so the module base must start the object.
template <class Module, class Args>
uint32_t CompositeObjectCreate(uint8_t* buffer, const BaseArgs* args)
{
    static_assert(std::is_base_of_v<CompositeObjectBaseModule, Module>);
    static_assert(alignof(Module) <= alignof(std::max_align_t));
    if (args == nullptr || args->muiTypeId != Args::kTypeId)
        return 0;
    if (buffer != nullptr) {
        Module* module = new (buffer) Module(static_cast<const Args*>(args));
        BU_ASSERT(static_cast<void*>(static_cast<CompositeObjectBaseModule*>(module)) == buffer,
                  "the module base must start the module");
        (void)module;
    }
    return static_cast<uint32_t>(sizeof(Module));
}
