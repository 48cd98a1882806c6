// The render camera of a screen: per-eye views and projections (a stereo
// pair on the upper screen through the platform's stereo camera, one
// quarter-turned view elsewhere), its own command buffer, and the begin,
// passes and end of a view in it.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Cameras/GRCamera.h"
#include "nn/math.h"
#include "nn/ulcd.h"

class GO3dObj;
class GRCmdBuffer;
struct GRRenderTarget;

class GRMainCamera : public GRCamera {
public:
    static constexpr uint32_t kCmdBufferBytes = 261120;
    static constexpr uint32_t kCmdBufferRequests = 512;
    // Every pass of the camera.
    static constexpr unsigned kAllPasses = 0x00FFFFFF;
    // Pixels of the portrait hardware frame buffer, per screen.
    static constexpr uint32_t kDisplayWidth[2] = {240, 240};
    static constexpr uint32_t kDisplayHeight[2] = {400, 320};

    GRMainCamera();
    ~GRMainCamera() override;

    void SetupParallaxMatrices() override;
    void SetupNormalMatrices() override;
    // Viewport, stereo camera, and the command buffer the first time.
    void Init(GOCamera* unused) override;
    // Always true; the viewport is kept inside the owner's screen.
    bool Update() override;
    void Render() override;
    // The eye's constants: register 0 says which eye, 1 to 4 its projection.
    void SetupCam(unsigned eye) override;
    void ViewBegin() override;
    void ViewEnd() override;

    // The fragment-lighting view of the current screen into the graphics manager.
    void SetupFragLightMtx();
    // The viewport turned into the portrait frame buffer of target.
    void ResetViewport(const GRRenderTarget& target);

    GRCmdBuffer* GetCmdBuffer() const { return mpCmdBuffer; }

    // This frame's 3D objects whose shadows the camera draws (in the frame's buffer).
    GO3dObj** mppShadowObjs = nullptr;
    uint32_t muiShadowObjCount = 0;
    const nn::math::MTX44& GetEyeView(unsigned eye) const { return maEyeViews[eye == 0 ? 0 : 1]; }
    const nn::math::MTX44& GetEyeProjection(unsigned eye) const { return maEyeProjections[eye == 0 ? 0 : 1]; }

protected:
    nn::math::MTX44 maEyeViews[2];
    nn::math::MTX44 maEyeProjections[2];
    nn::ulcd::CTR::StereoCamera mStereoCamera;
    GRCmdBuffer* mpCmdBuffer = nullptr;
};
