#include "Gamelogic/BaseVantor/PC/VantorFall.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerDataStandIn.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;
constexpr float kfSmall = 0.000001f;
constexpr uint32_t kuiPhysicContextAir = 6;
constexpr uint32_t kuiPhysicContextRootMotion = 7;
constexpr uint32_t kuiMainLayer = 0xB37092DC;
constexpr uint32_t kuiDefaultFallFlags = 0x200001;
constexpr uint32_t kuiEntryCueFlags = 0x200018;
constexpr uint32_t kuiDefaultFallReplayFlags = AnimCueParams::kLoop;
constexpr float kfDefaultFallBlend = 0.2f;
// The player contexts: the default one, and the one with forced aerial-fall
// zones.
constexpr uint32_t kuiDefaultPlayerContext = 0;
constexpr uint32_t kuiZonePlayerContext = 1;
// Camera types of a fresh entry: after a jump, after a wall run, otherwise.
constexpr uint32_t kuiCameraAfterJump = 0;
constexpr uint32_t kuiCameraAfterWallRun = 17;
constexpr uint32_t kuiCameraDefault = 2;
constexpr uint32_t kuiWallRunModuleType = 9;
// Byte of the jump block's data naming its air-control block, and the rate
// at which the hero's air control moves toward it while falling.
constexpr uint32_t kuiJumpParamsName = 0xABFD4894;
constexpr uint32_t kuiAirControlNameOffset = 12;
constexpr float kfAirControlBlendRate = 0.05f;
// Module-parameter words of the in-air look zone and look speed, in degrees.
constexpr uint32_t kuiLookZoneWord = 5;
constexpr uint32_t kuiLookSpeedWord = 7;
constexpr float kfOrientMinSpeed = 0.02f;
// The previous module's state-flag bit that reloads the air control.
constexpr uint32_t kuiStateFlagReloadAirControl = 0x1;

const uint8_t* FindParamData(uint32_t name)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? reinterpret_cast<const uint8_t*>(block->GetData()) : nullptr;
}

// The air-control block named by the jump block; -1 when either is missing.
uint32_t JumpAirControlName()
{
    const uint8_t* jump = FindParamData(kuiJumpParamsName);
    if (jump == nullptr)
        return AirControlHelper::kNoBlock;
    uint32_t name = 0;
    for (uint32_t i = 0; i < 4; ++i)
        name |= static_cast<uint32_t>(jump[kuiAirControlNameOffset + i]) << (8 * i);
    return FindParamData(name) != nullptr ? name : AirControlHelper::kNoBlock;
}

ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

float GetBodyGravityY()
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    return params.gravity.y;
}

} // namespace

VantorFall::VantorFall() : VantorModule(1, 1)
{
    SetStateFn(kStateFall, static_cast<StepFn>(&VantorFall::UpdateFall),
               static_cast<TransitionFn>(&VantorFall::EnterFall), nullptr, nullptr, nullptr, nullptr, kNoState);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitMoveHelper, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

float VantorFall::RampGravity(float gravity, float dt)
{
    if (gravity < kfDefaultGravity)
        return std::min(gravity + kfGravityRampRate * dt, kfDefaultGravity);
    return std::max(gravity - kfGravityRampRate * dt, kfDefaultGravity);
}

bool VantorFall::ShouldFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    VantorModule* main = hero->GetMainModule();
    if (main != nullptr && (main->GetStateFlag() & kStateFlagInAir))
        return false;
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    if (velocity.y > kfSmall)
        return false;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kfFallGroundRadiusScale);
    return ground.mfDistance > kfFallGroundDistance;
}

bool VantorFall::CheckFall(float)
{
    if (!ShouldFall())
        return false;
    Vantor* hero = GetVantor();
    if (PlayerDataStandIn::smPlayerInfo.muiPlayerContext == kuiZonePlayerContext &&
        ForcedAerialFallZone::IsInZone(nullptr)) {
        hero->SafeSetNextMainModule(&hero->GetAerialFall());
        return true;
    }
    muiInitialState = kStateFall;
    hero->SafeSetNextMainModule(this);
    return true;
}

void VantorFall::EnableFriction(bool on)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    if (on) {
        params.friction = mfSavedFriction == kfNoSavedFriction ? kfDefaultFriction : mfSavedFriction;
    } else {
        mfSavedFriction = params.friction;
        params.friction = 0.0f;
    }
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorFall::InitMoveHelperOriByVel()
{
    mInAirMove.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mInAirMove.SetLookAxis(BXVector3::sUnitY);
    mInAirMove.SetLookZone(GetModuleParam(kuiLookZoneWord, 0.0f) * skfDegToRad,
                           GetModuleParam(kuiLookZoneWord + 1, 0.0f) * skfDegToRad);
    mInAirMove.SetLookMaxSpeed(GetModuleParam(kuiLookSpeedWord, 0.0f) * skfDegToRad,
                               GetModuleParam(kuiLookSpeedWord + 1, 0.0f) * skfDegToRad);
}

uint32_t VantorFall::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgRespawn)
        mEntry = EntryParams();
    else if (id == kMsgInitMoveHelper)
        InitMoveHelperOriByVel();
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorFall::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id != kMsgPlayDefaultFall)
        return VantorModule::HandleMessageWhenActive(id, data);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(kuiMainLayer, muiDefaultFallCue, kuiDefaultFallReplayFlags,
                                 AnimCueParams::kTransitionBlendEnded, kfDefaultFallBlend, 0.0f, 1.0f, 1.0f,
                                 AnimCueParams::kDefaultTransitionFlags);
    return 1;
}

