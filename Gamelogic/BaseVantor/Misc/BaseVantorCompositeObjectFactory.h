// The hero-side composite-object factory: lets data-built composite objects
// hold the button-mash and web-rush modules of the hero's gameplay. It
// takes factory slot 1 for its lifetime when the slot is free.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"

class BaseVantorCompositeObjectFactory : public CompositeObjectFactory {
public:
    static constexpr uint32_t kRowCount = 2;

    BaseVantorCompositeObjectFactory();
    ~BaseVantorCompositeObjectFactory();

private:
    static const CompositeObjectModuleInfo skRows[kRowCount];
};
