/*
 * Runs the hero's long free fall, from the decision to enter it to the cleanup after it.
 * CheckAerialFall looks ahead along the flight path and, when no floor is near, makes this the
 * next main module. Activate then starts the camera, sound, gravity and an optional intro; the end
 * of the intro posts a message that starts the falling pose. While falling, UpdateFall handles
 * transitions, gravity, pose and lean, and the physics handlers steer the velocity by the player's
 * input or toward a target. Deactivate resets the entry parameters and the steer target, so these
 * settings last for one fall.
 */
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The shortest physics step that is still used for steering, because GetSteerVelocity divides by
// the step.
constexpr float kfSmall = 0.000001f;
constexpr uint32_t kuiZonePlayerContext = 1;
constexpr uint32_t kuiPhysicContextAir = 6;
// The air context 6 with bit 0 added: 6 | 1 = 7. Clearing that bit when the intro ends therefore
// leads straight back to the air context, so these three values must be changed together.
constexpr uint32_t kuiPhysicContextRootMotion = 7;
constexpr uint32_t kuiPhysicContextRootMotionBit = 0x1;
constexpr uint32_t kuiCameraType = 7;
constexpr uint32_t kuiHeroAnimTree = 0;
// The hero's bone that the flight prediction starts from, and the one the
// aligned plays carry.
constexpr uint32_t kuiPredictionBone = 18;
constexpr uint32_t kuiAlignBone = 0;
constexpr float kfOrientMinSpeed = 0.02f;
// CheckColOnTrajectory's answers.
constexpr uint32_t kuiNoCollision = 0;
// Any answer other than 0 and 1 counts as a hit on something that is not a floor, and
// CheckAerialFall then searches for a floor below the hit.
constexpr uint32_t kuiFloorCollision = 1;
// Play flags of the intro, of the aligned and the blended body cue, and of
// the blend parts.
constexpr unsigned int kuiIntroFlags = 0x1A;
constexpr unsigned int kuiBodyAlignedFlags = 0x0A;
constexpr unsigned int kuiBodyFlags = 0x08;
constexpr unsigned int kuiBlendPartFlags = 0x101;
constexpr float kfBodyBlend = 0.05f;
constexpr unsigned int kuiUpdateAllChildren = 0xFF;
constexpr uint32_t kuiSoundPriority = 0xFF;
constexpr float kfSoundStopFade = 0.5f;
constexpr uint32_t kuiSoundStopCurve = 4;
constexpr uint32_t kuiNoName = 0xFFFFFFFFu;
// The in-air turn: its look zone and speed limits.
constexpr float kfLookZoneMin = 20.0f * skfDegToRad;
// In radians the zone runs from about 0.35 to 1.57, and the speed limits below from about 0.79 to
// 6.28.
constexpr float kfLookZoneMax = 90.0f * skfDegToRad;
constexpr float kfLookSpeedMin = skfPi / 4.0f;
constexpr float kfLookSpeedMax = 2.0f * skfPi;
// The previous module's state bit that calms the air control.
constexpr uint32_t kuiStateFlagCalmAirControl = 0x1;
constexpr float kfCalmMaxSpeed = 5.0f;
// The rate at which the air control moves toward the swing's.
constexpr float kfSwingAirControlRate = 0.3f;
// The emotion system's action of a fall.
constexpr uint8_t kuiEmotionActionFall = 6;

// Stands for "no steer target". The physics pre-update recognises it by an exact comparison of x
// with FLT_MAX, so x has to keep this value.
const BXVector3 skvNoTarget(FLT_MAX, FLT_MAX, FLT_MAX);

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

ResourceHandle FindResource(CMResourceTypes_e type, uint32_t name)
{
    // Gives the empty handle when the resource API is missing, so callers have a single failure
    // value to test.
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(type, name) : kNoResourceHandle;
}

