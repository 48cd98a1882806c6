// The third-person orbit camera: circles its anchor object (by default the
// hero) at a distance, a height and a side offset, with two angles measured
// in a reference frame that follows the anchor. The stick, the camera
// buttons and the gyroscope turn it; left alone it swings back behind the
// anchor's line of motion; look-at requests pan it; it pulls in at walls and
// rolls when turning fast. Derived hero cameras replace its hooks.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

// The distance to the anchor: where it heads, where it is, how fast it
// moves, how long a requested distance holds before returning to rest.
struct DistanceInfo {
    static constexpr float kNoHold = FLT_MAX;

    float mfWanted = 0.0f;
    float mfCurrent = 0.0f;
    // 0 or less: jump at once.
    float mfSpeed = 0.0f;
    // kNoHold none, 0 returning to rest.
    float mfHoldTime = kNoHold;
    float mfRest = 0.0f;
    float mfMinimalChange = 0.0f;

    // Takes a new wanted distance; small changes and changes without a hold
    // time are ignored.
    DistanceInfo& operator=(float distance);
    void Reset() { *this = DistanceInfo{}; }
};

// Look at a point: payload of the pan messages.
struct CameraPanToPointData {
    BXVector3 mPoint;
    float mfPanSpeed;
    // 0 none, else the fraction of the view height the aim is lowered by.
    float mfVerticalFraming;
    uint32_t muiFlags;
    GameObjHandle mhRequester;
    uint8_t mbHold;
    uint8_t mauiPad[3];
};
static_assert(sizeof(CameraPanToPointData) == 32);

// Keeps the camera turned toward an object: the payload of the tracking
// message after its 8 leading bytes (21 bytes there).
struct CameraTrackingData {
    static constexpr float kNone = FLT_MAX;
    static constexpr size_t kPayloadOffset = 8;
    static constexpr size_t kPayloadSize = 21;

    float mfPolar = 0.0f;
    float mfYawOffset = 0.0f;
    float mfPanSpeed = 0.0f;
    // kNone: no request; 0 tracks without end.
    float mfTimer = kNone;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint8_t mbStopOnInput = 1;
};

class Camera3rd : public BaseCameraController {
public:
    // Look-at flags.
    static constexpr uint32_t kLookKeepPitch = 0x1;
    static constexpr uint32_t kLookKeepYaw = 0x2;
    static constexpr uint32_t kLookSmooth = 0x4;
    static constexpr uint32_t kLookRestPitch = 0x8;
    static constexpr uint32_t kLookLockInput = 0x10;

    // Behaviour flags.
    static constexpr uint8_t kFlagAttachSideYaw = 0x01;
    static constexpr uint8_t kFlagAttachRestPitch = 0x02;
    static constexpr uint8_t kFlagSideFromPrevious = 0x04;
    static constexpr uint8_t kFlagTransitionDistance = 0x08;
    static constexpr uint8_t kFlagTransitionHeightSide = 0x10;
    static constexpr uint8_t kFlagKeepWorldUp = 0x20;
    static constexpr uint8_t kFlagAutoYawWhileMoving = 0x40;
    static constexpr uint8_t kFlagAutoPitchWhileMoving = 0x80;

    // The orbit camera's own Args fields.
    static constexpr size_t kArgRestDistance = 108;
    static constexpr size_t kArgHeight = 112;
    static constexpr size_t kArgSideOffset = 116;
    static constexpr size_t kArgRestPitch = 120;
    static constexpr size_t kArgUpperPitch = 124;
    static constexpr size_t kArgLowerPitch = 128;
    static constexpr size_t kArgMaxYawSpeed = 132;
    static constexpr size_t kArgMaxPitchSpeed = 136;
    static constexpr size_t kArgRecoveryRate = 140;
    static constexpr size_t kArgYawGain = 144;
    static constexpr size_t kArgAttachSideYaw = 148;
    static constexpr size_t kArgPitchGain = 152;
    static constexpr size_t kArgAccelerationTime = 156;
    static constexpr size_t kArgAttachRestPitch = 160;
    static constexpr size_t kArgSideFromPrevious = 164;
    static constexpr size_t kArgBaseRoll = 168;
    static constexpr size_t kArgTransitionDistance = 172;
    static constexpr size_t kArgInitialSideYaw = 176;
    static constexpr size_t kArgTransitionHeightSide = 180;
    static constexpr size_t kArgKeepWorldUp = 184;
    static constexpr size_t kArgAutoYawWhileMoving = 188;
    static constexpr size_t kArgAutoPitchWhileMoving = 192;
    static constexpr size_t kArgManualInputDelay = 196;
    static constexpr size_t kArgMaxBank = 200;
    static constexpr size_t kArgBankGain = 204;
    static constexpr size_t kArgYawOffset = 208;
    static constexpr size_t kArgPitchOffset = 212;
    static constexpr size_t kArgSwerving = 216;
    static constexpr size_t kArgVelocitySwerving = 220; // eight floats
    static constexpr size_t kArgSideProbes = 252;
    static constexpr size_t kArgProbeAngle = 256;
    static constexpr size_t kArgProbeLength = 260;
    static constexpr size_t kArgProbeSpeed = 264;
    static constexpr size_t kArgAnchorBone = 268;
    static constexpr size_t kArgPoiOffset = 272;
    static constexpr size_t kArgPoiHeight = 276;
    static constexpr size_t kArgSwervingMode = 284;
    static constexpr size_t kArgOriSwerveThreshold = 288;
    static constexpr size_t kArgOriSwerveFull = 292;
    static constexpr size_t kArgOriSwerveRateLow = 296;
    static constexpr size_t kArgOriSwerveRateHigh = 300;
    static constexpr size_t kArgOriSwerveSpeed = 304;
    static constexpr size_t kArgDistanceCurve = 308;
    static constexpr size_t kArgSideCurve = 312;
    static constexpr size_t kArgHeightCurve = 316;
    static constexpr size_t kArgYawClamp = 320;
    static constexpr size_t kArgLowerYaw = 324;
    static constexpr size_t kArgUpperYaw = 328;
    static constexpr size_t kArgRaycastBone = 332;
    static constexpr size_t kArgAnchorName = 336;
    static constexpr size_t kArgRaycastOffset = 340;

