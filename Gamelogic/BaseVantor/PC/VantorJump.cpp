/*
 * Runs the hero's jump as a three-state module: a take-off played on the ground, a rise, and a
 * braking phase that ends by handing over to one of the fall modules. CheckJump requests the
 * module, Activate picks the cue variant, and the end of the take-off cue starts the rise. The
 * step functions decide when each phase ends, while the physics handlers steer the body, look for
 * ceilings and react to ground contact. They share mfJumpTime, mfMinRiseTime and mfApexTime, which
 * EnterJump must set before the later steps read them. Gravity along y is negative throughout.
 */
#include "Gamelogic/BaseVantor/PC/VantorJump.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Shared dead zone: input at or above it counts as a held button, a stick at or below it gives no
// direction, and a ramp range this small is treated as empty.
constexpr float kfSmall = 0.000001f;
constexpr uint32_t kuiPhysicContextAir = 6;
// The hero's main animation layer.
constexpr uint32_t kuiMainLayer = 0xB37092DC;
// The end notice matters because STATE_JUMPIN has no step function: once the take-off cue plays,
// HandleAnimEnd is what moves the jump on.
constexpr uint32_t kuiTakeOffFlags = AnimCueParams::kNotifyEnd;
constexpr float kfTakeOffBlend = 0.2f;
constexpr uint32_t kuiAirCueFlags = AnimCueParams::kHold;
// The player context in which the high jump is possible.
constexpr uint32_t kuiDefaultPlayerContext = 0;
// For a unit normal this accepts surfaces tilted up to about 53 degrees from level, since cos 53
// is roughly 0.6.
constexpr float kfWalkableNormalY = 0.6f;
constexpr float kfFallEntryBlend = 0.15f;
constexpr float kfOrientMinSpeed = 0.02f;
// The rate at which a high jump's air control moves toward the swing's.
constexpr float kfHighJumpAirControlRate = 0.5f;
// The emotion system's action of a jump.
constexpr uint8_t kuiEmotionActionJump = 3;
// The environment of a contact with no collision-map triangle.
constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;

// A parameter block's data, or null.
const uint8_t* FindParamData(uint32_t name)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? reinterpret_cast<const uint8_t*>(block->GetData()) : nullptr;
}

// Builds the word from bytes, lowest first, so the offset needs no alignment and the result does
// not depend on the machine's byte order. Bytes 78 56 34 12 give 0x12345678. The caller must make
// sure that four bytes exist at the offset.
uint32_t ReadWord(const uint8_t* data, uint32_t offset)
{
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return word;
}

ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

BXVector3 GetVelocity()
{
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return velocity;
}

// Reads the velocity back first so that the horizontal part, and with it the run-up, survives the
// change.
void SetVerticalVelocity(float vy)
{
    BXVector3 velocity = GetVelocity();
    velocity.y = vy;
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

} // namespace

// STATE_JUMPIN gets no step function, as it waits for its animation. The jump block is looked up
// once here, and mpJumpParams stays null if it is not found, which LoadAirControl tolerates.
VantorJump::VantorJump() : VantorModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_JUMPIN, nullptr, static_cast<TransitionFn>(&VantorJump::EnterJumpIn), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_JUMP, static_cast<StepFn>(&VantorJump::UpdateJump),
               static_cast<TransitionFn>(&VantorJump::EnterJump), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_JUMPOUT, static_cast<StepFn>(&VantorJump::UpdateJumpOut),
               static_cast<TransitionFn>(&VantorJump::EnterJumpOut), nullptr, nullptr, nullptr, nullptr, kNoState);
    mpJumpParams = FindParamData(kJumpParamsName);
}