// The module's block; null when missing.
const BaseArgs* FindParams()
{
    // Looked up anew on each call, so no pointer to the block is kept between updates.
    return gpAPIResource != nullptr ? VantorHurtHelper::FindParamBlock(VantorAerialFall::kParamsName) : nullptr;
}

uint32_t ReadBlockWord(uint32_t offset)
{
    // Passes kuiNoName as the fallback, which is the value the sound code compares with before it
    // triggers anything.
    return VantorModule::ReadParamWord(FindParams(), offset, kuiNoName);
}

} // namespace

// The blend tree shares the hero's animation tree number and object, so the pose blenders act on
// the same body as the main layer.
VantorAerialFall::VantorAerialFall() : VantorModule(1, 1), mBlendTree(kuiHeroAnimTree, kSelf), mSteerTarget(skvNoTarget)
{
    // The handlers are cast because the state table takes members of a base class. The module has
    // this one state, and the hooks it does not use are null.
    SetStateFn(kStateFall, static_cast<StepFn>(&VantorAerialFall::UpdateFall),
               static_cast<TransitionFn>(&VantorAerialFall::EnterFall), nullptr, nullptr, nullptr, nullptr, kNoState);
    mInAirMove.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    // The turn is about the vertical axis only, so following the velocity changes the heading and
    // does not tip the hero over.
    mInAirMove.SetLookAxis(BXVector3::sUnitY);
    mInAirMove.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    mInAirMove.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
}
float VantorAerialFall::GetLeanTarget(float dotWithRight)
{
    // Gives 1 for input to the right, 0 for input to the left and the neutral value between them.
    // Both comparisons are strict, so input exactly at the threshold stays neutral.
    if (dotWithRight > skfLeanThreshold)
        return 1.0f;
    return dotWithRight < -skfLeanThreshold ? 0.0f : kfLeanNeutral;
}

float VantorAerialFall::MoveLean(float lean, float target, float dt)
{
    const float step = kfLeanSpeed * dt;
    // The min and max stop the lean at the target instead of letting it swing past. With a step of
    // 0.1, a lean of 0.95 moving toward 1 would reach 1.05 and is held at 1. A lean already at the
    // target takes the second branch and stays there.
    return lean < target ? std::min(lean + step, target) : std::max(lean - step, target);
}

float VantorAerialFall::MoveGravity(float gravity, float dt)
{
    // Approaches the default from either side and stops on it, in the same way as MoveLean.
    const float step = kfGravityRate * dt;
    return gravity < kfDefaultGravity ? std::min(gravity + step, kfDefaultGravity)
                                      : std::max(gravity - step, kfDefaultGravity);
}

BXVector3 VantorAerialFall::GetSteerVelocity(const BXVector3& position, const BXVector3& target,
                                             const BXVector3& velocity, float dt, float maxSpeed)
{
    // The horizontal speed that would cover the whole distance in one step, so it needs a dt above
    // zero. For example, 0.5 units in 1/60 second asks for 30 units per second, and a limit of 10
    // cuts that to 10.
    BXVector3 horizontal = Horizontal(target - position) * (1.0f / dt);
    // Comparing squares avoids a square root. It also keeps a zero vector away from SetLength,
    // since 0 is never greater than a square.
    if (horizontal.SquaredLength() > maxSpeed * maxSpeed)
        horizontal.SetLength(maxSpeed);
    // Falling speeds are negative, so max limits how fast the hero drops and leaves slower or
    // upward motion alone. The target's height plays no part.
    return BXVector3(horizontal.x, std::max(velocity.y, kfTerminalSpeed), horizontal.z);
}

