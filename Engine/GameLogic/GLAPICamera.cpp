#include "Engine/GameLogic/GLAPICamera.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"

APICamera* gpAPICamera = nullptr;

namespace {

// An inactive camera without a pending activation is activated: at once
// when the running logic may, else between the frame's phases.
void ActivateForRendering(GOCamera& camera)
{
    if (camera.IsActive() || (camera.flags & GOGameObj::kFlagActivatePending) != 0)
        return;
    if (GEEngineMgr::IsOnMainThreadAndNoWorker("GLAPICamera::SetRenderCam", false))
        camera.Activate();
    else
        gpGameObjMgrPtr->PushObjActivateRequest(&camera, GOGameObjMgrBC::kRequestActivate);
}

void SetRenderCam(GameObjHandle handle, GetObjParams* params, uint32_t screen)
{
    if (screen >= GRCameraMgr::kScreens || gpCameraMgrPtr == nullptr)
        return;
    GOCamera* camera = GLFirstObjectOf<GOCamera>(handle, params, GAMEOBJ_CAMERA);
    if (camera == nullptr)
        return;
    ActivateForRendering(*camera);
    gpCameraMgrPtr->SetRenderCam(camera, screen);
}

GameObjHandle GetRenderCam(uint32_t screen)
{
    if (screen >= GRCameraMgr::kScreens || gpCameraMgrPtr == nullptr)
        return kNoGameObjHandle;
    GOCamera* camera = gpCameraMgrPtr->GetScreenGameCamera(screen);
    return camera != nullptr ? camera->GetHandle() : kNoGameObjHandle;
}

} // namespace

void GLAPICamera::InitAPI()
{
    mAPI.SetRenderCam = &SetRenderCam;
    mAPI.GetRenderCam = &GetRenderCam;
}