// Solves for the launch velocity to a point straight above the origin, so the y part is the whole
// speed. As a scale, under gravity -20 a rise of 2.5 needs a speed of 10 and peaks after 0.5 s;
// the time goes out through apexTime.
float VantorJump::GetTakeOffSpeed(float gravity, float height, float& apexTime)
{
    BXVector3 impulse;
    apexTime = PhysicUtil::GetImpulseVelToPos(impulse, BXVector3::sZero, BXVector3(0.0f, height, 0.0f), gravity, 0.0f);
    return impulse.y;
}

float VantorJump::GetJumpOutGravity(float vy, float jumpGravity)
{
    // Both values are negative while the hero rises, so min picks the stronger pull. Were the time
    // constant 0.1, a rise at 6 would ask for -60 and beat a jump gravity of -20. At zero or
    // downward speed the first term is no longer negative and the jump gravity wins.
    return std::min(-vy / skfTimeToReachNullVel, jumpGravity);
}

// Without a high jump the apex time equals the minimum rise time: the ramp
// is then over at once, rather than dividing by a zero range.
float VantorJump::GetJumpFallGravity(float jumpTime, float minRiseTime, float apexTime)
{
    const float range = apexTime - minRiseTime;
    // With a minimum rise of 0.4 s and an apex at 0.8 s, a jump time of 0.6 s gives f = 0.5,
    // halfway between the two fall gravities. Times past the apex stay at the maximum.
    const float f = range > kfSmall ? std::clamp((jumpTime - minRiseTime) / range, 0.0f, 1.0f) : 1.0f;
    return skfMinJumpFallGravity + f * (skfMaxJumpFallGravity - skfMinJumpFallGravity);
}

// Spreads the remaining angle evenly over the remaining time. With 90 degrees to go, 0.3 s left
// and a step of 0.1 s it turns 30 degrees; the next step sees 60 degrees and 0.2 s and again turns
// 30.
BXVector3 VantorJump::TurnTowardInput(const BXVector3& forward, const BXVector3& inputDir, float remaining, float dt)
{
    // Finishes the turn on the last step and also covers a zero or negative remainder, which would
    // otherwise divide by zero or turn the wrong way.
    if (remaining <= dt)
        return BXVector3(inputDir.x, 0.0f, inputDir.z);
    BXVector3 turned = forward;
    turned.RotateY(-MathUtil::GetHorizontalAngle(forward, inputDir) / remaining * dt);
    return turned;
}

bool VantorJump::CheckJump(float)
{
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kInputJump, kInputContextMask))
        return false;
    // Must be set before the module is requested, because Activate reads it to choose the first
    // state.
    muiInitialState = STATE_JUMPIN;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(this);
    return true;
}

uint32_t VantorJump::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgLowHealth && data != nullptr) {
        mbLowHealth = *static_cast<const uint32_t*>(data) <= 1 ? 1 : 0;
        return 2;
    }
    // The flag is stored whether or not a jump is running, and TryHighJump reads it at the moment
    // it would start the high jump.
    if (id == kMsgBlockHighJump && data != nullptr) {
        mbHighJumpBlocked = *static_cast<const uint8_t*>(data);
        return 1;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorJump::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgQueryProgress && data != nullptr) {
        *static_cast<float*>(data) = 0.0f;
        return 1;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

void VantorJump::InitAnimHandle()
{
    muiTakeOffCue = FindCue(kCueTakeOff);
    muiDefaultAirCue = FindCue(kCueDefaultAir);
    // The index is muiVariant: entries 0 and 1 replace the air and landing cues, while variant 2
    // has no entry and keeps the defaults.
    maOverwrites[0] = {FindCue(0xDA37FBD8), FindCue(0x1245A54B)};
    maOverwrites[1] = {FindCue(0x48B9CCCB), FindCue(0x59730DDF)};
}

uint32_t VantorJump::GetAerialFallIntroAnim()
{
    return FindCue(kCueAerialFallIntro);
}

void VantorJump::Activate(LogicModuleEnabled_MsgData&)
{
    InitPhysic();
    LoadAirControl();
    mfProgress = 0.0f;
    const uint32_t power = PlayerData::smPlayerInfo.muiPowerState;
    Vantor* hero = GetVantor();
    // Low health or the script flag overrides the power state. Otherwise power 0 or 1 gives
    // variant 1, and anything higher gives variant 2.
    if (mbLowHealth || (hero != nullptr && hero->GetScriptFlag()))
        muiVariant = 0;
    else
        muiVariant = power <= 1 ? 1 : 2;
    if (hero != nullptr) {
        VantorFall& fall = hero->GetFall();
        // The defaults go in first so that a landing cue set by an earlier jump cannot linger when
        // this variant has none of its own.
        fall.SetDefaultLandAnims();
        if (muiVariant < 2 && maOverwrites[muiVariant].muiLandCue != kNoResourceHandle)
            fall.SetLandCue(maOverwrites[muiVariant].muiLandCue);
    }
    SetNextState(muiInitialState == kNoInitialState ? STATE_JUMPIN : muiInitialState, kExecutingSlot);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgJumpStarted, nullptr);
    PlayerData::muiAnimState = PlayerData::kAnimStateRun;
}

