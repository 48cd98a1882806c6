// A camera manager of its own for tests that only need render cameras to
// exist (positions, fields of view, the main-camera mask), with a
// visibility manager when the test has none.
#pragma once

#include <memory>

#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"

class TestRenderCameras {
public:
    TestRenderCameras()
    {
        if (gpClippingMgrPtr == nullptr) {
            mpClipping = std::make_unique<GRClippingMgrImp>();
            gpClippingMgrPtr = mpClipping.get();
        }
        gpCameraMgrPtr = &mMgr;
    }
    ~TestRenderCameras()
    {
        mMgr.FreeCameras(true);
        gpCameraMgrPtr = nullptr;
        if (mpClipping != nullptr)
            gpClippingMgrPtr = nullptr;
    }
    TestRenderCameras(const TestRenderCameras&) = delete;
    TestRenderCameras& operator=(const TestRenderCameras&) = delete;

    // An enabled main camera in a screen's slot (made on first use), as its
    // last update left it.
    GRCameraBC* Place(unsigned slot, const BUVector3& position, float fieldOfView)
    {
        GRCameraBC* camera = mMgr.GetCameraInSlot(slot);
        if (camera == nullptr)
            camera = mMgr.GetCamera(mMgr.AllocCam(slot, CAMERA_MAIN));
        camera->mPosition = position;
        camera->mfFov = fieldOfView;
        camera->muiFlags |= GRCameraBC::kFlagEnabled;
        return camera;
    }

    GRCameraMgr mMgr;

private:
    std::unique_ptr<GRClippingMgrImp> mpClipping;
};