// Answers true only after it has made this module the hero's next main module, so calling it is
// more than a query. Without a hero it answers false.
bool VantorAerialFall::CheckAerialFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    bool fall = false;
    // In this context the forced-fall zones alone decide; the flight is not predicted, even
    // outside a zone.
    if (PlayerData::smPlayerInfo.muiPlayerContext == kuiZonePlayerContext) {
        fall = ForcedAerialFallZone::IsInZone(nullptr);
    } else if (!hero->GetMagnetism().GetCurrentTarget().HasPosition()) {
        // No landing target that magnetism steers toward: the flight's next
        // moments decide.
        BXVector3 start;
        GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kuiPredictionBone), nullptr, nullptr, nullptr,
                                    &start);
        BXVector3 velocity;
        // The prediction uses the current velocity, input and air control, so the same spot can
        // give a different answer once the player steers elsewhere.
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
        float magnitude = 0.0f;
        const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        BXVector3 hitPos;
        BXVector3 hitNormal;
        BXVector3 hitVel;
        const uint32_t hit = CheckColOnTrajectory(start, velocity, hero->GetAirControl(), input, magnitude,
                                                  kfPredictionStep, kfPredictionTime, &hitPos, &hitNormal, &hitVel);
        // Nothing was hit within the predicted time, so there is room for the fall. A floor hit
        // matches neither branch and leaves the answer false.
        if (hit == kuiNoCollision) {
            fall = true;
        } else if (hit != kuiFloorCollision) {
            // Starts the ray a little off the surface that was hit, so that it does not begin
            // inside that surface.
            const BXVector3 from = hitPos + hitNormal * kfNormalOffset;
            // The ray ends at a fixed depth below the hero's starting height, however low the hit
            // was. With a start at 100, a depth of 20 and a hit at 90, the vector is 100 - 20 - 90
            // = -10, which ends at 80.
            const BXVector3 down(0.0f, start.y - kfFloorSearchDepth - from.y, 0.0f);
            PSRayIntersectionOut out;
            // An empty ray means that no floor lies below the wall within that depth, so the hero
            // may fall.
            fall = PhysicUtil::Raycast(from, down, 0.0f, 0, kuiFloorRayEnvironmentMask, kSelf, out, 0) ==
                   PSRayIntersectionOut::kResultNone;
        }
    }
    if (fall)
        hero->SafeSetNextMainModule(this);
    return fall;
}

// Reads the current value of the pose blender and not the value it is heading for. When the state
// cannot be read, the answer is false.
bool VantorAerialFall::IsInExtremePose()
{
    BlenderGetParams query;
    query.muiTree = mBlendTree.GetTree();
    query.muiNameCRC = kBlenderPose;
    BlenderFadeState state;
    if (gpAPIAnimation == nullptr ||
        !gpAPIAnimation->BlenderGetFadeState(mBlendTree.GetObject(), nullptr, query, state))
        return false;
    return state.mfCurrent > kfExtremePose;
}

void VantorAerialFall::PlayAndMove(ResourceHandle cue, unsigned int flags, float blendTime)
{
    // Plays a cue aligned with the hero's move bone, so that the body carries on from where that
    // bone is now. Without a move bone the cue is played without alignment.
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    const AnimCuePlay play(cue, flags, AnimCueParams::kTransitionBlendEnded, blendTime);
    if (!VantorFall::HasBone(tree.muiMoveBone)) {
        tree.Play(kMainLayer, play);
        return;
    }
    BUVector3 xAxis(1.0f, 0.0f, 0.0f);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, tree.muiMoveBone, &xAxis, nullptr, nullptr, &bonePos);
    tree.PlayAndMove(kMainLayer, play, bonePos, VantorFall::GetHorizontalFrame(xAxis), true, nullptr, 0);
    // The blend tree has to follow the same bone as the main tree, since the pose parts play on
    // top of the cue started here.
    mBlendTree.muiMoveBone = tree.muiMoveBone;
}

