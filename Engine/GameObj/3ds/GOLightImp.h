// Platform part of the light object: nothing of its own on this platform.
#pragma once

#include "Engine/GameObj/GOLightBC.h"

class GOLightImp : public GOLightBC {
public:
    explicit GOLightImp(unsigned nameCrc) : GOLightBC(nameCrc) {}
};
