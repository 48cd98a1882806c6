/*
 * Looks an object up without a type filter and returns its own handle; a missing manager and a
 * failed lookup both give kNoHandle.
 */
#include "Engine/GameLogic/GLFirstObjectHandle.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

GameObjHandle GLFirstObjectHandle(GameObjHandle handle, GetObjParams* params)
{
    GOGameObj* object =
        gpGameObjMgrPtr ? gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false) : nullptr;
    return object ? object->GetHandle() : GOGameObj::kNoHandle;
}
