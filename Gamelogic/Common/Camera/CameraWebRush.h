// The camera of the hero's web rush and of the scripted moves that borrow
// it. A small machine of steps chosen by message: each step starts from the
// view on screen and moves away from it smoothly, following the hero's
// animated camera bone or orbiting a bone of the hero so that the target
// lies beyond him, so the camera declines every blend of the manager.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

enum WebRushCamStep_e : uint8_t {
    WEBRUSHCAMSTEP_FIXE = 0,
    WEBRUSHCAMSTEP_ANIMATED = 1,
    WEBRUSHCAMSTEP_NONE = 2,
    WEBRUSHCAMSTEP_LOOKTARGET = 3,
    WEBRUSHCAMSTEP_FIXETARGET = 4,
    WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET = 5,
    WEBRUSHCAMSTEP_3DRANIMATED = 6,
    WEBRUSHCAMSTEP_ANIMATEDWITHSPEED = 7,
};

// The travel data of a rush.
struct WebRushCamMoveData {
    BXVector3 mTarget;
    uint8_t mbUnused;
    uint8_t mauiPad[3];
    float mfRotationRate;
    uint8_t muiLandingKind;
    uint8_t muiRollMode;
    uint8_t mauiPad2[2];
};
static_assert(sizeof(WebRushCamMoveData) == 24);

// The look data of the animated look-target step.
struct WebRushCamLookData {
    BXVector3 mWantedLook;
    BXVector3 mUnused;
    // Rows 0 and 2 are the axes of the wall offset.
    BXMatrix3 mWallAxes;
    AnimTreeHelper mCue;
};
static_assert(sizeof(WebRushCamLookData) == 104);

class CameraWebRush : public BaseCameraController {
public:
    // Step requests.
    static constexpr uint32_t kMsgStepFixe = 0x8DBB053E;
    static constexpr uint32_t kMsgStepAnimated = 0x2079301E;
    static constexpr uint32_t kMsgStepLookTarget = 0x21E0EAB3;
    static constexpr uint32_t kMsgStepFixeTarget = 0x6399409F;
    static constexpr uint32_t kMsgStep3drAnimated = 0x0E9478C1;
    static constexpr uint32_t kMsgStepAnimatedWithSpeed = 0x53BA3579;
    static constexpr uint32_t kMsgLookData = 0xBC37393B;
    static constexpr uint32_t kMsgMoveData = 0x724DC00B;
    static constexpr uint32_t kMsgCameraPanToPoint = Camera3rd::kMsgCameraPanToPoint;
    static constexpr uint32_t kMsgGetPanPoint = Camera3rd::kMsgGetPanPoint;
    static constexpr uint32_t kMsgFramingOffset = 0x08AB9F99;
    static constexpr uint32_t kMsgAnimatedOffset = 0xEB9AFBC0;
    static constexpr uint32_t kMsgAnimatedRotation = 0x9A7B8C05;
    static constexpr uint32_t kMsgAnimatedTargets = 0x237E1C4E;
    static constexpr uint32_t kMsgSnap = 0xB806D489;
    static constexpr uint32_t kMsgPlayerControl = 0xBE774161;
    static constexpr uint32_t kMsgInputLock = 0xCADAAC28;
    static constexpr uint32_t kMsgDistanceClamp = 0xC1BCB5EC;
    static constexpr uint32_t kMsgDistanceClampOff = 0x8C9B01B9;
    static constexpr uint32_t kMsgIsLookTargetRequested = 0xFC048789;
    static constexpr uint32_t kMsgIgnored1 = 0xEE7BD244;
    static constexpr uint32_t kMsgIgnored2 = 0xF9E07831;
    static constexpr uint32_t kMsgSelectorExit = 0x116241C7;
    // Asked of the hero: its main module type (0 ground movement).
    static constexpr uint32_t kMsgHeroGetMainModuleType = 0x0639671F;
    static constexpr uint32_t kMainModuleQueryPreset = 49;
    static constexpr uint32_t kMainModuleGround = 0;

    // The hero's model and its bones.
    static constexpr uint32_t kHeroModelName = 0xEC133359;
    static constexpr uint32_t kBoneAnimatedCamera = 0x5284488D;
    static constexpr uint32_t kBoneReference = 0x0FEA0ACF;
    static constexpr uint32_t kBoneHeroCamera = 0xA710E6BB;
    static constexpr uint32_t kBoneLookPivot = 0x1AF21C0E;
    static constexpr uint32_t kBoneUnused = 0xE1B66EA4;
    // The cue that paces the look direction.
    static constexpr uint32_t kLookCue = 0xB37092DC;
    // The landing kind the travel treats apart.
    static constexpr uint8_t kSpecialLanding = 6;
    // The distance of the rush's orbit is stretched by this.
    static inline float fHackDistanceRatio = 1.4f;

