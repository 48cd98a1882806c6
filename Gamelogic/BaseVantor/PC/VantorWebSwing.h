// The hero's main module for swinging on a web line in the open city: it
// takes the hero from a fall, a jump or the ground onto a pendulum around an
// anchor it places above and ahead of him, keeps him swinging while the
// swing button is held, bounces him off what the swing runs him into, and
// releases him into a jump out, a chained swing, the aerial fall or the fall.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Physics/WebSwingHelper.h"
#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct PSContactPoint_Info;

class VantorWebSwing : public VantorModule {
public:
    enum WebSwingStates_e : uint32_t {
        STATE_SWINGFROMGROUND = 0,
        STATE_WEBSWINGIN = 1,
        STATE_WEBSWING = 2,
        STATE_REBOUND = 3,
        STATE_WEBSWINGOUT = 4,
        STATE_COUNT = 5,
    };
    enum WebSwingModes_e : uint8_t {
        MODE_DEFAULT = 0,
    };
    enum WebSwingAnims_e : uint32_t {
        ANIM_IN = 0,
        ANIM_IN_STEEP = 1,
        ANIM_SWING = 2,
        ANIM_SWING_STEEP = 3,
        ANIM_OUT_FAST = 4,
        ANIM_OUT_SLOW = 5,
        ANIM_FAST_EXIT_NEXT = 6,
        ANIM_OUT_END = 7,
        ANIM_OUT_STEEP_RELEASED = 8,
        ANIM_LEAN_A = 9,
        ANIM_LEAN_B = 10,
        ANIM_SLIDE_A = 11,
        ANIM_SLIDE_B = 12,
        ANIM_OVERLAY_OTHER = 13,
        ANIM_FROM_GROUND = 14,
        ANIM_REBOUND = 15,
        ANIM_REBOUND_HELD = 16,
        ANIM_REBOUND_RELEASED = 17,
        ANIM_COUNT = 18,
    };
    static constexpr uint32_t kauiAnimNames[ANIM_COUNT] = {
        0xD2172862, 0x51691456, 0x48954343, 0x663EE938, 0xB0D1DA14, 0x66357728, 0x8A6EB257, 0xEC2EE7C2, 0xADA78375,
        0x95EE8A97, 0xC0B71EB4, 0x1BF0DC64, 0xFC36DBE2, 0xE215E78F, 0x16E53B99, 0xB72D252C, 0x3482AFBA, 0xCB9F7EB9};

    // The in and swing animations of a swing started from the aerial fall
    // (not in its extreme pose) and from the fall.
    static constexpr uint32_t kAerialInAnimName = 0x4BA863A6;
    static constexpr uint32_t kAerialSwingAnimName = 0xDB99DA53;
    static constexpr uint32_t kFallInAnimName = 0x048D9D27;
    static constexpr uint32_t kFallSwingAnimName = 0x41694C1B;

    static constexpr uint32_t kModuleType = 6;
    static constexpr uint32_t kStateFlag = 0x8018;
    // GetStateFlag bit of a module a swing may start from.
    static constexpr uint32_t kStateFlagSwingStart = 0x8;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kArgsName = 0x9CA77582;
    static constexpr uint32_t kCameraType = 5;
    static constexpr float kfNoForcedAltitude = FLT_MAX;
    static constexpr uint8_t kSwingFlagFastExit = 0x1;
    static constexpr uint8_t kSwingFlagLetGo = 0x2;

    // Offsets of the argument block.
    static constexpr uint32_t kArgSwingPushForce = 0x0C;
    static constexpr uint32_t kArgSwingSteerForce = 0x10;
    static constexpr uint32_t kArgPendulumParamsId = 0x14;
    static constexpr uint32_t kArgAltitudeParamsId = 0x18;
    static constexpr uint32_t kArgLevelDropFraction = 0x1C;
    static constexpr uint32_t kArgAngleParamsId = 0x20;
    static constexpr uint32_t kArgFallGravity = 0x24;
    static constexpr uint32_t kArgSwingOutAirControlId = 0x28;
    static constexpr uint32_t kArgSwingOutGravityTime = 0x2C;
    // Offsets of the pendulum, altitude-level and swing-angle blocks.
    static constexpr uint32_t kPendulumRopeLength = 0x0C;
    static constexpr uint32_t kPendulumGravity = 0x14;
    static constexpr uint32_t kPendulumMaxSwingSpeed = 0x18;
    static constexpr uint32_t kPendulumDamping = 0x1C;
    static constexpr uint32_t kAltitudeLevels = 0x0C;
    static constexpr uint32_t kAngleReleaseAngle = 0x0C;
    static constexpr uint32_t kAngleSwingOutFallSpeed = 0x10;
    // Where the jump and the aerial fall find the swing-out air-control block.
    static constexpr uint32_t kAirControlNameOffset = kArgSwingOutAirControlId;

