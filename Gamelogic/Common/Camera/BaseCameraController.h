// The base of every camera: the camera side of the manager's protocol. It
// answers whether it may register, becomes active and inactive, updates
// while active or while being the source of a blend, blends in from the
// previous view (linear, orbit or cut), keeps its anchor (by default the
// hero) and the anchor's frame, pushes itself out of walls with a physics
// query and reads the camera stick. It never moves its own object: derived
// cameras do in their updates, and the manager reads that object's frame
// right after. It also reads the gyroscope, can live for a limited time or
// until the player touches the controls, and can be registered by data
// actions that may pause the hero meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Helper/LoosePositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct ActiveCameraChangedData;
struct CamTransition;
struct CameraManagerRecord;
struct PSRayIntersectionOut;

class BaseCameraController : public BaseObject {
public:
    // Every camera object is put in this group.
    static constexpr uint32_t kCameraGroupId = 20;
    static constexpr uint32_t kNoBone = 255;
    static constexpr uint32_t kRootBone = 0;
    static constexpr float kNoImposedBlendTime = -3.4028235e38f;
    static constexpr float kNoLoosenessOverride = 3.4028235e38f;
    static constexpr float kAnchorBlendDuration = 0.3f;

    // Common argument head of every camera.
    static constexpr size_t kArgBlendTime = 12;
    static constexpr size_t kArgCurveControl1 = 16;
    static constexpr size_t kArgCurveControl2 = 20;
    static constexpr size_t kArgHandOverOrientation = 24;
    static constexpr size_t kArgRegisterProbability = 28;
    static constexpr size_t kArgLagDirection = 32;
    static constexpr size_t kArgMaxLag = 44;
    static constexpr size_t kArgImposedBlendTime = 56;
    static constexpr size_t kArgReturnRate = 64;
    // Lens values the camera asks for while active (0 or less: none), each
    // with its blend time: field of view in degrees, near and far clip.
    static constexpr size_t kArgFov = 76;
    static constexpr size_t kArgFovBlend = 80;
    static constexpr size_t kArgNear = 84;
    static constexpr size_t kArgNearBlend = 88;
    static constexpr size_t kArgFar = 92;
    static constexpr size_t kArgFarBlend = 96;

    // The global camera parameters: a parameter-block resource read by
    // every camera; the base reads the gyroscope's sensitivity and dead zone
    // (radians per second).
    static constexpr uint32_t kGlobalParamsName = 0xA466A7AA;
    static constexpr size_t kParamGyroSensitivity = 12;
    static constexpr size_t kParamGyroDeadZone = 16;

    // Time to live: the timer's id, and "no timer".
    static constexpr uint32_t kTimeToLiveTimerId = 0x15B7AA48;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFF;

    // Data actions: register this camera (fields: priority, unregister on
    // input, time to live, pause the hero) and unregister it.
    static constexpr uint32_t kActionRegister = 0x11BFF35A;
    static constexpr uint32_t kActionUnregister = 0xB95D0630;
    static constexpr size_t kActionFieldPriority = 12;
    static constexpr size_t kActionFieldUnregisterOnInput = 16;
    static constexpr size_t kActionFieldTimeToLive = 20;
    static constexpr size_t kActionFieldPauseHero = 24;

    // Controls that remove a camera registered to go on input: the move
    // stick and the jump, web-swing and web-rush buttons (mask 0x80), and
    // how far a stick must be pushed.
    static constexpr uint32_t kControlMask = 0x80;
    static constexpr float kUnregisterInputThreshold = 0.05f;

    // Logic inputs of the camera stick and the photo look-around, and the
    // selector's axes while the web-rush target selector waits.
    static constexpr uint32_t kInputCamMoveX = 67;
    static constexpr uint32_t kInputCamMoveY = 68;
    static constexpr uint32_t kInputPhotoLookAroundX = 74;
    static constexpr uint32_t kInputPhotoLookAroundY = 75;
    static constexpr uint32_t kInputSelectorX = 65;
    static constexpr uint32_t kInputSelectorY = 66;
    static constexpr uint32_t kCamMoveMask = 0x480;
    static constexpr uint32_t kPhotoLookAroundMask = 0x40;

