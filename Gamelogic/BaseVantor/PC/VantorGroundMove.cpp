#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerDataStandIn.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;
constexpr float kfSmall = 0.000001f;
constexpr float kfDefaultGravity = -30.0f;
constexpr float kfStandFriction = 1.0f;
constexpr float kfRunFriction = 0.0f;
// The body's physics context on the ground: the redirector (so the
// module's physics handlers run) and the collision damper.
constexpr uint32_t kuiPhysicContextMove = 6;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

BXVector3 GetVelocity()
{
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return velocity;
}

} // namespace

VantorGroundMove::VantorGroundMove() : VantorModule(STATE_COUNT, 1), mWallNormal(BXVector3::sInvalid)
{
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&VantorGroundMove::UpdateMove),
               static_cast<TransitionFn>(&VantorGroundMove::EnterMove),
               static_cast<TransitionFn>(&VantorGroundMove::ExitMove), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LANDIDLE, static_cast<StepFn>(&VantorGroundMove::UpdateLandIdle),
               static_cast<TransitionFn>(&VantorGroundMove::EnterLandIdle), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

void VantorGroundMove::InitAnimHandle()
{
    if (gpAPIResource != nullptr)
        muiWalkRunCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kCurveName);
}

// A level without the curve walks and runs by the stick's magnitude rather
// than not at all.
float VantorGroundMove::ConvertInputToWalkRunCurve(float magnitude) const
{
    if (muiWalkRunCurve == kNoResourceHandle || gpAPICurve == nullptr)
        return magnitude;
    return gpAPICurve->GetYFromXPercent(muiWalkRunCurve, magnitude);
}

bool VantorGroundMove::IsStandStillMode() const
{
    return meAlternateMode == ALTERNATE_STAND || meAlternateMode == ALTERNATE_STAND_SPECIAL;
}

bool VantorGroundMove::IsSlowedMode() const
{
    return meAlternateMode == ALTERNATE_SLOW || meAlternateMode == ALTERNATE_SLOW_INTERACTION ||
           meAlternateMode == ALTERNATE_WAIST_WATER;
}

bool VantorGroundMove::IsRunning() const
{
    const Vantor* hero = GetVantor();
    return hero != nullptr && hero->GetCurrentModule(Vantor::kMainSlot) == this;
}

float VantorGroundMove::ComputeMoveSpeed(float dt, BXVector3 inputDir, float magnitude, const BXVector3& velocity,
                                         const BXVector3& facing, BXVector3& outDir)
{
    if (magnitude > 0.0f) {
        BXVector3 moving = Horizontal(velocity);
        if (moving.TryNormalize() > kfSmall && moving * inputDir > kfFollowDot)
            inputDir =
                MathUtil::DoProportionalInterpolationNormal(dt, moving, inputDir, kfFollowRate, 0.0f, skfMaxFloat);
    }
    if (magnitude < kfReleaseMagnitude) {
        mfReleaseTimer += dt;
        if (mfReleaseTimer <= kfReleaseFadeTime) {
            magnitude = mfLastMagnitude * (1.0f - mfReleaseTimer / kfReleaseFadeTime);
            inputDir = mLastDir;
        } else {
            magnitude = 0.0f;
            mfPushTimer = 0.0f;
        }
    } else {
        mfPushTimer += dt;
        if (magnitude > kfRememberMagnitude) {
            mfLastMagnitude = magnitude;
            mLastDir = inputDir;
        }
        if (mfPushTimer <= kfTurnFirstTime && Horizontal(facing) * inputDir < kfTurnFirstDot)
            magnitude = 0.0f;
        mfReleaseTimer = 0.0f;
    }
    outDir = inputDir;
    if (IsStandStillMode())
        return 0.0f;
    const float curve = ConvertInputToWalkRunCurve(magnitude);
    float speed = curve > 0.0f ? kfWalkSpeed + curve * kfRunSpeedRange : 0.0f;
    if (IsSlowedMode())
        speed = std::min(speed, kfWalkSpeed);
    if (muiLandAnim != kNoResourceHandle && mfLandAnimTimeout == FLT_MAX)
        speed = kfScriptedLandSpeed;
    return speed;
}

float VantorGroundMove::GetNewMoveVel(float dt, BXVector3& outVel, BXVector3& outDir)
{
    float magnitude = 0.0f;
    const BXVector3 input =
        GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, kfStickDeadZone, kfStickDeadZone);
    const BXVector3 facing = PlayerDataStandIn::smHeroPos.GetRow(2);
    const float speed = ComputeMoveSpeed(dt, input, magnitude, GetVelocity(), facing, outDir);
    outVel = outDir * speed;
    return speed;
}

