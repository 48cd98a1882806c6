/*
 * Detaches a camera from the camera manager when it is destroyed, and creates the object that a
 * camera is copied into.
 */
#include "Engine/GameObj/GOCamera.h"

#include "Engine/Graphics/Cameras/GRCameraMgr.h"

BUPool<GOCamera, 16> GOCamera::sPool;

// No render camera may outlive the camera object it draws.
GOCamera::~GOCamera()
{
    if (gpCameraMgrPtr != nullptr)
        gpCameraMgrPtr->RemoveRenderCam(this);
    DeleteLogic();
}

GOGameObj* GOCamera::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    // The base classes only fill a given target, so a null one must be replaced here.
    if (!target)
        target = new GOCamera(nameCrc);
    if (!target)
        return nullptr;
    return GOCameraImp::Copy(args, flag, package, target);
}
