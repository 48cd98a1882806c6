// Stand-in: GLAPIGameObj::HasPhysic, until the GameObj family fills its
// table. Does what the slot will do.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

class PhysicAPIStandIn {
public:
    // True when the object resolves and has a physics body.
    static bool GameObjHasPhysic(GameObjHandle object, GetObjParams* query);
};