    // Looseness mode bits: lag allowed along each axis's sign.
    static constexpr uint32_t kLooseXPositive = 0x1;
    static constexpr uint32_t kLooseXNegative = 0x2;
    static constexpr uint32_t kLooseYPositive = 0x4;
    static constexpr uint32_t kLooseYNegative = 0x8;
    static constexpr uint32_t kLooseZPositive = 0x10;
    static constexpr uint32_t kLooseZNegative = 0x20;

    // The looseness record of message 0x611B9527 from its third word on.
    static constexpr size_t kLoosenessRecordSkip = 2;
    struct LoosenessData {
        BXVector3 mReturnRates;
        BXVector3 mMaxLags;
        BXVector3 mDirections;
        float mfUnused;
        float mfOverrideTimeLeft;
    };

    static inline uint8_t smbManualControlActivated = 1;
    static inline uint8_t smbAdaptDistanceToFOV = 0;
    static constexpr uint32_t smuiJoystickInputs[2] = {51, 52};
    static constexpr uint32_t smuiButtonInputs[3] = {53, 54, 60};
    // Users of the gyroscope; it is read while the option is on and this is
    // above 0.
    static inline int32_t smiEnabledAlternateInputRefCount = 0;

    // The camera stick as cameras read it: nothing without manual control,
    // the selector's axes while the target selector waits (unless ignored),
    // else the camera stick or the photo look-around; inverted by the
    // options and squared with the sign kept. True when either is non-zero.
    static bool ReadCameraStick(float& x, float& y, bool ignoreSelector);
    static void EnableAlternateInput(bool on);
    static void ResetAlternateInput();
    static bool IsEnabledAlternateInput();

    BaseCameraController(const BaseArgs* args, bool deactivateWhenInactive);
    ~BaseCameraController() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void UpdateInfo();
    virtual void AnchorToObj();
    virtual void EnterActive();
    virtual void UpdateActive(float dt);
    virtual void UpdateBeforeCameraSwitch(float dt);
    virtual void UpdateActiveOut(float dt);
    virtual void ExitActive();
    virtual void OnUnregistered();
    virtual void EnterTransition(CamTransition* transition);
    // True while the blend goes on.
    virtual bool UpdateTransition(float dt, CamTransition* transition);
    virtual void ExitTransition();
    virtual void GetPointOfInterestPos(BXVector3& out) const;
    virtual void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori);
    // True when either value is non-zero.
    virtual bool GetCameraInput(float& x, float& y, bool ignoreSelector);
    virtual bool HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos);
    // True on a hit; pos is pulled in toward from.
    virtual bool HandlePhysicCollision(float dt, float rate, const BXVector3& from, BXVector3& pos, bool sphere,
                                       PSRayIntersectionOut* out);
    virtual void HandleCameraControllerSwitchPending(ActiveCameraChangedData* data);
    virtual void NegociateTransitionType(CameraTransitions_e& kind);
    virtual void AdjustForCamLoosness(float dt);
    virtual void ResetLoosenessInfo();
    virtual void SetAnchorLoosenessData();
    // The anchor was placed at a new start frame (axes, position) for a
    // root-motion animation: the anchor frame blends over to it.
    virtual void HandlePlayAndMove(const BXMatrix3& ori, const BXVector3& pos);
    // 1 when the action was handled, else 0.
    virtual uint32_t HandleAction(const ActionContext* context);

    // False when the timer cannot be made: the camera then has no limit.
    bool CreateTimeToLiveTimer(float seconds);
    void ReleaseTimeToLiveTimer();
    // Lens requests of the Args at the camera's own priority.
    void SetCameraProperties();
    void ClearCameraProperties();
    void CheckUnregisterCamOnInput();
    // Turns the angles (x yaw, y pitch, radians) by the gyroscope's speeds;
    // true when either changed.
    bool AddAngleFromAlternateInput(BXVector2& angles, float dt);
    void UpdateAnchorPosOri(float dt);
    bool IsObjectInAnchorBSphere(GameObjHandle object) const;
    bool UpdateLinearByTime(float dt, CamTransition* transition);
    bool UpdateAngleByTime(float dt, CamTransition* transition);

    // What tests and the manager's neighbours read back.
    GameObjHandle GetHandle() const { return mhSelf; }
    GameObjHandle GetAnchor() const { return mhAnchor; }
    const CameraManagerRecord* GetManagerRecord() const { return mpManagerRecord; }
    bool IsInTransition() const { return mbInTransition != 0; }
    bool IsUpdatingOut() const { return mbUpdatingOut != 0; }
    float GetBlendTime() const { return mfBlendTime; }
    float GetCollisionRatio() const { return mfCollisionRatio; }
    bool HasTimeToLive() const { return muiTimeToLiveTimer != kNoTimer; }
    uint32_t GetTimeToLiveTimer() const { return muiTimeToLiveTimer; }
    bool IsHeroPaused() const { return mbHeroPaused != 0; }
    bool UnregistersOnInput() const { return mbUnregisterOnInput != 0; }

