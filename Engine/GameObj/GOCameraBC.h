// Portable part of the camera object (game-object type 261): the placed
// description of a view. Its world matrix gives position and orientation;
// it carries the projection, the part of the screen it covers, the screen
// it renders to and a render-camera mask. Render cameras read it; it does
// not render.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOGameObj.h"

struct CMChunkGOCamera;

// x, y, width and height.
struct GOCameraRect {
    float x;
    float y;
    float width;
    float height;

    bool operator==(const GOCameraRect&) const = default;
};

class GOCameraBC : public GOGameObj {
public:
    // cameraFlags: orthographic; off-centre through windowRect; the viewport
    // or screen changed (for the render camera to see); handed on to the
    // render camera.
    static constexpr uint32_t kFlagOrthographic = 0x8;
    static constexpr uint32_t kFlagOffCentre = 0x80;
    static constexpr uint32_t kFlagViewportChanged = 0x10000000;
    static constexpr uint32_t kFlagRenderCamPass = 0x20000000;
    static constexpr float kDefaultAspectRatio = -1.0f;
    static constexpr float kDefaultNearClip = 0.2f;
    static constexpr float kDefaultFarClip = 20.0f;
    static constexpr uint32_t kAllRenderCams = 0xFFFFFFFFu;

    explicit GOCameraBC(unsigned nameCrc);

    void Load(const CMChunkGOCamera& record);
    void RenderUpdate();
    void SetAspectRatio(float ratio);
    float GetAspectRatio() const;
    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;

    float fovAngle;
    float aspectRatio = kDefaultAspectRatio;
    float nearClip = kDefaultNearClip;
    float farClip = kDefaultFarClip;
    GOCameraRect viewRect{0.0f, 0.0f, 1.0f, 1.0f};
    GOCameraRect windowRect{0.0f, 0.0f, 1.0f, 1.0f};
    GOCameraRect pixelRect;
    uint32_t cameraFlags = 0;
    GOGameObj* clipCamObject = nullptr;
    uint32_t renderCamMask = kAllRenderCams;
    uint8_t screen = 0;
};
