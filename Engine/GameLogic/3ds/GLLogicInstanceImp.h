// Platform part of the logic instance: constructing the logic object
// through the logic-class registry.
#pragma once

#include "Engine/GameLogic/GLLogicInstanceBC.h"

class GLLogicInstanceImp : public GLLogicInstanceBC {
public:
    // Builds the logic object of the code resource's class, when one is
    // registered under its name.
    void Constructor();
};
