// The hero on the ground: standing, walking, running and landing, with the
// slowed and standing-still variants that scripts and waist-deep water ask
// for, and the waits other modules need until the hero stands.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Manager/ContextualLayers.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Manager/ControllerRumble/RumbleManager.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/FIRFilter.h"
#include "Gamelogic/Main/Math/MathConstants.h"

struct ActionContext;
struct PhysicSphereCast_MsgData;
struct PSContactPoint_Info;
struct PSRedirector_Update_MsgData;

class VantorGroundMove : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 0;
    enum State_e : uint32_t {
        STATE_MOVE = 0,
        STATE_LANDIDLE = 1,
        STATE_COUNT = 2,
    };
    static constexpr uint16_t kNoLandState = 0xFFFF;

    enum VNAlternateGroundMove_e : uint8_t {
        ALTERNATE_STAND = 0,
        ALTERNATE_STAND_SPECIAL = 1,
        ALTERNATE_SLOW = 2,
        ALTERNATE_SLOW_INTERACTION = 3,
        ALTERNATE_WAIST_WATER = 4,
        ALTERNATE_NORMAL = 5,
    };

    // A run animation that replaces the default one while its selector
    // holds its value (-1: never).
    struct RunAnimOverwrite {
        ResourceHandle muiResource = kNoResourceHandle;
        uint32_t muiValue = 0xFFFFFFFFu;
    };
    static constexpr uint32_t kRunOverwriteCount = 2;
    // Selector values: the first says whether a script, a relaxed hero or a
    // fighting one runs; the second whether the hero is still human.
    static constexpr uint8_t kRunSelectorCombat = 0;
    static constexpr uint8_t kRunSelectorScripted = 1;
    static constexpr uint8_t kRunSelectorHuman = 1;
    static constexpr uint8_t kRunSelectorDefault = 2;
    static constexpr uint32_t kParamBlockName = 0x3080A553;
    // The parameter block's word naming the lean curve.
    static constexpr uint32_t kLeanCurveOffset = 36;
    // The default run and lean animations, and where they play.
    static constexpr uint32_t kCueRun = 0x34EB54E0;
    static constexpr uint32_t kCueRunLean = 0xD1D286E6;
    static constexpr uint32_t kRunLeanChannel = 0xC30C0940;
    static constexpr uint32_t kRunLeanBlender = 0xFCF25E97;
    static constexpr float kfRunLeanRate = 0.5f;
    // A scripted run turns the facing slowly; a turn it cannot follow hands
    // over to the animation's follow-up.
    static constexpr float kfScriptedRunTurnRate = 2.5f;
    static constexpr float kfScriptedRunMaxTurn = 12.5f * skfPi;
    // Running, the facing turns toward the motion in proportion to the angle
    // left, within these speeds (radians per second).
    static constexpr float kfRunTurnFactor = 6.0f * skfPi;
    static constexpr float kfRunTurnMinSpeed = 16.057f;
    static constexpr float kfRunTurnMaxSpeed = 6.0f * skfPi;
    // A sharper turn of the motion at up to this speed pivots on the foot
    // that leads, when the feet stand this far apart along the turn.
    static constexpr float kfSharpTurnSpeed = 22.5f * skfPi;
    static constexpr float kfSharpTurnMaxRunSpeed = 5.747f;
    static constexpr float kfFootSpread = 0.26f;
    static constexpr uint32_t kFootBoneA = 8;
    static constexpr uint32_t kFootBoneB = 9;
    // The lean curve is read at the turn in degrees plus this.
    static constexpr float kfLeanCurveOffset = 57.3f;
    // Turn samples for the lean: taps and the period they are taken at.
    static constexpr uint32_t kLeanTaps = 8;
    static constexpr float kfLeanSamplePeriod = 1.0f / 30.0f;
    // A follow-up animation named by hero animation arguments.
    static constexpr uint32_t kHeroAnimNextOffset = 12;
    static constexpr float kfQueuedAnimRate = 1.25f;
    // The follow-up lasts its own play and never holds the run speed.
    static constexpr float kfQueuedAnimTimeout = 0.0f;

    // Scratch of the height-map walk: the lowest cell met.
    static inline float fLowestHeight = 0.0f;

    static constexpr float kfWalkSpeed = 1.871f;
    static constexpr float kfRunSpeedRange = 5.129f;
    static constexpr float kfScriptedLandSpeed = 7.0f;
    static constexpr float kfStickDeadZone = 0.25f;
    // Below this stick magnitude the stick counts as released; the last push
    // then fades out over kfReleaseFadeTime.
    static constexpr float kfReleaseMagnitude = 0.05f;
    static constexpr float kfReleaseFadeTime = 0.1f;
    // Above this the push is remembered for the release fade.
    static constexpr float kfRememberMagnitude = 0.1f;
    // A push this far from the facing turns the hero on the spot first.
    static constexpr float kfTurnFirstTime = 0.15f;
    static constexpr float kfTurnFirstDot = 0.8f;
    // Input within this of the motion is followed smoothly.
    static constexpr float kfFollowDot = 0.7f;
    static constexpr float kfFollowRate = 5.0f;
    static constexpr float kfLandRadiusScale = 0.6f;
    static constexpr float kfLandMinWindow = 0.1f;
    static constexpr float kfFastStateSpeed = 4.0f;
    static constexpr uint32_t kStateFlagFast = 0x80000;
    static constexpr float kfIdleSpeedSq = 0.1f;
    static constexpr float kfWalkSpeedSq = 3.500641f;
    // GetAnimState's own speed bounds (not squared): below the first the hero
    // idles, up to the second it walks. Its walk/run bound lies above the
    // physics pre-update's, which compares against the walk speed squared.
    static constexpr float kfAnimStateIdleSpeed = 0.316f;
    static constexpr float kfAnimStateWalkSpeed = 4.4355f;
    static constexpr float kfRunFrictionSpeedSq = 0.25f;
    static constexpr float kfWalkableNormalY = 0.6f;
    static constexpr float kfCeilingNormalY = -0.77f;
    static constexpr uint32_t kCurveName = 0x4A07768C;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgWaitForGround = 0xF1CF28D8;
    static constexpr uint32_t kMsgCameraLand = 0x9E95386C;
    static constexpr uint32_t kMsgCameraQuery = 0xC0724323;
    static constexpr uint32_t kMsgCameraUpdate = 0x1D099AB5;
    // Sent to a carried backpack object when ground movement starts.
    static constexpr uint32_t kMsgBackpackOnGround = 0x12FCF440;
    static constexpr uint32_t kCueFallIntro = 0xA7E7EE7D;
    static constexpr float kfFallIntroBlend = 0.15f;
    // Auto-move: the spline's time limit is this share over the time the
    // path takes at the walk (slow) or run speed.
    static constexpr float kfAutoTimeShare = 1.5f;
    static constexpr uint32_t kMsgAutoMoveEnded = 0xEEAE0224;
    static constexpr uint32_t kAutoMoveMaskBits = 1024;
    static constexpr ContextualLayers_e kAutoMoveGhostLayer = CONTEXTUALLAYER_WALLIDLE;
    // Actions.
    static constexpr uint32_t kActionStand = 0x435C093A;
    static constexpr uint32_t kActionStandSpecial = 0x265FE127;
    static constexpr uint32_t kActionSlow = 0x12E9C67A;
    static constexpr uint32_t kActionSlowInteraction = 0x05906E6E;
    static constexpr uint32_t kActionNormal = 0x1FE884A8;
    static constexpr uint32_t kActionBackpackDrop = 0x83556E78;
    static constexpr uint32_t kActionAutoMoveToObj = 0xCD18E0AF;
    // Also a message while running: {..., word 3 flag, word 4 object hash}.
    static constexpr uint32_t kActionStumble = 0x312C8D4F;
    static constexpr uint32_t kStumbleWordCount = 5;
    static constexpr uint32_t kStumbleFlagWord = 3;
    static constexpr uint32_t kStumbleObjectWord = 4;
    // Plays the given animation on the land channel while running.
    static constexpr uint32_t kMsgPlayLandChannel = 0xD434B6ED;
    // Told to objects of group kShakenGroup that a hard landing shook.
    static constexpr uint32_t kMsgShaken = 0x1D8F3FFF;
    static constexpr uint32_t kShakenGroup = 23;
    // Hard landing: the rumble's strength, length and pad.
    static constexpr Enums::ControllerShake_e kHardLandingRumble = static_cast<Enums::ControllerShake_e>(2);
    static constexpr float kfHardLandingRumbleTime = 0.2f;
    static constexpr uint32_t kHardLandingRumblePad = 0;

    // The idle animation kinds: the plain idle, the one the emotion system
    // asks for, the scripted one, and the alert stance of the stand-still
    // and interaction modes and of a powered hero in combat.
    enum IdleKind_e : uint32_t {
        IDLE_KIND_DEFAULT = 13,
        IDLE_KIND_EMOTION = 14,
        IDLE_KIND_SCRIPTED = 16,
        IDLE_KIND_ALERT = 21,
    };
    static constexpr uint32_t kIdleKindCount = 4;
    // The emotion system's animation type that asks for the emotion idle.
    static constexpr uint8_t kEmotionIdleType = 2;
    // Animation cues by name: the module's tree, each idle kind with its
    // alternate, the walk-to-wall lead-in of the crawl, and the carried
    // person's walk and run on their own channel.
    static constexpr uint32_t kCueTree = 0xC711AD47;            // "VN_GROUNDMOVE_TREE"
    static constexpr uint32_t kCueIdle = 0x998DB748;            // "VN_IDLE"
    static constexpr uint32_t kCueIdleAlt = 0x6AF7E75A;         // "VN_IDLE_ALT"
    static constexpr uint32_t kCueIdleEmotion = 0x2A414901;     // "VN_IDLE_EMOTION"
    static constexpr uint32_t kCueIdleEmotionAlt = 0x0696D443;  // "VN_IDLE_EMOTION_ALT"
    static constexpr uint32_t kCueIdleScripted = 0xC7DB9713;    // "VN_IDLE_SCRIPTED"
    static constexpr uint32_t kCueIdleScriptedAlt = 0x2E84AF38; // "VN_IDLE_SCRIPTED_ALT"
    static constexpr uint32_t kCueIdleAlert = 0xC68CD971;       // "VN_IDLE_ALERT"
    static constexpr uint32_t kCueIdleAlertAlt = 0x4752CB7F;    // "VN_IDLE_ALERT_ALT"
    static constexpr uint32_t kCuePreCrawl = 0xED724BD7;        // "VN_PRECRAWL"
    static constexpr uint32_t kCueBackpackWalk = 0xD999ACD9;    // "VN_BACKPACK_WALK"
    static constexpr uint32_t kCueBackpackRun = 0x86F70116;     // "VN_BACKPACK_RUN"
    static constexpr uint32_t kBackpackChannel = 0x3BEFC60F;    // "VN_BACKPACK_LAYER"
    // The hero's main channel, where the module's tree plays, and the
    // tree's channel of idles, landings and the crawl lead-in.
    static constexpr uint32_t kMainChannel = 0xB37092DC;
    static constexpr uint32_t kLandChannel = 0x4843BB99;

    VantorGroundMove();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t GetStateFlag() override;
    // 0 when the module's tree does not play on the hero's main channel,
    // else 1 idle, 2 walk or 3 run by the hero's speed.
    uint32_t GetAnimState();
    uint32_t GetAlternateState() override;
    bool IsHeadTrackingPermitted() override { return true; }

    // Transition checks.
    bool CheckMove(float dt);
    bool CheckLand(float dt);
    // Lands the hero handed over by another module: into Move when the stick
    // is pushed, else LandIdle, asking for ground movement when it does not run.
    void TriggerLandTransition();

    void WaitForVNToBeOnGround();
    void ApplyAlternateGroundMove(VNAlternateGroundMove_e mode);
    VNAlternateGroundMove_e GetAlternateMode() const { return meAlternateMode; }
    // The walk/run curve at the stick magnitude; without the curve, the
    // magnitude itself.
    float ConvertInputToWalkRunCurve(float magnitude) const;
    // Speed for this frame from the camera-relative stick; the direction to
    // move in into outDir and the velocity into outVel.
    float GetNewMoveVel(float dt, BXVector3& outVel, BXVector3& outDir);
    // The same from a given input, the body's velocity and its facing.
    float ComputeMoveSpeed(float dt, BXVector3 inputDir, float magnitude, const BXVector3& velocity,
                           const BXVector3& facing, BXVector3& outDir);
    // A scripted landing animation; without a timeout it is played at run speed.
    void SetLandAnim(ResourceHandle anim, float timeout);
    ResourceHandle GetLandAnim() const { return muiLandAnim; }
    float GetLandAnimTimeout() const { return mfLandAnimTimeout; }
    // Queues the follow-up animation that anim's hero animation arguments
    // name as the scripted land/run animation; false when they name none.
    bool HandleHeroAnimArgs(ResourceHandle anim);

    // Whether combat ran before this activation.
    bool GetCombatEntry() const { return mbCombatEntry != 0; }

    // Run animations scripts substitute, and the selectors that pick them.
    void SetRunAnimOverwrite(uint32_t index, ResourceHandle resource, uint32_t value);
    void UpdateRunOverwrite();
    uint8_t GetRunOverwriteSelector(uint32_t index) const
    {
        BU_ASSERT(index < kRunOverwriteCount, "run overwrite selector out of range");
        return maucRunSelectors[index];
    }
    // The first overwrite whose selector holds its value, else the default.
    ResourceHandle GetRunAnim() const;
    // The facing's turn this frame toward a motion angle away (radians,
    // positive to the right); a side other than 0 takes the turn that way
    // round.
    static float GetRunTurnStep(float dt, float angle, int side);
    static float GetScriptedRunTurnStep(float dt, float angle);
    // +1 (right) or -1 (left): the side of the foot that leads along the
    // turn direction; 0 when the feet are not far enough apart along it.
    static int GetWantedRotationSign(const BXVector3& footA, const BXVector3& footB, const BXVector3& turnDir,
                                     const BXVector3& right);
    // Smooths the turn left (radians) and sets the lean from the lean curve;
    // the lean set, or -1 without a curve.
    float UpdateRunLean(float dt, float turn);
    float GetRunLean() const { return mfRunLean; }
    int GetRunTurnSide() const { return miRunTurnSide; }

    // Walks the hero to target along a spline, then makes next (when given)
    // the next main module. The walk ends early within endDist (above 0) of
    // the target.
    void AutoMove(const BXMatrix4& target, bool slow, VantorModule* next, float endDist);
    void EnableAutoMove(bool on, bool slow);
    bool IsAutoMoving() const { return mAutoTarget.GetTranslation().IsValid(); }
    const BXMatrix4& GetAutoMoveTarget() const { return mAutoTarget; }
    VantorModule* GetAutoMoveNext() const { return mpAutoNext; }
    float GetAutoMoveEndDist() const { return mfAutoEndDist; }
    GameObjHandle GetAutoMoveSpline() const { return mhAutoSpline; }
    bool IsAutoMovePathReady() const { return mbAutoPathReady != 0; }
    // The direction toward the spline one metre ahead of the hero.
    BXVector3 GetAutoMoveFakeInput(float dt);
    float GetAutoMoveTimeLeft() const { return mfAutoTimeLeft; }
    float GetIdleTimer() const { return mfIdleTimer; }
    // The effect, the ground-shaking sphere and the rumble of a landing from
    // a long fall.
    void TriggerHardLanding(const BXVector3& pos);
    // Whether the hero wades in waist-deep water, from the ground under its
    // hips bone or under its position.
    bool CheckForWaistWater(bool fromBone);
    // Stumbles now when running, else once the hero stands.
    void InitStumbleRequested(bool flag, uint32_t objectHash);
    // The idle kind the hero stands in now.
    IdleKind_e GetIdleKind() const;
    // A web shot started standing holds the hero still.
    bool IsStandStillShotHolding() const { return mbStandStillShot != 0 && mfStandStillTimer < 0.0f; }

    const BXVector3& GetWantedVel() const { return mWantedVel; }
    const BXVector3& GetWallNormal() const { return mWallNormal; }
    uint16_t GetLandState() const { return muiLandState; }
    bool IsWaitingForGround() const { return mbWaitForGround != 0; }
    bool HasLandedFromFall() const { return mbLandedFromFall != 0; }