void VantorJump::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    // When the fall module follows, the camera stays registered so that the view carries on
    // through the descent. The handle is forgotten below in either case.
    const bool toFall = hero != nullptr && data.mpNextModule == &hero->GetFall();
    if (!toFall && mhJumpCamera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhJumpCamera);
    // Clears the request, so an activation that did not come through CheckJump starts at the
    // take-off again.
    muiInitialState = kNoInitialState;
    mhJumpCamera = kNoGameObjHandle;
    if (hero != nullptr)
        hero->GetMagnetism().DropCurrentTarget();
    PlayerData::muiAnimState = PlayerData::kAnimStateNone;
}

void VantorJump::InitPhysic()
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        const float* stick = hero->GetMoveInput();
        // The stick's length, capped at 1: a full diagonal of (1, 1) measures 1.41 and counts as
        // 1, while (0.3, 0.4) gives 0.5.
        mfSpeedFactor = std::clamp(std::sqrt(stick[0] * stick[0] + stick[1] * stick[1]), 0.0f, 1.0f);
    }
    // The parameters are read, changed and written back as a block, so the other settings keep
    // their values. Deactivate does not put the friction back.
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = 0.0f;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

// A missing jump block, or one naming no air-control block, keeps the
// hero's current air control.
void VantorJump::LoadAirControl()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mpJumpParams == nullptr)
        return;
    const unsigned int name = ReadWord(mpJumpParams, kAirControlNameOffset);
    if (name == AirControlHelper::kNoBlock || FindParamData(name) == nullptr)
        return;
    hero->GetAirControl() = AirControlHelper(name);
}

void VantorJump::EnterJumpIn(uint32_t)
{
    StartJumpCamera();
    Vantor* hero = GetVantor();
    unsigned int played = 0;
    if (hero != nullptr && muiTakeOffCue != kNoResourceHandle) {
        AnimCuePlayParams play;
        play.muiFlags = kuiTakeOffFlags;
        play.muiCue = muiTakeOffCue;
        play.mucTransition = AnimCueParams::kTransitionBlend;
        play.mfTransitionTime = kfTakeOffBlend;
        played = hero->GetAnimTree().Play(kuiMainLayer, play);
    }
    // Without a take-off cue that plays, no anim end would ever come.
    if (played == 0)
        SetNextState(STATE_JUMP, kExecutingSlot);
}

// Chains the air cue by filling in the message itself, with no blend, and starts the rise in the
// same call. Other cues return 0 and are left alone; the test for no handle keeps a missing
// take-off cue from matching a message that carries none.
uint32_t VantorJump::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiCue != muiTakeOffCue || muiTakeOffCue == kNoResourceHandle)
        return 0;
    data->muiNextCue = muiVariant < 2 ? maOverwrites[muiVariant].muiAirCue : muiDefaultAirCue;
    data->muiFlags = kuiAirCueFlags;
    data->mucTransition = 0;
    data->mfTransitionTime = 0.0f;
    SetNextState(STATE_JUMP, kExecutingSlot);
    return 1;
}

