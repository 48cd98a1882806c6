// The hero's fall without a web: entered when the ground drops away (its
// check), by hand-over from the jump and from other modules, which first
// fill its entry parameters. It plays the fall animation, steers with the
// hero's air control, ramps gravity toward the default, walks the fall's
// transition checks (among them the landing) and turns into an aerial fall
// when a fast fall lasts.
#pragma once

#include <cstdint>

#include <cfloat>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

struct AnimCuePlayParams;

class VantorFall : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 2;
    static constexpr uint32_t kStateFall = 0;
    static constexpr uint32_t kNoInitialState = 0xFFFF;

    static constexpr float kfDefaultGravity = -30.0f;
    // Gravity ramps toward the default by this much per second.
    static constexpr float kfGravityRampRate = 10.0f;
    // The ground must lie farther below than this (found with a narrower
    // probe) for the hero to fall.
    static constexpr float kfFallGroundDistance = 0.8f;
    static constexpr float kfFallGroundRadiusScale = 0.6f;
    static constexpr float kfAerialFallDelay = 1.2f;
    static constexpr float kfAerialFallMinSpeed = -0.5f;
    static constexpr float kfDefaultFriction = 0.75f;
    static constexpr float kfNoSavedFriction = -1.0f;
    static constexpr uint32_t kStateFlagInAir = 0x8;
    static constexpr uint32_t kStateFlags = 0x208;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgInitMoveHelper = 0x69B40372;
    static constexpr uint32_t kMsgPlayDefaultFall = 0xE116149E;
    static constexpr uint32_t kCueDefaultFall = 0x9B6DFD42;
    static constexpr uint32_t kCueDefaultLanding = 0xD103391B;
    static constexpr uint32_t kCueCombatLanding = 0xC31A3A90;
    static constexpr uint32_t kCueAerialFallIntro = 0xD58B105E;
    static constexpr uint32_t kFallParamsName = 0xF94F2475;
    static constexpr uint32_t kCueLandRecord = 0x4A387DA6;
    static constexpr uint32_t kCueEntryOther = 0x91B57F4A;
    static constexpr uint32_t kCueEntryOther2 = 0x0D4A5D66;
    static constexpr float kfLandRecordRate = 1.25f;
    // Bones of the transition that carries an aligned start: the hand
    // follows the hero's bone 21, the other the camera rig.
    static constexpr uint32_t kTransBoneHand = 0x1AF21C0E;
    static constexpr uint32_t kTransBoneRig = 0x5284488D;
    static constexpr uint32_t kHandBoneIndex = 21;
    // The move-by-animation mode of an entry driven by root motion: on,
    // x and z keep the body's velocity, scales along the object's axes.
    static constexpr uint32_t kRootMotionModeFlags = 0xC5;

    // What the ground move plays when the hero lands: the scripted land
    // animation with its timeout and rate, a value and two flags, the
    // land-idle cue, and whether the landing ends an aerial fall.
    struct LandAnims {
        ResourceHandle muiRecordCue = kNoResourceHandle;
        float mfTimeout = FLT_MAX;
        float mfRate = kfLandRecordRate;
        float mfValue = 0.0f;
        uint8_t mbFlag1 = 1;
        uint8_t mbFlag2 = 1;
        ResourceHandle muiLandCue = kNoResourceHandle;
        uint8_t mbFromAerialFall = 0;
    };

    // How the next fall starts; the module that hands over writes them.
    struct EntryParams {
        ResourceHandle muiEntryCue = kNoResourceHandle;
        uint8_t mbRootMotion = 0;
        float mfBlendTime = 0.1f;
        uint8_t mbAerialFallAfterEntry = 0;
        uint8_t mbAerialFallBlendStart = 1;
        uint8_t mbGravityRamp = 1;
        float mfEntryValue2 = 1.0f;
    };

    // The entry of a fall a scripted move hands the hero to in the air: no
    // cue or root motion, the move's blend, no aerial fall after it, gravity
    // ramped in.
    static EntryParams ScriptedEntry(float blendTime)
    {
        EntryParams entry;
        entry.mfBlendTime = blendTime;
        entry.mbAerialFallBlendStart = 0;
        return entry;
    }

    VantorFall();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlags; }
    uint32_t GetAerialFallIntroAnim() override;
    bool IsHeadTrackingPermitted() override { return true; }

    // The hero stands over a drop: not already in the air, not rising, and
    // the ground farther than kfFallGroundDistance below.
    bool ShouldFall();
    // Transition check.
    bool CheckFall(float dt);
    void EnableFriction(bool on);
    void InitMoveHelperOriByVel();
    // The landing after a plain fall: the default landing record, and the
    // land-idle cue of the hero's combat state.
    void SetDefaultLandAnims();
    // Hands the landing to the ground move; the record's cue and timeout
    // become its scripted land animation.
    void SetLandAnims(const LandAnims& anims);
    void SetLandCue(ResourceHandle cue) { mLandAnims.muiLandCue = cue; }
    const LandAnims& GetLandAnims() const { return mLandAnims; }

    // The ground-level frame of a bone's X axis: x flattened and
    // normalised, y up, z = (-x.z, 0, x.x).
    static BXMatrix3 GetHorizontalFrame(const BXVector3& xAxis);
    // Whether the hero's model has the bone a cue is aligned on; without it
    // an aligned cue would be placed on the world's origin.
    static bool HasBone(uint32_t bone);
    // The move-by-animation module follows the animation's root motion;
    // gravity off and the root-motion physics context.
    static void StartRootMotion(Vantor& hero);
    // After a module with the recharge state bit, one chance in four that
    // the web shot recharges.
    static void RollWebShotRecharge(Vantor& hero, VantorModule* previous);
    static constexpr uint32_t kStateFlagWebShotRecharge = 0x10;

    // The ramped gravity one step of dt later.
    static float RampGravity(float gravity, float dt);

    EntryParams& GetEntryParams() { return mEntry; }
    // Back to the default start; modules that leave the hero falling reset it.
    void ResetEntryParams() { mEntry = EntryParams(); }
    MoveHelper& GetInAirMove() { return mInAirMove; }
    float GetFallTime() const { return mfFallTime; }
    float GetRampValue() const { return mfRampValue; }
    GameObjHandle GetFallCamera() const { return mhFallCamera; }
    void SetOrientByVel(bool on) { mbOrientByVel = on ? 1 : 0; }
    bool IsOrientByVel() const { return mbOrientByVel != 0; }