void VantorGroundMove::SetLandAnim(ResourceHandle anim, float timeout)
{
    muiLandAnim = anim;
    mfLandAnimTimeout = timeout;
}

void VantorGroundMove::SetFriction(float friction)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = friction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

uint32_t VantorGroundMove::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgRespawn)
        return VantorModule::HandleMessage(id, data);
    if (Vantor* hero = GetVantor())
        hero->EnableControls(true, 0);
    meAlternateMode = ALTERNATE_NORMAL;
    VantorModule::HandleMessage(id, data);
    return 2;
}

void VantorGroundMove::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && gpAPILogic != nullptr) {
        mhCamera = hero->GetCameraHandle(Vantor::VNCAMERA_GROUND);
        uint8_t answer = 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCameraQuery, &answer);
        if (answer != 0)
            hero->RegisterCamera(Vantor::VNCAMERA_GROUND);
        uint8_t fromFall = mbLandedFromFall && muiLandState == STATE_LANDIDLE ? 1 : 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCameraLand, &fromFall);
    }
    mbLandedFromFall = 0;
    mWallNormal = BXVector3::sInvalid;
    PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    SetNextState(muiLandState == kNoLandState ? static_cast<uint32_t>(STATE_MOVE) : muiLandState, kExecutingSlot);
    SetFriction(kfStandFriction);
    InitMovePhysic();
    mfIdleTimer = 0.0f;
    PlayerDataStandIn::muiAnimState = PlayerDataStandIn::kAnimStateIdle;
}

// Without the redirector's context nothing would ever move a hero spawned
// on the ground: the velocity is set in the physics pre-update.
void VantorGroundMove::InitMovePhysic()
{
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextMove);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
}

void VantorGroundMove::Deactivate(LogicModuleDisabled_MsgData&)
{
    mhCamera = kNoGameObjHandle;
    meAlternateMode = ALTERNATE_NORMAL;
    muiLandState = kNoLandState;
    muiLandAnim = kNoResourceHandle;
    mfLandAnimTimeout = FLT_MAX;
    mbWaitForGround = 0;
    mbLandedFromFall = 0;
    mWallNormal = BXVector3::sInvalid;
    PlayerDataStandIn::muiAnimState = PlayerDataStandIn::kAnimStateNone;
}

void VantorGroundMove::EnterMove(uint32_t)
{
    if (mbWaitForGround)
        GiveControlsBack();
}

void VantorGroundMove::ExitMove(uint32_t)
{
    mWantedVel = BXVector3::sZero;
}

void VantorGroundMove::GiveControlsBack()
{
    mbWaitForGround = 0;
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetSmoothPauseCount() == 0)
        hero->EnableControls(true, 0);
}

void VantorGroundMove::UpdateMove(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (gpAPILogic != nullptr && mhCamera != kNoGameObjHandle) {
        uint8_t zero = 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCameraUpdate, &zero);
    }
    if (IsStandStillMode()) {
        mWantedVel = BXVector3::sZero;
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
        return;
    }
    if (meAlternateMode == ALTERNATE_WAIST_WATER || meAlternateMode == ALTERNATE_NORMAL) {
        if (TryFall() || hero->CheckTransition(Vantor::CHECK_GROUNDMOVE, dt))
            return;
    } else if (hero->CheckTransition(Vantor::CHECK_GROUNDMOVE_INTERACTION, dt)) {
        return;
    }
    BXVector3 velocity;
    BXVector3 direction;
    const float speed = GetNewMoveVel(dt, velocity, direction);
    mWantedVel = speed > 0.0f ? velocity : BXVector3::sZero;
    if (speed * speed > kfRunFrictionSpeedSq) {
        mLastVel = velocity;
        SetFriction(kfRunFriction);
        mfIdleTimer = 0.0f;
        return;
    }
    mLastVel = BXVector3::sZero;
    SetFriction(kfStandFriction);
}

// The ground dropping away hands over to the fall, which starts with its
// drop-off animation. A switch is pending only while the slot's next module
// differs from its running one: after a switch the runtime leaves both the
// same.
bool VantorGroundMove::TryFall()
{
    Vantor* hero = GetVantor();
    VantorFall& fall = hero->GetFall();
    if (hero->GetNextModule(Vantor::kMainSlot) != hero->GetCurrentModule(Vantor::kMainSlot) || !fall.ShouldFall())
        return false;
    if (hero->GetAerialFall().CheckAerialFall())
        return true;
    VantorFall::EntryParams& entry = fall.GetEntryParams();
    if (gpAPIResource != nullptr)
        entry.muiEntryCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kCueFallIntro);
    entry.mfBlendTime = kfFallIntroBlend;
    entry.mfEntryValue2 = 1.0f;
    hero->SafeSetNextMainModule(&fall);
    return true;
}