void VantorJump::EnterJump(uint32_t)
{
    EmotionMatrixData::sActionCurrent = kuiEmotionActionJump;
    mfJumpTime = 0.0f;
    const float height = mbHumanJump ? kfJumpHeightHuman : kfJumpHeight;
    mfTakeOffSpeed = GetTakeOffSpeed(GetJumpGravity(), height, mfApexTime);
    // Keeps the ordinary apex time as the shortest rise. TryHighJump later moves mfApexTime alone,
    // and the gap between the two is the span in which letting go of the button ends the jump.
    mfMinRiseTime = mfApexTime;
    SetVerticalVelocity(mfTakeOffSpeed);
    // Has to be in place before TryHighJump runs, which reads the body's gravity back to work out
    // the height gained.
    PhysicUtil::SetGravity(0.0f, GetJumpGravity(), 0.0f);
    mbHighJumpStarted = 0;
    // A button let go during the take-off already counts as released, so a short tap gives an
    // ordinary jump.
    mbButtonReleased = gpAPIInput != nullptr && gpAPIInput->GetInput(kInputJump, kInputContextMask) == 0.0f ? 1 : 0;
}

void VantorJump::UpdateJump(float dt)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_JUMP, dt);
    mfJumpTime += dt;
    mfProgress = mfApexTime > 0.0f ? mfJumpTime / mfApexTime : 1.0f;
    // The release is latched: pressing again in the air does not make the high jump possible
    // again.
    if (gpAPIInput != nullptr && gpAPIInput->IsInputUp(kInputJump, kInputContextMask))
        mbButtonReleased = 1;
    TryHighJump();
    if (mbHighJumpStarted)
        BlendTowardSwingAirControl(dt);
    if (mfJumpTime < mfMinRiseTime)
        return;
    const bool held = gpAPIInput != nullptr && gpAPIInput->GetInput(kInputJump, kInputContextMask) >= kfSmall;
    // In an ordinary jump both times are equal, so the rise ends there whatever the button does.
    // If a high jump moves the apex from 0.4 to 0.7 s, letting go at 0.5 s ends it at 0.5 s, and
    // holding on lets it run to 0.7 s.
    if (mfJumpTime >= mfApexTime || !held)
        SetNextState(STATE_JUMPOUT, kExecutingSlot);
}

// Turns a rise in progress into a higher one, at most once per jump. The button must have been
// held without a break since the rise began and for longer than the delay.
void VantorJump::TryHighJump()
{
    const bool held = gpAPIInput != nullptr && gpAPIInput->GetInput(kInputJump, kInputContextMask) >= kfSmall;
    const PlayerData::PlayerInfo& info = PlayerData::smPlayerInfo;
    if (info.muiPowerState < kuiHighJumpPowerState || mbButtonReleased || mbHighJumpStarted ||
        mfJumpTime <= kfHighJumpDelay || !held || info.muiPlayerContext != kuiDefaultPlayerContext || mbHighJumpBlocked)
        return;
    const float gravity = GetCurrentGravity();
    // Height gained so far under constant gravity. With gravity -20, a take-off speed of 10 and
    // 0.1 s elapsed, it is -0.1 + 1.0 = 0.9; a target height of 4 would then leave 3.1 to climb.
    const float climbed = 0.5f * gravity * mfJumpTime * mfJumpTime + mfTakeOffSpeed * mfJumpTime;
    const float target = (mbHumanJump ? kfJumpHeightHuman : kfHighJumpHeight) - climbed;
    float time = 0.0f;
    const float speed = GetTakeOffSpeed(gravity, target, time);
    // The solved time counts from now, while mfApexTime counts from the start of the rise, hence
    // the sum. The new speed replaces the current vertical speed rather than adding to it.
    mfApexTime = mfJumpTime + time;
    SetVerticalVelocity(speed);
    mbHighJumpStarted = 1;
    if (gpAPILogic != nullptr && mhJumpCamera != kNoGameObjHandle) {
        uint8_t on = 1;
        gpAPILogic->SendMessage(mhJumpCamera, nullptr, kMsgHighJumpCamera, &on);
    }
}

