// The hero's camera while he clings motionless to a wall. Its view is two
// look angles (yaw about the wall's up axis, pitch) relative to the wall
// frame the hero sends; the position is the wall position plus an offset
// that depends on the look and a local offset that settles to a fixed
// length. It starts exactly at the view on screen and blends to its own
// view only once something moves the look, slows the look near the ends of
// its ranges and near a wall beside the hero's head, turns by itself toward
// look-at targets, and reports its view to the hero every frame so that the
// hero's head can follow it.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// What the camera reports to the hero every update.
struct WallIdleViewData {
    BXMatrix4 mView;
    float mfHorizontalEdge;
    float mfVerticalEdge;
    float mfBlendRatio;
};
static_assert(sizeof(WallIdleViewData) == 76);

class CameraWallIdle : public BaseCameraController {
public:
    // From the hero's wall-idle module.
    static constexpr uint32_t kMsgWallRecord = 0x1D7A834C;
    static constexpr uint32_t kMsgGetReferenceFrame = 0x4C5D27F2;
    static constexpr uint32_t kMsgSetYawLimits = 0xE782F5AA;
    static constexpr uint32_t kMsgStartAtWallView = 0xB0DACE32;
    static constexpr uint32_t kMsgStartCentred = 0x057B96E6;
    static constexpr uint32_t kMsgSetBlendTime = 0xD0DDE073;
    static constexpr uint32_t kMsgReportUnblended = 0x7C04B12E;
    static constexpr uint32_t kMsgLookAtImmediate = 0x02E48463;
    static constexpr uint32_t kMsgLookAt = 0xD538A36A;
    static constexpr uint32_t kMsgCameraPanToPoint = 0xEAC7FC21;
    // To the hero.
    static constexpr uint32_t kMsgHeroGetWallCameraBone = 0x0F41D90F;
    static constexpr uint32_t kMsgHeroWallView = 0xB9082769;
    static constexpr uint32_t kMsgHeroTargetReached = 0x76D8F63E;

    // Logic inputs.
    static constexpr uint32_t kInputCamReset = 69;
    static constexpr uint32_t kInputCamMoveLeft = 85;
    static constexpr uint32_t kInputCamMoveRight = 86;
    static constexpr uint32_t kInputActivateGyro = 87;

    // Blend from the entry view, seconds.
    static constexpr float kDefaultBlendTime = 0.4f;
    // Yaw limits in degrees once the hero has sent them.
    static constexpr float kWallMinYawDeg = -179.0f;
    static constexpr float kWallMaxYawDeg = 0.0f;
    // Pitch limits, radians (80 degrees).
    static constexpr float kPitchLimit = 1.3962634f;
    // Look speed: 11.25 degrees per second at a limit, 120 away from them;
    // the slow zone is 12 % of the range at each end.
    static constexpr float kMinLookSpeed = 0.19634955f;
    static constexpr float kLookSpeedRange = 1.8980457f;
    static constexpr float kEdgeZone = 0.12f;
    static constexpr float kEdgeZoneInverse = 8.3333334f;
    static constexpr float kEdgeStart = 0.88f;
    // A reset press is a tap of at most this long.
    static constexpr float kResetTapTime = 0.25f;
    // Squared stick beyond which a cancellable look-at is abandoned, and at
    // or below which a pending one is taken.
    static constexpr float kCancelLookAtInput = 0.3f;
    static constexpr float kTakeLookAtInput = 0.1f;
    // Automatic turns: gain, and the squared distance that counts as there.
    static constexpr float kTargetGain = 6.2831855f;
    static constexpr float kTargetReached = 1e-5f;
    // Side clearance probe beside the camera bone.
    static constexpr float kSideRayLength = 0.6f;
    static constexpr float kSideRayStartOffset = 0.15f;
    static constexpr float kSideFreeFraction = 0.6666666f;
    static constexpr float kSideFractionScale = 2.9999998f;
    static constexpr uint32_t kSideRayEnvironmentMask = 1;
    // Local offset: its settled length, and how the pitch shortens it.
    static constexpr float kLocalOffsetLength = 0.83095f;
    static constexpr float kLocalOffsetPitchReduction = 0.99f;
    // Wall view offsets: at the full wall view, and when starting centred.
    static constexpr float kWallViewRight = 0.2371978f;
    static constexpr float kWallViewUp = 0.98034138f;
    static constexpr float kWallViewForward = -0.0001488f;
    static constexpr float kCentredUp = 0.829937f;

