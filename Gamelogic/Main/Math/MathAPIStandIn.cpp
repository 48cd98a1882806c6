/*
 * Answers camera queries by resolving a handle through the game object manager and reading the
 * camera object found. Both queries share the same lookup, and a failed lookup at any step becomes
 * -1.
 */
#include "Gamelogic/Main/Math/MathAPIStandIn.h"

#include "Engine/GameObj/GOCameraBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {

constexpr float kfNoCamera = -1.0f;

GOGameObj* Resolve(GameObjHandle handle, GetObjParams* query)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, query, nullptr, GAMEOBJ_ALL, false, false);
}

GOCameraBC* ResolveCamera(GameObjHandle camera, GetObjParams* query)
{
    GOGameObj* object = Resolve(camera, query);
    // The type is tested before the downcast, so a handle to another kind of object counts as no
    // camera.
    return object != nullptr && object->type == GAMEOBJ_CAMERA ? static_cast<GOCameraBC*>(object) : nullptr;
}

} // namespace

float MathAPIStandIn::CameraGetFOVAngle(GameObjHandle camera, GetObjParams* query)
{
    const GOCameraBC* found = ResolveCamera(camera, query);
    return found != nullptr ? found->fovAngle : kfNoCamera;
}

float MathAPIStandIn::CameraGetAspectRatio(GameObjHandle camera, GetObjParams* query)
{
    const GOCameraBC* found = ResolveCamera(camera, query);
    return found != nullptr ? found->GetAspectRatio() : kfNoCamera;
}
