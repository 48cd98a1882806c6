// The real handle of the first object a handle designates (the running
// logic's object for the self handle, the record's cached object, or a
// lookup for any type), or -1 when nothing resolves. Families that store an
// object to notify keep this handle, so a self handle keeps naming its
// caller after the caller's logic has returned.
#pragma once

#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

GameObjHandle GLFirstObjectHandle(GameObjHandle handle, GetObjParams* params);

// The first object of the type a handle designates, as its class; null
// without one or without a game-object manager.
template <class T>
T* GLFirstObjectOf(GameObjHandle handle, GetObjParams* params, GameObjectTypes_e type)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return static_cast<T*>(gpGameObjMgrPtr->GetObj(handle, params, nullptr, type, false, false));
}