    static constexpr uint32_t kNoName = 0xFFFFFFFF;
    // Type of the anchor objects searched by name.
    static constexpr uint32_t kAnchorObjectType = 265;
    static constexpr uint32_t kPanSpeedCurveName = 0x6F301619;

    // Messages.
    static constexpr uint32_t kMsgGetOffsets = 0x074C9B5E;
    static constexpr uint32_t kMsgRecentre = CameraMsg::kRecentre;
    static constexpr uint32_t kMsgGetDistance = 0x1D70CB91;
    static constexpr uint32_t kMsgStopPanAxes = 0x30207D49;
    static constexpr uint32_t kMsgEnableAutoRotation = 0x378A4E10;
    static constexpr uint32_t kMsgAskAnchorBone = 0x477AF7C4;
    static constexpr uint32_t kMsgResetDistance = 0x481B3784;
    static constexpr uint32_t kMsgGetReferenceFrame = 0x4C5D27F2;
    static constexpr uint32_t kMsgMeasureAnchorVelocity = 0x630BCB7D;
    static constexpr uint32_t kMsgKeepWorldUp = 0x71DECBD9;
    static constexpr uint32_t kMsgSetYawLimits = 0x733B0F35;
    static constexpr uint32_t kMsgSetDistance = 0x7F28FFF1;
    static constexpr uint32_t kMsgSetLookOffsets = 0x7F348877;
    static constexpr uint32_t kMsgSetUpperPitch = 0x801B21AB;
    static constexpr uint32_t kMsgLowerPoi = 0xB62C32EC;
    static constexpr uint32_t kMsgRestoreUpperPitch = 0xB728E9DE;
    static constexpr uint32_t kMsgSetRoll = 0xBFEF37C9;
    static constexpr uint32_t kMsgGetInputDelay = 0xDD6F7FE9;
    static constexpr uint32_t kMsgGetPoiOffset = 0xE1D3272F;
    // The manager sends it to the incoming camera that takes the view over.
    static constexpr uint32_t kMsgRestPitchOnAttach = CameraMsg::kTakeOrientation;
    static constexpr uint32_t kMsgGetAngles = 0xFCD4C206;
    // Sent to a pan's requester.
    static constexpr uint32_t kMsgPanInterrupted = 0xD1B22F84;
    static constexpr uint32_t kMsgPanArrived = 0x187A10AB;
    // Asked of the anchor object: an object whose forward to face.
    static constexpr uint32_t kMsgGetLookObject = 0x635C7DE1;
    static constexpr uint32_t kMsgTrack = 0x2C47CF7B;
    static constexpr uint32_t kMsgConstraintOri = 0x36A82FAE;
    static constexpr uint32_t kMsgPanToPointKeepFlags = 0x889767A8;
    static constexpr uint32_t kMsgReOrient = 0xC7E82A9F;
    static constexpr uint32_t kMsgGetPanPoint = 0xCCF23528;
    static constexpr uint32_t kMsgCameraPanToPoint = 0xEAC7FC21;
    // Asked of the hero: its camera-relative move direction.
    static constexpr uint32_t kMsgGetStickDirection = 0x97A9FD4D;

    // Swerving modes.
    static constexpr uint32_t kSwerveVelocity = 0;
    static constexpr uint32_t kSwerveOrientation = 1;
    static constexpr uint32_t kSwerveInput = 2;