private:
    void EnterFall(uint32_t previous);
    void UpdateFall(float dt);
    bool TryAerialFall();
    void UpdateGravity(float dt);
    void BlendAirControl(float dt);
    void PlayEntry(bool freshEntry);
    void PlayAligned(Vantor& hero, const AnimCuePlayParams& play);
    void SetLandRecord();
    bool IsPreviousModule(uint32_t type) const;

    // The type of the module the fall took over from (none at a start): a
    // module handed by a level object may be gone before the fall ends.
    uint32_t muiPreviousType = kNoModuleType;
    uint32_t muiInitialState = kNoInitialState;
    EntryParams mEntry;
    uint8_t mbEntryCuePlaying = 0;
    MoveHelper mInAirMove;
    ResourceHandle muiDefaultFallCue = kNoResourceHandle;
    ResourceHandle muiDefaultLandingCue = kNoResourceHandle;
    ResourceHandle muiPlayingEntryCue = kNoResourceHandle;
    ResourceHandle muiCombatLandingCue = kNoResourceHandle;
    ResourceHandle muiLandRecordCue = kNoResourceHandle;
    ResourceHandle mauiOtherEntryCues[2] = {kNoResourceHandle, kNoResourceHandle};
    LandAnims mLandAnims;
    GameObjHandle mhFallCamera = kNoGameObjHandle;
    float mfFallTime = 0.0f;
    float mfRampValue = kfDefaultGravity;
    uint8_t mbOrientByVel = 1;
    float mfSavedFriction = kfNoSavedFriction;
};