void VantorFall::InitAnimHandle()
{
    muiDefaultFallCue = FindCue(kCueDefaultFall);
    muiDefaultLandingCue = FindCue(kCueDefaultLanding);
}

uint32_t VantorFall::GetAerialFallIntroAnim()
{
    return FindCue(kCueAerialFallIntro);
}

void VantorFall::Activate(LogicModuleEnabled_MsgData& data)
{
    mpPrevious = static_cast<VantorModule*>(data.mpPreviousModule);
    const float gravity = GetBodyGravityY();
    mfRampValue = gravity < 0.0f ? gravity : kfDefaultGravity;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    EnableFriction(false);
    SetNextState(muiInitialState == kNoInitialState ? kStateFall : muiInitialState, kExecutingSlot);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mpPrevious == nullptr || (mpPrevious->GetStateFlag() & kuiStateFlagReloadAirControl)) {
        const uint32_t name = JumpAirControlName();
        if (name != AirControlHelper::kNoBlock)
            hero->GetAirControl() = AirControlHelper(name);
    }
}

void VantorFall::Deactivate(LogicModuleDisabled_MsgData&)
{
    mhFallCamera = kNoGameObjHandle;
    mEntry = EntryParams();
    muiInitialState = kNoInitialState;
    mpPrevious = nullptr;
    mbOrientByVel = 1;
    EnableFriction(true);
    mfSavedFriction = kfNoSavedFriction;
}

bool VantorFall::IsPreviousModule(uint32_t type) const
{
    return mpPrevious != nullptr && mpPrevious->GetModuleType() == type;
}

void VantorFall::EnterFall(uint32_t previous)
{
    const bool fresh = previous == kNoState || previous == kNoInitialState;
    uint32_t camera = kuiCameraDefault;
    if (fresh && IsPreviousModule(kuiWallRunModuleType))
        camera = kuiCameraAfterWallRun;
    else if (fresh && IsPreviousModule(Vantor::VNMODULE_JUMP))
        camera = kuiCameraAfterJump;
    if (Vantor* hero = GetVantor())
        mhFallCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(camera));
    mfFallTime = 0.0f;
    PlayEntry(fresh);
}

// The fall cue, or the entry cue handed over; the body follows the entry
// cue's root motion when asked.
void VantorFall::PlayEntry(bool)
{
    Vantor* hero = GetVantor();
    const bool entry = mEntry.muiEntryCue != kNoResourceHandle;
    muiPlayingEntryCue = entry ? mEntry.muiEntryCue : kNoResourceHandle;
    mbEntryCuePlaying = entry ? 1 : 0;
    if (hero != nullptr)
        hero->GetAnimTree().Play(kuiMainLayer, entry ? mEntry.muiEntryCue : muiDefaultFallCue,
                                 entry ? kuiEntryCueFlags : kuiDefaultFallFlags, 0, 0.0f, 0.0f, mEntry.mfEntryValue2,
                                 1.0f, AnimCueParams::kDefaultTransitionFlags);
    if (entry && mEntry.mbRootMotion) {
        PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRootMotion);
        return;
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
}

void VantorFall::UpdateFall(float dt)
{
    if (!mbEntryCuePlaying)
        mfFallTime += dt;
    if (TryAerialFall())
        return;
    UpdateGravity(dt);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->CheckTransition(Vantor::CHECK_FALL, dt);
    BlendAirControl(dt);
}

bool VantorFall::TryAerialFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mfFallTime <= kfAerialFallDelay ||
        !hero->IsModuleTransitionAllowed(Vantor::VNMODULE_AERIALFALL))
        return false;
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    if (!(velocity.y < kfAerialFallMinSpeed))
        return false;
    if (PlayerDataStandIn::smPlayerInfo.muiPlayerContext != kuiDefaultPlayerContext &&
        !ForcedAerialFallZone::IsInZone(nullptr))
        return false;
    hero->SafeSetNextMainModule(&hero->GetAerialFall());
    return true;
}

void VantorFall::UpdateGravity(float dt)
{
    const bool rootMotion = (gpAPIPhysic->GetContext(kSelf, nullptr) & 1) != 0;
    if (rootMotion || !mEntry.mbGravityRamp)
        return;
    mfRampValue = RampGravity(mfRampValue, dt);
    PhysicUtil::SetGravity(0.0f, mfRampValue, 0.0f);
}

// A missing jump block leaves the air control as it is.
void VantorFall::BlendAirControl(float dt)
{
    const uint32_t name = JumpAirControlName();
    if (name == AirControlHelper::kNoBlock)
        return;
    GetVantor()->GetAirControl().InterpolateTo(AirControlHelper(name), dt, kfAirControlBlendRate);
}

uint32_t VantorFall::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    float magnitude = 0.0f;
    const BXVector3 direction = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (hero->UpdateMagnetism(data->step, direction, magnitude))
        return 1;
    hero->GetAirControl().AdjustInAirVelocity(data->step, direction, magnitude, nullptr);
    if (mbOrientByVel)
        UpdateOriByVelWithMoveHelper(data->step, mInAirMove, nullptr, nullptr, kfOrientMinSpeed);
    return 1;
}

uint32_t VantorFall::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    if (mbEntryCuePlaying && data->muiCue == muiPlayingEntryCue) {
        if (!mEntry.mbGravityRamp)
            PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
        mbEntryCuePlaying = 0;
        mEntry.mbGravityRamp = 1;
        if (mEntry.mbAerialFallAfterEntry) {
            hero->SafeSetNextMainModule(&hero->GetAerialFall());
            return 1;
        }
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlayDefaultFall, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (data->muiCue == muiDefaultLandingCue && muiDefaultLandingCue != kNoResourceHandle) {
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return 1;
    }
    return 0;
}
