// The two ways the 3dObj family visits objects: the first 3D object a
// handle designates, or every one of them in turn. The type filter leaves
// only 3D objects, so every object met is a GO3dObj.
#pragma once

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GO3dObj.h"

inline GO3dObj* GLFirst3dObj(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GO3dObj>(handle, params, GAMEOBJ_3DOBJ);
}

template <class Fn>
void GLForEach3dObj(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_3DOBJ, false,
                                [&fn](GOGameObj* object) { fn(*static_cast<GO3dObj*>(object)); });
}

// A 3D object's display state is shown when both active bits are set.
inline bool GLIsShown(const GOGameObj& object)
{
    return (object.flags & GOGameObj::kFlagsFullyActive) == GOGameObj::kFlagsFullyActive;
}

inline bool GLIsRegistered(const GOGameObj& object)
{
    return (object.flags & GOGameObj::kFlagRegistered) != 0;
}

// Sets or clears bits of a flag word.
template <class T>
void GLSetBits(T& word, T bits, bool on)
{
    word = on ? T(word | bits) : T(word & ~bits);
}