    explicit CameraWebRush(const BaseArgs* args);
    ~CameraWebRush() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    void ExitActive() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void ExitTransition() override;

    void EnterStep();
    void ExitStep();
    void UpdateFixe(float dt);
    void EnterAnimated();
    void UpdateAnimated(float dt);
    void EnterLookTarget();
    void UpdateLookTarget(float dt);
    void EnterFixeTarget();
    void UpdateFixeTarget(float dt);
    void EnterAnimatedLookTarget();
    void UpdateAnimatedLookTarget(float dt);
    void Enter3drAnimated();
    void Update3drAnimated(float dt);
    void EnterAnimatedWithSpeed();
    void UpdateAnimatedWithSpeed(float dt);

    // The frame looking from spherical coordinates (yaw, pitch, distance)
    // toward their centre.
    static BXMatrix3 CreateLocalOri(const BXVector3& spherical);
    // (yaw, pitch, distance) of v.
    static BXVector3 GetSphericalPos(const BXVector3& v);
    static BXVector3 Direction(float yaw, float pitch);
    float GetLookTargetIntSpeedMultiplyer(const BXVector3& point) const;

    // What tests read back.
    WebRushCamStep_e GetStep() const { return static_cast<WebRushCamStep_e>(muiStep); }
    WebRushCamStep_e GetRequestedStep() const { return static_cast<WebRushCamStep_e>(muiRequestedStep); }
    float GetStepTime() const { return mfStepTime; }
    bool HasPlayerControl() const { return mbPlayerControl != 0; }
    bool IsRollFollowOff() const { return mbNoRollFollow != 0; }
    float GetRoll() const { return mfRoll; }
    const BXVector3& GetSpherical() const { return mSpherical; }
    const BXVector3& GetLookTarget() const { return mLookTarget; }
    const BXVector3& GetLookDirection() const { return mLookDirection; }

    // The model whose bones the hero's cameras read: the one with the hero
    // model's name, else the player's hero (none before he exists).
    static GameObjHandle FindHeroModel();

private:
    struct BoneFrame {
        BXMatrix3 mAxes;
        BXVector3 mPos;
    };
    void FindHeroBones();
    BoneFrame ReadBone(uint32_t bone) const;
    void HolderFrame(BXMatrix3& axes, BXVector3& pos) const;
    // Spherical coordinates and orientation offset that rebuild the view on
    // screen around the pivot.
    void RelativeStart(const BXVector3& pivot);
    void Place(const BXMatrix3& frame, const BXVector3& pos) const;
    void ClearFovSetting() const;
    // The animated camera's position blend of the step's first half second.
    float AnimatedBlend(float dt);

    uint32_t muiHeroModel = kNoGameObjHandle;
    uint32_t muiBoneAnimatedCamera = kNoBone;
    uint32_t muiBoneReference = kNoBone;
    uint32_t muiBoneCollision = kNoBone;
    uint32_t muiBoneHeroCamera = kNoBone;
    uint32_t muiBoneLookPivot = kNoBone;
    uint32_t muiBoneUnused = kNoBone;
    uint8_t muiStep = WEBRUSHCAMSTEP_FIXE;
    uint8_t muiRequestedStep = WEBRUSHCAMSTEP_FIXE;
    uint8_t mbSnap = 0;
    float mfStepTime = 0.0f;
    BXMatrix3 mStartFrame = BXMatrix3::sIdentity;
    BXVector3 mStartPos;
    BXVector3 mSmoothedPivotOffset;
    uint8_t mbPlayerControl = 0;
    BXVector3 mSpherical;
    BXMatrix3 mOrientationOffset = BXMatrix3::sIdentity;
    BXVector3 mWantedSpherical;
    BXMatrix3 mWantedOrientationOffset = BXMatrix3::sIdentity;
    BXVector3 mLookTarget;
    BXVector3 mWantedLookDirection;
    BXVector3 mLookDirection;
    BXVector3 mPivotOffset;
    uint8_t muiRollMode = 0;
    uint8_t muiLandingKind = 0;
    float mfRotationRate = 0.0f;
    uint8_t mbNoRollFollow = 0;
    BXMatrix3 mWallAxes = BXMatrix3::sIdentity;
    BXVector3 mWallOffset;
    AnimTreeHelper mCue;
    CameraPanToPointData mPanRecord;
    uint8_t mbInputLock = 0;
    BXVector3 mWanted3drSpherical;
    float mfRoll = 0.0f;
    float mfRollSide = 0.0f;
    BXVector3 mFramingOffset;
    float mfDistanceMin = 0.0f;
    float mfDistanceMax = 0.0f;
    uint8_t mbDistanceClamp = 0;
};

BaseObject* GLInstanciateCameraWebRush(const BaseArgs* args, uint32_t* first, uint32_t* second);