// Starts the body cue first and then the pose parts that blend over it. The aligned form is used
// when there is no intro, the other when an intro has just ended. The blend time counts only for
// the aligned form; the other uses the fixed short blend.
void VantorAerialFall::StartBlendAnims(bool aligned, bool easeIntoPose, float blendTime)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (aligned) {
        PlayAndMove(muiBodyCue, kuiBodyAlignedFlags, blendTime);
    } else {
        hero->GetAnimTree().Play(kMainLayer, muiBodyCue, kuiBodyFlags, AnimCueParams::kTransitionBlend, kfBodyBlend,
                                 0.0f, 1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
        mBlendTree.muiMoveBone = hero->GetAnimTree().muiMoveBone;
    }
    for (uint32_t i = 0; i < kBlendPartCount; ++i)
        mBlendTree.Play(kaBlendParts[i][1], mauiBlendCues[i], kuiBlendPartFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                        AnimCueParams::kDefaultTransitionFlags);
    // Starting at 0 leaves UpdatePose to raise the pose along its curve. Starting at 1 gives the
    // full pose at once, and UpdatePose then does nothing.
    mBlendTree.BlenderSetFade(kBlenderPose, easeIntoPose ? 0.0f : 1.0f, 0.0f, 0);
    mfPoseTime = 0.0f;
    if (gpAPIAnimation != nullptr) {
        BlenderGetParams query;
        query.muiTree = mBlendTree.GetTree();
        for (const uint32_t blender : {kBlenderLeanB, kBlenderLeanA}) {
            query.muiNameCRC = blender;
            gpAPIAnimation->BlenderSetUpdateChildren(mBlendTree.GetObject(), nullptr, query, kuiUpdateAllChildren);
        }
    }
    mfLean = kfLeanNeutral;
}