// A high jump steers more and more like a swing; without the swing's
// air-control block the air control stays as it is.
void VantorJump::BlendTowardSwingAirControl(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const unsigned int name = hero->GetWebSwing().GetAirControlBlockName();
    if (name == AirControlHelper::kNoBlock || FindParamData(name) == nullptr)
        return;
    hero->GetAirControl().InterpolateTo(AirControlHelper(name), dt, kfHighJumpAirControlRate);
}

void VantorJump::EnterJumpOut(uint32_t)
{
    // Uses the speed left at this moment, so a rise cut short early is braked harder than one that
    // ends near its apex.
    PhysicUtil::SetGravity(0.0f, GetJumpOutGravity(GetVelocity().y, GetJumpGravity()), 0.0f);
}

void VantorJump::UpdateJumpOut(float dt)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->CheckTransition(Vantor::CHECK_JUMP, dt))
        return;
    mfJumpTime += dt;
    // Still rising: the braking gravity set on entry stays until the vertical speed reaches zero.
    if (GetVelocity().y > 0.0f)
        return;
    const float gravity = GetJumpFallGravity(mfJumpTime, mfMinRiseTime, mfApexTime);
    PhysicUtil::SetGravity(0.0f, gravity, 0.0f);
    // The aerial fall is tried first, and the plain fall is the fallback. The entry flags are
    // written only after the check has succeeded, so a refusal leaves them untouched.
    if (hero != nullptr && hero->IsModuleTransitionAllowed(Vantor::VNMODULE_AERIALFALL) &&
        hero->GetAerialFall().CheckAerialFall()) {
        VantorAerialFall::EntryParams& entry = hero->GetAerialFall().GetEntryParams();
        entry.mbEaseIntoPose = 0;
        entry.mbNoIntro = 0;
        return;
    }
    HandToFall();
}

void VantorJump::HandToFall()
{
    SetNextState(kFirstSpecialState, kExecutingSlot);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    VantorFall::EntryParams& entry = hero->GetFall().GetEntryParams();
    // Resets the whole block before filling it in, so options from an earlier fall do not leak
    // into this one. The block must be complete before the module change is requested.
    entry = VantorFall::EntryParams();
    entry.muiEntryCue = muiFallEntryCue;
    entry.mfBlendTime = kfFallEntryBlend;
    hero->SafeSetNextMainModule(&hero->GetFall());
}

// The camera is registered only when it agrees; it is kept as the jump
// camera either way.
void VantorJump::StartJumpCamera()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    mhJumpCamera = hero->GetCameraHandle(Vantor::VNCAMERA_DEFAULT);
    if (gpAPILogic != nullptr)
        VantorHurtHelper::RegisterCamera(mhJumpCamera, hero->GetCameraData(Vantor::VNCAMERA_DEFAULT).muiPriority);
}

uint32_t VantorJump::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // The take-off still moves as on the ground and turns toward the stick; the later states steer
    // in the air. The contact velocity is updated after the steering in both cases.
    if (GetCurrentState(kExecutingSlot) == STATE_JUMPIN) {
        UpdateMovement(data, false);
        UpdateJumpInOri(data->step);
    } else {
        SteerInAir(*hero, data->step);
    }
    hero->GetContactVelocity().PreUpdate(data->step);
    return 1;
}