    // Messages.
    static constexpr uint32_t kMsgCamSwing = 0x2AAA6442;
    static constexpr uint32_t kMsgCamJumpOut = 0x87166847;
    static constexpr uint32_t kMsgCamSwingOut = 0xC3EF30E0;
    static constexpr uint32_t kMsgCamFollow = 0xDD6F7FE9;
    // {s8 side}: the rope moves to the matching hand.
    static constexpr uint32_t kMsgWallSlideSide = 0x1D4B77B0;
    // BXVector3 out: the anchor.
    static constexpr uint32_t kMsgGetAnchor = 0x2AEC055A;
    static constexpr uint32_t kEventAerialFall = 0x69A00006;
    static constexpr uint32_t kEventImpulse = 0x6D321F42;

    // Blenders of the hero's tree.
    static constexpr uint32_t kBlenderOverlay = 0xCB9478AC;
    static constexpr uint32_t kBlenderOverlayWeight = 0x4974B681;
    static constexpr uint32_t kBlenderSwingOut = 0x67125201;
    // Fade of the wall-slide overlays and of every overlay at a swing's end.
    static constexpr float kfWallSlideFade = 0.25f;

    // Where a swing goes and from what.
    struct SwingPointDeterminationData {
        BXVector3 direction;
        BXVector3 position;
        BXVector3 velocity;
        uint8_t recompute = 0;
        uint8_t runChecks = 0;
    };
    // The swing found: its anchor, rope length and lowest altitude.
    struct SwingPointData {
        BXVector3 anchor;
        float ropeLength = 0.0f;
        float refAltitude = 0.0f;
    };