uint32_t VantorAerialFall::HandleMessage(uint32_t id, void* data)
{
    // Hold and orient messages without data change nothing and go on to the base class, while a
    // steer target without data is answered here. Accepted values are stored and the message is
    // still passed on.
    if (id == kMsgHold && data != nullptr)
        mbHold = *static_cast<const uint8_t*>(data);
    else if (id == kMsgOrientByVel && data != nullptr)
        mbOrientByVel = *static_cast<const uint8_t*>(data);
    else if (id == kMsgSteerTarget && data == nullptr)
        return 1;
    else if (id == kMsgSteerTarget)
        mSteerTarget = *static_cast<const PositionHelper*>(data);
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorAerialFall::HandleMessageWhenActive(uint32_t id, void* data)
{
    // While the hold flag is set the answer is 1; otherwise the base class answers.
    if (id == kMsgHeld && mbHold)
        return 1;
    if (id == kMsgStartBlends) {
        // Arrives from HandleAnimEnd once the intro is over, hence the form without alignment.
        StartBlendAnims(false, mEntry.mbEaseIntoPose != 0, kfPoseBlendTime);
        return 1;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

void VantorAerialFall::InitAnimHandle()
{
    muiBodyCue = FindResource(CM_RESOURCE_ANIMATION_CUE, kCueBody);
    // Without the resource API the handles are empty, which IsBodyCuePlaying takes into account.
    for (uint32_t i = 0; i < kBlendPartCount; ++i)
        mauiBlendCues[i] = FindResource(CM_RESOURCE_ANIMATION_CUE, kaBlendParts[i][0]);
}

// With no module before (a forced start), there is no intro nor state flags
// to take from it.
void VantorAerialFall::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    // Has to come before StartIntro, because PlayAndMove reads the move bone to align the first
    // cue.
    hero->GetAnimTree().muiMoveBone = hero->GetBone(kuiAlignBone);
    SetNextState(muiInitialState == kNoInitialState ? kStateFall : muiInitialState, kExecutingSlot);
    StartCamera(*hero);
    VantorFall::RollWebShotRecharge(*hero, previous);
    StartIntro(*hero, previous);
    const uint32_t sound = ReadBlockWord(kStartSoundOffset);
    // The returned handle is kept so that Deactivate can stop the sound.
    if (sound != kuiNoName)
        muiSoundLoop = AudioUtilStandIn::TriggerAudioEvent(sound, hero->GetHandle(), kuiSoundPriority);
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    // Carries over the gravity in force if it pulls down, and UpdateFall then eases it to the
    // default. With zero or upward gravity the fall starts at the default.
    mfGravity = params.gravity.y < 0.0f ? params.gravity.y : kfDefaultGravity;
    // Handed over at the start of the fall so that the fall module already has the right landing
    // cues, marked as coming from an aerial fall, whenever the hero lands.
    VantorFall::LandAnims land;
    land.muiRecordCue = FindResource(CM_RESOURCE_ANIMATION_CUE, kCueLandRecord);
    land.mfRate = 0.0f;
    land.mbFlag1 = 0;
    land.mbFlag2 = 0;
    land.muiLandCue = FindResource(CM_RESOURCE_ANIMATION_CUE, kCueLand);
    land.mbFromAerialFall = 1;
    hero->GetFall().SetLandAnims(land);
    // Must follow StartIntro, which sets muiPlayingIntro. The root-motion setting counts only when
    // an intro is really playing.
    const bool rootMotion = muiPlayingIntro != kNoResourceHandle && mEntry.mbIntroRootMotion;
    gpAPIPhysic->SetContext(kSelf, nullptr, rootMotion ? kuiPhysicContextRootMotion : kuiPhysicContextAir);
    VantorHurtHelper::SendActions(FindParams(), kStartActionsOffset, hero->GetHandle());
    // Writes to the hero's shared air control. The weak values do not last: UpdateFall moves them
    // toward the swing's values on its updates.
    if (previous != nullptr && (previous->GetStateFlag() & kuiStateFlagCalmAirControl)) {
        AirControlHelper& air = hero->GetAirControl();
        air.mfHighSpeedAccel = 0.0f;
        air.mfMaxSpeed = kfCalmMaxSpeed;
        air.mfReleaseDrag = 0.0f;
    }
}

// The aerial camera is kept even when it refuses the registration.
void VantorAerialFall::StartCamera(Vantor& hero)
{
    const auto type = static_cast<Vantor::VNCameraType_e>(kuiCameraType);
    // The handle must be stored before the two messages below, because SendCamera reads it from
    // the member.
    mhCamera = hero.GetCameraHandle(type);
    if (gpAPILogic != nullptr)
        VantorHurtHelper::RegisterCamera(mhCamera, hero.GetCameraData(kuiCameraType).muiPriority);
    SendCamera(kMsgCameraStart, 1);
    SendCamera(kMsgCameraMode, 0);
    // Lets each fall report its fast phase to the camera once more.
    mbFastFallNotified = 0;
}

// The intro asked for, else the one the module before offers; without one
// the pose starts at once.
void VantorAerialFall::StartIntro(Vantor& hero, VantorModule* previous)
{
    ResourceHandle intro = kNoResourceHandle;
    // mbNoIntro wins over both sources, even when an intro cue was given.
    if (!mEntry.mbNoIntro) {
        intro = mEntry.muiIntroCue;
        if (intro == kNoResourceHandle && previous != nullptr)
            intro = previous->GetAerialFallIntroAnim();
    }
    // Stored even when it is empty: Activate and HandleAnimEnd use it to tell whether an intro is
    // running.
    muiPlayingIntro = intro;
    if (intro == kNoResourceHandle) {
        StartBlendAnims(true, mEntry.mbEaseIntoPose != 0, mfPoseBlendTime);
        return;
    }
    PlayAndMove(intro, kuiIntroFlags, kfIntroBlend);
    if (mEntry.mbIntroRootMotion)
        VantorFall::StartRootMotion(hero);
}

void VantorAerialFall::SendCamera(uint32_t id, uint8_t value)
{
    if (gpAPILogic != nullptr && mhCamera != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCamera, nullptr, id, &value);
}

void VantorAerialFall::Deactivate(LogicModuleDisabled_MsgData&)
{
    muiInitialState = kNoInitialState;
    // Has to be sent before the handle is cleared below, otherwise the camera would not be told.
    SendCamera(kMsgFastFall, 0);
    if (mhCamera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhCamera);
    mhCamera = kNoGameObjHandle;
    Vantor* hero = GetVantor();
    // The cleanup goes on without a hero, using the empty handle, so that the camera, sound and
    // settings are still released.
    const GameObjHandle heroHandle = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
    VantorHurtHelper::SendActions(FindParams(), kEndActionsOffset, heroHandle);
    // Entry settings are used up by one fall. A caller has to set them again before the next one,
    // or the defaults apply.
    mEntry = EntryParams();
    muiPlayingIntro = kNoResourceHandle;
    mSteerTarget = PositionHelper(skvNoTarget);
    mfPoseBlendTime = kfPoseBlendTime;
    mbOrientByVel = 1;
    const uint32_t endSound = ReadBlockWord(kEndSoundOffset);
    // Either the end sound is triggered or the running sound is faded out, never both.
    if (endSound != kuiNoName)
        AudioUtilStandIn::TriggerAudioEvent(endSound, heroHandle, kuiSoundPriority);
    else if (muiSoundLoop != AudioUtilStandIn::kNoAudioHandle)
        AudioUtilStandIn::StopSound(muiSoundLoop, kfSoundStopFade, kuiSoundStopCurve);
    muiSoundLoop = AudioUtilStandIn::kNoAudioHandle;
}

void VantorAerialFall::EnterFall(uint32_t)
{
    EmotionMatrixData::sActionCurrent = kuiEmotionActionFall;
}

void VantorAerialFall::UpdateFall(float dt)
{
    // While the intro moves the body by root motion, gravity is left alone.
    if ((gpAPIPhysic->GetContext(kSelf, nullptr) & kuiPhysicContextRootMotionBit) == 0) {
        mfGravity = MoveGravity(mfGravity, dt);
        PhysicUtil::SetGravity(0.0f, mfGravity, 0.0f);
    }
    Vantor* hero = GetVantor();
    // A true answer means that another module is taking over, so the pose, camera and air control
    // are not touched any more.
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_AERIALFALL, dt))
        return;
    if (mbOrientByVel)
        UpdateOriByVelWithMoveHelper(dt, mInAirMove, nullptr, nullptr, kfOrientMinSpeed);
    // The pose and lean blenders are driven only once the body cue plays, not during the intro.
    if (IsBodyCuePlaying()) {
        UpdatePose(dt);
        UpdateLean(dt);
    }
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // Speeds are negative when falling, so this is true once the hero drops faster than the limit.
    // The flag keeps the message from being repeated on each update.
    if (!mbFastFallNotified && velocity.y < kfFastFallSpeed) {
        SendCamera(kMsgFastFall, 1);
        mbFastFallNotified = 1;
    }
    BlendTowardSwingAirControl(*hero, dt);
}

