// The platform part of the graphics manager: the renderer and the device,
// the frame (flip, one recording per render camera, then one chain of the
// camera buffers, movies and HUD per output), the camera passes and fog.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"
#include "nn/math.h"

class GRCamera;
class GRCameraBC;
class GRMainCamera;

class GRGraphicsMgrImp : public GRGraphicsMgrBase {
public:
    // Outputs of a frame: upper left eye, upper right eye, lower screen.
    static constexpr uint32_t kOutputs = 3;
    static constexpr uint32_t kTransparencyCapacity = 4096;
    // RenderCam's pass flags.
    static constexpr unsigned kPassOctrees = 0x1;
    static constexpr unsigned kPassObjects = 0x2;
    static constexpr unsigned kPassEmitters = 0x4;
    static constexpr unsigned kPassShadowReceivers = 0x10;
    static constexpr unsigned kPassTrails = 0x100;
    static constexpr unsigned kPassWebs = 0x10000;
    static constexpr unsigned kPassDecals = 0x20000;
    // Frames a released GPU object waits before it is destroyed.
    static constexpr unsigned kDelayedDeletionFrames = 2;
    static constexpr float kDefaultParallaxDepth = 5.0f;
    static constexpr float kDefaultParallaxLimit = 0.1f;

    // Records every pass of one camera into the active command buffer.
    void RenderCam(GRCamera* camera, unsigned passFlags);
    // Fog for a camera's passes; null turns fog off.
    void SetFog(const GRCamera* camera);

    GRRenderer& GetRenderer() { return mRenderer; }
    GRDeviceMgr& GetDevice() { return mDevice; }
    // The current screen's clear colour as the GPU's combiners take it
    // (0xRRGGBBAA, alpha 0).
    uint32_t GetCurrentScreenClearColorRGBA() const;
    bool IsBloom() const { return mucBloom != 0; }
    bool IsFogActive() const { return mucFogActive != 0; }
    void Get3DSParallax(float& depth, float& limit) const;
    void Set3DSParallax(float depth, float limit);
    float GetLastFrameClosestObject() const { return mfLastFrameClosest; }
    // The view of fragment lighting, set by each camera as its view begins.
    const nn::math::MTX34& GetFragLightMtx() const { return mFragLightMtx; }
    void SetFragLightMtx(const nn::math::MTX34& view) { mFragLightMtx = view; }

protected:
    // The frame, from the flip to delayed deletion.
    void PlatformRender();
    void RenderScreen(GRCameraBC* const* cameras, uint32_t count);
    void ChainCmdLists(GRCameraBC* const* upper, uint32_t upperCount, GRCameraBC* const* lower, uint32_t lowerCount);
    bool InitPlatform();

private:
    void RecordCamera(GRMainCamera* camera, bool first);
    void RecordUpperHUD();
    void ChainCamera(GRMainCamera* camera, unsigned output);
    void ChainBuffer(const GRCmdBuffer* buffer);
    void SetBloom(const GRCamera* camera);

    uint8_t mucBloom = 0;
    uint8_t mucFogActive = 0;
    float mafParallax[2] = {kDefaultParallaxDepth, kDefaultParallaxLimit};
    GRRenderer mRenderer;
    GRDeviceMgr mDevice;
    float mfLastFrameClosest = FLT_MAX;
    nn::math::MTX34 mFragLightMtx{};
};