    // Logic inputs.
    static constexpr uint32_t kInputCamReset = 69;
    static constexpr uint32_t kInputCamMoveLeft = 85;
    static constexpr uint32_t kInputCamMoveRight = 86;
    static constexpr uint32_t kInputActivateGyro = 87;

    static inline bool mbIsInPhotoMode = false;

    explicit Camera3rd(const BaseArgs* args);
    Camera3rd(const BaseArgs* args, bool deactivateWhenInactive);
    ~Camera3rd() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    bool HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos) override;
    void HandleCameraControllerSwitchPending(ActiveCameraChangedData* data) override;
    void EnterTransition(CamTransition* transition) override;

    // Hooks of the derived cameras.
    virtual void UpdatePOIOffset();
    virtual void AttachToTarget();
    virtual void Update3rdPosOri(float dt);
    // True when input (or a pan) owns the angles this frame.
    virtual bool UpdateInput(float dt);
    virtual void UpdateAutomaticRotationX(float dt);
    virtual void UpdateAutomaticRotationY(float dt);
    virtual bool ComputeRefVectorForAutoRotationX(BXVector3& out);
    // The squared horizontal speed.
    virtual float ComputeRefVectorForRotationX(BXVector3& out);
    using BaseCameraController::HandlePhysicCollision;
    virtual bool HandlePhysicCollision(float dt, PSRayIntersectionOut* out);
    virtual bool ClampAngleX();
    virtual bool ClampAngleY();
    virtual float GetVariableDistance(float pitchFraction);
    virtual float GetVariableHeight(float pitchFraction);
    virtual float GetVariableOffset(float pitchFraction);
    virtual void GetRaycastPos(BXVector3& out);
    virtual void AdjustForBanking(float dt);
    virtual void ManageUpReference();

    void SetWantedAt(BXVector3 direction, uint32_t flags, float speed, GameObjHandle requester);
    // Advances a pan.
    using BaseCameraController::UpdateTransition;
    void UpdateTransition(float dt);
    void SetPanPoint(const CameraPanToPointData& data, bool keepFlags);
    void SetDirectionFromRefAndParamOffsets(const BXVector3& direction, float polar, float yawOffset, float time);
    void UpdateTracking(float dt);
    void ConstraintOri(float dt);
    void UpdateSwerving(float dt);
    void UpdateVelocityBasedSwerving(float dt);
    void UpdateOriBasedSwerving(float dt);
    void UpdateInputBasedSwerving(float dt);
    // True when exactly one side probe hits; target is then the side offset
    // away from the wall.
    bool SwervingCollisionDetected(float& target);
    void ClearJITData();
    void ResetSideOffsetAndSwervingData();
    float GetPitchPercentage() const;
    float GetXAngleToVectorFromRef(const BXVector3& v) const;

    // What tests and derived cameras read back.
    float GetYaw() const { return mfYaw; }
    float GetPitch() const { return mfPitch; }
    float GetRoll() const { return mfRoll; }
    float GetYawSpeed() const { return mfYawSpeed; }
    float GetPitchSpeed() const { return mfPitchSpeed; }
    float GetYawWrapCorrection() const { return mfYawWrapCorrection; }
    const DistanceInfo& GetDistance() const { return mDistance; }
    const BXVector3& GetCameraPos() const { return mCameraPos; }
    const BXMatrix3& GetCameraFrame() const { return mCameraFrame; }
    const BXMatrix3& GetReferenceFrame() const { return mReferenceFrame; }
    bool IsPanActive() const { return mbPanActive != 0; }
    bool IsInputLocked() const { return mbInputLock != 0; }
    float GetBank() const { return mfBank; }
    float GetManualInputTimer() const { return mfManualInputTimer; }
    float GetSideOffset() const { return mfSideOffset; }
    float GetSideOffsetParam() const { return mfSideOffsetParam; }
    float GetHeight() const { return mfHeight; }
    float GetSwerveSide() const { return mfSwerveSide; }
    float GetSwerveTimer() const { return mfSwerveTimer; }
    float GetWantedYaw() const { return mfWantedYaw; }
    float GetWantedPitch() const { return mfWantedPitch; }
    const CameraTrackingData& GetTracking() const { return mTracking; }

