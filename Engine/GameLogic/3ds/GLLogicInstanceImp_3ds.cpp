#include "Engine/GameLogic/3ds/GLLogicInstanceImp.h"

void GLLogicInstanceImp::Constructor()
{
    // Stand-in: the logic-class registry is not there yet, so no class is
    // found and the instance has no logic object.
    mpLogic = nullptr;
}
