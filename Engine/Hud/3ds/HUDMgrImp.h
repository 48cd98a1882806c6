// Platform part of the HUD manager: the per-screen preparation the renderer
// calls before it draws a screen's HUD (3D windows counted and bounded,
// the HUD camera's lights refilled, the stereo camera's matrices computed),
// and the stereo camera whose parallax it applies to the upper screen.
#pragma once

#include <cstdint>

#include <nn/ulcd.h>

#include "Engine/Hud/HUDMgrBC.h"

class BURect;

class HUDMgrImp : public HUDMgrBC {
public:
    HUDMgrImp();
    ~HUDMgrImp() override;

    HUDWindow* RenderRoot(Screens_e screen, BURect* rect3D);
    void UpdateHuds(HUDWindow* window, BURect* rect3D, unsigned* lightMask);

    uint32_t Get3DWindowCount() const { return mui3DWindowCount; }
    nn::ulcd::CTR::StereoCamera& GetStereoCamera() { return mStereoCamera; }
    // The factor given to the stereo camera by the last RenderRoot.
    float GetLastStereoFactor() const { return mfLastStereoFactor; }

private:
    uint32_t mui3DWindowCount = 0;
    nn::ulcd::CTR::StereoCamera mStereoCamera;
    float mfLastStereoFactor = 0.0f;
};