// Magnetism (on the way down) or the air control steers the hero, who turns
// with his velocity.
void VantorJump::SteerInAir(Vantor& hero, float dt)
{
    float magnitude = 0.0f;
    const BXVector3 direction = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // When magnetism takes the step, both the air control and the turn with the velocity are
    // skipped, so the two do not fight over the body.
    if (GetCurrentState(kExecutingSlot) == STATE_JUMPOUT && hero.UpdateMagnetism(dt, direction, magnitude))
        return;
    hero.GetAirControl().AdjustInAirVelocity(dt, direction, magnitude, nullptr);
    UpdateOriByVelWithMoveHelper(dt, hero.GetFall().GetInAirMove(), nullptr, nullptr, kfOrientMinSpeed);
}

// A landing on level ground while coming down stops the hero at once.
uint32_t VantorJump::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().Update(data);
    if (data == nullptr || GetCurrentState(kExecutingSlot) != STATE_JUMPOUT)
        return 0;
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    // The contact array has a fixed size, so a larger manifold is skipped whole rather than
    // written past its end.
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    for (unsigned int i = 0; i < count; ++i) {
        if (contacts[i].environment == kNoEnvironment || contacts[i].normal.y <= kfWalkableNormalY)
            continue;
        // One suitable contact is enough. With the vertical speed at zero, UpdateJumpOut no longer
        // sees a rise and goes on to a fall module at its next step, unless a transition comes
        // first.
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
        break;
    }
    return 0;
}

// The hero turns toward the stick over what is left of the take-off, so
// that it faces the stick as it leaves the ground.
void VantorJump::UpdateJumpInOri(float dt)
{
    float magnitude = 0.0f;
    const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (!(magnitude > kfSmall))
        return;
    const BXVector3 forward = PlayerData::smHeroPos.GetRow(2);
    const BUVector3 at = TurnTowardInput(forward, input, GetTakeOffTimeLeft(), dt);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
}

// The length of the take-off cue's first animation less the cue's time.
float VantorJump::GetTakeOffTimeLeft()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIAnimation == nullptr)
        return 0.0f;
    const ResourceHandle anim = AnimUtil::GetCueFirstAnim(muiTakeOffCue);
    if (anim == kNoResourceHandle)
        return 0.0f;
    // Can reach zero or below once the cue outlasts its first animation. Like the zero returned
    // when something is missing, that makes TurnTowardInput face the stick at once.
    return gpAPIAnimation->AnimationGetDuration(anim) - hero->GetAnimTree().GetTime(kuiMainLayer);
}

uint32_t VantorJump::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    // Checked after the physics step, so the look-ahead starts from the hero's new position, and
    // only in the rise, since the braking phase is already ending the climb.
    if (GetCurrentState(kExecutingSlot) == STATE_JUMP && CheckCeiling())
        SetNextState(STATE_JUMPOUT, kExecutingSlot);
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}

// A ceiling met on the way up, lower than the rise left when stopping now,
// ends the rise early.
bool VantorJump::CheckCeiling()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    BXVector3 start;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, start);
    start.y += kfCeilingLookRaise;
    const BXVector3 velocity = GetVelocity();
    float magnitude = 0.0f;
    const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    BXVector3 hitPos;
    BXVector3 hitNormal;
    BXVector3 hitVel;
    // Predicts the path with the present stick input and air control rather than a straight line
    // up, so a ceiling the hero is steering toward is found too.
    const uint32_t hit = CheckColOnTrajectory(start, velocity, hero->GetAirControl(), input, magnitude,
                                              kfCeilingLookStep, kfCeilingLookTime, &hitPos, &hitNormal, &hitVel);
    // The hit must come while the predicted path still climbs, which leaves out ground met on the
    // way down. With 0.8 of rise left, a hit 0.5 above the raised start ends the rise, and one at
    // 1.2 does not.
    return hit != 0 && hitVel.y > 0.0f && hitPos.y - start.y < GetRiseLeft(velocity.y);
}

float VantorJump::GetCurrentGravity() const
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    return params.gravity.y;
}
