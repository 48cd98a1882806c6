#include "Engine/GameObj/GOCameraBC.h"

#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"

#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOScreenStandIn.h"

GOCameraBC::GOCameraBC(unsigned nameCrc)
    : GOGameObj(nameCrc, GAMEOBJ_CAMERA),
      fovAngle(std::numbers::pi_v<float> * 0.5f), pixelRect{0.0f, 0.0f, GOScreenStandIn::GetWidth(0),
                                                            GOScreenStandIn::GetHeight(0)}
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
    const float w = GOScreenStandIn::GetWidth(screen);
    const float h = GOScreenStandIn::GetHeight(screen);
    const GOCameraRect pixels{viewRect.x * w, viewRect.y * h, viewRect.width * w, viewRect.height * h};
    if (!(pixels == pixelRect))
        cameraFlags |= kFlagViewportChanged;
    pixelRect = pixels;
}

void GOCameraBC::SetAspectRatio(float ratio)
{
    aspectRatio = ratio == GOScreenStandIn::GetDefaultAspectRatio(screen) ? kDefaultAspectRatio : ratio;
}

float GOCameraBC::GetAspectRatio() const
{
    return aspectRatio == kDefaultAspectRatio ? GOScreenStandIn::GetDefaultAspectRatio(screen) : aspectRatio;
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