private:
    void EnterMove(uint32_t previous);
    void UpdateMove(float dt);
    void ExitMove(uint32_t next);
    void EnterLandIdle(uint32_t previous);
    void UpdateLandIdle(float dt);

    bool TryFall();
    void HandleSphereCastHit(const PhysicSphereCast_MsgData& hit);
    void UpdateIdleAnim(float dt, bool crossFade);
    void PlayIdleAnim(bool crossFade);
    void UpdateIdleTurn(float dt);
    bool UpdatePreCrawlAnim();
    void UpdateBackpackAnims(float speed);
    bool HandleStandStillWebShotInput(float dt, const BXVector3& shotDir);
    void InitAnimTree();
    void PlayLandCue();
    void UpdateBlendedRun(float dt, const BXVector3& velocity);
    bool IsScriptedRunPlaying();
    bool UpdateScriptedRun(float dt, const BXVector3& velocity);
    void SetUpBlendedRunTree();
    int PickRunTurnSide(const BXVector3& turnDir, const BXVector3& right);
    bool CheckIdleToPerch(float dt);
    bool FindRoofEdge(const BXVector3& pos, const BXVector3& ahead, BXVector3& edge);
    static bool CheckHeightMapCell(const BXVector3& cell);
    BXVector3 FollowGround();
    static bool IsIgnoredContact(const PSRedirector_Update_MsgData& data, const PSContactPoint_Info& contact);
    void PlayLandAnim();
    float GetLandAnimShare();
    void FaceForward();
    void CreateAutoMoveSpline();
    void KillAutoMoveSpline();
    BXVector3 GetAutoMoveSplineDir(const BXVector3& pos);
    bool CheckAutoMoveEnd(float dt);
    void EndAutoMove();
    void AutoMoveToObj(uint32_t objectName, GameObjHandle sender);
    void RequestBackpackDrop();
    bool IsWebRushLandingBlockingAutoMove();
    void SetFriction(float friction);
    void InitMovePhysic();
    void GiveControlsBack();
    bool IsRunning() const;
    bool IsStandStillMode() const;
    bool IsSlowedMode() const;

    VNAlternateGroundMove_e meAlternateMode = ALTERNATE_NORMAL;
    uint16_t muiLandState = kNoLandState;
    ResourceHandle muiWalkRunCurve = kNoResourceHandle;
    ResourceHandle muiLeanCurve = kNoResourceHandle;
    ResourceHandle muiDefaultRun = kNoResourceHandle;
    ResourceHandle muiRunLean = kNoResourceHandle;
    RunAnimOverwrite maRunOverwrites[kRunOverwriteCount];
    uint8_t maucRunSelectors[kRunOverwriteCount] = {kRunSelectorDefault, kRunSelectorDefault};
    // Turn samples (degrees) weighed into the lean.
    FIRFilter<float, kLeanTaps> mLeanFilter;
    float mfRunLean = 0.0f;
    // The side a sharp turn pivots on until the facing has caught up.
    int miRunTurnSide = 0;
    float mfReleaseTimer = 0.0f;
    float mfPushTimer = 0.0f;
    float mfLastMagnitude = 0.0f;
    BXVector3 mLastDir;
    BXVector3 mWantedVel;
    BXVector3 mLastVel;
    ResourceHandle muiLandAnim = kNoResourceHandle;
    float mfLandAnimTimeout = FLT_MAX;
    GameObjHandle mhCamera = kNoGameObjHandle;
    BXMatrix4 mAutoTarget;
    GameObjHandle mhAutoSpline = kNoGameObjHandle;
    GameObjHandle mhAutoObject = kNoGameObjHandle;
    VantorModule* mpAutoNext = nullptr;
    float mfAutoEndDist = 0.0f;
    float mfAutoTimeLeft = 0.0f;
    float mfAutoProgress = 0.0f;
    BXVector3 mAutoSmoothDir;
    uint8_t mbAutoSlow = 0;
    // The path is laid (a spline, or a straight line when none could be made).
    uint8_t mbAutoPathReady = 0;
    uint8_t mbWaitForGround = 0;
    uint8_t mbPendingBackpackDrop = 0;
    uint8_t mbPendingStumble = 0;
    // Gravity is raised to follow descending ground.
    uint8_t mbFollowingGround = 0;
    uint8_t mbLandedFromFall = 0;
    uint8_t mbCombatEntry = 0;
    BXVector3 mWallNormal;
    float mfIdleTimer = 0.0f;
    ResourceHandle muiTreeAnim = kNoResourceHandle;
    // Each idle kind's animation and its alternate.
    struct IdleAnims {
        ResourceHandle muiAnim = kNoResourceHandle;
        ResourceHandle muiAlt = kNoResourceHandle;
    };
    IdleAnims maIdleAnims[kIdleKindCount];
    ResourceHandle muiPreCrawlAnim = kNoResourceHandle;
    ResourceHandle muiBackpackWalkAnim = kNoResourceHandle;
    ResourceHandle muiBackpackRunAnim = kNoResourceHandle;
    uint8_t mbStandStillShot = 0;
    float mfStandStillTimer = 0.0f;
    BXVector3 mLastShotDir;
};
