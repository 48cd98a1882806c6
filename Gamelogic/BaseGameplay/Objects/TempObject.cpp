/*
 * Prepares an object's physics body once, at init: after the base init it sets the mass to zero
 * and adds fixed flags to the collision primitives. It keeps no state of its own.
 */
#include "Gamelogic/BaseGameplay/Objects/TempObject.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateTempObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TempObject>(args, first, second);
}

TempObject::TempObject(const BaseArgs* args) : BaseLogic(0, args) {}

void TempObject::Init()
{
    BaseLogic::Init();
    // An object without a body or without primitives is left as it is.
    if (gpAPIPhysic == nullptr || !GLAPIGameObj::HasPhysic(kSelf, nullptr) ||
        gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) == 0)
        return;
    gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    // Only the add fields are filled, and the rest keep their initial values.
    SetAllObjColPrimData flags{};
    flags.collisionFlagsObjAdd = kObjColFlags;
    flags.collisionFlagsEnvAdd = kEnvColFlags;
    flags.primFlagsAdd = kPrimFlags;
    PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &flags);
}