protected:
    // Registration answer: Args 28 as a probability.
    bool MayRegister() const;
    // The own object's world frame.
    void GetOwnFrame(BXVector3& pos, BXMatrix3& axes) const;
    void SwitchOwnObject(bool on) const;
    // Answer of 0x71C8D049: right, 0, up, 0, front, 0, position.
    void WriteAnchorPosOri(float* out);
    void SetLooseness(const float* values);
    // The global camera parameters; null when the package has none.
    const BaseArgs* GetGlobalParams() const;
    void SendHeroSmoothPause(bool on) const;
    void ActionRegister(const BaseArgs* action);
    void ActionUnregister();
    // The camera's priority at the manager; 14 when it holds no slot.
    uint32_t GetOwnPriority() const;

    GameObjHandle mhSelf;
    uint8_t mbDeactivateWhenInactive;
    CameraManagerRecord* mpManagerRecord = nullptr;
    GameObjHandle mhAnchor = kNoGameObjHandle;
    BXVector3 mPointOfInterestOffset;
    BXVector3 mPointOfInterestBase;
    uint32_t muiAnchorBone = kNoBone;
    float mfCollisionRatio = 1.0f;
    float mfAnchorBlendTimeLeft = 0.0f;
    float mfAnchorBlendDuration = kAnchorBlendDuration;
    BXMatrix3 mAnchorBlendStartAxes;
    BXVector3 mAnchorBlendStartPos;
    uint8_t mbBlendPosition = 0;
    uint8_t mbBlendOrientation = 0;
    BXMatrix3 mTransitionOrientation;
    uint8_t muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    uint8_t muiPreferredOutgoingTransition = CAMERA_TRANSITION_NEGOTIATE;
    float mfBlendTime = 0.0f;
    float mfBlendCurve1 = 0.0f;
    float mfBlendCurve2 = 0.0f;
    float mfTransitionElapsed = 0.0f;
    float mfTransitionRemaining = 0.0f;
    float mfOrbitDistance = 0.0f;
    float mfOrbitYaw = 0.0f;
    float mfOrbitPitch = 0.0f;
    float mfImposedNextBlendTime = kNoImposedBlendTime;
    uint32_t muiTimeToLiveTimer = kNoTimer;
    uint8_t mbRestartTimeToLiveOnInput = 0;
    uint8_t mbUpdatingOut = 0;
    uint8_t mbInTransition = 0;
    uint8_t mbUnregisterOnInput = 0;
    LoosePositionHelper mAnchorTracker;
    LoosenessData mLooseness{};
    BXMatrix3 mAnchorAxes;
    BXVector3 mAnchorPos;
    // Follows the block if its data is replaced.
    BaseArgs* const* mppGlobalParams = nullptr;
    uint8_t mbHeroPaused = 0;
};