    VantorWebSwing();
    ~VantorWebSwing() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePostAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t GetAerialFallIntroAnim() override { return mhAerialFallIntroAnim; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;

    void SetWebswingMode(WebSwingModes_e mode);
    void InitParamPointers();
    void InitWebSwingParams(float scale);
    // The argument, pendulum, altitude and angle blocks are all there.
    bool HasParams() const;

    // Transition checks.
    bool CheckWebSwing(float dt);
    bool CheckWebSwingFromGround(float dt);
    bool TryWebSwing(bool recomputeAltitude, uint32_t state);

    // The swing-out air-control block's name; -1 without the block.
    uint32_t GetAirControlBlockName() const;

    // Anchor point.
    bool ComputeSwingParams(bool recompute);
    bool ComputeRefAltitude(SwingPointData& pt, SwingPointDeterminationData& det);
    bool ComputeAnchorPtPos(SwingPointData& pt, SwingPointDeterminationData& det);
    float GetTargetAltitude(SwingPointData& pt, const SwingPointDeterminationData& det);
    void CheckSwingCorridor(SwingPointData& pt, SwingPointDeterminationData& det);
    void CheckFloorHeight(SwingPointData& pt, SwingPointDeterminationData& det);
    bool CheckBottomCollisions(SwingPointData& pt, SwingPointDeterminationData& det);
    static void AdjustVelToDefault(BXVector3& velocity, const BXVector3& front);
    // The altitude the hero's fall speed gives: his own height when falling
    // at 2 or slower, a rope length below when falling at 40 or faster.
    float GetFallSpeedAltitude(const SwingPointDeterminationData& det) const;

    // Forces, contacts and impulses.
    void PrePhysWebSwing(float dt);
    void InitSwingMaxVel(bool);
    void CalculateSwingForces(float dt, const BXVector3& position, const BXMatrix3& ropeFrame,
                              const BXVector3& velocity);
    void UpdateLeanAnims(float steer);
    bool CheckRebound(const PSContactPoint_Info* contacts, uint32_t count);
    void HandleWallSlide(const PSContactPoint_Info* contacts, uint32_t count);
    void PlayOverrideAnim(ResourceHandle anim, float fadeTime, uint32_t flags, uint8_t transition, float blendTime);
    void StopOverrideAnim(ResourceHandle anim, float fadeTime);
    void EnableSwingCollisions(bool on);
    void ApplySwingOutImpulse();
    void ApplyReboundImpulse();
    void ApplySwingFromGroundImpulse();

    // What tests and neighbours read.
    WebSwingHelper& GetSwingHelper() { return mSwingHelper; }
    WebSwingAnimHelper& GetAnimHelper() { return mAnimHelper; }
    ResourceHandle GetAnim(WebSwingAnims_e anim) const { return mAnims[anim]; }
    uint32_t GetRequestedState() const { return muRequestedState; }
    float GetSwingFloor() const { return mfSwingFloor; }
    float GetRefAltitude() const { return mfRefAltitude; }
    void SetRefAltitude(float altitude) { mfRefAltitude = altitude; }
    float GetForcedRefAltitude() const { return mfForcedRefAltitude; }
    float GetSteerForce() const { return mfSteerForce; }
    float GetNoContactTime() const { return mfNoContactTime; }
    bool IsReleased() const { return mbReleased != 0; }
    uint8_t GetSwingFlags() const { return muSwingFlags; }
    ResourceHandle GetInAnim() const { return mhInAnim; }
    ResourceHandle GetOutEndAnim() const { return mhOutEndAnim; }
    ResourceHandle GetFastExitNextAnim() const { return mhFastExitNextAnim; }
    GameObjHandle GetCamera() const { return mhCamera; }
    uint32_t GetRope() const { return mhRope; }
    const BXMatrix3& GetSwingStartOri() const { return mSwingStartOri; }

private:
    void EnterSwingFromGround(uint32_t previous);
    void UpdateSwingFromGround(float dt);
    void ExitSwingFromGround(uint32_t next);
    void EnterWebSwingIn(uint32_t previous);
    void UpdateWebSwingIn(float dt);
    void ExitWebSwingIn(uint32_t next);
    void EnterWebSwing(uint32_t previous);
    void UpdateWebSwing(float dt);
    void ExitWebSwing(uint32_t next);
    void EnterRebound(uint32_t previous);
    void UpdateRebound(float dt);
    void ExitRebound(uint32_t next);
    void EnterWebSwingOut(uint32_t previous);
    void UpdateWebSwingOut(float dt);
    void ExitWebSwingOut(uint32_t next);

    void InitAnimTree(ResourceHandle anim, uint32_t previousState);
    // Picks the follow-ups named by the animation's parameter block; false
    // when it names none (the defaults stay).
    bool GetNextAnimsFromParamBlock(ResourceHandle anim);
    void FixLookUpToWorldUp();
    void SwitchSwingOutAnim();
    void HandleSwingOutAnimEnd(AnimCueEnd_MsgData& end);
    void SendCamera(uint32_t id, uint8_t value) const;
    void LoadAirControl(uint32_t blockName) const;
    void KillRope();
    void RequestFall();
    // The aerial fall when it takes the hero; else the fall.
    void AerialFallOrFall();
    void SetFXSwinging(bool on) const;
    float ReadArg(uint32_t offset) const;
    float ReadPendulum(uint32_t offset) const;
    float ReadAngle(uint32_t offset) const;
    // The altitude levels in the block: their count, and level i.
    uint32_t GetAltitudeCount() const;
    float GetAltitude(uint32_t i) const;
    float GetRopeLength() const { return ReadPendulum(kPendulumRopeLength); }
    // A new altitude when the one chosen leaves the hero too high above it:
    // once chosen again, then the fall-speed altitude; false past that.
    bool RecomputeAltitude(SwingPointData& pt, SwingPointDeterminationData& det);
    uint32_t CurrentState() const { return GetCurrentState(kExecutingSlot); }

    const BaseArgs* mpArgs = nullptr;
    const BaseArgs* mpPendulumParams = nullptr;
    const BaseArgs* mpAltitudeParams = nullptr;
    const BaseArgs* mpAngleParams = nullptr;
    uint32_t muRequestedState = kNoState;
    ResourceHandle mAnims[ANIM_COUNT];
    AnimTreeHelper mAnimTree;
    uint32_t muCameraType = kCameraType;
    GameObjHandle mhCamera = kNoGameObjHandle;
    WebSwingHelper mSwingHelper;
    WebSwingAnimHelper mAnimHelper;
    ResourceHandle mhInAnim = kNoResourceHandle;
    ResourceHandle mhOutEndAnim = kNoResourceHandle;
    ResourceHandle mhAerialFallIntroAnim = kNoResourceHandle;
    ResourceHandle mhFastExitNextAnim = kNoResourceHandle;
    float mfInAnimDuration = 0.0f;
    BXMatrix3 mSwingStartOri = BXMatrix3::sZero;
    uint8_t mbReleased = 0;
    uint32_t mhRope = kNoRope;
    float mfSwingOutTime = 0.0f;
    float mfNoContactTime = 0.0f;
    float mfSwingFloor = 0.0f;
    float mfRefAltitude = 0.0f;
    uint8_t muMode = MODE_DEFAULT;
    float mfSteerForce = 0.0f;
    float mfForcedRefAltitude = kfNoForcedAltitude;
    uint8_t muSwingFlags = 0;
    // Altitude re-computations left to the current ComputeSwingParams, and
    // whether it has fallen back on the fall-speed altitude.
    uint32_t muRecomputesLeft = 0;
    uint8_t mbAltitudeDefaulted = 0;
};
