/*
 * Tells whether a game object has a physics body by resolving its handle through the object
 * manager; without a manager the answer is false.
 */
#include "Gamelogic/Common/Util/PhysicAPIStandIn.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

bool PhysicAPIStandIn::GameObjHasPhysic(GameObjHandle object, GetObjParams* query)
{
    if (gpGameObjMgrPtr == nullptr)
        return false;
    GOGameObj* found = gpGameObjMgrPtr->GetObj(object, query, nullptr, GAMEOBJ_ALL, false, false);
    return found != nullptr && found->physicBody != nullptr;
}
