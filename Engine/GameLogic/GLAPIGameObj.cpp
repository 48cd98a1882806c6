#include "Engine/GameLogic/GLAPIGameObj.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

APIGameObj* gpAPIGameObj = nullptr;

void GLAPIGameObj::InitAPI()
{
}

void GLAPIGameObj::AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                            GetObjParams* childParams)
{
    GOGameObj* parentObject = gpGameObjMgrPtr->GetObj(parent, parentParams, nullptr, GAMEOBJ_ALL, false, false);
    if (!parentObject)
        return;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(child, childParams, nullptr, GAMEOBJ_ALL, false, false);
    while (object) {
        parentObject->AddChild(object);
        object->Update2SoundPos(false);
        GOGameObj* next = gpGameObjMgrPtr->GetNextObj(child, childParams, object, GAMEOBJ_ALL);
        object = next != object ? next : nullptr;
    }
}
