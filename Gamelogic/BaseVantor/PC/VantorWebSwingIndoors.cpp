/*
 * Carries the hero through a ceiling swing in three states: swing-in, swing and swing-out.
 * CheckWebSwingIndoors decides whether it may start and either restarts the swing-in or asks the
 * hero to make this the main module, after which Activate prepares physics and queues the
 * swing-in. HandleAnimEnd then drives the sequence: the end of the swing-in cue leads to the
 * swing, or to the swing-out if the button is up, and the end of the swing-out cue hands over to
 * the fall module. During the swing, each update sets height, blend and facing, while cues
 * alternate between two animation kits. The physics handlers share mbBlocked, which is cleared
 * before a step, set by steep contacts and read after it.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebSwingIndoors.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kInputWebSwing = 54;
constexpr uint32_t kInputWebSwingUp = 55;
constexpr uint32_t kInputMask = 128;
constexpr uint32_t kContextOutdoors = 0;
// Physics contexts: after the swing, during the swing.
constexpr uint32_t kPhysicContextIdle = 6;
constexpr uint32_t kPhysicContextSwing = 7;
constexpr uint32_t kPhysicFlagSwing = 1;
constexpr uint32_t kMoveByAnimModule = 0;
constexpr uint32_t kMainColPrim = 0;
// Ray filters: {object mask, environment mask}.
constexpr uint32_t kRoomObjMask = 0x40;
constexpr uint32_t kRoomEnvMask = 0x21;
constexpr uint32_t kPlaneObjMask = 1;
constexpr uint32_t kLiftEnvMask = 0x20021;
constexpr uint32_t kPlaneEnvMask = VantorWebSwingIndoors::kSwingPlaneFlag;
constexpr float kfRoomAbove = 2.0f;
constexpr float kfLiftRay = 4.0f;
constexpr float kfLiftFarFrom = 2.75f;
constexpr float kfCeilingRay = 4.5f;
constexpr float kfPlaneRay = 5.0f;
// The swing-in's start direction: horizontal at this speed unless the
// direction is nearly vertical.
constexpr float kfStartSpeed = 10.0f;
// For a unit direction this is about 11.5 degrees from straight up or down. Nearer than that, the
// horizontal part is too short to give a dependable heading.
constexpr float kfVerticalY = 0.98f;
constexpr float kfNoStick = 1e-6f;
// Below this the move bone does not travel: the cue cannot lift the hero.
constexpr float kfFlatTravel = 1e-6f;
constexpr float kfLookSpeed = 2.0943952f;
constexpr float kfNoFriction = 0.0f;
constexpr float kfHoldGravity = -10.0f;
constexpr float kfOutGravity = -30.0f;
// About -0.707, the cosine of 135 degrees: a stick this far from the front points within 45
// degrees of straight back.
const float skf180AnimThreshold = -std::cos(45.0f * skfDegToRad);
const float skfAngleThreshold = std::sin(60.0f * skfDegToRad);
// Side blend: stick angle (radians) to blend factor, and its fades.
constexpr float kfSideAngle = 0.9599311f;
constexpr float kfSideCentre = 0.5f;
constexpr float kfSideFade = 0.5f;
constexpr float kfSideOutFade = 0.2f;
constexpr uint32_t kFadeFlags = 0x4000000;
// The side blend runs from 0 to 1 with 0.5 as centre, so a move from the centre to either end
// (0.5) stays below this and only a near full crossing exceeds it.
constexpr float kfSideChange = 0.85f;
constexpr uint32_t kSideUpdateMask = 0xFF;
constexpr uint32_t kSideMoveMask = 0x200;
// Root-motion flags and play flags.
constexpr uint32_t kRootMotionFlagged = 0x54;
constexpr uint32_t kRootMotionLift = 0x44;
constexpr uint32_t kRootMotionSwing = 0x10;
constexpr uint32_t kFlagsBase = 0x200001;
constexpr uint32_t kFlagsAdditiveBase = 1;
constexpr uint32_t kFlagsKit = 0x18;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 1;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr float kfBaseBlend = 0.15f;
constexpr float kfKitBlend = 0.3f;
constexpr float kfChainBlend = 0.1f;
constexpr float kfOutBlend = 0.1f;
constexpr float kfTurnAdditiveBlend = 0.5f;
constexpr uint32_t kLastWord = 3;
// The hero's construction arguments: the swing's start and end actions.
constexpr uint32_t kSwingStartActions = 32;
constexpr uint32_t kSwingEndActions = 36;
// Bones: the probe bone, each hand's rope start, each rope's end.
constexpr uint32_t kProbeBone = 0x0FEA0ACF;
constexpr uint32_t kaRopeStartBones[VantorModule::kRopeCount] = {0xA4FD69CA, 0x5EF254A9};
constexpr uint32_t kaRopeEndBones[VantorModule::kRopeCount] = {0x9F0732EC, 0x060E6356};
constexpr uint32_t kRopeOffsetKind = 2;
constexpr uint8_t kRopeFlag = 0x20;
constexpr uint32_t kRopeKillFlag = 1;

// Without an input interface this gives 0, which callers read as a released button.
float Input(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, kInputMask) : 0.0f;
}

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetRow(3);
}

BXVector3 Velocity()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return v;
}

void SetVelocity(const BXVector3& v)
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, v);
}

// The result starts as the hero's position, so if the bone query leaves it untouched the probe
// still starts at the hero and not at the world origin.
BXVector3 ProbePosition()
{
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kProbeBone);
    BUVector3 position = HeroPosition();
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &position);
    return position;
}

// The ray vector carries both direction and length, so callers turn a hit into a distance by
// multiplying out.fraction by the length they passed. The hit data is used only after this returns
// true.
bool Ray(const BXVector3& from, const BXVector3& ray, uint32_t objMask, uint32_t envMask, PSRayIntersectionOut& out)
{
    return PhysicUtil::Raycast(from, ray, 0.0f, objMask, envMask, kSelf, out, 0) != PSRayIntersectionOut::kResultNone;
}

bool IsSwingPlane(const PSRayIntersectionOut& hit)
{
    return (hit.collisionFlags & VantorWebSwingIndoors::kSwingPlaneFlag) != 0;
}

} // namespace

// Registers each state's functions and fills the side blend curve, whose three nodes live in
// maSideBlendNodes; adding a node means enlarging that storage and the count passed here. The
// nodes go in by rising angle: 0.96 radians (55 degrees) to one side gives 0, straight ahead 0.5,
// and 55 degrees to the other side 1.
VantorWebSwingIndoors::VantorWebSwingIndoors()
    : VantorModule(STATE_COUNT, 1), mAnimTree(0, kSelf), mSideBlendCurve(maSideBlendNodes, 3)
{
    SetStateFn(STATE_SWINGIN, static_cast<StepFn>(&VantorWebSwingIndoors::UpdateSwingIn),
               static_cast<TransitionFn>(&VantorWebSwingIndoors::EnterSwingIn), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_SWING, static_cast<StepFn>(&VantorWebSwingIndoors::UpdateSwing),
               static_cast<TransitionFn>(&VantorWebSwingIndoors::EnterSwing),
               static_cast<TransitionFn>(&VantorWebSwingIndoors::ExitSwing), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_SWINGOUT, static_cast<StepFn>(&VantorWebSwingIndoors::UpdateSwingOut),
               static_cast<TransitionFn>(&VantorWebSwingIndoors::EnterSwingOut), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // Until InitAnimHandle runs, every handle equals kNoResourceHandle, the same value that stands
    // for nothing playing. That is why IsKitAnimPlaying and HandleAnimEnd rule that value out
    // before they compare handles.
    for (ResourceHandle& anim : mhSingleAnims)
        anim = kNoResourceHandle;
    for (auto& kit : mhKits)
        for (ResourceHandle& anim : kit)
            anim = kNoResourceHandle;
    mSideBlendCurve.AddNode({-kfSideAngle, 0.0f});
    mSideBlendCurve.AddNode({0.0f, kfSideCentre});
    mSideBlendCurve.AddNode({kfSideAngle, 1.0f});
}

VantorWebSwingIndoors::~VantorWebSwingIndoors() = default;

// Resolves the name tables into handles. The position in each kit table is the AnimKitAnims_e
// value, so a kit's names must stay in enum order, and both kits need the same layout because cues
// are swapped between them by index.
void VantorWebSwingIndoors::InitAnimHandle()
{
    for (uint32_t i = 0; i < SINGLE_COUNT; ++i)
        mhSingleAnims[i] = VantorHurtHelper::FindAnim(kauiSingleNames[i]);
    for (uint32_t kit = 0; kit < KIT_COUNT; ++kit)
        for (uint32_t i = 0; i < KIT_ANIM_COUNT; ++i)
            mhKits[kit][i] = VantorHurtHelper::FindAnim(kauiKitNames[kit][i]);
}

// --- Entry --------------------------------------------------------------------

bool VantorWebSwingIndoors::CheckWebSwingIndoors(float)
{
    Vantor* hero = GetVantor();
    // All of these must allow the swing: a context other than outdoors, no forced fall zone, the
    // button held and a zone that permits swinging. The method has changed nothing when it returns
    // false.
    if (hero == nullptr || PlayerData::smPlayerInfo.muiPlayerContext == kContextOutdoors ||
        ForcedAerialFallZone::IsInZone(nullptr) || Input(kInputWebSwing) == 0.0f ||
        !SwingControlZone::IsSwingPermitted(nullptr))
        return false;
    VantorModule* current = hero->GetMainModule();
    // The swing cannot start straight from ground movement; the hero has to be in some other
    // module first.
    if (current == &hero->GetGroundMove())
        return false;
    // Two units above the hero must be free, otherwise there is no room for the lift and the swing
    // is refused.
    PSRayIntersectionOut out;
    if (Ray(HeroPosition(), BXVector3(0.0f, kfRoomAbove, 0.0f), kRoomObjMask, kRoomEnvMask, out))
        return false;
    // Must be read before the module changes, because afterwards the current module is this one.
    // The result picks the swing-in cue and decides how the hero gains height during it.
    mbFromFlaggedModule = current != nullptr && (current->GetStateFlag() & kFlaggedModuleMask) != 0 ? 1 : 0;
    // If this module is already running, queuing the swing-in restarts it without another
    // activation, so the camera is not registered a second time.
    if (current == this) {
        SetNextState(STATE_SWINGIN, kExecutingSlot);
        return true;
    }
    hero->SafeSetNextMainModule(this);
    return true;
}

// --- Activation -----------------------------------------------------------------

void VantorWebSwingIndoors::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        // The handle is kept so that Deactivate can give the camera back.
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraType));
        hero->GetWebShot().ForceStopRecharge();
        hero->LoadAirControl();
    }
    mLook.SetLookMaxSpeed(kfLookSpeed, kfLookSpeed);
    mLook.SetLookZone(0.0f, 0.0f);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextIdle);
    // The current parameters are read first and written back with only the friction replaced, so
    // the other values survive.
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = kfNoFriction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagSwing);
    SetNextState(STATE_SWINGIN, kExecutingSlot);
}

// Gives back the camera, plane collision, ropes and physics flag that the swing took. It has to
// work from whichever state is running, so it doesn't rely on the swing-out having been entered.
void VantorWebSwingIndoors::Deactivate(LogicModuleDisabled_MsgData&)
{
    VantorHurtHelper::UnregisterCamera(mhCamera);
    SetSwingPlaneCollision(false);
    // Resetting each slot matters as much as killing the rope: CreateWebRope refuses a hand whose
    // slot is still filled, so that hand would get no rope in the next swing.
    for (uint32_t& rope : mhRopes) {
        WebRope::KillRope(rope, kRopeKillFlag);
        rope = kNoRope;
    }
    gpAPIPhysic->RemoveFlags(kSelf, nullptr, kPhysicFlagSwing);
    // Drops a queued state change, so that a state requested just before the module stopped does
    // not linger in the slot.
    if (BaseObjectStateInfo* info = GetStateInfo(kExecutingSlot); info != nullptr)
        info->muiNextState = kNoState;
}

// Switches whether the hero's main collision primitive collides with swing planes. It is on to let
// him rest on a plane and off to let him rise through one or drop away from it.
void VantorWebSwingIndoors::SetSwingPlaneCollision(bool on)
{
    Vantor* hero = GetVantor();
    const uint32_t prim = hero != nullptr ? hero->GetMainColPrim() : kMainColPrim;
    if (on)
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, prim, kSwingPlaneFlag);
    else
        gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, prim, kSwingPlaneFlag);
}

// --- SwingIn ----------------------------------------------------------------------

void VantorWebSwingIndoors::EnterSwingIn(uint32_t)
{
    SetSwingPlaneCollision(true);
    // A stick magnitude under kfNoStick counts as no input. PlaySwingBase then receives the
    // invalid vector and takes its direction from the camera holder.
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    PlaySwingBase(magnitude >= kfNoStick ? stick : BXVector3::sInvalid);
    const ResourceHandle swingIn = mhSingleAnims[mbFromFlaggedModule != 0 ? SINGLE_SWING_IN_FLAGGED : SINGLE_SWING_IN];
    mAnimTree.Play(kBlenderSwing, swingIn, kFlagsKit, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f, kLastWord);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextSwing);
    Vantor* hero = GetVantor();
    const uint32_t module = hero != nullptr ? hero->GetPhysicModule(kMoveByAnimModule) : kMoveByAnimModule;
    // There are two ways to gain height. After a flagged module the cue plays unscaled and
    // UpdateSwingIn steers the velocity toward the ceiling; otherwise the cue's own rise is scaled
    // to the wanted lift.
    if (mbFromFlaggedModule != 0) {
        mfSwingInScale = 1.0f;
        const BXVector3 unit(1.0f, 1.0f, 1.0f);
        PhysicUtil::SetMoveByAnimationParams(module, true, &BXVector3::sZero, &unit, kRootMotionFlagged);
        return;
    }
    mfSwingInScale = ComputeSwingInScale(swingIn);
    // Only the vertical axis is scaled, so the cue's sideways and forward travel stay as authored.
    const BXVector3 scale(1.0f, mfSwingInScale, 1.0f);
    PhysicUtil::SetMoveByAnimationParams(module, true, &BXVector3::sZero, &scale, kRootMotionLift);
}

// The start frame faces the stick (or the camera holder's front without
// one); the hero leaves along it, horizontally, at the start speed.
void VantorWebSwingIndoors::PlaySwingBase(const BXVector3& stick)
{
    BXVector3 d = stick;
    if (!d.IsValid()) {
        BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
        d = at;
    }
    BXMatrix3 frame;
    frame.SetIdentity();
    // The frame is built from the direction before it is flattened, the velocity after. For
    // example (0.48, 0.6, 0.64) flattens to length 0.8, normalises to (0.6, 0, 0.8) and gives a
    // velocity of (6, 0, 8). A nearly vertical direction keeps the identity frame and leaves the
    // hero with no start speed.
    if (std::fabs(d.y) < kfVerticalY) {
        frame.FromAtAndWantedUp(d, BXVector3::sUnitY);
        d = BXVector3(d.x, 0.0f, d.z);
        d.Normalize();
        d = d * kfStartSpeed;
    } else {
        d = BXVector3::sZero;
    }
    Vantor* hero = GetVantor();
    const BXVector3 position = HeroPosition();
    if (hero != nullptr) {
        AnimTreeHelper& tree = hero->GetAnimTree();
        if (tree.GetPlaying(kBlenderMain) != kNoResourceHandle)
            WebSwingAnimHelper::HandFrameToCameras(tree, frame, position);
        tree.PlayAndMove(kBlenderMain,
                         AnimCuePlay(mhSingleAnims[SINGLE_SWING_BASE], kFlagsBase, kTransitionBlendEnded, kfBaseBlend,
                                     0.0f, 1.0f, 1.0f, kLastWord),
                         position, frame, true, nullptr, 0);
        // Later cues on the swing and side blenders go through mAnimTree, so it takes over the
        // hero's tree here, once the base cue has started. EnterSwingIn relies on this order when
        // it plays the swing-in cue next.
        mAnimTree = tree;
    }
    SetVelocity(d);
    // Without gravity, the height during the swing-in comes from the cue or from the ceiling
    // steering alone.
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
}

// The ceiling probe picks the height the swing-in lifts the hero to; the
// cue's move bone gives the height it travels unscaled. A cue whose move
// bone does not rise cannot be scaled and keeps its own motion.
float VantorWebSwingIndoors::ComputeSwingInScale(ResourceHandle swingIn)
{
    PSRayIntersectionOut out;
    // Stays at kfLiftNone unless the first thing hit is a swing plane; another surface in the way
    // does not count. With the 4 unit ray, a fraction of 0.75 means 3 units and picks kfLiftFar,
    // while 0.5 means 2 units and picks kfLiftNear.
    float target = kfLiftNone;
    if (Ray(ProbePosition(), BXVector3(0.0f, kfLiftRay, 0.0f), kPlaneObjMask, kLiftEnvMask, out) && IsSwingPlane(out))
        target = out.fraction * kfLiftRay >= kfLiftFarFrom ? kfLiftFar : kfLiftNear;
    ResourceHandle first = kNoResourceHandle;
    if (gpAPIAnimation->AnimCueResourceGetAnims(swingIn, 1, &first) == 0)
        return 1.0f;
    BUVector3 travel(0.0f, 0.0f, 0.0f);
    if (!gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &travel, nullptr))
        return 1.0f;
    const float height = BXVector3(travel).y;
    // Guards the division below. Written as a negated comparison, it also catches a height that is
    // not a number, for which a plain less-than test would be false.
    if (!(std::fabs(height) >= kfFlatTravel))
        return 1.0f;
    // Scaled by this factor, the cue's rise equals the target: a cue that rises 1.5 units needs a
    // factor of 2 to reach 3.
    return target / height;
}

// Turns the hero along his velocity, then lets other moves or a fall take over. Releasing the
// button is not checked here but in HandleAnimEnd, so the swing-in cue plays to its end first.
void VantorWebSwingIndoors::UpdateSwingIn(float dt)
{
    Vantor* hero = GetVantor();
    UpdateOriByVel(dt);
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_SWINGINDOORS, dt) ||
        hero->GetAerialFall().CheckAerialFall())
        return;
    // Only the flagged entry is steered toward the ceiling. The other one already gets its height
    // from the scaled cue, and setting the vertical velocity as well would work against it.
    if (mbFromFlaggedModule != 0)
        UpdateVelToReachNearestPlane(dt);
}

// --- Swing ------------------------------------------------------------------------

void VantorWebSwingIndoors::EnterSwing(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kSwingStartActions, hero->GetHandle());
        // Replaces the vertical scale left by the swing-in, which was worked out for that cue
        // alone and would distort the motion of the swing cues.
        const BXVector3 unit(1.0f, 1.0f, 1.0f);
        PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kMoveByAnimModule), true, &BXVector3::sZero, &unit,
                                             kRootMotionSwing);
    }
}

void VantorWebSwingIndoors::UpdateSwing(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Letting go of the button or leaving the permitted zone ends the swing, and the return keeps
    // the rest of this step from steering a swing that is over.
    if (Input(kInputWebSwing) == 0.0f || !SwingControlZone::IsSwingPermitted(nullptr)) {
        SetNextState(STATE_SWINGOUT, kExecutingSlot);
        return;
    }
    // Once either check reports that something else takes over, this step must not touch velocity,
    // cues or facing any more.
    if (hero->CheckTransition(Vantor::CHECK_SWINGINDOORS, dt) || hero->GetAerialFall().CheckAerialFall())
        return;
    UpdateVelToReachNearestPlane(dt);
    float magnitude = 0.0f;
    BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    const bool input = magnitude >= kfNoStick;
    if (!input)
        stick = BXVector3::sZero;
    // With no stick input the hero keeps the way he faces now.
    BXVector3 facing = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    // The turn cue ends with HandleAnimEnd reversing the hero's front, so until then he has to
    // face away from the stick. With the front at +Z and the stick at -Z, the facing stays +Z
    // while the cue plays, and the reversal then brings him to -Z. Facing the stick directly would
    // turn him twice.
    if (input)
        facing = IsKitAnimPlaying(KIT_TURN) ? stick * -1.0f : stick;
    UpdateBlendFactor(PlayerData::smHeroPos.GetRow(BXMatrix3::kRightRow), stick);
    // Runs after the blend update, so if a side change and a turn are both due in one step, the
    // turn is the last cue played.
    CheckForTurnAnims(PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow), HeroPosition(), stick);
    BXMatrix3 look;
    // This is the cross product of up and facing: a facing of (0, 0, 1) gives a right of (1, 0,
    // 0). The three rows are at right angles only while the facing is horizontal.
    look.SetRow(BXMatrix3::kRightRow, BXVector3(facing.z, 0.0f, -facing.x));
    look.SetRow(BXMatrix3::kUpRow, BXVector3::sUnitY);
    look.SetRow(BXMatrix3::kAtRow, facing);
    mLook.SetLookOri(look);
    mLook.UpdateLook(dt, kSelf, false, false);
}

void VantorWebSwingIndoors::ExitSwing(uint32_t)
{
    // Counterpart of EnterSwing. The end actions need the hero, but the physics context goes back
    // to idle with or without him.
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kSwingEndActions, hero->GetHandle());
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextIdle);
}

// --- SwingOut ---------------------------------------------------------------------

void VantorWebSwingIndoors::EnterSwingOut(uint32_t)
{
    // The end of this cue is what makes HandleAnimEnd switch to the fall module, so the state
    // lasts as long as the cue unless a transition or a fall cuts it short.
    mAnimTree.Play(kBlenderSwing, mhSingleAnims[SINGLE_SWING_OUT], kFlagsKit, kTransitionBlendEnded, kfOutBlend, 0.0f,
                   1.0f, 1.0f, kLastWord);
    // Brings a hero who was leaning to one side back to the neutral blend over 0.2 seconds while
    // the out cue blends in.
    mAnimTree.BlenderSetFade(kSideBlendNode, kfSideCentre, kfSideOutFade, kFadeFlags);
    SetSwingPlaneCollision(false);
    PhysicUtil::SetGravity(0.0f, kfOutGravity, 0.0f);
}

void VantorWebSwingIndoors::UpdateSwingOut(float dt)
{
    // No ceiling steering here: gravity acts freely, and the stick steers through
    // HandlePhysicPreUpdate.
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_SWINGINDOORSOUT, dt) ||
        hero->GetAerialFall().CheckAerialFall())
        return;
    UpdateOriByVel(dt);
}

// --- Ceiling ------------------------------------------------------------------------

// Holds the hero kCeilingDistance under the ceiling: he falls toward it
// slowly when closer, or while he may not rise over a swing plane; else he
// rises toward it at most at skfVelToReachPlane.
void VantorWebSwingIndoors::UpdateVelToReachNearestPlane(float dt)
{
    PSRayIntersectionOut out;
    const bool hit = Ray(HeroPosition(), BXVector3(0.0f, kfCeilingRay, 0.0f), kRoomObjMask, kRoomEnvMask, out);
    // Positive when the ceiling is farther than the wanted distance, negative when it is too near.
    // With no ceiling in reach it is 0, so the hero does not sink for being too close and may
    // still rise.
    const float gap = hit ? out.fraction * kfCeilingRay - kfCeilingDistance : 0.0f;
    // Holding the up input skips the plane test, so the hero can rise past a plane, but it does
    // not override a ceiling that is too near.
    if (gap < 0.0f || (Input(kInputWebSwingUp) == 0.0f && IsOverSwingPlane())) {
        PhysicUtil::SetGravity(0.0f, kfHoldGravity, 0.0f);
        // Collision comes back on together with gravity, so that the sinking hero can come to rest
        // on a plane.
        SetSwingPlaneCollision(true);
        return;
    }
    // Gravity is off and plane collision removed before the velocity is set, so that neither slows
    // the rise or stops it at a plane.
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
    SetSwingPlaneCollision(false);
    BXVector3 velocity = Velocity();
    // Dividing the gap by the step time closes it in exactly one step: a gap of 0.1 at a step of
    // 0.02 asks for 5 units per second, limited to skfVelToReachPlane. This avoids overshooting
    // near the target, and the test on dt prevents a division by zero. Horizontal speed is left
    // alone.
    velocity.y = hit && dt > 0.0f ? std::min(gap / dt, skfVelToReachPlane) : skfVelToReachPlane;
    SetVelocity(velocity);
}

// True if a plane lies within 5 units below the probe bone, or if none lies within 5 units above
// it. The answer is therefore false only with a plane above and none below, the one case in which
// the hero rises without the up input.
bool VantorWebSwingIndoors::IsOverSwingPlane()
{
    const BXVector3 probe = ProbePosition();
    PSRayIntersectionOut out;
    if (Ray(probe, BXVector3(0.0f, -kfPlaneRay, 0.0f), kPlaneObjMask, kPlaneEnvMask, out))
        return true;
    return !Ray(probe, BXVector3(0.0f, kfPlaneRay, 0.0f), kPlaneObjMask, kPlaneEnvMask, out);
}

// --- Kits ---------------------------------------------------------------------------

VantorWebSwingIndoors::AnimKits_e VantorWebSwingIndoors::GetAnimKit(ResourceHandle anim, AnimKitAnims_e* index) const
{
    // An unknown cue returns KIT_1 and leaves index untouched. A caller that must tell the two
    // apart sets index to KIT_ANIM_COUNT first, as HandleAnimEnd does.
    for (uint32_t kit = 0; kit < KIT_COUNT; ++kit)
        for (uint32_t i = 0; i < KIT_ANIM_COUNT; ++i) {
            if (mhKits[kit][i] != anim)
                continue;
            if (index != nullptr)
                *index = static_cast<AnimKitAnims_e>(i);
            return static_cast<AnimKits_e>(kit);
        }
    return KIT_1;
}

// Everything but the loops and the two after-change cues counts as a transition, including cues
// that belong to no kit, such as the swing-in.
bool VantorWebSwingIndoors::IsTransitionAnim(ResourceHandle anim) const
{
    for (const auto& kit : mhKits)
        if (anim == kit[KIT_LOOP] || anim == kit[KIT_AFTER_CHANGE_A] || anim == kit[KIT_AFTER_CHANGE_B])
            return false;
    return true;
}

bool VantorWebSwingIndoors::IsKitAnimPlaying(AnimKitAnims_e index)
{
    const ResourceHandle playing = mAnimTree.GetPlaying(kBlenderSwing);
    return playing != kNoResourceHandle && (playing == mhKits[KIT_0][index] || playing == mhKits[KIT_1][index]);
}

// Starts a kit's main cue together with its two side partners. With direct set, the cue blends in
// at once; otherwise it is written into the end message to follow the cue that just ended. With
// neither, only the side partners start.
void VantorWebSwingIndoors::PlayLoopAnim(AnimKits_e kit, AnimKitAnims_e index, AnimCueEnd_MsgData* end,
                                         float sideWeight, bool direct)
{
    const ResourceHandle anim = mhKits[kit][index];
    if (direct) {
        mAnimTree.PlayWithProcAdditive(
            kBlenderSwing, AnimCuePlay(anim, kFlagsKit, kTransitionBlend, kfKitBlend, 0.0f, 1.0f, 1.0f, kLastWord),
            kNoResourceHandle, kNoResourceHandle);
    } else if (end != nullptr) {
        // An exact comparison, so it holds when the caller passes kfSideCentre itself; a computed
        // weight merely close to 0.5 would get the short blend.
        const bool centred = sideWeight == kfSideCentre;
        ChainKitAnim(*end, anim);
        // Has to come after ChainKitAnim, which resets both transition fields.
        end->mucTransition = centred ? kTransitionNone : kTransitionBlendEnded;
        end->mfTransitionTime = centred ? 0.0f : kfChainBlend;
    }
    // Both partners start from time 0 without a blend, which keeps them in step with each other.
    mAnimTree.Play(kBlenderSideA, mhKits[kit][KIT_SIDE_A], kFlagsKit, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f,
                   kLastWord);
    mAnimTree.Play(kBlenderSideB, mhKits[kit][KIT_SIDE_B], kFlagsKit, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f,
                   kLastWord);
    BlenderGetParams node = mAnimTree.GetBlenderQuery();
    node.muiNameCRC = kSideBlendNode;
    gpAPIAnimation->BlenderSetUpdateChildren(kSelf, nullptr, node, kSideUpdateMask);
    gpAPIAnimation->BlenderSetMoveChildren(kSelf, nullptr, node, kSideMoveMask);
    // A fade time of 0 sets the weight at once. After a return to the centre, the next stick
    // sample differs by at most 0.5, so a finished change does not set off another one straight
    // away.
    mAnimTree.BlenderSetFade(kSideBlendNode, sideWeight, 0.0f, kFadeFlags);
}

// Fills in every setting of the follow-up cue and defaults to a hard cut, so nothing from the
// ended cue's message carries over.
void VantorWebSwingIndoors::ChainKitAnim(AnimCueEnd_MsgData& end, ResourceHandle anim) const
{
    end.muiNextCue = anim;
    end.muiFlags = kFlagsKit;
    end.mfStartTime = 0.0f;
    end.mfSpeed = 1.0f;
    end.mfWeight = 1.0f;
    end.mucTransition = kTransitionNone;
    end.mfTransitionTime = 0.0f;
    end.muiTransitionFlags = kLastWord;
}

void VantorWebSwingIndoors::PlayTransition(ResourceHandle anim, float blend)
{
    // The transition cue is used twice: as an additive on top of the base cue in the hero's main
    // blender, where blend sets the fade, and as the cue on the swing blender, where it starts at
    // once.
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetAnimTree().PlayWithProcAdditive(kBlenderMain,
                                                 AnimCuePlay(mhSingleAnims[SINGLE_SWING_BASE], kFlagsAdditiveBase,
                                                             kTransitionBlendEnded, blend, 0.0f, 1.0f, 1.0f, kLastWord),
                                                 anim, kNoResourceHandle);
    mAnimTree.Play(kBlenderSwing, anim, kFlagsKit, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f, kLastWord);
}

// The stick's side of the hero picks the blend of the side partners; a
// swing of the stick from one side to the other plays the other kit's
// direction change.
void VantorWebSwingIndoors::UpdateBlendFactor(const BXVector3& right, const BXVector3& stick)
{
    // While a change or turn cue plays, the blend is left as it is, so a running transition cannot
    // trigger the next one.
    const ResourceHandle playing = mAnimTree.GetPlaying(kBlenderSwing);
    if (playing == kNoResourceHandle || IsTransitionAnim(playing))
        return;
    // Rounding can push the dot product of two unit vectors slightly past 1, where asin gives no
    // valid number. A zero stick gives angle 0 and so the centre blend.
    const float angle = std::asin(std::clamp(stick * right, -1.0f, 1.0f));
    float blend = kfSideCentre;
    mSideBlendCurve.Sample(angle, blend);
    BlenderGetParams node = mAnimTree.GetBlenderQuery();
    node.muiNameCRC = kSideBlendNode;
    BlenderFadeState before;
    // Read before the new fade is set, since it would otherwise be measured against itself. If no
    // fade state is available, the new blend stands in for the old one, the difference is 0 and no
    // change is played.
    const float previous = gpAPIAnimation->BlenderGetFadeState(kSelf, nullptr, node, before) ? before.mfCurrent : blend;
    mAnimTree.BlenderSetFade(kSideBlendNode, blend, kfSideFade, kFadeFlags);
    // Compares with where the fade stands now, not with its last goal. Going from 0 to 1 differs
    // by 1 and plays KIT_CHANGE_A of the other kit; going from 1 to 0 plays KIT_CHANGE_B.
    if (!(std::fabs(previous - blend) > kfSideChange))
        return;
    const AnimKits_e other = GetAnimKit(playing, nullptr) == KIT_0 ? KIT_1 : KIT_0;
    PlayTransition(mhKits[other][blend == 0.0f ? KIT_CHANGE_B : KIT_CHANGE_A], kfKitBlend);
}

void VantorWebSwingIndoors::CheckForTurnAnims(const BXVector3& front, const BXVector3&, const BXVector3& stick)
{
    // A stick 120 degrees off the front gives -0.5 and no turn, one at 180 degrees gives -1 and
    // does. A zero stick gives 0 and never turns, and a running turn is not restarted.
    if (IsKitAnimPlaying(KIT_TURN) || !(stick * front <= skf180AnimThreshold))
        return;
    const ResourceHandle playing = mAnimTree.GetPlaying(kBlenderSwing);
    const AnimKits_e other = GetAnimKit(playing, nullptr) == KIT_0 ? KIT_1 : KIT_0;
    PlayTransition(mhKits[other][KIT_TURN], kfTurnAdditiveBlend);
}

// --- Animation ends -----------------------------------------------------------------

uint32_t VantorWebSwingIndoors::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Returns 1 for a cue this module deals with and 0 for one it does not know. Follow-up cues
    // are set by writing into the message, so data must be filled in before returning.
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    if (ended == kNoResourceHandle)
        return 0;
    if (ended == mhSingleAnims[SINGLE_SWING_IN] || ended == mhSingleAnims[SINGLE_SWING_IN_FLAGGED]) {
        // A button released at any time in the swing-in takes effect here, and the swing state is
        // skipped.
        if (Input(kInputWebSwing) == 0.0f) {
            SetNextState(STATE_SWINGOUT, kExecutingSlot);
            return 1;
        }
        PlayLoopAnim(KIT_0, KIT_LOOP, data, kfSideCentre, true);
        SetNextState(STATE_SWING, kExecutingSlot);
        return 1;
    }
    if (ended == mhSingleAnims[SINGLE_SWING_OUT]) {
        // A death that is running or already queued must not be replaced by the fall.
        if (!hero->IsDeathCurrentOrNext())
            hero->SetNextModule(&hero->GetFall(), 0);
        return 1;
    }
    // KIT_ANIM_COUNT is no valid entry, so finding it unchanged afterwards means that the ended
    // cue is in neither kit.
    AnimKitAnims_e index = KIT_ANIM_COUNT;
    const AnimKits_e kit = GetAnimKit(ended, &index);
    if (index == KIT_ANIM_COUNT)
        return 0;
    const AnimKits_e other = kit == KIT_0 ? KIT_1 : KIT_0;
    switch (index) {
    case KIT_LOOP:
    case KIT_AFTER_CHANGE_A:
    case KIT_AFTER_CHANGE_B:
        // Loops alternate: the loop of KIT_0 is followed by that of KIT_1 and the other way round.
        // An after-change cue joins the same cycle.
        ChainKitAnim(*data, mhKits[other][KIT_LOOP]);
        return 1;
    case KIT_TURN: {
        // Stays in the same kit, because CheckForTurnAnims had already switched to the other one
        // when it started the turn.
        PlayLoopAnim(kit, KIT_LOOP, data, kfSideCentre, false);
        BXVector3 front = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
        // Makes the half turn shown by the cue real and flattens it: a front of (0.6, 0, 0.8)
        // becomes (-0.6, 0, -0.8). From then on UpdateSwing faces the stick directly again.
        front = BXVector3(-front.x, 0.0f, -front.z);
        const BUVector3 up = BXVector3::sUnitY;
        const BUVector3 at = front;
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
        return 1;
    }
    case KIT_SIDE_A:
    case KIT_SIDE_B: {
        const ResourceHandle playing = mAnimTree.GetPlaying(kBlenderSwing);
        // During a transition the side partners are left to run out; PlayLoopAnim restarts both
        // when the transition ends.
        if (playing != kNoResourceHandle && IsTransitionAnim(playing))
            return 1;
        ChainKitAnim(*data, mhKits[other][index]);
        return 1;
    }
    case KIT_CHANGE_A:
        // The change cue came from the kit opposite the one playing before, so crossing over again
        // returns to the original kit, in its after-change cue.
        PlayLoopAnim(other, KIT_AFTER_CHANGE_A, data, kfSideCentre, false);
        return 1;
    case KIT_CHANGE_B:
        PlayLoopAnim(other, KIT_AFTER_CHANGE_B, data, kfSideCentre, false);
        return 1;
    default:
        return 0;
    }
}

// --- Physics ------------------------------------------------------------------------

uint32_t VantorWebSwingIndoors::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    // Cleared before the early return, so a contact from the last step never carries over,
    // whatever the state.
    mbBlocked = 0;
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr || GetCurrentState(kExecutingSlot) != STATE_SWINGOUT)
        return 0;
    float magnitude = 0.0f;
    const BXVector3 direction = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    hero->GetAirControl().AdjustInAirVelocity(data->step, direction, magnitude, nullptr);
    return 0;
}

uint32_t VantorWebSwingIndoors::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    VantorModule::HandlePhysicUpdate(data);
    // Only contacts without a game object on side B count, and once one of them has blocked the
    // hero the remaining manifolds of the step need no look.
    if (data == nullptr || data->ownerB != kNoGameObjHandle || mbBlocked != 0 ||
        GetCurrentState(kExecutingSlot) != STATE_SWING)
        return 0;
    // A manifold holds at most four points; a larger count is refused rather
    // than written past the copy.
    const uint32_t count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    for (uint32_t i = 0; i < count; ++i) {
        BXVector3 normal = contacts[i].normal;
        // Flipping the normal for one of the two sides gives it the same sense in either case, so
        // that a single test on its height is enough.
        if (data->side == PSRedirector_Update_MsgData::kSideB)
            normal = -normal;
        // The threshold is about 0.866, so any surface tilted 30 degrees or more from level
        // blocks: a wall has 0 and a ceiling -1, while a flat floor with 1 does not. One such
        // point is enough.
        if (normal.y <= skfAngleThreshold) {
            mbBlocked = 1;
            break;
        }
    }
    return 0;
}

uint32_t VantorWebSwingIndoors::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    // With no blocking contact and no up input, upward speed left after the step is removed: (3,
    // 2, 1) becomes (3, 0, 1). While there is still a gap to close, UpdateVelToReachNearestPlane
    // sets the rise anew in the next update.
    if (GetCurrentState(kExecutingSlot) != STATE_SWING || mbBlocked != 0 || Input(kInputWebSwingUp) != 0.0f)
        return 0;
    BXVector3 velocity = Velocity();
    if (velocity.y > 0.0f) {
        velocity.y = 0.0f;
        SetVelocity(velocity);
    }
    return 0;
}

// --- Ropes --------------------------------------------------------------------------

void VantorWebSwingIndoors::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    // Missing arguments and hand 0 both mean the first slot, any other value the second, so the
    // index stays within the two ropes. DestroyWebRope maps hands the same way, which is how it
    // finds the right rope.
    const uint32_t hand = args != nullptr && args->muiHand != 0 ? 1 : 0;
    // One rope per hand: creating another would overwrite the handle, and the first rope could no
    // longer be killed.
    if (mhRopes[hand] != kNoRope)
        return;
    Vantor* hero = GetVantor();
    // Both ends are tied to bones of the hero's own skeleton, so the animation moves the far end
    // of the rope as well as the hand.
    data.mStartPt.Init(mHandle, gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kaRopeStartBones[hand]), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kRopeOffsetKind), nullptr);
    data.mEndPt.Init(mHandle, gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kaRopeEndBones[hand]), nullptr,
                     static_cast<Enums::PositionOffsetType_e>(kRopeOffsetKind), nullptr);
    data.muiFlags |= kRopeFlag;
    mhRopes[hand] = WebRope::CreateRope(&data, hand != 0);
    if (hero != nullptr)
        hero->GetFX().StartWebSlingInFX();
}

void VantorWebSwingIndoors::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    const uint32_t hand = args != nullptr && args->muiHand != 0 ? 1 : 0;
    // The slot is emptied right after the kill, which lets CreateWebRope fill it again and keeps
    // Deactivate from passing on an old handle.
    WebRope::KillRope(mhRopes[hand], kRopeKillFlag);
    mhRopes[hand] = kNoRope;
}
