/*
 * Runs the hero's web swing as five states: a leap from the ground, an entry, the pendulum swing,
 * a rebound and an exit. An attempt to swing passes a chain of checks, then either switches state
 * at once or leaves the wanted state for Activate to pick up. From there the per-state updates
 * steer body, gravity and look, while the ends of animations drive most of the steps from one
 * state to the next. The states share one rope, one camera and the set of follow-up animations,
 * which Deactivate lets go or resets.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kInputWebSwing = 54;
constexpr uint32_t kInputMask = 128;
// A swing starts only from this much input, while UpdateWebSwing ends it only at exactly zero. The
// gap keeps a wavering trigger from dropping the hero in the middle of a swing.
constexpr float kfPressed = 0.1f;
constexpr uint32_t kContextNoSwing = 1;
constexpr uint32_t kPhysicContextSwing = 2;
constexpr uint32_t kPhysicFlagSwing = 1;
constexpr uint32_t kGroupMask = 1;
constexpr float kfDefaultGravity = -30.0f;
constexpr float kfFallingSpeed = -0.25f;
// Too high above every roof around him for a swing.
constexpr float skfHeightCheckRadius = 35.0f;
constexpr float skfHeightCheckOffset = 25.0f;
constexpr float skfHeightCheckMinHeight = 40.0f;
// Both limits are cosines compared with the height part of a unit vector toward the anchor, so a
// larger value means a steeper rope: 45 degrees is about 0.707 and 25 degrees about 0.906.
const float skfLowSwingAngleThreshold = std::cos(45.0f * skfDegToRad);
const float skfMaxUpAngleDuringSwing = std::cos(25.0f * skfDegToRad);
// Keeps the largest angle given to the animation helper just below the release angle, at which
// UpdateWebSwing leaves the swing.
constexpr float kfRangeShare = 0.98f;
// Entry animations after the aerial fall (extreme pose or not) and the fall.
constexpr uint32_t kAerialExtremeIn = 0xBBA3FC8C;
constexpr uint32_t kAerialExtremeSwing = 0xF9D0A13B;
constexpr uint32_t kFromGroundSwing = 0x89774217;
constexpr uint32_t kFromGroundAerialIntro = 0x861921D1;
constexpr uint32_t kSlowExitAerialIntro = 0x89D93963;
// Idle-swing and slow animations of the animation helper.
constexpr uint32_t kIdleSwingOutAnim = 0x40FBE080;
constexpr uint32_t kIdleSwingAnim = 0x9C70D2EC;
constexpr uint32_t kIdleToSwingAnim = 0xA7209428;
constexpr uint32_t kSlowSwingAnim = 0xDF302650;
// The fall's start after a failed leap from the ground.
constexpr uint32_t kFallEntryCue = 0x4B1A28DB;
// The hero's construction arguments: the swing's start and end actions.
constexpr uint32_t kSwingStartActions = 32;
constexpr uint32_t kSwingEndActions = 36;
// Look speeds and zones (radians per second, radians).
constexpr float kfFromGroundLookSpeedLow = 360.0f * skfDegToRad;
constexpr float kfFromGroundLookSpeedHigh = 720.0f * skfDegToRad;
constexpr float kfFromGroundLookZoneLow = 25.0f * skfDegToRad;
constexpr float kfFromGroundLookZoneHigh = 90.0f * skfDegToRad;
constexpr float kfSwingLookSpeedLow = 27.0f * skfDegToRad;
constexpr float kfSwingLookSpeedHigh = 360.0f * skfDegToRad;
constexpr float kfSwingLookZoneLow = 10.0f * skfDegToRad;
constexpr float kfSwingLookZoneHigh = 25.0f * skfDegToRad;
constexpr float kfOutLookSpeedLow = 45.0f * skfDegToRad;
constexpr float kfOutLookSpeedHigh = 360.0f * skfDegToRad;
constexpr float kfOutLookZoneLow = 20.0f * skfDegToRad;
constexpr float kfOutLookZoneHigh = 90.0f * skfDegToRad;
constexpr float kfOriMinSpeed = 0.02f;
constexpr float kfFromGroundGravityScale = 1.2f;
constexpr float kfSwingOutAirControlRate = 0.45f;
constexpr float kfFastExitSpeed = 35.0f;
constexpr float kfLateReleaseTime = 0.5f;
constexpr float kfReboundFloorDrop = 10.0f;
constexpr float kfSmallSq = 1e-6f;
// Looks this near straight up or down count as upright or down.
constexpr float kfUprightY = 0.99f;
constexpr float kfDownY = -0.98f;
// Animation plays.
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr uint32_t kFlagsOneShot = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr float kfExitBlend = 0.1f;
constexpr float kfReboundBlend = 0.1f;
// Rope: the hand bones' places in the hero's bone table, the start
// point's offset kind, the leap's end point and the settings changed.
constexpr uint32_t kLeftHandBone = 16;
constexpr uint32_t kRightHandBone = 17;
constexpr uint32_t kHandOffsetKind = 2;
constexpr uint8_t kRopeFlags = 0x22;
constexpr float kfLeapRopeSide = 3.0f;
constexpr float kfLeapRopeAhead = 50.0f;
constexpr float kfLeapRopeUp = 50.0f;
constexpr float kfRopeLengthScale = 2.0f;
constexpr float kfRopeLife = 3.0f;
constexpr uint32_t kRopeKillFlag = 0;
// The follow-up records of the animation's parameter block: 0x0C the fast
// exit's next, 0x10 the out end, 0x14 the in, 0x18 the swing.
constexpr uint32_t kNextFastExit = 0x0C;
constexpr uint32_t kNextOutEnd = 0x10;
constexpr uint32_t kNextIn = 0x14;
constexpr uint32_t kNextSwing = 0x18;
// Smallest size of a usable record: the last word read starts at 0x18 and is four bytes long,
// which ends at 0x1C.
constexpr uint32_t kNextRecordSize = 0x1C;
constexpr uint32_t kNextArray = 0x0C;

float Input(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, kInputMask) : 0.0f;
}

BXVector3 Velocity()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return v;
}

BXVector3 PhysicPos()
{
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    return position;
}

// Takes the first three rows of the hero matrix as his axes. Row 3 is his position, as
// CreateWebRope uses it.
BXMatrix3 HeroOri()
{
    BXMatrix3 ori;
    for (int row = 0; row < 3; ++row)
        ori.SetRow(row, PlayerData::smHeroPos.GetRow(row));
    return ori;
}

ResourceHandle FindAnim(uint32_t name)
{
    return gpAPIResource != nullptr ? VantorHurtHelper::FindAnim(name) : kNoResourceHandle;
}

// Returns null both for the no-block name and without the resource interface. A name read from a
// missing block defaults to kNoBlock, so a missing parent block leads to missing child blocks and
// not to a stray search.
const BaseArgs* FindBlock(uint32_t name)
{
    if (name == AirControlHelper::kNoBlock || gpAPIResource == nullptr)
        return nullptr;
    return VantorHurtHelper::FindParamBlock(name);
}

// Fills the answer part of an animation-end message, so that the next cue follows with a hard cut,
// from its start, at normal speed and full weight. The cue holds its last pose and reports its own
// end, which is what brings control back to HandleAnimEnd.
void Chain(AnimCueEnd_MsgData& end, ResourceHandle next)
{
    end.muiNextCue = next;
    end.muiFlags = kFlagsOneShot;
    end.mfStartTime = 0.0f;
    end.mfSpeed = 1.0f;
    end.mfWeight = 1.0f;
    end.mucTransition = kTransitionNone;
    end.mfTransitionTime = 0.0f;
    end.muiTransitionFlags = AnimCueParams::kDefaultTransitionFlags;
}

} // namespace

VantorWebSwing::VantorWebSwing()
    : VantorModule(STATE_COUNT, 1), mAnimTree(0, kSelf), mAnimHelper(mAnimTree, mSwingHelper)
{
    // Each state is registered with its update, enter and exit functions. The rebound and the exit
    // have the same shape as the others, so a new state needs an entry here as well as one in the
    // enum.
    SetStateFn(STATE_SWINGFROMGROUND, static_cast<StepFn>(&VantorWebSwing::UpdateSwingFromGround),
               static_cast<TransitionFn>(&VantorWebSwing::EnterSwingFromGround),
               static_cast<TransitionFn>(&VantorWebSwing::ExitSwingFromGround), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WEBSWINGIN, static_cast<StepFn>(&VantorWebSwing::UpdateWebSwingIn),
               static_cast<TransitionFn>(&VantorWebSwing::EnterWebSwingIn),
               static_cast<TransitionFn>(&VantorWebSwing::ExitWebSwingIn), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WEBSWING, static_cast<StepFn>(&VantorWebSwing::UpdateWebSwing),
               static_cast<TransitionFn>(&VantorWebSwing::EnterWebSwing),
               static_cast<TransitionFn>(&VantorWebSwing::ExitWebSwing), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_REBOUND, static_cast<StepFn>(&VantorWebSwing::UpdateRebound),
               static_cast<TransitionFn>(&VantorWebSwing::EnterRebound),
               static_cast<TransitionFn>(&VantorWebSwing::ExitRebound), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WEBSWINGOUT, static_cast<StepFn>(&VantorWebSwing::UpdateWebSwingOut),
               static_cast<TransitionFn>(&VantorWebSwing::EnterWebSwingOut),
               static_cast<TransitionFn>(&VantorWebSwing::ExitWebSwingOut), nullptr, nullptr, nullptr, kNoState);
    for (ResourceHandle& anim : mAnims)
        anim = kNoResourceHandle;
    mSwingHelper.mhBody = kSelf;
    // Comes after the animation slots are cleared and loads the parameter blocks. The hero may not
    // exist yet at this point, which SetWebswingMode allows for.
    SetWebswingMode(MODE_DEFAULT);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

VantorWebSwing::~VantorWebSwing() = default;

// Stores the mode and reloads the blocks. The block name and camera type used here do not depend
// on the mode. The camera is registered again only if this module is the hero's current main
// module, since otherwise the entry states do it later.
void VantorWebSwing::SetWebswingMode(WebSwingModes_e mode)
{
    muMode = mode;
    mpArgs = FindBlock(kArgsName);
    muCameraType = kCameraType;
    InitParamPointers();
    InitWebSwingParams(1.0f);
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetCurrentModule(Vantor::kMainSlot) == this)
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(muCameraType));
}

// The main block holds the names of the three others, so mpArgs must be set first.
// InitWebSwingParams and HasParams rely on the pointers found here.
void VantorWebSwing::InitParamPointers()
{
    mpPendulumParams = FindBlock(ReadParamWord(mpArgs, kArgPendulumParamsId, AirControlHelper::kNoBlock));
    mpAltitudeParams = FindBlock(ReadParamWord(mpArgs, kArgAltitudeParamsId, AirControlHelper::kNoBlock));
    mpAngleParams = FindBlock(ReadParamWord(mpArgs, kArgAngleParamsId, AirControlHelper::kNoBlock));
}

void VantorWebSwing::InitWebSwingParams(float scale)
{
    mSwingHelper.mhBody = kSelf;
    mSwingHelper.mfTargetLength = GetRopeLength();
    mSwingHelper.mfGravity = ReadPendulum(kPendulumGravity) * scale;
    mSwingHelper.mfMaxSpeed = ReadPendulum(kPendulumMaxSwingSpeed) * scale;
    mSwingHelper.mfDamping = ReadPendulum(kPendulumDamping);
    mAnimHelper.SetMaxSwingAngle(ReadAngle(kAngleReleaseAngle) * kfRangeShare * skfDegToRad);
}

// The plain readers return 0 for a missing block, so both ways into a swing ask this first and
// refuse to start one with zero lengths and forces.
bool VantorWebSwing::HasParams() const
{
    return mpArgs != nullptr && mpPendulumParams != nullptr && mpAltitudeParams != nullptr && mpAngleParams != nullptr;
}

float VantorWebSwing::ReadArg(uint32_t offset) const
{
    return ReadParamFloat(mpArgs, offset, 0.0f);
}

float VantorWebSwing::ReadPendulum(uint32_t offset) const
{
    return ReadParamFloat(mpPendulumParams, offset, 0.0f);
}

float VantorWebSwing::ReadAngle(uint32_t offset) const
{
    return ReadParamFloat(mpAngleParams, offset, 0.0f);
}

uint32_t VantorWebSwing::GetAirControlBlockName() const
{
    return ReadParamWord(mpArgs, kArgSwingOutAirControlId, AirControlHelper::kNoBlock);
}

// A missing block leaves the hero's air control as it is.
void VantorWebSwing::LoadAirControl(uint32_t blockName) const
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || FindBlock(blockName) == nullptr)
        return;
    hero->GetAirControl() = AirControlHelper(blockName);
}

void VantorWebSwing::InitAnimHandle()
{
    for (uint32_t i = 0; i < ANIM_COUNT; ++i)
        mAnims[i] = FindAnim(kauiAnimNames[i]);
    // The swing animation is set after the loop because it comes from the table filled there.
    mAnimHelper.SetAnims(FindAnim(kIdleSwingOutAnim), FindAnim(kIdleSwingAnim), FindAnim(kIdleToSwingAnim),
                         FindAnim(kSlowSwingAnim));
    mAnimHelper.SetSwingAnim(mAnims[ANIM_SWING]);
}

// --- Entries ----------------------------------------------------------------

bool VantorWebSwing::CheckWebSwing(float)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext == kContextNoSwing)
        return false;
    return TryWebSwing(true, STATE_WEBSWINGIN);
}

// Starts the leap. Fall speed, height and anchor are not examined here; TryWebSwing does that when
// the leap's animation ends, and a failure there turns the leap into a fall.
bool VantorWebSwing::CheckWebSwingFromGround(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || PlayerData::smPlayerInfo.muiPlayerContext == kContextNoSwing ||
        Input(kInputWebSwing) < kfPressed || !HasParams())
        return false;
    if (hero->GetCurrentModule(Vantor::kMainSlot) == this) {
        SetNextState(STATE_SWINGFROMGROUND, kExecutingSlot);
        return true;
    }
    // When another module is running, the wanted state waits in muRequestedState until Activate
    // reads it. Deactivate clears it again.
    muRequestedState = STATE_SWINGFROMGROUND;
    hero->SafeSetNextMainModule(this);
    return true;
}

// Common gate for starting a swing in the air. The cheap tests on button, state and speed come
// first, and ComputeSwingParams runs last, only once everything else has agreed. A true result
// means the change of state or module has been requested, so the caller should stop its own work.
bool VantorWebSwing::TryWebSwing(bool recomputeAltitude, uint32_t state)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || !HasParams() || Input(kInputWebSwing) < kfPressed)
        return false;
    VantorModule* current = hero->GetMainModule();
    // The running module must carry the swing-start bit; modules that do not set it cannot be
    // interrupted by a swing.
    if (current == nullptr || (current->GetStateFlag() & kStateFlagSwingStart) == 0)
        return false;
    // The hero has to be falling by at least 0.25 units per second. While he rises or hangs still
    // the attempt fails and can be repeated in a later frame.
    if (Velocity().y > kfFallingSpeed)
        return false;
    HeightMapHelper* heightMap = PlayerData::smpHeightMapHelper;
    if (heightMap != nullptr && !SwingControlZone::IsInForcedZone(nullptr)) {
        const BXVector3 position = PhysicPos();
        const float height = position.y - PlayerData::smPlayerInfo.mfGroundReference;
        // Refuses a swing high above the surroundings. At a height of 70 with a height-map value
        // of 40, 40 + 25 = 65 is below 70 and the swing is refused; with a value of 46 the sum is
        // 71 and it is allowed. Below 40 the map is not asked, and a forced zone skips the test.
        if (height >= skfHeightCheckMinHeight &&
            heightMap->GetHeightAtPosition(position, skfHeightCheckRadius) + skfHeightCheckOffset < height)
            return false;
    }
    if (!SwingControlZone::IsSwingPermitted(nullptr) || !ComputeSwingParams(recomputeAltitude))
        return false;
    if (current == this) {
        SetNextState(state, kExecutingSlot);
        return true;
    }
    muRequestedState = state;
    hero->SafeSetNextMainModule(this);
    return true;
}

// --- Activation ---------------------------------------------------------------

void VantorWebSwing::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextSwing);
    InitParamPointers();
    InitWebSwingParams(1.0f);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    // A starting value only: the enter functions of the leap and of the swing set their own
    // gravity afterwards.
    PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    if (hero != nullptr)
        hero->GetWebShot().ForceStopRecharge();
    // The handle is just reset, not killed, because Deactivate has already ended the rope of an
    // earlier run.
    mhRope = kNoRope;
    mfNoContactTime = 0.0f;
    // Uses the state left by the caller that asked for the module, or the normal entry if none was
    // left.
    SetNextState(muRequestedState != kNoState ? muRequestedState : STATE_WEBSWINGIN, kExecutingSlot);
    mfForcedRefAltitude = kfNoForcedAltitude;
    // The module the hero comes from decides the entry and swing animations, so that the first
    // pose fits the one he leaves. An aerial fall has two sets, depending on its pose at that
    // moment.
    const auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    const uint32_t origin = previous != nullptr ? previous->GetModuleType() : Vantor::VNMODULE_NONE;
    if (origin == Vantor::VNMODULE_AERIALFALL && hero != nullptr) {
        const bool extreme = hero->GetAerialFall().IsInExtremePose();
        mhInAnim = FindAnim(extreme ? kAerialExtremeIn : kAerialInAnimName);
        mAnimHelper.SetSwingAnim(FindAnim(extreme ? kAerialExtremeSwing : kAerialSwingAnimName));
    } else if (origin == Vantor::VNMODULE_FALL) {
        mhInAnim = FindAnim(kFallInAnimName);
        mAnimHelper.SetSwingAnim(FindAnim(kFallSwingAnimName));
    } else if (mhInAnim == kNoResourceHandle) {
        mhInAnim = mAnims[ANIM_IN];
    }
    mhOutEndAnim = mAnims[ANIM_OUT_END];
    EnableSwingCollisions(true);
    mhAerialFallIntroAnim = kNoResourceHandle;
    if (hero != nullptr)
        hero->GetAerialFall().GetEntryParams().mbNoIntro = 0;
    gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagSwing);
}

// Undoes what Activate and the states set up: camera, rope, physics flag and swing collisions. It
// also clears the requested state and the entry animation, on which the next Activate bases its
// choices.
void VantorWebSwing::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhCamera);
    muRequestedState = kNoState;
    // Marks the button as let go, so that the flag does not start the next run in the held state.
    muSwingFlags |= kSwingFlagLetGo;
    KillRope();
    mhInAnim = kNoResourceHandle;
    mAnimHelper.SetSwingAnim(mAnims[ANIM_SWING]);
    mfForcedRefAltitude = kfNoForcedAltitude;
    gpAPIPhysic->RemoveFlags(kSelf, nullptr, kPhysicFlagSwing);
    EnableSwingCollisions(false);
}

// --- States -------------------------------------------------------------------

void VantorWebSwing::EnterSwingFromGround(uint32_t previous)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(muCameraType));
        hero->LoadAirControl();
    }
    SendCamera(kMsgCamSwing, 0);
    SendCamera(kMsgCamJumpOut, 0);
    SendCamera(kMsgCamSwingOut, 0);
    InitAnimTree(mAnims[ANIM_FROM_GROUND], previous);
    // The leap is pulled down by 1.2 times the pendulum's gravity. With a pendulum gravity of 30
    // this gives -36 on the vertical axis.
    PhysicUtil::SetGravity(0.0f, -kfFromGroundGravityScale * ReadPendulum(kPendulumGravity), 0.0f);
    mAnimHelper.SetSwingAnim(FindAnim(kFromGroundSwing));
    mMove.SetLookMaxSpeed(kfFromGroundLookSpeedLow, kfFromGroundLookSpeedHigh);
    mMove.SetLookZone(kfFromGroundLookZoneLow, kfFromGroundLookZoneHigh);
    mhAerialFallIntroAnim = FindAnim(kFromGroundAerialIntro);
    if (hero != nullptr)
        hero->GetAerialFall().GetEntryParams().mbNoIntro = 0;
}

void VantorWebSwing::UpdateSwingFromGround(float dt)
{
    Vantor* hero = GetVantor();
    // A transition that was accepted has already requested the next state or module, so the rest
    // of the frame must not go on changing the hero's look or air control.
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_SWINGFROMGROUND, dt))
        return;
    UpdateOriByVelWithMoveHelper(dt, mMove, nullptr, nullptr, kfOriMinSpeed);
    const uint32_t swingOut = GetAirControlBlockName();
    // Moves the air control gradually toward the swing-out settings during the leap, so it does
    // not jump. Without that block the present settings stay.
    if (FindBlock(swingOut) != nullptr)
        hero->GetAirControl().InterpolateTo(AirControlHelper(swingOut), dt, kfSwingOutAirControlRate);
}

void VantorWebSwing::ExitSwingFromGround(uint32_t next)
{
    Vantor* hero = GetVantor();
    // The camera is prepared for a swing only if the next state belongs to this module. When the
    // hero leaves the module altogether, the next module is left to choose its camera.
    if (next < STATE_COUNT && hero != nullptr) {
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(muCameraType));
        SendCamera(kMsgCamSwing, 1);
        SendCamera(kMsgCamJumpOut, 0);
        SendCamera(kMsgCamSwingOut, 0);
    }
    mhAerialFallIntroAnim = kNoResourceHandle;
}

void VantorWebSwing::EnterWebSwingIn(uint32_t previous)
{
    Vantor* hero = GetVantor();
    // Registers the camera only when the module has just started. Coming from the leap,
    // ExitSwingFromGround has already done it.
    if (previous == kNoState && hero != nullptr)
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(muCameraType));
    InitSwingMaxVel(true);
    // The start frame is taken before the animation tree is set up, because InitAnimTree hands it
    // on for a first entry and UpdateWebSwingIn turns away from it.
    mSwingStartOri = HeroOri();
    BXVector3 rope = mSwingHelper.GetAnchor() - PhysicPos();
    if (rope.SquaredLength() > kfSmallSq)
        rope.Normalize();
    // A rope within 45 degrees of upright gets the steep entry and swing animations, as does any
    // entry after a rebound. For a unit direction of height 0.8, which is above 0.707, the steep
    // pair is chosen.
    if (rope.y > skfLowSwingAngleThreshold || previous == STATE_REBOUND) {
        mhInAnim = mAnims[ANIM_IN_STEEP];
        mAnimHelper.SetSwingAnim(mAnims[ANIM_SWING_STEEP]);
    }
    InitAnimTree(mhInAnim, previous);
    // Has to follow InitAnimTree, since it asks for the length of the cue that is playing now.
    mfInAnimDuration = mAnimTree.GetDuration(WebSwingAnimHelper::kBlenderSwing);
    SendCamera(kMsgCamSwing, 1);
    SendCamera(kMsgCamJumpOut, 0);
    SendCamera(kMsgCamSwingOut, 0);
    BXVector3 velocity = Velocity();
    AdjustVelToDefault(velocity, mSwingStartOri.GetAt());
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    // World gravity is switched off for the swing; the pendulum helper has a gravity of its own,
    // set in InitWebSwingParams.
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
    SetFXSwinging(true);
}

// The hero turns from his start frame into the rope's, tilted at most 25
// degrees, over the in-animation.
void VantorWebSwing::UpdateWebSwingIn(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_WEBSWING, dt))
        return;
    BXVector3 up = mSwingHelper.GetAnchor() - PhysicPos();
    if (up.SquaredLength() > kfSmallSq)
        up.Normalize();
    // If the rope leans more than 25 degrees, its horizontal direction is kept and the tilt is cut
    // to 25. The flat part is scaled to sqrt(1 - 0.906 * 0.906), about 0.423, so that together
    // with the height of 0.906 the vector has unit length again.
    if (up.y < skfMaxUpAngleDuringSwing) {
        BXVector3 flat(up.x, 0.0f, up.z);
        if (flat.SquaredLength() > kfSmallSq)
            flat.Normalize();
        flat = flat * std::sqrt(1.0f - skfMaxUpAngleDuringSwing * skfMaxUpAngleDuringSwing);
        up = BXVector3(flat.x, skfMaxUpAngleDuringSwing, flat.z);
    }
    BXVector3 front = Velocity();
    if (front.SquaredLength() > kfSmallSq)
        front.Normalize();
    else
        front = BXVector3::sZero;
    BXMatrix3 target;
    target.FromUpAndWantedAt(up, front);
    // Share of the entry animation played so far: 0.3 of 0.6 seconds gives 0.5, halfway between
    // the two frames. It is held at 1 at the end, and an animation without a length goes straight
    // to the target frame.
    float t = 1.0f;
    if (mfInAnimDuration > 0.0f)
        t = std::min(mAnimTree.GetTime(WebSwingAnimHelper::kBlenderSwing) / mfInAnimDuration, 1.0f);
    BXMatrix3 ori;
    ori.Slerp(mSwingStartOri, target, t);
    const BXVector3 oriUp = ori.GetUp();
    const BXVector3 oriAt = ori.GetAt();
    // Only the axes are set. The position is passed as null so that the physics body keeps moving
    // the hero.
    GLAPIGameObj::SetPos(kSelf, nullptr, &oriUp, &oriAt, nullptr);
}

void VantorWebSwing::ExitWebSwingIn(uint32_t)
{
    SetFXSwinging(false);
}

void VantorWebSwing::EnterWebSwing(uint32_t previous)
{
    Vantor* hero = GetVantor();
    InitSwingMaxVel(true);
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kSwingStartActions, hero->GetHandle());
    mAnimHelper.StartSwing(false);
    // The leap goes to this state without passing through the entry state, so its rope is made
    // here. With null arguments CreateWebRope picks the left hand.
    if (previous == STATE_SWINGFROMGROUND) {
        WebRopeData data;
        WebRope::PrepareData(mHandle, 0, nullptr, data);
        CreateWebRope(nullptr, data);
    }
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
    // From here on the flag tells the exit whether the player let go or the swing ran into its
    // release angle. EnterWebSwingOut grants the impulse only in the first case.
    mbReleased = 0;
    mMove.SetLookMaxSpeed(kfSwingLookSpeedLow, kfSwingLookSpeedHigh);
    mMove.SetLookZone(kfSwingLookZoneLow, kfSwingLookZoneHigh);
    SetFXSwinging(true);
    mfSteerForce = 0.0f;
}

// Ends the swing in one of two ways: the button is let go, or the hero rises past the release
// angle. Until then it updates the animations and applies the swing forces.
void VantorWebSwing::UpdateWebSwing(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_WEBSWING, dt))
        return;
    if (std::clamp(Input(kInputWebSwing), -1.0f, 1.0f) == 0.0f) {
        mbReleased = 1;
        SetNextState(STATE_WEBSWINGOUT, kExecutingSlot);
        return;
    }
    const BXVector3 position = PhysicPos();
    const BXVector3 velocity = Velocity();
    mAnimHelper.UpdateSwingAnims(dt, position, velocity, mMove, skfMaxUpAngleDuringSwing);
    BXVector3 rope = mSwingHelper.GetAnchor() - position;
    BXMatrix3 frame;
    // The rope gives the up axis of the force frame and the hero's present front gives its wanted
    // forward axis, so steering follows the way he faces.
    frame.FromUpAndWantedAt(rope, HeroOri().GetAt());
    CalculateSwingForces(dt, position, frame, velocity);
    // The release angle counts only on the way up. Without this test a swing that starts at a wide
    // angle would end in its first frame, while the hero is still going down.
    if (!(velocity.y > 0.0f))
        return;
    if (rope.SquaredLength() > kfSmallSq)
        rope.Normalize();
    // With a release angle of 60 degrees the limit is cos(60) = 0.5, so a rope direction of height
    // 0.4, about 66 degrees from upright, ends the swing. mbReleased stays 0 here, since the
    // button is still held.
    if (rope.y <= std::cos(ReadAngle(kAngleReleaseAngle) * skfDegToRad))
        SetNextState(STATE_WEBSWINGOUT, kExecutingSlot);
}

void VantorWebSwing::ExitWebSwing(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kSwingEndActions, hero->GetHandle());
    StopOverrideAnim(kNoResourceHandle, kfWallSlideFade);
    mSwingHelper.StopPendulum();
    SetFXSwinging(false);
    mAnimHelper.StopSwing();
}

void VantorWebSwing::EnterRebound(uint32_t)
{
    mAnimTree.Play(WebSwingAnimHelper::kBlenderSwing, mAnims[ANIM_REBOUND], kFlagsOneShot, kTransitionBlendEnded,
                   kfReboundBlend, 0.0f, 1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    // The hero is stopped dead and his rope ends. His new motion comes from the impulse event of
    // the rebound animation, handled in HandleAnimEvent.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    KillRope();
}

void VantorWebSwing::UpdateRebound(float dt)
{
    Vantor* hero = GetVantor();
    UpdateOriByVelWithMoveHelper(dt, mMove, nullptr, nullptr, kfOriMinSpeed);
    if (hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_SWINGFROMGROUND, dt);
}

// Drops the altitude that HandleAnimEnd forces for the swing after a held rebound, so that later
// swings do not use it.
void VantorWebSwing::ExitRebound(uint32_t)
{
    mfForcedRefAltitude = kfNoForcedAltitude;
}

void VantorWebSwing::EnterWebSwingOut(uint32_t)
{
    mMove.SetLookMaxSpeed(kfOutLookSpeedLow, kfOutLookSpeedHigh);
    mMove.SetLookZone(kfOutLookZoneLow, kfOutLookZoneHigh);
    const float verticalSpeed = Velocity().y;
    ResourceHandle exit = kNoResourceHandle;
    // The rising speed decides between two exits. The slow one restores the default entry and
    // swing animations and names an intro for a following aerial fall. The fast one sets the flag
    // that makes HandleSwingOutAnimEnd chain a further animation.
    if (verticalSpeed < kfFastExitSpeed) {
        muSwingFlags &= static_cast<uint8_t>(~kSwingFlagFastExit);
        mhAerialFallIntroAnim = FindAnim(kSlowExitAerialIntro);
        mhInAnim = mAnims[ANIM_IN];
        mAnimHelper.SetSwingAnim(mAnims[ANIM_SWING]);
        exit = mAnims[ANIM_OUT_SLOW];
    } else {
        muSwingFlags |= kSwingFlagFastExit;
        mhAerialFallIntroAnim = kNoResourceHandle;
        // Must be read before GetNextAnimsFromParamBlock below, which replaces the swing animation
        // and would hide that the swing was a steep one.
        const bool steep = mAnimHelper.GetSwingAnim() == mAnims[ANIM_SWING_STEEP] && mbReleased != 0;
        exit = mAnims[steep ? ANIM_OUT_STEEP_RELEASED : ANIM_OUT_FAST];
    }
    mAnimTree.Play(WebSwingAnimHelper::kBlenderSwing, exit, kFlagsOneShot, kTransitionBlendEnded, kfExitBlend, 0.0f,
                   1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    // Asks for the cue after it was started, because the follow-up animations are stored in the
    // block of the exit now playing.
    GetNextAnimsFromParamBlock(mAnimTree.GetPlaying(WebSwingAnimHelper::kBlenderSwing));
    // Gravity that brings the hero to the swing-out fall speed in the
    // swing-out gravity time; never upward.
    const float fallGravity = -ReadArg(kArgFallGravity);
    const float gravityTime = ReadArg(kArgSwingOutGravityTime);
    float gravity = fallGravity;
    // For a fall speed of 20, a rising speed of 10 and a time of 0.5 seconds this gives (-20 - 10)
    // / 0.5 = -60. A time of zero keeps the plain fall gravity and avoids the division.
    if (gravityTime > 0.0f)
        gravity = (-ReadAngle(kAngleSwingOutFallSpeed) - verticalSpeed) / gravityTime;
    // A hero already falling faster than the wanted speed would be braked: at -30 the same numbers
    // give +20. The plain fall gravity is used in that case.
    if (gravity > 0.0f)
        gravity = fallGravity;
    PhysicUtil::SetGravity(0.0f, gravity, 0.0f);
    // Applied after verticalSpeed was read, so the impulse does not enter the gravity worked out
    // above.
    if (mbReleased != 0)
        ApplySwingOutImpulse();
    FixLookUpToWorldUp();
    SendCamera(kMsgCamSwing, 0);
    mfSwingOutTime = 0.0f;
    // Cleared so that a button still held from the old swing does not count as a new press.
    // UpdateWebSwingOut sets it once the input reaches zero.
    muSwingFlags &= static_cast<uint8_t>(~kSwingFlagLetGo);
    KillRope();
    LoadAirControl(GetAirControlBlockName());
}

void VantorWebSwing::UpdateWebSwingOut(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    mfSwingOutTime += dt;
    if (gpAPIInput != nullptr && gpAPIInput->IsInputUp(kInputWebSwing, kInputMask)) {
        // A button released within half a second after an automatic exit still earns the impulse.
        // mbReleased makes sure it is given once for each swing.
        if (mfSwingOutTime < kfLateReleaseTime && mbReleased == 0) {
            mbReleased = 1;
            ApplySwingOutImpulse();
        }
        SwitchSwingOutAnim();
    }
    UpdateOriByVelWithMoveHelper(dt, mMove, nullptr, nullptr, kfOriMinSpeed);
    if (hero->CheckTransition(Vantor::CHECK_WEBSWINGOUT, dt))
        return;
    const float input = Input(kInputWebSwing);
    // A new swing by button needs a release first and a press after it. This attempt recomputes
    // the altitude, whereas the automatic one further down does not.
    if (input == 0.0f)
        muSwingFlags |= kSwingFlagLetGo;
    else if ((muSwingFlags & kSwingFlagLetGo) != 0 && TryWebSwing(true, STATE_WEBSWINGIN))
        return;
    // Until the gravity time is over, the gravity chosen in EnterWebSwingOut has to stay in force.
    // After it the ordinary fall gravity takes over.
    if (mfSwingOutTime < ReadArg(kArgSwingOutGravityTime))
        return;
    PhysicUtil::SetGravity(0.0f, -ReadArg(kArgFallGravity), 0.0f);
    // A button held without a break since the last swing starts the next one by itself, once the
    // hero falls at the swing-out speed or faster. If that attempt is refused, the camera is told
    // to change instead.
    if ((muSwingFlags & kSwingFlagLetGo) == 0 && input > 0.0f && Velocity().y <= -ReadAngle(kAngleSwingOutFallSpeed) &&
        !TryWebSwing(false, STATE_WEBSWINGIN))
        SwitchSwingOutAnim();
}

// Stops the cue on the swing-out blender when the state ends, so that it does not go on into the
// next swing or module.
void VantorWebSwing::ExitWebSwingOut(uint32_t)
{
    AnimCueGetParams cue;
    cue.muiTree = mAnimTree.GetTree();
    cue.muiNameCRC = kBlenderSwingOut;
    gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, cue);
}

// --- Helpers ------------------------------------------------------------------

void VantorWebSwing::InitAnimTree(ResourceHandle anim, uint32_t previousState)
{
    // Only a first entry into the module passes the start frame. Between its own states the tree
    // is already running and no frame is handed over.
    const bool first = previousState == kNoState;
    mAnimHelper.InitAnimTree(mAnimTree, anim, first, first ? &mSwingStartOri : nullptr);
    mAnimTree.BlenderSetFade(kBlenderOverlayWeight, 0.0f, 0.0f, 0);
}

// Replaces the follow-up animations with a set picked at random from the block of the given
// animation. The defaults are written first, so a false result still leaves a usable entry, swing
// and end animation. mhFastExitNextAnim is not given a default, which is why HandleSwingOutAnimEnd
// checks the result before using it.
bool VantorWebSwing::GetNextAnimsFromParamBlock(ResourceHandle anim)
{
    mhInAnim = mAnims[ANIM_IN];
    mAnimHelper.SetSwingAnim(mAnims[ANIM_SWING]);
    mhOutEndAnim = mAnims[ANIM_OUT_END];
    const auto* block = static_cast<const BaseArgs*>(GetHeroAnimArgs(anim));
    // The block must be large enough to hold the array header at 0x0C before that address is read
    // as an array.
    if (block == nullptr || !block->Covers(kNextArray, sizeof(GLArgBlockArray<BaseArgs>)))
        return false;
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) + kNextArray);
    // Package data: the entries must lie in the block and be long enough.
    const unsigned count = array->GetCount(*block);
    if (count == 0 || array->Get(0)->muiSize < kNextRecordSize)
        return false;
    // The remainder keeps the index inside the array, and the count was checked against zero
    // above. A draw of 7 with 3 entries picks entry 1.
    const BaseArgs* entry = array->Get(MathUtil::smRandGen.Rand() % count);
    mhFastExitNextAnim = FindAnim(entry->ReadField<uint32_t>(kNextFastExit, kNoResourceHandle));
    mhOutEndAnim = FindAnim(entry->ReadField<uint32_t>(kNextOutEnd, kNoResourceHandle));
    mhInAnim = FindAnim(entry->ReadField<uint32_t>(kNextIn, kNoResourceHandle));
    mAnimHelper.SetSwingAnim(FindAnim(entry->ReadField<uint32_t>(kNextSwing, kNoResourceHandle)));
    return true;
}

// After the lowest point the rope leans back, so the negated up axis points
// forward.
void VantorWebSwing::FixLookUpToWorldUp()
{
    BXMatrix3 look;
    mMove.GetLookOri(look);
    const BXVector3 up = look.GetUp();
    // A look that is upright to within about 8 degrees is left alone, as there is no lean to take
    // a forward direction from.
    if (up.y > kfUprightY)
        return;
    // When the look points almost straight down, its up axis itself points forward and is used
    // without the change of sign.
    const BXVector3 wanted = look.GetAt().y < kfDownY ? up : -up;
    BXMatrix3 upright;
    upright.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), wanted);
    mMove.SetLookOri(upright);
}

// Tells the camera about the swing-out, provided the hero is playing the entry or the fast exit's
// next animation. During any other cue the call does nothing, so it can be repeated from frame to
// frame.
void VantorWebSwing::SwitchSwingOutAnim()
{
    const ResourceHandle playing = mAnimTree.GetPlaying(WebSwingAnimHelper::kBlenderSwing);
    if (playing == mhInAnim || playing == mhFastExitNextAnim)
        SendCamera(kMsgCamSwingOut, 1);
}

void VantorWebSwing::SendCamera(uint32_t id, uint8_t value) const
{
    if (mhCamera == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The message takes a pointer to writable data, so the value goes out as a local copy.
    uint8_t payload = value;
    gpAPILogic->SendMessage(mhCamera, nullptr, id, &payload);
}

// Can be called at any time: without a rope it returns before the effect starts. Clearing the
// handle afterwards keeps a second call from playing the effect again or ending the same rope
// twice.
void VantorWebSwing::KillRope()
{
    if (mhRope == kNoRope)
        return;
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetFX().StartWebSlingOutFX();
    WebRope::KillRope(mhRope, kRopeKillFlag);
    mhRope = kNoRope;
}

void VantorWebSwing::RequestFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Gravity is put back to the default because the swing's states may have left it at zero or at
    // a value of their own.
    PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    hero->SafeSetNextMainModule(&hero->GetFall());
}

// The aerial fall is offered first, and the plain fall is requested only if it declines.
void VantorWebSwing::AerialFallOrFall()
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && !hero->GetAerialFall().CheckAerialFall())
        RequestFall();
}

void VantorWebSwing::SetFXSwinging(bool on) const
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetFX().SetSwinging(on);
}

// --- Messages and animation -----------------------------------------------------

uint32_t VantorWebSwing::HandleMessageWhenActive(uint32_t id, void* data)
{
    // The animation helper sees each message first, and one it handles goes no further.
    if (mAnimHelper.HandleMessage(id, data) != 0)
        return 1;
    switch (id) {
    case kMsgWallSlideSide: {
        Vantor* hero = GetVantor();
        // The message counts as handled even if there is no rope to move.
        if (mhRope == kNoRope || hero == nullptr || data == nullptr)
            return 1;
        const bool right = *static_cast<const int8_t*>(data) != 0;
        const PositionHelper hand(mHandle, hero->GetBone(right ? kRightHandBone : kLeftHandBone), nullptr,
                                  static_cast<Enums::PositionOffsetType_e>(kHandOffsetKind), nullptr);
        // Moves the start of the existing rope to the other hand bone instead of making a new
        // rope, so its far end stays where it is.
        WebRope::ChangeRopePt(mhRope, WebRope::StartPt, hand);
        return 1;
    }
    case kMsgGetAnchor:
        if (data != nullptr)
            *static_cast<BXVector3*>(data) = mSwingHelper.GetAnchor();
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

// Decides what follows each animation, either by chaining a cue in the message or by changing
// state or module. The order of the tests matters: the named animations come first, and the
// swing-out state catches what is left, such as the fast exits and their followers.
uint32_t VantorWebSwing::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    if (mAnimHelper.HandleAnimEnd(*data))
        return 1;
    const ResourceHandle ended = data->muiCue;
    if (ended == mAnims[ANIM_FROM_GROUND]) {
        // The end of the leap goes straight to the swing state, without the entry animation. If no
        // swing is possible, the aerial fall is tried and then the plain fall.
        if (TryWebSwing(true, STATE_WEBSWING))
            return 1;
        PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
        if (hero->GetAerialFall().CheckAerialFall())
            return 1;
        VantorFall::EntryParams& entry = hero->GetFall().GetEntryParams();
        // The entry parameters are reset before the new ones are set, so that nothing from an
        // earlier request for a fall remains in the other fields.
        entry = VantorFall::EntryParams();
        entry.muiEntryCue = FindAnim(kFallEntryCue);
        entry.mfBlendTime = 0.0f;
        entry.mbAerialFallBlendStart = 0;
        RequestFall();
        return 1;
    }
    if (ended == mAnims[ANIM_REBOUND]) {
        // The button is read when the rebound ends, and the choice leads to the two branches
        // below: held tries a new swing, released goes to a fall.
        Chain(*data, mAnims[Input(kInputWebSwing) != 0.0f ? ANIM_REBOUND_HELD : ANIM_REBOUND_RELEASED]);
        return 1;
    }
    if (ended == mAnims[ANIM_REBOUND_HELD]) {
        // Set before TryWebSwing so that it is in place while the swing is computed. A hero at
        // height 50 gets a reference altitude of 40. ExitRebound takes it away again.
        mfForcedRefAltitude = PhysicPos().y - kfReboundFloorDrop;
        if (!TryWebSwing(false, STATE_WEBSWINGIN))
            AerialFallOrFall();
        return 1;
    }
    if (ended == mAnims[ANIM_REBOUND_RELEASED]) {
        AerialFallOrFall();
        return 1;
    }
    if (ended == mhInAnim) {
        SetNextState(STATE_WEBSWING, kExecutingSlot);
        return 1;
    }
    // The last animation of an exit. Without a new swing the hero goes on into the aerial fall,
    // with the plain fall gravity set in case the swing-out gravity is still active.
    if (ended == mhOutEndAnim || ended == mAnims[ANIM_OUT_SLOW]) {
        if (!TryWebSwing(false, STATE_WEBSWINGIN)) {
            PhysicUtil::SetGravity(0.0f, -ReadArg(kArgFallGravity), 0.0f);
            hero->SafeSetNextMainModule(&hero->GetAerialFall());
        }
        return 1;
    }
    if (CurrentState() == STATE_WEBSWINGOUT) {
        HandleSwingOutAnimEnd(*data);
        return 1;
    }
    return 0;
}

void VantorWebSwing::HandleSwingOutAnimEnd(AnimCueEnd_MsgData& end)
{
    Vantor* hero = GetVantor();
    // First end after a fast exit: chain one more animation and clear the flag, so that the end of
    // that one takes the path below and either swings again or falls.
    if ((muSwingFlags & kSwingFlagFastExit) != 0) {
        const bool found = GetNextAnimsFromParamBlock(end.muiCue);
        ResourceHandle next = found ? mhFastExitNextAnim : mAnims[ANIM_FAST_EXIT_NEXT];
        // A player who let go gets the closing animation. GetNextAnimsFromParamBlock has set
        // mhOutEndAnim in either case, from the block or from the default.
        if (mbReleased != 0)
            next = mhOutEndAnim;
        Chain(end, next);
        muSwingFlags &= static_cast<uint8_t>(~kSwingFlagFastExit);
        return;
    }
    if (!TryWebSwing(false, STATE_WEBSWINGIN) && hero != nullptr)
        hero->SafeSetNextMainModule(&hero->GetAerialFall());
}

uint32_t VantorWebSwing::HandleAnimEvent(AnimEvent_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    switch (data->muiId) {
    case kEventAerialFall:
        hero->SafeSetNextMainModule(&hero->GetAerialFall());
        return 1;
    case kEventImpulse:
        // The rebound and the leap share one event, and the current state tells which push is
        // meant.
        if (CurrentState() == STATE_REBOUND)
            ApplyReboundImpulse();
        else
            ApplySwingFromGroundImpulse();
        return 1;
    default:
        return 0;
    }
}

uint32_t VantorWebSwing::HandlePostAnimEvent(AnimEvent_MsgData* data)
{
    // Ends the rope at the moment the animation marks. Other events go to the base class.
    if (data != nullptr && data->muiId == kEventWebRopeStop) {
        KillRope();
        return 1;
    }
    return VantorModule::HandlePostAnimEvent(data);
}

// Fills in the hand, the far end and the timing, then replaces the current rope. The right hand is
// used only if arguments are given and name it; without arguments it is the left.
void VantorWebSwing::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->GetFX().StartWebSlingInFX();
    data.muiFlags |= kRopeFlags;
    const bool right = args != nullptr && args->muiHand != 0;
    data.mStartPt.Init(mHandle, hero->GetBone(right ? kRightHandBone : kLeftHandBone), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kHandOffsetKind), nullptr);
    BXVector3 end;
    // In the leap the far end is a point relative to the hero, sideways and ahead along his axes
    // and up along the world's. At (0, 10, 0), facing +z with right along +x, the left hand's rope
    // ends at (-3, 60, 50).
    if (CurrentState() == STATE_SWINGFROMGROUND) {
        const BXMatrix3 ori = HeroOri();
        end = BXVector3(PlayerData::smHeroPos.GetRow(3)) + ori.GetRight() * (right ? kfLeapRopeSide : -kfLeapRopeSide) +
              ori.GetAt() * kfLeapRopeAhead + BXVector3(0.0f, kfLeapRopeUp, 0.0f);
    } else {
        // In a swing the visible rope runs past the anchor by one rope length straight up, so its
        // end lies above the point the hero turns about.
        end = mSwingHelper.GetAnchor() + BXVector3(0.0f, GetRopeLength(), 0.0f);
    }
    data.mEndPt.Init(end);
    data.mfSpeed *= kfRopeLengthScale;
    data.mfFadeTime = kfRopeLife;
    // The old rope must go before the handle is overwritten, otherwise KillRope could no longer
    // reach it.
    KillRope();
    mhRope = WebRope::CreateRope(&data, right);
}
