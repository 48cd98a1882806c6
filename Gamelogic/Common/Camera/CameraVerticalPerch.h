// Orbit cameras of the hero's perches on objects that are not fixed points.
// - CameraVerticalPerch turns with the orbit angles but travels at a fixed
//   speed to the hero's camera bone instead of taking the orbit position;
//   it cuts in from the old view and reports its view and turning speeds.
// - CameraMovingPerch measures its angles in the moving anchor's frame,
//   reports its view, and holds still while it is being replaced.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

// The vertical-perch camera's view report to the hero.
struct VerticalPerchViewData {
    float mafAxes[9];
    float mfYawSpeed;
    float mfPitchSpeed;
    float mfPitch;
};
static_assert(sizeof(VerticalPerchViewData) == 48);

// The perch cameras' view report to the hero: axes, yaw, pitch.
struct PerchViewData {
    float mafAxes[9];
    float mfYaw;
    float mfPitch;
};
static_assert(sizeof(PerchViewData) == 44);

class CameraVerticalPerch : public Camera3rd {
public:
    // Name of the hero's bone the camera travels to.
    static constexpr uint32_t kCameraBoneName = 0x5284488D;
    // Sent to the hero every update.
    static constexpr uint32_t kMsgHeroVerticalPerchView = 0xC7B4647F;
    // Travel speed toward the bone, units per second.
    static constexpr float kTravelSpeed = 3.0f;

    explicit CameraVerticalPerch(const BaseArgs* args);
    ~CameraVerticalPerch() override;

    void Init() override;
    void UpdateActive(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    void UpdatePosition(float dt);

    uint32_t GetCameraBone() const { return muiCameraBone; }

private:
    uint32_t muiCameraBone = 0;
};

class CameraMovingPerch : public Camera3rd {
public:
    // From the hero's perch module: swallowed.
    static constexpr uint32_t kMsgLogicStep = 0xABB3E3C3;
    static constexpr uint32_t kMsgInputAllowed = 0xDA537C2A;
    // Sent to the hero every update.
    static constexpr uint32_t kMsgHeroMovingPerchView = 0x59E12933;

    explicit CameraMovingPerch(const BaseArgs* args);
    ~CameraMovingPerch() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    void ManageUpReference() override;
};

// The hero's bone of the name (0 without a hero), and its world frame
// (identity at the origin when missing).
uint32_t HeroBoneIndex(uint32_t name);
void HeroBoneFrame(uint32_t bone, BXMatrix3* axes, BUVector3* pos);

// Fills a view report's nine axis floats: right, up, forward.
void PerchAxesToFloats(const BXMatrix3& axes, float* out);

BaseObject* GLInstanciateCameraVerticalPerch(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraMovingPerch(const BaseArgs* args, uint32_t* first, uint32_t* second);
