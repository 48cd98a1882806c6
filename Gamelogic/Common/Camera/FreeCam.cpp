/*
 * The constructor kills the object whose logic is current, which is its own, so no camera work
 * follows and Init has nothing to set up.
 */
#include "Gamelogic/Common/Camera/FreeCam.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateFreeCam(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FreeCam>(args, first, second);
}

FreeCam::FreeCam(const BaseArgs* args) : BaseObject(kStateCount, args, false, kSlotCount)
{
    GLAPIGameObj::Kill(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

FreeCam::~FreeCam() = default;

void FreeCam::Init() {}