void VantorGroundMove::EnterLandIdle(uint32_t)
{
    if (mbWaitForGround)
        GiveControlsBack();
}

void VantorGroundMove::UpdateLandIdle(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LANDIDLE, dt))
        return;
    CheckMove(dt);
}

bool VantorGroundMove::CheckMove(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    float magnitude = 0.0f;
    GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, kfStickDeadZone, kfStickDeadZone);
    if (!(magnitude > 0.0f))
        return false;
    muiLandAnim = kNoResourceHandle;
    if (IsRunning()) {
        SetNextState(STATE_MOVE, kExecutingSlot);
        return true;
    }
    muiLandState = STATE_MOVE;
    hero->SafeSetNextMainModule(this);
    return true;
}

// Sinking or level, with walkable ground within the distance covered this
// step (never less than kfLandMinWindow).
bool VantorGroundMove::CheckLand(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || (IsRunning() && GetNextState(kExecutingSlot) == STATE_LANDIDLE))
        return false;
    const float vy = GetVelocity().y;
    if (vy > kfSmall)
        return false;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kfLandRadiusScale);
    if (!ground.mbWalkable || ground.mfDistance > std::max(-vy * dt, kfLandMinWindow))
        return false;
    if (hero->IsModuleTransitionAllowed(Vantor::VNMODULE_WEBSWING) && hero->GetWebSwing().CheckWebSwing(dt))
        return true;
    float magnitude = 0.0f;
    GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, kfStickDeadZone, kfStickDeadZone);
    muiLandState = magnitude > 0.0f ? STATE_MOVE : STATE_LANDIDLE;
    mbLandedFromFall = hero->GetCurrentMainModuleType() == Vantor::VNMODULE_FALL ? 1 : 0;
    if (IsRunning())
        SetNextState(muiLandState, kExecutingSlot);
    else
        hero->SafeSetNextMainModule(this);
    return true;
}

void VantorGroundMove::WaitForVNToBeOnGround()
{
    mbWaitForGround = 1;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgWaitForGround, nullptr);
    if (Vantor* hero = GetVantor())
        hero->EnableControls(false, 0);
}

void VantorGroundMove::ApplyAlternateGroundMove(VNAlternateGroundMove_e mode)
{
    meAlternateMode = mode;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mode == ALTERNATE_NORMAL) {
        hero->EnableControls(true, 0);
        return;
    }
    if (!IsRunning()) {
        WaitForVNToBeOnGround();
        return;
    }
    if (IsStandStillMode()) {
        SetFriction(kfStandFriction);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    }
}

uint32_t VantorGroundMove::GetStateFlag()
{
    const bool fast = mLastVel.SquaredLength() > kfFastStateSpeed * kfFastStateSpeed;
    return fast ? kStateFlagFast | kStateFlagOnGround : kStateFlagOnGround;
}

uint32_t VantorGroundMove::GetAlternateState()
{
    return meAlternateMode < ALTERNATE_WAIST_WATER ? meAlternateMode + 1u : 0u;
}

uint32_t VantorGroundMove::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    if (data == nullptr)
        return 0;
    BXVector3 velocity = GetVelocity();
    if (!IsStandStillMode()) {
        velocity = BXVector3(mWantedVel.x, velocity.y, mWantedVel.z);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    }
    const float speedSq = Horizontal(velocity).SquaredLength();
    if (speedSq < kfIdleSpeedSq)
        PlayerDataStandIn::muiAnimState = PlayerDataStandIn::kAnimStateIdle;
    else
        PlayerDataStandIn::muiAnimState =
            speedSq <= kfWalkSpeedSq ? PlayerDataStandIn::kAnimStateWalk : PlayerDataStandIn::kAnimStateRun;
    mWallNormal = BXVector3::sInvalid;
    return 1;
}

// Walls stop the motion into them and may not lift the hero.
uint32_t VantorGroundMove::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (data == nullptr)
        return 0;
    VantorModule::HandlePhysicUpdate(data);
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    BXVector3 velocity = GetVelocity();
    bool wall = false;
    for (unsigned int i = 0; i < count; ++i) {
        const BXVector3 normal = contacts[i].normal;
        if (normal.y > kfWalkableNormalY || normal.y < kfCeilingNormalY)
            continue;
        if (!mWallNormal.IsValid())
            mWallNormal = normal;
        const float into = velocity * normal;
        if (into < 0.0f)
            velocity = velocity - normal * into;
        wall = true;
    }
    if (!wall)
        return 0;
    velocity.y = std::min(velocity.y, 0.0f);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    return 0;
}
