// The two ways the 3dObj and Light families visit objects: the first object
// of the type a handle designates, or every one of them in turn. The type
// filter leaves only objects of that type, so every object met is of its
// final class.
#pragma once

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

inline GO3dObj* GLFirst3dObj(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GO3dObj>(handle, params, GAMEOBJ_3DOBJ);
}

// Every designated object of the type, as its class.
template <class T, class Fn>
void GLForEachObjOf(GameObjHandle handle, GetObjParams* params, GameObjectTypes_e type, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    gpGameObjMgrPtr->ForEachObj(handle, params, type, false,
                                [&fn](GOGameObj* object) { fn(*static_cast<T*>(object)); });
}

template <class Fn>
void GLForEach3dObj(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    GLForEachObjOf<GO3dObj>(handle, params, GAMEOBJ_3DOBJ, fn);
}

// Through the visibility manager, which links the entry back at the root
// or takes it out of the tree under its lock.
inline void GLSetRenderCamMask(GRClippableObjSphere& clippable, uint32_t mask)
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->SetRenderCamMask(&clippable, mask);
    else
        clippable.muiRenderCamMask = mask;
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
