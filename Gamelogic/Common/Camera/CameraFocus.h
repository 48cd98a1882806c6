// A level camera that frames the hero together with a focus target (a level
// object, one of its bones, or a fixed point): it stands behind the hero on
// the line toward the target, with a distance and offsets keyed by how far
// apart the two are, and moves and turns through the camera move helper.
// The player may look around within limits; holding the camera stick makes
// it step aside for a while or hand the view to a named delegate camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraMoveHelper.h"
#include "Gamelogic/Common/Helper/LoosePositionHelper.h"

namespace ParamDescBlocks {
// Framing for one distance between the hero and the focus target.
struct CameraFocusSubParamsArgs {
    uint32_t muiSize;
    uint32_t mauiUnused[2];
    float mafCameraOffset[3];
    float mafLookAtOffset[3];
    float mfDistanceKey;
    float mfCameraDistance;
    float mfLookSpeed;
    float mfFreeLookYawLimit;
    float mfFreeLookPitchLimit;
    float mfFOV;
};
static_assert(sizeof(CameraFocusSubParamsArgs) == 60);
} // namespace ParamDescBlocks

class CameraFocus : public BaseCameraController {
public:
    using SubParams = ParamDescBlocks::CameraFocusSubParamsArgs;

    static constexpr size_t kArgFocusObject = 108;
    static constexpr size_t kArgFixedPoint = 112;
    static constexpr size_t kArgFraming = 124;
    static constexpr size_t kArgFreeLook = 128;
    static constexpr size_t kArgFramingUp = 132;
    static constexpr size_t kArgFocusBone = 144;
    static constexpr size_t kArgLowDepression = 148;
    static constexpr size_t kArgHighDepression = 152;
    static constexpr size_t kArgClampMode = 156;
    static constexpr size_t kArgDelegate = 160;
    static constexpr size_t kArgQuietTime = 164;
    static constexpr size_t kArgStickThreshold = 168;
    static constexpr size_t kArgDelegationAllowed = 172;
    static constexpr size_t kArgFOVBlend = 176;
    static constexpr size_t kArgHeroAnchorBone = 180;
    static constexpr size_t kArgTrackerMaxLag = 184;
    static constexpr size_t kArgTrackerDirections = 196;
    static constexpr size_t kArgTrackerRate = 208;
    static constexpr size_t kArgPOIOffset = 212;
    static constexpr size_t kArgDamping = 224;

    static constexpr uint32_t kMsgEnableTrackerLooseness = 0x1B848318;
    static constexpr uint32_t kMsgResetFocus = 0x29BD8505;
    static constexpr uint32_t kMsgSetFocusOnTarget = 0x4A549C91;
    static constexpr uint32_t kMsgSetFocusPoint = 0xD225A16C;
    static constexpr uint32_t kMsgCheckDelegate = 0xC6C5DF5D;

    static constexpr uint32_t kNoName = 0xFFFFFFFF;
    static constexpr float kMoveSpeed = 90.0f;
    static constexpr float kBlendInMoveSpeed = 10000.0f;
    static constexpr float kCollisionRate = 2.0f;
    // Free-look offsets return toward 0 at this many times their size a second.
    static constexpr float kFreeLookReturnRate = 1.2566371f;
    // A focus target moving less than this (radians, seen from the camera)
    // leaves the damped framing still.
    static constexpr float kDampingDeadBand = 0.00872665f;
    static constexpr float kMinLength = 1e-6f;
    static constexpr float kMinFlatLength = 0.001f;
    // At activation the focus direction is at least this far out.
    static constexpr float kMinActivationReach = 1.5f;
    // Points kept in view above the focus target and above the hero.
    static constexpr float kFocusTopHeight = 3.0f;
    static constexpr float kHeroLowHeight = 1.0f;
    static constexpr float kHeroHighHeight = 1.5f;
    // No field of view requested.
    static constexpr uint32_t kNoPriority = 14;

    explicit CameraFocus(const BaseArgs* args);
    ~CameraFocus() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void OnUnregistered() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void ExitTransition() override;
    void GetPointOfInterestPos(BXVector3& out) const override;
    virtual bool CheckDelegateKickInConditions(float dt);

    void ResetFocus();
    void SetFocusOnTarget(GameObjHandle object, unsigned int bone);
    // Framing blended between the two keys around L (angles in radians).
    void GetParamsByDistance(float L, SubParams& out) const;
    void ComputeCamInfo(BXVector3& position, BXVector3& look, SubParams& params, float dt);
    void ComputeDampedTargetPosition(float dt);
    void CheatTargetPosition(BXVector3& t, const BXVector3& p, float dt);
    void ClampOffsetAngle(BXVector2& offsets, const BXMatrix3& frame, const BXVector3& c) const;

    // What tests read back.
    const BXVector2& GetFreeLookOffsets() const { return mFreeLook; }
    void SetFreeLookOffsets(const BXVector2& offsets) { mFreeLook = offsets; }
    float GetDefaultFOV() const { return mfDefaultFOV; }
    float GetLastFOV() const { return mfLastFOV; }
    const BXVector3& GetDampedFocus() const { return mDampedFocus; }
    float GetMoveSpeed() const { return mMoveHelper.GetMoveSpeed(); }
    bool IsDelegateStarted() const { return mbDelegateStarted != 0; }

private:
    // The framing array, or null and 0 when it is missing or malformed.
    const GLArgBlockArray<SubParams>* Framing(unsigned& count) const;
    void ReleaseFOV();
    void UpdateFreeLook(float dt, const SubParams& params);

    uint32_t muiPriority;
    uint32_t muiLayer;
    CameraMoveHelper mMoveHelper;
    BXVector2 mFreeLook;
    float mfDelegateTimer = 0.0f;
    uint8_t mbDelegateStarted = 0;
    float mfDefaultFOV = 0.0f;
    float mfLastFOV = 0.0f;
    uint32_t muiFOVPriority = kNoPriority;
    BXVector3 mFocusOffset;
    LoosePositionHelper mFocusTracker;
    BXVector3 mDampedFocus;
    BXVector3 mPreviousDampedFocus;
};

BaseObject* GLInstanciateCameraFocus(const BaseArgs* args, uint32_t* first, uint32_t* second);
