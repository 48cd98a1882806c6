// The two ways the GameObj family visits objects of any type: the first
// object a handle designates, or every one of them in turn. Without a
// game-object manager nothing is designated.
#pragma once

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

inline GOGameObj* GLFirstGameObj(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false);
}

template <class Fn>
void GLForEachGameObj(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, fn);
}

// The object's own handle, given one when it has none; -1 for no object.
inline GameObjHandle GLHandleOf(GOGameObj* object)
{
    return object != nullptr ? object->GetHandle() : GOGameObj::kNoHandle;
}
