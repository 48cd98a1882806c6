// Orbit cameras of the hero's web actions and of mini-boss fights.
// - CameraWebRushBack orbits in the frame the hero's rush-back module gives
//   it (starting behind the hero at the rest pitch) and casts its collision
//   ray from beside the hero's camera bone.
// - CameraWebShotGround is the web shot's camera: it keeps its own blend time
//   when the manager imposes one.
// - CameraMiniBoss is the orbit camera under its own class name, so that
//   level data can place and register it separately.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraWebRushBack : public Camera3rd {
public:
    // From the hero's rush-back module: the frame to orbit in (rows right,
    // up, forward).
    static constexpr uint32_t kMsgRushBackFrame = 0xD2193A2E;
    // Asked of the anchor: its camera bone (u32, preset to "none").
    static constexpr uint32_t kMsgAnchorGetCameraBone = 0x0F41D90F;
    static constexpr uint32_t kNoCameraBone = 0xFFFFFFFFu;
    // The collision ray starts this far to the hero's right and up from the
    // camera bone.
    static constexpr float kRayOriginRight = 0.5f;
    static constexpr float kRayOriginUp = 0.3f;

    explicit CameraWebRushBack(const BaseArgs* args);
    ~CameraWebRushBack() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    using Camera3rd::UpdateTransition;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void AttachToTarget() override;
    bool HandlePhysicCollision(float dt, PSRayIntersectionOut* out) override;

    // What tests read back.
    const BXMatrix3& GetRushBackFrame() const { return mRushBackFrame; }

private:
    BXMatrix3 mRushBackFrame = BXMatrix3::sZero;
};

class CameraWebShotGround : public Camera3rd {
public:
    explicit CameraWebShotGround(const BaseArgs* args);
    ~CameraWebShotGround() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateActive(float dt) override;
};

class CameraMiniBoss : public Camera3rd {
public:
    explicit CameraMiniBoss(const BaseArgs* args);
    ~CameraMiniBoss() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
};

BaseObject* GLInstanciateCameraWebRushBack(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraWebShotGround(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraMiniBoss(const BaseArgs* args, uint32_t* first, uint32_t* second);