    explicit CameraWallIdle(const BaseArgs* args);
    ~CameraWallIdle() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    void ExitActive() override;
    void OnUnregistered() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void ExitTransition() override;

    // Look speeds (radians per second) of both axes; edge gets the slow-down
    // factors when given.
    BXVector2 GetLookSpeed(const BXVector2& look, const BXVector2& input, BXVector2* edge) const;
    static float GetLookSpeed(const float& value, const float& input, const float& min, const float& max,
                              float* edge);
    // Keeps the look inside its elliptic range; returns how far out it was
    // (1 on the limit).
    float ClampLookAngle(BXVector2& look) const;
    void ComputeFinalPos(BXMatrix4& out, const BXMatrix3& frame, bool blend) const;
    BXVector3 GetLocalPosOffset(const BXVector2& look, const BXVector3& offset, float time) const;
    static BXVector3 GetWorldPosOffset(const BXVector2& look, const BXMatrix3& frame);
    static BXVector3 GetWorldPosOffset(const BXVector3& direction, const BXVector3& forward, const BXVector3& up);
    static BXVector2 GetSphericalPos(const BXVector3& v);
    BXVector3 GetInterpolatedPos(const BXVector3& p) const;
    // Factor of the horizontal look speed: 0 when a wall is close beside
    // the hero's head on the side looked to.
    float GetHoriHeroWallDistRatio(float input) const;

    // What tests read back.
    const BXVector2& GetLook() const { return mLook; }
    const BXVector2& GetLookTarget() const { return mLookTarget; }
    bool IsMovingToTarget() const { return mbMovingToTarget != 0; }
    float GetBlendTimer() const { return mfBlendTimer; }
    float GetWallBlendTime() const { return mfWallBlendTime; }
    const BXVector3& GetLocalOffset() const { return mLocalOffset; }
    bool IsLookAtPending() const { return mbLookAtPending != 0; }
    bool IsLookAtCancellable() const { return mbLookAtCancellable != 0; }
    float GetMinYawDeg() const { return mfMinYawDeg; }
    float GetMaxYawDeg() const { return mfMaxYawDeg; }

private:
    // The wall frame of the hero's record.
    BXMatrix3 RecordFrame() const;
    BXVector3 RecordPosition() const;
    // The look-at vector as (yaw, pitch) in the wall frame.
    BXVector2 LookAtTarget() const;
    // The ±90 degree view of the reset tap and of starting centred.
    BXVector2 CentredLook() const;
    BXVector3 BoneWorldPos(uint32_t bone) const;
    void SendToHero(uint32_t id, void* data) const;

    BXVector3 mEntryPos;
    BXMatrix3 mWallFrame = BXMatrix3::sZero;
    BXMatrix3 mEntryAxes = BXMatrix3::sZero;
    BXMatrix4 mHeroWallRecord;
    BXVector2 mLook;
    BXVector2 mLookTarget;
    float mfMinYawDeg = 0.0f;
    float mfMaxYawDeg = 0.0f;
    uint8_t mbMovingToTarget = 0;
    float mfBlendTimer = 0.0f;
    float mfWallBlendTime = kDefaultBlendTime;
    BXVector3 mLocalOffset;
    uint8_t mbStartAtWallView = 0;
    uint8_t mbStartCentred = 0;
    uint8_t mbBlendTimeGiven = 0;
    uint8_t mbReportUnblended = 0;
    uint8_t mbLookAtPending = 0;
    uint8_t mbLookAtImmediate = 0;
    uint8_t mbLookAtCancellable = 0;
    BXVector3 mLookAtVector;
    uint32_t muiCameraBone = kNoBone;
    BXVector3 mBoneToCamera;
    float mfResetHoldTime = 0.0f;
};

BaseObject* GLInstanciateCameraWallIdle(const BaseArgs* args, uint32_t* first, uint32_t* second);
