// The hero-side composite-object factory: lets data-built composite objects
// hold the button-mash and web-rush modules of the hero's gameplay.
#pragma once

#include <cstdint>
#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactoryStandIn.h"

// Builds Module from an argument block of type Args: 0 when the block's type
// id is not Args's; the module's size for a null place; else the module is
// constructed at place and its size returned.
template <class Module, class Args>
uint32_t CompositeObjectCreate(uint8_t* place, const BaseArgs* args)
{
    if (args == nullptr || args->muiTypeId != Args::kTypeId)
        return 0;
    if (place != nullptr)
        new (place) Module(static_cast<const Args*>(args));
    return static_cast<uint32_t>(sizeof(Module));
}

class BaseVantorCompositeObjectFactory : public CompositeObjectFactoryStandIn {
public:
    static constexpr uint32_t kRowCount = 2;

    BaseVantorCompositeObjectFactory();

private:
    static const Row skRows[kRowCount];
};
