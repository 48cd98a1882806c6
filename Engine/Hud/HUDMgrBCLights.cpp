// The HUD camera's lights: the HUD lights that reach the objects shown in
// this frame's 3D windows.
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Cameras/3ds/GRHudCamera.h"
#include "Engine/Hud/HUDMgrBC.h"

namespace {

// The object must be active and shown.
constexpr uint32_t kObjectFlagsNeeded = 0x1 | 0x80;
constexpr uint32_t kLightExcluded = 0x200000;
constexpr float kHudWeight = 1.0f;

// The array of a light: the first kind bit that holds.
GRCameraLights::Array ArrayOf(uint32_t lightFlags)
{
    if (lightFlags & GOLightBC::kKindPoint)
        return GRCameraLights::kPoint;
    if (lightFlags & GOLightBC::kKindSpot)
        return GRCameraLights::kSpot;
    if (lightFlags & GOLightBC::kKindAmbient)
        return GRCameraLights::kAmbient;
    if (lightFlags & GOLightBC::kKindGlobal)
        return GRCameraLights::kGlobalB;
    if (lightFlags & GOLightBC::kKindProjector)
        return GRCameraLights::kBox;
    return GRCameraLights::kDirectional;
}

bool LightsHud(const GOLight& light, unsigned lightMask)
{
    return (light.flags & kObjectFlagsNeeded) == kObjectFlagsNeeded && !(light.lightFlags & kLightExcluded) &&
           (light.effectMask & lightMask) != 0 && (light.lightFlags & GOLightBC::kFlagLit) != 0;
}

} // namespace

// A full array drops the light for this frame.
void HUDMgrBC::UpdateHudCamera(unsigned lightMask)
{
    GRCameraLights& lights = mpHudCamera->mLights;
    lights.Clear();
    if (lightMask == 0)
        return;
    BUScopedLock lock(mHudLightsLock);
    for (unsigned i = 0; i < mHudLights.GetCount(); ++i) {
        GOLight* light = mHudLights[i];
        if (!LightsHud(*light, lightMask))
            continue;
        light->cameraFade = kHudWeight;
        GRLight entry;
        entry.mpLight = light;
        entry.muiLightMask = light->effectMask;
        entry.mPosition = light->worldMatrix.GetRow(3);
        entry.mfRangeEnd = light->range;
        entry.mfCameraFade = kHudWeight;
        lights.Append(ArrayOf(light->lightFlags), entry);
    }
}
