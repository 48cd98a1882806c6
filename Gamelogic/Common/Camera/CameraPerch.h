// The orbit camera of the hero's perch on a fixed point. Its angles count
// in the perch's frame and its point of interest turns with a bone of the
// hero. Its update is split: a logic step (input, rotation, orientation, a
// view report to the hero) that the perch module may run from its own
// update, and a placement step (position, collision, banking) in the
// manager's update. It enters from the view on screen and glides onto its
// orbit place, rises when looking steeply down, and holds where the perch
// animation left it until the player moves the camera.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

class CameraPerch : public Camera3rd {
public:
    // From the hero's perch module.
    static constexpr uint32_t kMsgPerchFrame = 0x88501D0B;
    static constexpr uint32_t kMsgPerchPoint = 0x23B5BA48;
    static constexpr uint32_t kMsgInputAllowed = 0xDA537C2A;
    static constexpr uint32_t kMsgSideYaw = 0xA975B724;
    static constexpr uint32_t kMsgBlendFromView = 0x6011FAB9;
    static constexpr uint32_t kMsgAnimationEnd = 0x999568B5;
    static constexpr uint32_t kMsgLogicStep = 0xABB3E3C3;
    static constexpr uint32_t kMsgHeroDisplacement = 0xAF3213E4;
    static constexpr uint32_t kMsgResetEntryOffset = 0xB4DB5765;
    // To the hero: the view report, and the perched hero frame (answered in
    // place).
    static constexpr uint32_t kMsgHeroUpdatePerch = 0x6D8EC8BF;
    static constexpr uint32_t kMsgHeroGetPerchedFrame = 0x5F82672B;
    static constexpr uint32_t kCameraBoneName = 0x5284488D;

    // Below this pitch the camera turns back about the anchor's right axis
    // and rises by kSteepRise times the tangent of the excess.
    static constexpr float kSteepPitch = -0.7853982f;
    static constexpr float kSteepRise = 0.1f;
    // The hold blends back to the orbit place at this rate while active.
    static constexpr float kHoldRate = 3.3333333f;
    // Squared lengths above this count as live.
    static constexpr float kLiveSquared = 1e-6f;
    // Entry rate: 1 plus this times the horizontal turn over pi.
    static constexpr float kEntryRateTurn = 3.5f;
    // Entry offset decay zones: near distance, far distance (up or
    // sideways), far distance of a drop, slow and fast speeds.
    static constexpr float kEntryNear = 0.075f;
    static constexpr float kEntryFar = 3.0f;
    static constexpr float kEntryFarBelow = 15.0f;
    static constexpr float kEntrySlow = 0.085f;
    static constexpr float kEntryFast = 4.5f;
    // The vertical part of a drop rises on its own: slow and fast speeds.
    static constexpr float kRiseSlow = 0.255f;
    static constexpr float kRiseFast = 13.5f;

    explicit CameraPerch(const BaseArgs* args);
    ~CameraPerch() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void EnterTransition(CamTransition* transition) override;
    using Camera3rd::UpdateTransition;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void HandleCameraControllerSwitchPending(ActiveCameraChangedData* data) override;
    void UpdatePOIOffset() override;
    void AttachToTarget() override;
    void Update3rdPosOri(float dt) override;
    bool UpdateInput(float dt) override;

    void UpdateAfterLogic(float dt);
    void UpdateAfterPhysic(float dt);
    void UpdateStampInterpolation(float dt);

    // What tests read back.
    bool IsEntryOffsetTaken() const;
    const BXVector3& GetEntryOffset() const { return mEntryOffset; }
    float GetEntryRate() const { return mfEntryRate; }
    float GetHoldBlend() const { return mfHoldBlend; }
    bool IsHoldRunning() const { return mbHoldRunning != 0; }
    bool IsLogicStepDeferred() const { return mbDeferredLogicStep != 0; }
    const BXVector3& GetHeldOffset() const { return mHeldOffset; }
    uint32_t GetCameraBone() const { return muiCameraBone; }
    void SetEntryOffsetForTest(const BXVector3& offset) { mEntryOffset = offset; }

protected:
    // Moves the entry offset toward zero by a step s.
    void DecayEntryOffset(float s);

private:
    float BlendCurve(float u) const;

    BXMatrix3 mViewAxes = BXMatrix3::sZero;
    BXVector3 mViewPos;
    uint32_t muiCameraBone = 0;
    uint8_t mbInputAllowed = 0;
    uint8_t mbActive = 0;
    uint8_t mbAnimationEndPending = 0;
    uint8_t mbHoldRunning = 0;
    uint8_t mbSideYaw = 1;
    uint8_t mbBlendFromView = 1;
    uint8_t mbDeferredLogicStep = 0;
    BXVector3 mHeldOffset;
    BXMatrix4 mPerchedHeroFrame;
    BXVector3 mEntryOffset;
    BXVector3 mPerchPoint;
    BXVector3 mHeroDisplacement;
    float mfHoldBlend = 1.0f;
    float mfEntryRate = 0.0f;
    BXMatrix3 mPerchFrame = BXMatrix3::sZero;
};

BaseObject* GLInstanciateCameraPerch(const BaseArgs* args, uint32_t* first, uint32_t* second);
