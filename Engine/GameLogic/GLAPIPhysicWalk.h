// How the Physic family visits the physics bodies a handle designates.
// Objects of every type take part; an object without a body is passed by.
#pragma once

#include <cmath>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"

// Calls fn(object) on every designated object until fn returns true; the
// object that stopped the walk, or null.
template <class Fn>
GOGameObj* GLWalkObjects(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    GOGameObj* object = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_ALL, false);
    while (object != nullptr) {
        GOGameObj* next = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false);
        if (fn(*object))
            return object;
        object = next;
    }
    return nullptr;
}

// The same over the designated objects with a body: fn(object, body).
template <class Fn>
GOGameObj* GLWalkBodies(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    return GLWalkObjects(handle, params, [&fn](GOGameObj& object) {
        return object.physicBody != nullptr && fn(object, *object.physicBody);
    });
}

// Each match: every designated object with a body.
template <class Fn>
void GLForEachBody(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    GLWalkBodies(handle, params, [&fn](GOGameObj& object, PSRigidBodyGO& body) {
        fn(object, body);
        return false;
    });
}

// First match: the first designated object that has a body.
inline GOGameObj* GLFirstObjWithBody(GameObjHandle handle, GetObjParams* params)
{
    return GLWalkBodies(handle, params, [](GOGameObj&, PSRigidBodyGO&) { return true; });
}

// First object: the first designated object, with a body or not; null without one.
inline GOGameObj* GLFirstObject(GameObjHandle handle, GetObjParams* params)
{
    return GLWalkObjects(handle, params, [](GOGameObj&) { return true; });
}

// What get answers for the first designated body, or none without one.
template <class R, class Get>
R GLFirstBodyOr(GameObjHandle handle, GetObjParams* params, R none, Get get)
{
    GOGameObj* object = GLFirstObjWithBody(handle, params);
    return object != nullptr ? get(*object, *object->physicBody) : none;
}

// Game code's vectors are outside input: an infinity or a NaN refuses the call.
inline bool GLIsFiniteVector(const BUVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
