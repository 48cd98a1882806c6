#include "Engine/GameObj/GOCamera.h"

BUPool<GOCamera, 16> GOCamera::sPool;

// Render cameras do not bind to camera objects yet, so none holds this one.
GOCamera::~GOCamera()
{
    DeleteLogic();
}

GOGameObj* GOCamera::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    if (!target)
        target = new GOCamera(nameCrc);
    if (!target)
        return nullptr;
    return GOCameraImp::Copy(args, flag, package, target);
}
