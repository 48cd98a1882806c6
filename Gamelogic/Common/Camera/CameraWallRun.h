// Orbit cameras of the hero's runs along walls and ledges.
// - CameraWallRun measures its angles in a reference frame lying on the wall
//   (forward up the wall, up out of it) and turns that frame upright,
//   looking over the edge, once the hero tops out and the wall is no longer
//   under him. It blends in without sinking below the view it starts from,
//   smooths the jumps of play-and-move animations, and rides along with the
//   incoming camera while it is being replaced.
// - CameraWallRunDestroyer only rides along while being replaced.
// - CameraLedgeRun always swings its automatic yaw toward the anchor's
//   facing, moving or not.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraWallRun : public Camera3rd {
public:
    // From the hero's wall-run module: topping out over the upper edge
    // (byte).
    static constexpr uint32_t kMsgTopOut = 0x54EFC85F;
    // Hold still while being replaced (byte).
    static constexpr uint32_t kMsgFreezeOut = 0x9C6F65F3;
    // Name of the hero's wall-crawl camera object: after it the reference
    // frame starts on the wall.
    static constexpr uint32_t kWallCrawlCameraName = 0x6416873D;
    // The reference frame turns toward its target at this gain.
    static constexpr float kFrameGain = 3.0f;
    // Top-out probe: how far into the wall, and the environment it meets.
    static constexpr float kProbeLength = 10.0f;
    static constexpr uint32_t kProbeEnvironmentMask = 4;
    // The point of interest moves this much further ahead during a top-out,
    // at this gain.
    static constexpr float kTopOutDepth = 2.0f;
    static constexpr float kDepthGain = 2.5f;
    // Play-and-move glide: rate of the blend (0.8 s).
    static constexpr float kPlayAndMoveRate = 1.25f;
    // Transition floor: how far ahead of the hero (per second of blend) the
    // low-target test looks.
    static constexpr float kLowTargetLookAhead = 22.0f;

    explicit CameraWallRun(const BaseArgs* args);
    ~CameraWallRun() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    using Camera3rd::UpdateTransition;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void AttachToTarget() override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;
    bool ClampAngleX() override;
    void ManageUpReference() override;

    // What tests read back.
    bool IsTopOut() const { return mbTopOut != 0; }
    bool IsLowTarget() const { return mbLowTarget != 0; }
    bool IsWallLost() const { return mbWallLost != 0; }
    bool IsPlayAndMoveBlending() const { return mbPlayAndMoveBlend != 0; }
    float GetPlayAndMoveTimer() const { return mfPlayAndMoveTimer; }
    const BXVector3& GetFollowOffset() const { return mFollowOffset; }
    const BXMatrix3& GetTopOutFrame() const { return mTopOutFrame; }
    const BXVector3& GetPoiOffsetParam() const { return mPoiOffset; }

private:
    // The controller's blend curve at u.
    float BlendCurve(float u) const;

    uint8_t mbTopOut = 0;
    uint8_t mbLowTarget = 0;
    uint8_t mbFreezeOut = 0;
    BXMatrix3 mSourceAxes = BXMatrix3::sZero;
    BXVector3 mSourcePos;
    BXMatrix3 mPlayAndMoveStartAxes = BXMatrix3::sZero;
    BXVector3 mPlayAndMoveStartPos;
    float mfPlayAndMoveTimer = 0.0f;
    BXVector3 mFollowOffset;
    uint8_t mbTakeFollowOffset = 0;
    BXMatrix3 mTopOutFrame = BXMatrix3::sZero;
    uint8_t mbWallLost = 0;
    uint8_t mbPlayAndMoveBlend = 0;
};

class CameraWallRunDestroyer : public Camera3rd {
public:
    explicit CameraWallRunDestroyer(const BaseArgs* args);
    ~CameraWallRunDestroyer() override;

    void EnterActive() override;
    void UpdateActiveOut(float dt) override;

    const BXVector3& GetFollowOffset() const { return mFollowOffset; }

private:
    BXVector3 mFollowOffset;
    uint8_t mbTakeFollowOffset = 0;
};

class CameraLedgeRun : public Camera3rd {
public:
    explicit CameraLedgeRun(const BaseArgs* args);
    ~CameraLedgeRun() override;

    float ComputeRefVectorForRotationX(BXVector3& out) override;
};

BaseObject* GLInstanciateCameraWallRun(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraWallRunDestroyer(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateCameraLedgeRun(const BaseArgs* args, uint32_t* first, uint32_t* second);
