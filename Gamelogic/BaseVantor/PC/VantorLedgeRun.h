// The hero's main module for running along a narrow ledge marked by a
// ledge-run spline: he stands on it, runs along it either way with the
// stick, reverses with a skid, stops at its ends and at walls, steps or drops
// off it sideways, and hands over to the perch after standing still. Physics
// moves him through the follow-position module towards a point computed on
// the spline each update.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix3;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorLedgeRun : public VantorModule {
public:
    enum LedgeRunStates_e : uint32_t {
        STATE_IDLE = 0,
        STATE_MOVE = 1,
        STATE_PERCHTOMOVE = 2,
        STATE_SKID = 3,
        STATE_COUNT = 4,
    };
    enum Anims_e : uint32_t {
        ANIM_IDLE = 0,
        ANIM_MOVE_TREE = 1,
        ANIM_PERCH_TO_MOVE_A = 2,
        ANIM_PERCH_TO_MOVE_B = 3,
        ANIM_IDLE_TO_PERCH = 4,
        ANIM_SKID_FIRST_FOOT = 5,
        ANIM_SKID_SECOND_FOOT = 6,
        ANIM_PERCH_ENTRY = 7,
        ANIM_COUNT = 8,
    };
    static constexpr uint32_t kauiAnimNames[ANIM_COUNT] = {0xC8794610, 0x14D65E26, 0x4F791BC6, 0xCBE48847,
                                                           0x8CF20491, 0x0F31D122, 0x6CC3E6EC, 0x20A8B625};
    static constexpr uint32_t kBlendCurveName = 0x9F81202C;

    static constexpr uint32_t kModuleType = 16;
    static constexpr uint32_t kStateFlag = 0x800;
    static constexpr uint32_t kCameraType = 3;
    // Sent by the animation system when a cue played with kCueFlagBlendNotice
    // has blended in.
    static constexpr uint32_t kMsgCueBlendedIn = 118;
    // The hero's main blender and the fade blender inside the run tree.
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kBlenderRunFade = 0x56181AB0;
    // The no-collision-response flag for objects while on the ledge.
    static constexpr uint32_t kNoResponseObjFlag = 0x80;

    // Entry searches.
    static constexpr float kfLandRadius = 0.5f;
    static constexpr float kfWalkOnRadius = 0.4f;
    static constexpr float kfVaultExtraRadius = 0.5f;
    static constexpr float kfSwitchRadius = 0.75f;
    // Near an end the hero must not face off it.
    static constexpr float kfEndMargin = 0.35f;
    // sin(30) with 30 taken in radians: every stick of kfMoveStick or more
    // starts Move.
    static constexpr float skfTangentThresholdToMove = -0.98803162f;
    static constexpr float kfMoveStick = 0.1f;

    // Stick along the ledge: strong beyond this |dot| with the spline.
    static constexpr float kfStrongDot = 0.28f;
    // Speeds along the ledge: walk, walk-to-run range, full run.
    static constexpr float kfWalkSpeed = 1.871f;
    static constexpr float kfRunRange = 5.129f;
    static constexpr float kfRunSpeed = 7.0f;
    static constexpr float kfSlowDownSpeed = 9.355f;
    static constexpr float kfSlowDownFarSpeed = 0.7f;
    // Below this speed an arrival counts as slow: Idle perches sooner.
    static constexpr float kfSlowArrival = 3.66615f;
    static constexpr float kfSlowIdleRate = 5.0f;
    static constexpr float kfIdleToPerch = 0.6f;
    // The Skid: braking, standing, then running back up to kfRunSpeed.
    static constexpr float kfSkidBrake = 0.25f;
    static constexpr float kfSkidStand = 0.35f;
    static constexpr float kfPerchEntryBlend = 0.25f;
    // Below these the stick is released and the hero did not move.
    static constexpr float kfNoStick = 1e-6f;
    static constexpr float kfNoMove = 1e-6f;

    VantorLedgeRun();
    ~VantorLedgeRun() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }

    // Entries: landing (lists 2, 6, 7, 21), walking on (list 0), a vault's
    // end (obstacle avoidance), and the push along the ledge while perched
    // (list 28).
    bool CheckLandOnLedge(float dt);
    bool CheckWalkToLedge(float dt);
    bool CheckVaultOverToLedge(float dt);
    bool CheckLedgeMove(float dt);
    bool CheckStickToLedgeRun(float dt, const BXVector3& pos, float radius);

    // What the crawl hands over before it requests this module: the perch
    // entry cue and the spline, distance unknown, any direction allowed.
    void SetCrawlEntry(ResourceHandle perchCue, GameObjHandle spline);
    // The spline to take at the next activation, as the hurt hands it over.
    void SetEntrySpline(GameObjHandle spline);
    // Obstacle avoidance forgets the spline the entries skip.
    void ResetIgnoredSpline() { mhIgnoredSpline = kNoGameObjHandle; }

    // Hands the hero to the perch with the entry cue (-1: the perch's own).
    void Perch(ResourceHandle cue);
    bool IsInputValid(const BXVector3& dir) const;

    // The stick along the ledge: its world direction, its dot with the spline, strong, and the walk/run
    // curve at its magnitude; false without a stick or against the allowed
    // direction.
    bool GetInput(BXVector3& dir, float* outDot, bool* outStrong, float* outCurve, float);
    // As GetInput, switching to a neighbouring spline that fits the stick
    // better.
    bool UpdateInputAndSpline(BXVector3& dir, GameObjHandle& spline, BXVector3& tangent, float* outDot,
                              bool* outStrong, float* outCurve, float);
    // One step along the spline; the distance moved (0 on a state change).
    float UpdateDisplacement(float dt, const float* imposedSpeed, bool turn);
    // End and sideways-detach rules; true when the hero leaves the ledge.
    bool UpdateDetach(float dt, float amount, bool hold, bool* outStopped);

    ResourceHandle GetAnim(Anims_e anim) const { return mhAnims[anim]; }
    ResourceHandle GetCrawlPerchAnim() const { return mhCrawlPerchAnim; }
    GameObjHandle GetSpline() const { return mhSpline; }
    GameObjHandle GetIgnoredSpline() const { return mhIgnoredSpline; }
    float GetDistance() const { return mfDistance; }
    const BXVector3& GetTangent() const { return mvTangent; }
    uint32_t GetStartState() const { return muiStartState; }
    float GetSpeed() const { return mfSpeed; }
    float GetSkidSpeed() const { return mfSkidSpeed; }
    float GetAllowedDirection() const { return mfAllowedDirection; }
    float GetIdleTime() const { return mfIdleTime; }
    float GetDetachTime() const { return mfDetachTime; }
    float GetDetachRamp() const { return mfDetachRamp; }
    float GetBlendTime() const { return mfBlendTime; }
    const BXVector3& GetBlockNormal() const { return mvBlockNormal; }
    bool IsMoveStarted() const { return mbMoveStarted; }
    bool IsSkidRequested() const { return mbSkidRequested; }
    bool IsFirstFootFront() const { return mbFirstFootFront; }
    GameObjHandle GetCamera() const { return mhCamera; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterMove(uint32_t previous);
    void UpdateMove(float dt);
    void EnterPerchToMove(uint32_t previous);
    void UpdatePerchToMove(float dt);
    void EnterSkid(uint32_t previous);
    void UpdateSkid(float dt);

    // Requests this module unless the death module is current or next.
    bool RequestSelf();
    // The hero on the spline's nearest point, facing along it.
    void FirstEnterState(BXVector3& pos, BXMatrix3& ori);
    void UpdateFrontFoot(bool& out);
    void UpdateTransitionBlend(float dt, ResourceHandle curve);
    // The nearest point of mhSpline to pos; mvTangent and mfDistance follow.
    BXVector3 PlaceOnSpline(const BXVector3& pos);
    float SplineLength(GameObjHandle spline) const;
    // The stick's world direction and its magnitude; the curve and strong
    // (false) outputs written.
    float ReadStick(BXVector3& dir, bool* outStrong, float* outCurve);
    // The dot along the spline against the allowed direction; strong when
    // accepted.
    bool AcceptDot(float dot, float* outDot, bool* outStrong) const;
    void SetFollowTarget(const BXVector3& target, const BXVector3& direction) const;
    // The hero goes to the ground move unless he is dying.
    void LeaveToGroundMove() const;
    float SkidSpeed(float speedBefore) const;

    AnimTreeHelper mTreeHelper;
    float mfIdleTime = 0.0f;
    float mfDetachTime = 0.0f;
    float mfDetachRamp = 0.0f;
    ResourceHandle mhAnims[ANIM_COUNT];
    ResourceHandle mhCrawlPerchAnim = kNoResourceHandle;
    float mfDistance;
    BXVector3 mvTangent;
    BSplineCursor mSplineCursor;
    GameObjHandle mhSpline = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    ResourceHandle mhBlendCurve = kNoResourceHandle;
    float mfBlendTime = 0.0f;
    uint32_t muiStartState = STATE_IDLE;
    GameObjHandle mhIgnoredSpline = kNoGameObjHandle;
    BXVector3 mvBlockNormal;
    float mfSkidTime = 0.0f;
    float mfSpeed = 0.0f;
    float mfSkidSpeed = 0.0f;
    float mfAllowedDirection = 0.0f;
    bool mbMoveStarted = false;
    bool mbSkidRequested = false;
    bool mbFirstFootFront = false;
};
