// Stand-in: the final 3D object class with its pool, until 3D objects land.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/GO3dObjBC.h"

class GO3dObj : public GO3dObjBC {
    BU_DECLARE_POOL(GO3dObj, 32)

public:
    explicit GO3dObj(unsigned int nameCrc) : GO3dObjBC(nameCrc) {}
};