// Without the swing's air-control block the air control stays as it is.
void VantorAerialFall::BlendTowardSwingAirControl(Vantor& hero, float dt)
{
    const unsigned int name = hero.GetWebSwing().GetAirControlBlockName();
    if (name == AirControlHelper::kNoBlock || gpAPIResource == nullptr ||
        VantorHurtHelper::FindParamBlock(name) == nullptr)
        return;
    hero.GetAirControl().InterpolateTo(AirControlHelper(name), dt, kfSwingAirControlRate);
}

bool VantorAerialFall::IsBodyCuePlaying()
{
    Vantor* hero = GetVantor();
    // The test for an empty handle matters: if the cue was not found and nothing plays, two empty
    // handles would compare as equal.
    return hero != nullptr && muiBodyCue != kNoResourceHandle &&
           hero->GetAnimTree().GetPlaying(kMainLayer) == muiBodyCue;
}

// Until the pose is full, it follows the pose curve over the time spent
// in it; without the curve it stays where it started.
void VantorAerialFall::UpdatePose(float dt)
{
    BlenderGetParams query;
    query.muiTree = mBlendTree.GetTree();
    query.muiNameCRC = kBlenderPose;
    BlenderFadeState state;
    // Tests the value the blender is heading for, so the time stops counting as soon as the full
    // pose has been set.
    if (!gpAPIAnimation->BlenderGetFadeState(mBlendTree.GetObject(), nullptr, query, state) || !(state.mfEnd < 1.0f))
        return;
    mfPoseTime += dt;
    const ResourceHandle curve = FindResource(CM_RESOURCE_CURVE, ReadBlockWord(kPoseCurveOffset));
    if (curve == kNoResourceHandle || gpAPICurve == nullptr)
        return;
    mBlendTree.BlenderSetFade(kBlenderPose, gpAPICurve->GetYFromXAbs(curve, mfPoseTime), 0.0f, 0);
}

