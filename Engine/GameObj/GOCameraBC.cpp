#include "Engine/GameObj/GOCameraBC.h"

#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"

#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRScreens.h"

namespace {

struct ScreenSize {
    float width;
    float height;
};

// A screen's size in pixels as the graphics manager publishes it, or the
// screens' own sizes before it does. The screen comes from a camera record:
// one past the lower screen reads as the upper.
ScreenSize GetScreenSize(uint8_t screen)
{
    const uint32_t index = screen == SCREEN_BOTTOM ? SCREEN_BOTTOM : SCREEN_TOP;
    if (gpGraphicsMgrPtr != nullptr && gpGraphicsMgrPtr->GetScreenWidth(index) != 0)
        return {float(gpGraphicsMgrPtr->GetScreenWidth(index)), float(gpGraphicsMgrPtr->GetScreenHeight(index))};
    const uint32_t width = index == SCREEN_BOTTOM ? GRGraphicsMgrImp::kLowerWidth : GRGraphicsMgrImp::kUpperWidth;
    return {float(width), float(GRGraphicsMgrImp::kScreenHeight)};
}

float GetDefaultAspectRatio(uint8_t screen)
{
    const ScreenSize size = GetScreenSize(screen);
    return size.width / size.height;
}

} // namespace

GOCameraBC::GOCameraBC(unsigned nameCrc)
    : GOGameObj(nameCrc, GAMEOBJ_CAMERA),
      fovAngle(std::numbers::pi_v<float> * 0.5f), pixelRect{0.0f, 0.0f, GetScreenSize(SCREEN_TOP).width,
                                                            GetScreenSize(SCREEN_TOP).height}
{}

void GOCameraBC::Load(const CMChunkGOCamera& record)
{
    cameraFlags = record.U32(0);
    const float nearPlane = record.F32(4);
    const float farPlane = record.F32(8);
    if (nearPlane > 0.0f)
        nearClip = nearPlane;
    if (farPlane > 0.0f && farPlane > nearClip)
        farClip = farPlane;
    const uint8_t recordScreen = record.U8(16);
    if (recordScreen != screen) {
        screen = recordScreen;
        cameraFlags |= kFlagViewportChanged;
    }
    fovAngle = record.F32(12);
}

// Sets the changed flag when the pixel viewport moves; never clears it.
void GOCameraBC::RenderUpdate()
{
    const ScreenSize size = GetScreenSize(screen);
    const float w = size.width;
    const float h = size.height;
    const GOCameraRect pixels{viewRect.x * w, viewRect.y * h, viewRect.width * w, viewRect.height * h};
    if (!(pixels == pixelRect))
        cameraFlags |= kFlagViewportChanged;
    pixelRect = pixels;
}

void GOCameraBC::SetAspectRatio(float ratio)
{
    aspectRatio = ratio == GetDefaultAspectRatio(screen) ? kDefaultAspectRatio : ratio;
}

float GOCameraBC::GetAspectRatio() const
{
    return aspectRatio == kDefaultAspectRatio ? GetDefaultAspectRatio(screen) : aspectRatio;
}

// The clip camera, the render-camera mask and the screen keep the copy's defaults.
GOGameObj* GOCameraBC::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    BU_ASSERT(target != nullptr, "the final class makes the copy");
    GOCameraBC& copy = *static_cast<GOCameraBC*>(target);
    copy.viewRect = viewRect;
    copy.windowRect = windowRect;
    copy.pixelRect = pixelRect;
    copy.cameraFlags = cameraFlags;
    copy.aspectRatio = aspectRatio;
    copy.fovAngle = fovAngle;
    copy.nearClip = nearClip;
    copy.farClip = farClip;
    return GOGameObj::Copy(args, flag, package, target);
}