protected:
    bool IsAttached() const;
    // Tells a waiting requester its pan stopped, and forgets it.
    void InterruptRequester();
    void AdvanceDistance(float dt);
    // Moves a distance record one step: hold time, return to rest, approach.
    static void AdvanceDistance(DistanceInfo& d, float dt);
    void ReadArgs();
    void SetAutoRotationGains(bool on);
    float LinearVelocitySquared(BXVector3& velocity) const;
    float DefaultFov() const;
    // The side-offset target of the side the swerve is on.
    float SideTarget(bool negative) const;
    // Orientation and input modes: d is the measure across the camera.
    void SwerveFromDirection(float dt, float d);
    // The right axis of the render camera of screen 0.
    static BXVector3 RenderCameraRight();
    // The hero's camera-relative move direction, scaled by the stick.
    static BXVector3 AskHeroStickDirection();

    BXVector3 mAnchorPosition;
    BXMatrix3 mAnchorFrame = BXMatrix3::sZero;
    BXVector3 mCameraPos;
    BXMatrix3 mCameraFrame = BXMatrix3::sZero;
    BXVector3 mAnchorVelocity;
    uint8_t mbMeasureAnchorVelocity = 0;
    // All zero while unattached.
    BXMatrix3 mReferenceFrame = BXMatrix3::sZero;
    float mfYaw = 0.0f;
    float mfPitch = 0.0f;
    float mfRoll = 0.0f;
    float mfWantedYaw = 0.0f;
    float mfWantedPitch = 0.0f;
    float mfWantedRoll = 0.0f;
    float mfYawSpeed = 0.0f;
    float mfPitchSpeed = 0.0f;
    float mfYawWrapCorrection = 0.0f;
    DistanceInfo mDistance;
    float mfHeight = 0.0f;
    float mfSideOffsetParam = 0.0f;
    float mfSideOffset = 0.0f;
    BXVector3 mPoiOffset;
    float mfRestPitch = 0.0f;
    float mfBaseRoll = 0.0f;
    float mfLowerPitch = 0.0f;
    float mfUpperPitch = 0.0f;
    uint8_t mbYawClamp = 0;
    float mfLowerYaw = 0.0f;
    float mfUpperYaw = 0.0f;
    float mfMaxYawSpeed = 0.0f;
    float mfMaxPitchSpeed = 0.0f;
    float mfYawAcceleration = 0.0f;
    float mfPitchAcceleration = 0.0f;
    float mfRecoveryRate = 0.0f;
    float mfYawGain = 0.0f;
    float mfPitchGain = 0.0f;
    float mfManualInputDelay = 0.0f;
    float mfManualInputTimer = 0.0f;
    float mfInitialSideYaw = 0.0f;
    float mfMaxBank = 0.0f;
    float mfBankGain = 0.0f;
    float mfBank = 0.0f;
    float mfYawOffset = 0.0f;
    float mfPitchOffset = 0.0f;
    // Swerving.
    uint8_t mbSwerving = 0;
    uint32_t muiSwerveMode = kSwerveVelocity;
    // Velocity mode, Args 220 to 248 in order.
    float mafVelocitySwerve[8] = {};
    // Orientation and input modes: sines of the threshold and full-effect
    // angles, side rates at both, side-offset speed.
    float mfOriSwerveSinThreshold = 0.0f;
    float mfOriSwerveSinFull = 0.0f;
    float mfOriSwerveRateLow = 0.0f;
    float mfOriSwerveRateHigh = 0.0f;
    float mfOriSwerveSpeed = 0.0f;
    uint8_t mbSideProbes = 0;
    float mfProbeAngle = 0.0f;
    float mfProbeLength = 0.0f;
    float mfProbeSpeed = 0.0f;
    uint8_t mbProbeHit = 0;
    float mfSwerveSide = 0.0f;
    float mfSwerveTimer = 0.0f;
    ResourceHandle mhDistanceCurve = kNoResourceHandle;
    ResourceHandle mhHeightCurve = kNoResourceHandle;
    ResourceHandle mhSideCurve = kNoResourceHandle;
    ResourceHandle mhPanSpeedCurve = kNoResourceHandle;
    uint8_t muiFlags = 0;
    // Pan.
    uint8_t mbPanActive = 0;
    uint8_t mbPanHold = 0;
    uint8_t mbInputLock = 0;
    float mfPanSpeed = 0.0f;
    GameObjHandle mhPanRequester = kNoGameObjHandle;
    uint8_t mbPanYawClamped = 0;
    uint8_t mbPanPitchClamped = 0;
    CameraPanToPointData mLastPanPoint;
    CameraTrackingData mTracking;
    // View cone: armed by a message for one update.
    uint8_t mbConeRequest = 0;
    float mfConeAngle = 0.0f;
    BXVector3 mConePoint;
    uint8_t mbConeWasInside = 0;
    GameObjHandle mhPreviousCamera = kNoGameObjHandle;
    uint32_t muiRaycastBone = kNoBone;
    float mfRecentreHoldTime = 0.0f;
    uint8_t mbRestPitchOnAttach = 0;
    uint8_t mbGyroRequested = 0;
};

BaseObject* GLInstanciateCamera3rd(const BaseArgs* args, uint32_t* first, uint32_t* second);