void VantorAerialFall::UpdateLean(float dt)
{
    float magnitude = 0.0f;
    const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    const BXVector3 right = PlayerData::smHeroPos.GetRow(0);
    // The product of the two vectors is a dot product, positive when the input points to the
    // hero's right. Without input it is 0.
    mfLean = MoveLean(mfLean, GetLeanTarget(input * right), dt);
    mBlendTree.BlenderSetFade(kBlenderLeanA, mfLean, 0.0f, 0);
    mBlendTree.BlenderSetFade(kBlenderLeanB, mfLean, 0.0f, 0);
}

// The end of the intro hands the body back to physics and starts the pose.
uint32_t VantorAerialFall::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Ends of other cues are ignored. The handle is cleared below, so a second end of the same
    // intro does nothing either.
    if (data == nullptr || muiPlayingIntro == kNoResourceHandle || data->muiCue != muiPlayingIntro)
        return 0;
    muiPlayingIntro = kNoResourceHandle;
    if (mEntry.mbIntroRootMotion) {
        const uint32_t context = gpAPIPhysic->GetContext(kSelf, nullptr);
        // Takes bit 0 away and keeps the others, for example 7 becomes 6. From then on UpdateFall
        // controls gravity again.
        gpAPIPhysic->SetContext(kSelf, nullptr, context & ~kuiPhysicContextRootMotionBit);
        PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartBlends, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

void VantorAerialFall::DropLostSteerTarget()
{
    const GameObjHandle object = mSteerTarget.GetObjHandle();
    // Applies only to a target tied to an object that no longer exists; a target given as a plain
    // position has no handle and is kept.
    if (object != kNoGameObjHandle && GLAPIGameObj::GetGameObj(object, nullptr) == kNoGameObjHandle)
        mSteerTarget = PositionHelper(skvNoTarget);
}

uint32_t VantorAerialFall::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // Must run before the target is read, so that the hero does not steer by an object that is
    // gone.
    DropLostSteerTarget();
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    const BXVector3 target = mSteerTarget.GetPos();
    // Without a target the player steers through the air control, and only the falling speed is
    // limited here.
    if (target.x == FLT_MAX) {
        float magnitude = 0.0f;
        const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        hero->GetAirControl().AdjustInAirVelocity(data->step, input, magnitude, &velocity);
        velocity.y = std::max(velocity.y, kfTerminalSpeed);
    } else if (data->step > kfSmall) {
        BXVector3 position;
        PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
        velocity = GetSteerVelocity(position, target, velocity, data->step, hero->GetAirControl().mfMaxSpeed);
    }
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    // Comes after the new velocity is set. The contact helper is then called again in the update
    // and the post-update, so the three handlers belong together.
    hero->GetContactVelocity().PreUpdate(data->step);
    return 1;
}

uint32_t VantorAerialFall::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().Update(data);
    return 0;
}

uint32_t VantorAerialFall::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}
