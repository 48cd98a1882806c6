// A lit test world: a game-object manager and a visibility manager of its
// own, lights made in them, and a portable render camera whose clip camera
// sees the box [-100, 100] around the origin.
#pragma once

#include <memory>

#include "../../GameObj/GOGameObjTestFixture.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "../Clipping/GRClipTestWorld.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"

class LitWorld : public GOGameObjTestFixture {
protected:
    static constexpr float kWorldHalf = 100.0f;
    static constexpr float kQuarterTurn = 1.5707964f;

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        gpClippingMgrPtr = &mClipping;
        mCamera.muiTypeMask = CAMERA_MAIN;
        mCamera.muiRenderCamMask = 0x1;
        mCamera.mfFov = kQuarterTurn;
    }

    // The manager deletes the lights, which leave the visibility manager.
    void TearDown() override
    {
        GOGameObjTestFixture::TearDown();
        if (mCamera.muiClipCamHandle != GRCameraBC::kNone)
            mClipping.FreeClipCam(mCamera.muiClipCamHandle);
        gpClippingMgrPtr = nullptr;
    }

    // A listed light (registered when active) of the kind at the position, lit (a
    // positive intensity), aiming along +z.
    GOLight* Light(uint32_t kind, const BUVector3& position, float intensity = 1.0f, float range = 6.0f,
                   bool active = true)
    {
        GOLight* light = new GOLight(0);
        light->lightFlags = kind | GOLightBC::kFlagLit;
        light->intensity = intensity;
        light->color = BUVector3(1.0f, 1.0f, 1.0f);
        light->rangeStart = 1.0f;
        light->range = range;
        light->effectMask = 0x1;
        light->cameraFadeDistances[0] = light->cameraFadeDistances[1] = 3.4e38f;
        light->worldMatrix.SetIdentity();
        light->worldMatrix.SetRow(3, position);
        if (active)
            light->flags |= GOGameObj::kFlagsFullyActive;
        light->GetHandle();
        mManager->Register(light); // registers it too, being active
        return light;
    }

    // Clips the world for the camera placed at position.
    void Clip(const BUVector3& position)
    {
        if (mCamera.muiClipCamHandle == GRCameraBC::kNone)
            mCamera.muiClipCamHandle = mClipping.AllocClipCam();
        GRClipCam* cam = mClipping.GetClipCam(mCamera.muiClipCamHandle);
        const BUVector3 min(-kWorldHalf, -kWorldHalf, -kWorldHalf);
        const BUVector3 max(kWorldHalf, kWorldHalf, kWorldHalf);
        const std::vector<BUPlane> planes = GRClipTestWorld::BoxPlanes(min, max);
        std::copy(planes.begin(), planes.end(), cam->maPlanes);
        cam->muiPlaneCount = uint32_t(planes.size());
        cam->muiFlags = GRClipCam::kFlagMainView;
        cam->muiCamMask = mCamera.muiRenderCamMask;
        cam->mDistanceOrigin = position;
        cam->mfDistanceScale = 1.0f;
        mCamera.mPosition = position;
        mClipping.Clip();
    }

    // A frame's light work for the camera: global lists, clip, arrays.
    void Frame(const BUVector3& cameraPosition = BUVector3(0, 0, 0))
    {
        mLights.Update();
        Clip(cameraPosition);
        mLights.UpdateCameraAfterClipping(&mCamera);
    }

    GRLightSelection SelectFor(const BUSphere& sphere, unsigned mask = 0x1)
    {
        GRLightSelection selection;
        GRLightsMgrImp::SelectLights(&mCamera, mask, GRLightsMgrImp::PointLightIntensitySphere,
                                     GRLightsMgrImp::SpotLightIntensitySphere, &sphere, &selection);
        return selection;
    }

    GRClippingMgrImp mClipping;
    GRLightsMgrImp mLights;
    GRCameraBC mCamera;
};
