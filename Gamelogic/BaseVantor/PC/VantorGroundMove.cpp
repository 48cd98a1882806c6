#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfSmall = 0.000001f;
constexpr float kfDefaultGravity = -30.0f;
constexpr float kfStandFriction = 1.0f;
constexpr float kfRunFriction = 0.0f;
// A module that ran before with this state flag may give the web shot back.
constexpr uint32_t kuiStateFlagRecharge = 0x10;
// One chance in four: the two low bits of a random number are 0.
constexpr uint32_t kuiRechargeChanceMask = 0x3;
constexpr uint32_t kuiOutdoorContext = 0;
// The auto-move spline: a tangent control point lies this far along the
// facing per unit of tangent scale.
constexpr float kfAutoTangentLength = 1.0f;
constexpr float kfAutoTangentScaleSlow = 1.0f;
constexpr float kfAutoTangentScale = 2.0f;
// Beyond this bend toward a target that faces away, the path gains a middle
// point.
constexpr float kfAutoMaxBend = skfPi / 4.0f;
constexpr float kfAutoExtraBend = skfPi * 10.0f / 180.0f;
constexpr uint32_t kuiAutoSplineSamples = 8;
// The fake stick looks this far ahead along the path.
constexpr float kfAutoLookAhead = 1.0f;
// A new direction this far from the smoothed one (about 18 degrees) is
// blended in at kfAutoBlendRate.
constexpr float kfAutoSmoothDot = 0.95f;
constexpr float kfAutoBlendRate = 3.5f;
constexpr float kfAutoFakeMagnitude = 1.0f;
// Walking straight (no spline), the target is reached this close.
constexpr float kfAutoArriveDist = 0.1f;
// Web-rush land kinds on which an auto-move is refused.
constexpr uint32_t kauiAutoMoveBlockingLandKinds[] = {4, 17, 10, 12, 21};
// The ground-shaking sphere of a hard landing.
constexpr uint32_t kuiSphereCastTag = 0x4E3F000F;
constexpr uint32_t kuiHardLandingKind = 7;
constexpr float kfHardLandingRadius = 2.0f;
constexpr uint32_t kuiActionWordOffset = 12;
// A descending ground object pulls the hero down with this gravity so that
// the hero stays on it; faster ground (squared speed) carries nothing.
constexpr float kfGroundFollowGravity = -300.0f;
constexpr float kfMaxGroundCarrySpeedSq = 25.0f;
// The step-up test's height, the hero's default.
constexpr float kfDefaultStepHeight = -1.0f;
// Contacts with objects flagged kuiSkipContactFlag but not kuiKeepContactFlag
// are no walls of the hero's.
constexpr uint32_t kuiSkipContactFlag = 0x20000000;
constexpr uint32_t kuiKeepContactFlag = 0x2;
// Idle near a roof edge: the terrain is looked at this far ahead; a drop
// deeper than kfRoofDropMin there makes the hero perch at the edge after
// kfRoofIdleTime standing still.
constexpr float kfRoofLookDist = 10.0f;
constexpr float kfRoofDropMin = 5.0f;
constexpr float kfRoofIdleTime = 2.0f;
constexpr uint32_t kuiSecondContext = 1;
// The edge search: an arc round a point this far ahead of and below the
// hero, which the roof's edge is the closest part of.
constexpr float kfEdgeSearchAhead = 1.8f;
constexpr float kfEdgeSearchDown = 1.0f;
constexpr float kfEdgeSearchRadius = 2.1f;
// The edge is used when this close horizontally; a thin ray from this far
// above it must find the roof there.
constexpr float kfEdgeMaxDist = 1.3f;
constexpr float kfEdgeConfirmRise = 0.2f;
constexpr uint32_t kuiEdgeObjMask = 16;
constexpr uint32_t kuiEdgeEnvMask = 0x221;
// Waist-deep water: the ground under bone kuiWaterBone is looked for this
// far down; a thin ray from kfWaterRayRise above the hips down
// kfWaterRayLength meets the water surface when the hero wades.
constexpr uint32_t kuiWaterBone = 11;
constexpr float kfWaterGroundRay = 4.0f;
constexpr float kfHipsHeight = 0.9f;
constexpr float kfWaterRayRise = 1.0f;
constexpr float kfWaterRayLength = 1.2f;
constexpr uint32_t kuiWaterEnvMask = 0x1100000;
constexpr uint32_t kuiWaterRayFlags = 64;
constexpr uint32_t kuiGroundObjMask = 16;
constexpr uint32_t kuiGroundEnvMask = 0x221;
// Landing animations: the priorities of a scripted land and of the land
// idle, and the short blend of them and of the idles.
constexpr uint32_t kuiScriptedLandPriority = 16;
constexpr uint32_t kuiLandIdlePriority = 24;
constexpr float kfLandBlend = 1.0f / 128.0f;
// The module's tree starts on the main channel with this blend.
constexpr float kfTreeBlend = 0.2f;
// The idle kinds in the order of the module's idle table, with their cues.
struct IdleCue {
    VantorGroundMove::IdleKind_e meKind;
    uint32_t muiName;
    uint32_t muiAltName;
};
constexpr IdleCue kaIdleCues[VantorGroundMove::kIdleKindCount] = {
    {VantorGroundMove::IDLE_KIND_DEFAULT, VantorGroundMove::kCueIdle, VantorGroundMove::kCueIdleAlt},
    {VantorGroundMove::IDLE_KIND_EMOTION, VantorGroundMove::kCueIdleEmotion, VantorGroundMove::kCueIdleEmotionAlt},
    {VantorGroundMove::IDLE_KIND_SCRIPTED, VantorGroundMove::kCueIdleScripted, VantorGroundMove::kCueIdleScriptedAlt},
    {VantorGroundMove::IDLE_KIND_ALERT, VantorGroundMove::kCueIdleAlert, VantorGroundMove::kCueIdleAlertAlt},
};
// Standing, a push held longer than this turns the hero on the spot toward
// it, by a zone interpolation of these two angles and two speeds.
constexpr float kfIdleTurnPushTime = 0.15f;
constexpr float kfIdleTurnInnerAngle = 5.0f * skfPi / 180.0f;
constexpr float kfIdleTurnOuterAngle = 35.0f * skfPi / 180.0f;
constexpr float kfIdleTurnInnerSpeed = 60.0f * skfPi / 180.0f;
constexpr float kfIdleTurnOuterSpeed = 3.0f * skfPi;
// Pushing slowly into a wall this far through the crawl's wall-stick time
// plays the crawl's lead-in, turned to the wall.
constexpr float kfPreCrawlStickRatio = 0.25f;
constexpr float kfPreCrawlBlend = 0.2f;
// The carried person's walk and run fade in over this.
constexpr float kfBackpackBlend = 0.2f;
// The web shot's states while it starts.
constexpr uint32_t kuiWebShotStart = 0;
constexpr uint32_t kuiWebShotAim = 1;
// A web shot started standing holds the hero until the stick has stayed
// within about 18 degrees of its last direction for kfStandStillShotHold.
constexpr float kfStandStillShotDot = 0.95f;
constexpr float kfStandStillShotHold = 0.2f;
// Moving on out of land idle waits until this share of the land animation
// has played.
constexpr float kfLandIdleMoveShare = 0.3f;
// A camera looking down more steeply than this stays as it is on landing;
// otherwise it pitches back to the horizon.
constexpr float kfCameraLookDownY = -0.5f;
constexpr float kfLandCameraSpeed = skfPi / 2.0f;
constexpr auto keLandCameraContext = static_cast<Enums::CamContext_e>(3);

// The body's physics context on the ground: the redirector (so the
// module's physics handlers run) and the collision damper.
constexpr uint32_t kuiPhysicContextMove = 6;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

BXVector3 GetHeroPos(BXVector3* facing = nullptr)
{
    BUVector3 pos;
    BUVector3 at;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &at, &pos);
    if (facing != nullptr)
        *facing = at;
    return pos;
}

BXVector3 HorizontalDir(const BXVector3& v)
{
    BXVector3 dir = Horizontal(v);
    dir.TryNormalize();
    return dir;
}

// The turn taken the other way round when a side (+1 right, -1 left)
// says so.
float TurnOnSide(float angle, int side)
{
    return side * angle < 0.0f ? angle + side * skfTwoPi : angle;
}

BXVector3 GetVelocity()
{
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return velocity;
}

ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// The slot of the idle kind in the module's idle table.
uint32_t IdleIndex(VantorGroundMove::IdleKind_e kind)
{
    uint32_t index = 0;
    while (index + 1 < VantorGroundMove::kIdleKindCount && kaIdleCues[index].meKind != kind)
        ++index;
    return index;
}

} // namespace

VantorGroundMove::VantorGroundMove()
    : VantorModule(STATE_COUNT, 1), mAutoSmoothDir(BXVector3::sInvalid), mWallNormal(BXVector3::sInvalid)
{
    mAutoTarget.SetTranslation(BXVector3::sInvalid);
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&VantorGroundMove::UpdateMove),
               static_cast<TransitionFn>(&VantorGroundMove::EnterMove),
               static_cast<TransitionFn>(&VantorGroundMove::ExitMove), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LANDIDLE, static_cast<StepFn>(&VantorGroundMove::UpdateLandIdle),
               static_cast<TransitionFn>(&VantorGroundMove::EnterLandIdle), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // Smoothstep weights at t = 0, 1/4, 1/2, 3/4, mirrored to eight taps and
    // normalised to sum 1.
    const float half[kLeanTaps / 2] = {0.0f, 0.25f, 0.5f, 0.75f};
    float weights[kLeanTaps];
    float sum = 0.0f;
    for (uint32_t i = 0; i < kLeanTaps / 2; ++i) {
        const float t = half[i];
        weights[i] = weights[kLeanTaps - 1 - i] = 3.0f * t * t - 2.0f * t * t * t;
        sum += 2.0f * weights[i];
    }
    for (uint32_t i = 0; i < kLeanTaps; ++i)
        mLeanFilter.SetWeight(i, weights[i] / sum);
    mLeanFilter.SetPeriod(kfLeanSamplePeriod);
}

void VantorGroundMove::InitAnimHandle()
{
    if (gpAPIResource == nullptr)
        return;
    muiWalkRunCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kCurveName);
    muiTreeAnim = FindCue(kCueTree);
    for (uint32_t i = 0; i < kIdleKindCount; ++i) {
        maIdleAnims[i].muiAnim = FindCue(kaIdleCues[i].muiName);
        maIdleAnims[i].muiAlt = FindCue(kaIdleCues[i].muiAltName);
    }
    muiPreCrawlAnim = FindCue(kCuePreCrawl);
    muiBackpackWalkAnim = FindCue(kCueBackpackWalk);
    muiBackpackRunAnim = FindCue(kCueBackpackRun);
    muiDefaultRun = FindCue(kCueRun);
    muiRunLean = FindCue(kCueRunLean);
    const BaseArgs* block = VantorHurtHelper::FindParamBlock(kParamBlockName);
    const uint32_t leanCurve = ReadParamWord(block, kLeanCurveOffset, kNoResourceHandle);
    if (leanCurve != kNoResourceHandle)
        muiLeanCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, leanCurve);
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
        if (!mbAutoPathReady && mfPushTimer <= kfTurnFirstTime && Horizontal(facing) * inputDir < kfTurnFirstDot)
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
    float magnitude = kfAutoFakeMagnitude;
    const BXVector3 input = mbAutoPathReady ? GetAutoMoveFakeInput(dt)
                                            : GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr,
                                                                             kfStickDeadZone, kfStickDeadZone);
    const BXVector3 facing = PlayerData::smHeroPos.GetRow(2);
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
    if (id == PhysicSphereCast_MsgData::kMsgId && data != nullptr) {
        HandleSphereCastHit(*static_cast<const PhysicSphereCast_MsgData*>(data));
        return VantorModule::HandleMessage(id, data);
    }
    if (id != kMsgRespawn)
        return VantorModule::HandleMessage(id, data);
    if (Vantor* hero = GetVantor())
        hero->EnableControls(true, 0);
    ContextualGhostManager::DisplayContextualGhosts(kAutoMoveGhostLayer, true);
    meAlternateMode = ALTERNATE_NORMAL;
    KillAutoMoveSpline();
    mAutoTarget.SetTranslation(BXVector3::sInvalid);
    mhAutoObject = kNoGameObjHandle;
    mpAutoNext = nullptr;
    VantorModule::HandleMessage(id, data);
    return 2;
}

void VantorGroundMove::Activate(LogicModuleEnabled_MsgData& data)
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
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    if (hero != nullptr && previous != nullptr && (previous->GetStateFlag() & kuiStateFlagRecharge) != 0 &&
        gpAPIUtil != nullptr && (gpAPIUtil->Rand() & kuiRechargeChanceMask) == 0)
        hero->GetWebShot().Recharge(true);
    if (IsAutoMoving() && !mbAutoPathReady)
        CreateAutoMoveSpline();
    mbLandedFromFall = 0;
    mWallNormal = BXVector3::sInvalid;
    PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    mbCombatEntry = previous != nullptr && previous->GetModuleType() == Vantor::VNMODULE_COMBAT ? 1 : 0;
    mbStandStillShot = 0;
    mfStandStillTimer = 0.0f;
    mLastShotDir = BXVector3::sZero;
    SetNextState(muiLandState == kNoLandState ? static_cast<uint32_t>(STATE_MOVE) : muiLandState, kExecutingSlot);
    SetFriction(kfStandFriction);
    InitMovePhysic();
    mfIdleTimer = 0.0f;
    if (meAlternateMode == ALTERNATE_NORMAL && CheckForWaistWater(false))
        meAlternateMode = ALTERNATE_WAIST_WATER;
    const GameObjHandle backpack = PlayerData::smPlayerInfo.mhBackPack;
    if (PlayerData::smPlayerInfo.mbBackPackOn != 0 && backpack != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(backpack, nullptr, kMsgBackpackOnGround, nullptr);
    PlayerData::muiAnimState = PlayerData::kAnimStateIdle;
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

void VantorGroundMove::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // The interaction keeps the ground camera.
    Vantor* hero = GetVantor();
    const bool toInteraction = hero != nullptr && data.mpNextModule == &hero->GetInteraction();
    if (!toInteraction && mhCamera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhCamera);
    mhCamera = kNoGameObjHandle;
    if (data.mpNextModule == nullptr && IsAutoMoving())
        EnableAutoMove(false, false);
    meAlternateMode = ALTERNATE_NORMAL;
    muiLandState = kNoLandState;
    muiLandAnim = kNoResourceHandle;
    mfLandAnimTimeout = FLT_MAX;
    mbWaitForGround = 0;
    mbLandedFromFall = 0;
    mbPendingStumble = 0;
    mWallNormal = BXVector3::sInvalid;
    if (mbFollowingGround)
        PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    mbFollowingGround = 0;
    if (hero != nullptr)
        hero->GetHeadTracking().ClearTarget();
    PlayerData::muiAnimState = PlayerData::kAnimStateNone;
}

void VantorGroundMove::EnterMove(uint32_t)
{
    InitAnimTree();
    if (mbLandedFromFall && meAlternateMode == ALTERNATE_NORMAL && CheckForWaistWater(true))
        meAlternateMode = ALTERNATE_WAIST_WATER;
    if (meAlternateMode == ALTERNATE_WAIST_WATER)
        muiLandAnim = kNoResourceHandle;
    if (muiLandAnim != kNoResourceHandle && mfLandAnimTimeout == FLT_MAX)
        PlayLandAnim();
    if (mbWaitForGround)
        GiveControlsBack();
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mbPendingStumble != 0) {
        mbPendingStumble = 0;
        hero->SafeSetNextMainModule(&hero->GetStumble());
        return;
    }
    if (mbPendingBackpackDrop == 0)
        return;
    mbPendingBackpackDrop = 0;
    hero->SafeSetNextMainModule(&hero->GetBackpackDrop());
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
    UpdateRunOverwrite();
    if (IsStandStillMode()) {
        mWantedVel = BXVector3::sZero;
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
        UpdateBackpackAnims(0.0f);
        UpdateIdleAnim(dt, false);
        return;
    }
    if (meAlternateMode == ALTERNATE_WAIST_WATER || meAlternateMode == ALTERNATE_NORMAL) {
        if (TryFall() || hero->CheckTransition(Vantor::CHECK_GROUNDMOVE, dt))
            return;
    } else if (hero->CheckTransition(Vantor::CHECK_GROUNDMOVE_INTERACTION, dt)) {
        return;
    }
    if (mbAutoPathReady && CheckAutoMoveEnd(dt)) {
        EndAutoMove();
        return;
    }
    if (UpdatePreCrawlAnim())
        return;
    BXVector3 velocity;
    BXVector3 direction;
    const float speed = GetNewMoveVel(dt, velocity, direction);
    mWantedVel = speed > 0.0f ? velocity : BXVector3::sZero;
    UpdateBackpackAnims(speed);
    if (HandleStandStillWebShotInput(dt, direction)) {
        mWantedVel = BXVector3::sZero;
        return;
    }
    if (speed * speed > kfRunFrictionSpeedSq) {
        UpdateBlendedRun(dt, velocity);
        mLastVel = velocity;
        SetFriction(kfRunFriction);
        mfIdleTimer = 0.0f;
        return;
    }
    mLastVel = BXVector3::sZero;
    SetFriction(kfStandFriction);
    UpdateIdleAnim(dt, true);
}

bool VantorGroundMove::CheckForWaistWater(bool fromBone)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    BXVector3 ground = GetHeroPos();
    if (fromBone && gpAPI3dObj != nullptr) {
        BUVector3 bone = ground;
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kuiWaterBone), nullptr, nullptr, nullptr, &bone);
        PSRayIntersectionOut hit;
        PhysicUtil::Raycast(bone, BXVector3(0.0f, -kfWaterGroundRay, 0.0f), 0.0f, kuiGroundObjMask, kuiGroundEnvMask,
                            kSelf, hit, 0);
        if (hit.result == PSRayIntersectionOut::kResultNone)
            return false;
        ground = hit.point;
    }
    PSRayIntersectionOut water;
    const BXVector3 from = ground + BXVector3(0.0f, kfHipsHeight + kfWaterRayRise, 0.0f);
    PhysicUtil::Raycast(from, BXVector3(0.0f, -kfWaterRayLength, 0.0f), 0.0f, 0, kuiWaterEnvMask, kSelf, water,
                        kuiWaterRayFlags);
    return water.result != PSRayIntersectionOut::kResultNone;
}

// Running: under a scripted run animation the facing follows the motion
// until the turn is too sharp for it; otherwise the run tree plays, the
// facing turns toward the motion (a sharp turn pivoting on the leading
// foot) and the body leans into the turn.
void VantorGroundMove::UpdateBlendedRun(float dt, const BXVector3& velocity)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || !(dt > 0.0f))
        return;
    hero->GetHeadTracking().ClearTarget();
    if (UpdateScriptedRun(dt, velocity))
        return;
    SetUpBlendedRunTree();
    BXVector3 facing;
    GetHeroPos(&facing);
    facing = HorizontalDir(facing);
    if (HorizontalDir(velocity).SquaredLength() <= kfSmall || facing.SquaredLength() <= kfSmall)
        return;
    const float motionTurn = MathUtil::GetHorizontalAngle(mLastVel, velocity);
    const float facingTurn = MathUtil::GetHorizontalAngle(facing, velocity);
    const BXVector3 right = BXVector3(0.0f, 1.0f, 0.0f) ^ facing;
    const bool sharp =
        std::fabs(motionTurn) / dt > kfSharpTurnSpeed && Horizontal(velocity).Length() <= kfSharpTurnMaxRunSpeed;
    if (sharp)
        miRunTurnSide = PickRunTurnSide(HorizontalDir(velocity), right);
    UpdateRunLean(dt, facingTurn);
    const float step = GetRunTurnStep(dt, facingTurn, miRunTurnSide);
    if (std::fabs(TurnOnSide(facingTurn, miRunTurnSide) - step) <= kfSmall)
        miRunTurnSide = 0;
    BXVector3 at = facing;
    at.RotateY(-step);
    const BUVector3 newAt = HorizontalDir(at);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &newAt, nullptr);
}

bool VantorGroundMove::IsScriptedRunPlaying()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiLandAnim == kNoResourceHandle || mfLandAnimTimeout != FLT_MAX)
        return false;
    return hero->GetAnimTree().GetPlaying(kLandChannel) == muiLandAnim;
}

// The facing turns slowly toward the motion and the hero runs where he
// faces. A turn faster than the animation can follow hands over to its
// follow-up animation, when it names one, and the normal run takes over.
bool VantorGroundMove::UpdateScriptedRun(float dt, const BXVector3& velocity)
{
    if (!IsScriptedRunPlaying())
        return false;
    BXVector3 facing;
    GetHeroPos(&facing);
    facing = HorizontalDir(facing);
    const float angle = MathUtil::GetHorizontalAngle(facing, velocity);
    if (std::fabs(angle) / dt >= kfScriptedRunMaxTurn && HandleHeroAnimArgs(muiLandAnim))
        return false;
    facing.RotateY(-GetScriptedRunTurnStep(dt, angle));
    const BUVector3 at = HorizontalDir(facing);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
    const float speed = Horizontal(velocity).Length();
    mWantedVel = BXVector3(at) * speed;
    return true;
}

float VantorGroundMove::GetScriptedRunTurnStep(float dt, float angle)
{
    return MathUtil::DoProportionalInterpolation(dt, 0.0f, angle, kfScriptedRunTurnRate, 0.0f, kfScriptedRunMaxTurn);
}

float VantorGroundMove::GetRunTurnStep(float dt, float angle, int side)
{
    return MathUtil::DoProportionalInterpolation(dt, 0.0f, TurnOnSide(angle, side), kfRunTurnFactor, kfRunTurnMinSpeed,
                                                 kfRunTurnMaxSpeed);
}

int VantorGroundMove::GetWantedRotationSign(const BXVector3& footA, const BXVector3& footB, const BXVector3& turnDir,
                                            const BXVector3& right)
{
    const float along = Horizontal(footA - footB) * turnDir;
    if (std::fabs(along) <= kfFootSpread)
        return 0;
    const BXVector3& lead = along > 0.0f ? footA : footB;
    const BXVector3 middle = (footA + footB) * 0.5f;
    return Horizontal(lead - middle) * right > 0.0f ? 1 : -1;
}

int VantorGroundMove::PickRunTurnSide(const BXVector3& turnDir, const BXVector3& right)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPI3dObj == nullptr)
        return 0;
    BUVector3 footA;
    BUVector3 footB;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kFootBoneA), nullptr, nullptr, nullptr, &footA);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kFootBoneB), nullptr, nullptr, nullptr, &footB);
    return GetWantedRotationSign(footA, footB, turnDir, right);
}

// Without the lean curve the lean stays as it is.
float VantorGroundMove::UpdateRunLean(float dt, float turn)
{
    const float smoothed = mLeanFilter.Filter(dt, turn / skfDegToRad);
    if (muiLeanCurve == kNoResourceHandle || gpAPICurve == nullptr)
        return -1.0f;
    mfRunLean = gpAPICurve->GetYFromXAbs(muiLeanCurve, smoothed + kfLeanCurveOffset);
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().BlenderSetFade(kRunLeanBlender, mfRunLean, 0.0f, 0);
    return mfRunLean;
}

// The run animation on the land channel with the lean beside it; nothing
// restarts while it plays.
void VantorGroundMove::SetUpBlendedRunTree()
{
    Vantor* hero = GetVantor();
    const ResourceHandle run = GetRunAnim();
    if (hero == nullptr || run == kNoResourceHandle)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kLandChannel) == run)
        return;
    tree.Play(kLandChannel, run, 0, AnimCueParams::kTransitionBlend, kfLandBlend, 0.0f, 1.0f, 1.0f,
              kuiScriptedLandPriority);
    if (muiRunLean != kNoResourceHandle)
        tree.Play(kRunLeanChannel, muiRunLean, 0, AnimCueParams::kTransitionBlend, kfLandBlend, 0.0f, kfRunLeanRate,
                  1.0f, kuiScriptedLandPriority);
    mLeanFilter.Reset();
    miRunTurnSide = 0;
}

ResourceHandle VantorGroundMove::GetRunAnim() const
{
    for (uint32_t i = 0; i < kRunOverwriteCount; ++i) {
        const RunAnimOverwrite& overwrite = maRunOverwrites[i];
        if (overwrite.muiResource != kNoResourceHandle && overwrite.muiValue == maucRunSelectors[i])
            return overwrite.muiResource;
    }
    return muiDefaultRun;
}

void VantorGroundMove::SetRunAnimOverwrite(uint32_t index, ResourceHandle resource, uint32_t value)
{
    if (index >= kRunOverwriteCount)
        return;
    maRunOverwrites[index].muiResource = resource;
    maRunOverwrites[index].muiValue = value;
}

// A script runs its own way; a hero without powers, with a backpack or out
// of a fight runs relaxed; otherwise he runs ready to fight.
void VantorGroundMove::UpdateRunOverwrite()
{
    const Vantor* hero = GetVantor();
    const uint32_t power = PlayerData::smPlayerInfo.muiPowerState;
    const bool relaxed = power < Vantor::VNPOWER_2 || PlayerData::smPlayerInfo.mbBackPackOn != 0 ||
                         PlayerData::smPlayerInfo.mbInCombat == 0;
    if (hero != nullptr && hero->GetScriptFlag())
        maucRunSelectors[0] = kRunSelectorScripted;
    else
        maucRunSelectors[0] = relaxed ? kRunSelectorDefault : kRunSelectorCombat;
    maucRunSelectors[1] = power < Vantor::VNPOWER_2 ? kRunSelectorHuman : kRunSelectorDefault;
}

// The follow-up plays at its own rate and lasts its own play, so it never
// holds the run speed the way a scripted run does.
bool VantorGroundMove::HandleHeroAnimArgs(ResourceHandle anim)
{
    Vantor* hero = GetVantor();
    const auto* args = static_cast<const BaseArgs*>(GetHeroAnimArgs(anim));
    if (hero == nullptr || args == nullptr || gpAPIResource == nullptr)
        return false;
    const uint32_t next = ReadParamWord(args, kHeroAnimNextOffset, kNoResourceHandle);
    if (next == kNoResourceHandle)
        return false;
    const ResourceHandle cue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, next);
    if (cue == kNoResourceHandle)
        return false;
    VantorFall& fall = hero->GetFall();
    VantorFall::LandAnims anims = fall.GetLandAnims();
    anims.muiRecordCue = cue;
    anims.mfTimeout = kfQueuedAnimTimeout;
    anims.mfRate = kfQueuedAnimRate;
    fall.SetLandAnims(anims);
    return true;
}

// Standing: the perch at a roof edge, the idle of the moment and the turn
// on the spot toward a light push.
void VantorGroundMove::UpdateIdleAnim(float dt, bool crossFade)
{
    if (CheckIdleToPerch(dt))
        return;
    PlayIdleAnim(crossFade);
    if (!IsStandStillMode())
        UpdateIdleTurn(dt);
}

VantorGroundMove::IdleKind_e VantorGroundMove::GetIdleKind() const
{
    if (meAlternateMode == ALTERNATE_STAND_SPECIAL || meAlternateMode == ALTERNATE_SLOW_INTERACTION)
        return IDLE_KIND_ALERT;
    const Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetScriptFlag())
        return IDLE_KIND_SCRIPTED;
    if (EmotionMatrixData::sAnimTypeWanted == kEmotionIdleType)
        return IDLE_KIND_EMOTION;
    const PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    const bool inCombat = player.mbInCombat != 0;
    if (player.muiPowerState >= Vantor::VNPOWER_2 && player.mbBackPackOn == 0 && inCombat)
        return IDLE_KIND_ALERT;
    return IDLE_KIND_DEFAULT;
}

// The kind's idle loops on the land channel unless it or its alternate
// already plays there.
void VantorGroundMove::PlayIdleAnim(bool crossFade)
{
    Vantor* hero = GetVantor();
    const IdleAnims& anims = maIdleAnims[IdleIndex(GetIdleKind())];
    if (hero == nullptr || anims.muiAnim == kNoResourceHandle)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    const ResourceHandle playing = tree.GetPlaying(kLandChannel);
    if (playing == anims.muiAnim || (anims.muiAlt != kNoResourceHandle && playing == anims.muiAlt))
        return;
    const uint8_t transition = crossFade ? AnimCueParams::kTransitionBlend : 0;
    tree.Play(kLandChannel, anims.muiAnim, AnimCueParams::kLoop, transition, kfLandBlend, 0.0f, 1.0f, 1.0f,
              AnimCueParams::kDefaultTransitionFlags);
}

// A push held past the turn-first delay that is too light to walk turns
// the hero on the spot toward it.
void VantorGroundMove::UpdateIdleTurn(float dt)
{
    const BXVector3 wanted = HorizontalDir(mLastDir);
    if (!(mfPushTimer > kfIdleTurnPushTime) || wanted.SquaredLength() <= kfSmall)
        return;
    BXVector3 facing;
    GetHeroPos(&facing);
    facing = HorizontalDir(facing);
    if (facing.SquaredLength() <= kfSmall)
        return;
    const BUVector3 at = HorizontalDir(MathUtil::DoZoneAngleInterpolation(
        dt, facing, wanted, kfIdleTurnInnerAngle, kfIdleTurnOuterAngle, kfIdleTurnInnerSpeed, kfIdleTurnOuterSpeed));
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
}

// Walking slowly into a wall the crawl is about to stick to, the hero
// plays the crawl's lead-in facing the wall; ground movement waits.
bool VantorGroundMove::UpdatePreCrawlAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiPreCrawlAnim == kNoResourceHandle)
        return false;
    const VantorCrawl& crawl = hero->GetCrawl();
    const BXVector3 wall = crawl.GetWallNormal();
    if (!(crawl.GetStickTimeRatio() > kfPreCrawlStickRatio) || !wall.IsValid() ||
        !(Horizontal(GetVelocity()).SquaredLength() < kfWalkSpeed * kfWalkSpeed))
        return false;
    const BXVector3 at = HorizontalDir(-wall);
    if (at.SquaredLength() <= kfSmall)
        return false;
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kLandChannel) == muiPreCrawlAnim)
        return true;
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
    const AnimCuePlay params(muiPreCrawlAnim, 0, AnimCueParams::kTransitionBlend, kfPreCrawlBlend);
    tree.PlayAndMove(kLandChannel, params, GetHeroPos(), ori, false, nullptr, 0);
    return true;
}

// Carrying a person, the person's walk or run follows the hero's speed.
void VantorGroundMove::UpdateBackpackAnims(float speed)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || PlayerData::smPlayerInfo.mbBackPackOn == 0)
        return;
    const ResourceHandle anim = speed > kfWalkSpeed ? muiBackpackRunAnim : muiBackpackWalkAnim;
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (anim == kNoResourceHandle || tree.GetPlaying(kBackpackChannel) == anim)
        return;
    tree.Play(kBackpackChannel, anim, AnimCueParams::kLoop, AnimCueParams::kTransitionBlend, kfBackpackBlend, 0.0f,
              1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
}

// While the web shot starts, a hero who stood still (or is already held)
// stays until the stick has kept one direction for a moment; true while
// the hero is held.
bool VantorGroundMove::HandleStandStillWebShotInput(float dt, const BXVector3& shotDir)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    const uint32_t shot = hero->GetWebShot().GetNextState(0);
    const bool starting = shot == kuiWebShotStart || shot == kuiWebShotAim;
    const bool idle = PlayerData::muiAnimState == PlayerData::kAnimStateIdle;
    if (!starting) {
        mbStandStillShot = 0;
        mfStandStillTimer = 0.0f;
        return false;
    }
    if (!idle && mbStandStillShot == 0)
        return false;
    const BXVector3 dir = HorizontalDir(shotDir);
    if (mbStandStillShot != 0 && dir * mLastShotDir > kfStandStillShotDot)
        mfStandStillTimer += dt;
    else
        mfStandStillTimer = -kfStandStillShotHold;
    mbStandStillShot = 1;
    mLastShotDir = dir;
    return IsStandStillShotHolding();
}

// The module's tree on the hero's main channel, unless it plays there; a
// cut straight in after a cutscene.
void VantorGroundMove::InitAnimTree()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiTreeAnim == kNoResourceHandle)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kMainChannel) == muiTreeAnim)
        return;
    const bool snap = hero->GetCutsceneSnap();
    hero->SetCutsceneSnap(false);
    tree.Play(kMainChannel, muiTreeAnim, AnimCueParams::kLoop, snap ? 0 : AnimCueParams::kTransitionBlendEnded,
              snap ? 0.0f : kfTreeBlend, 0.0f, 1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
}

// Keeps the lowest cell the height-map walk passes over.
bool VantorGroundMove::CheckHeightMapCell(const BXVector3& cell)
{
    fLowestHeight = std::min(fLowestHeight, cell.y);
    return false;
}

// Standing still above a deep drop, the hero perches on the roof's edge.
bool VantorGroundMove::CheckIdleToPerch(float dt)
{
    HeightMapHelper* map = PlayerData::smpHeightMapHelper;
    Vantor* hero = GetVantor();
    if (hero == nullptr || map == nullptr || PlayerData::smPlayerInfo.muiPlayerContext == kuiSecondContext) {
        mfIdleTimer = 0.0f;
        return false;
    }
    BXVector3 facing;
    const BXVector3 pos = GetHeroPos(&facing);
    BUVector3 cameraAt = facing;
    if (gpAPICamera != nullptr)
        GLAPIGameObj::GetPos(gpAPICamera->GetRenderCam(0), nullptr, nullptr, nullptr, &cameraAt, nullptr);
    const BXVector3 ahead = HorizontalDir(cameraAt);
    fLowestHeight = FLT_MAX;
    BXVector3 hit;
    map->RayCast(pos, ahead * kfRoofLookDist, hit, &CheckHeightMapCell);
    if (!(pos.y - fLowestHeight > kfRoofDropMin)) {
        mfIdleTimer = 0.0f;
        return false;
    }
    mfIdleTimer += dt;
    if (mfIdleTimer < kfRoofIdleTime)
        return false;
    BXVector3 edge;
    if (!FindRoofEdge(pos, ahead, edge)) {
        mfIdleTimer = 0.0f;
        return false;
    }
    BXMatrix3 ori;
    BXMatrix4 frame;
    frame.SetRow(0, BXVector3(0.0f, 1.0f, 0.0f) ^ ahead);
    frame.SetRow(1, BXVector3(0.0f, 1.0f, 0.0f));
    frame.SetRow(2, ahead);
    frame.GetRotation(ori);
    hero->GetPerch().SetForcedPerch(edge, ori, kNoGameObjHandle);
    hero->SafeSetNextMainModule(&hero->GetPerch());
    mfIdleTimer = 0.0f;
    return true;
}

// The roof's edge ahead: the closest roof point to a point beyond and below
// it, close enough to the hero and with roof under it.
bool VantorGroundMove::FindRoofEdge(const BXVector3& pos, const BXVector3& ahead, BXVector3& edge)
{
    TestArcCircleCollisionInputData arc;
    arc.centre = pos + ahead * kfEdgeSearchAhead - BXVector3(0.0f, kfEdgeSearchDown, 0.0f);
    arc.pointA = pos;
    arc.pointB = pos + ahead * kfEdgeSearchAhead;
    arc.radius = kfEdgeSearchRadius;
    arc.envMask = kuiEdgeEnvMask;
    arc.objectMask = kuiEdgeObjMask;
    float distance = 0.0f;
    BUVector3 point;
    if (!gpAPIPhysic->TestArcCircleCollision_Deprecated(arc, distance, point))
        return false;
    if (Horizontal(BXVector3(point) - pos).SquaredLength() > kfEdgeMaxDist * kfEdgeMaxDist)
        return false;
    PSRayIntersectionOut ground;
    const BXVector3 from = BXVector3(point) + BXVector3(0.0f, kfEdgeConfirmRise, 0.0f);
    PhysicUtil::Raycast(from, BXVector3(0.0f, -2.0f * kfEdgeConfirmRise, 0.0f), 0.0f, kuiEdgeObjMask, kuiEdgeEnvMask,
                        kSelf, ground, 0);
    if (ground.result == PSRayIntersectionOut::kResultNone)
        return false;
    edge = ground.point;
    return true;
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

void VantorGroundMove::PlayLandAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiLandAnim == kNoResourceHandle)
        return;
    hero->GetAnimTree().Play(kLandChannel, muiLandAnim, 0, AnimCueParams::kTransitionBlend, kfLandBlend, 0.0f, 1.0f,
                             1.0f, kuiScriptedLandPriority);
}

// The landing cue the fall prepared, for the way the hero came down.
void VantorGroundMove::PlayLandCue()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const ResourceHandle cue = hero->GetFall().GetLandAnims().muiLandCue;
    if (cue == kNoResourceHandle)
        return;
    hero->GetAnimTree().Play(kLandChannel, cue, 0, AnimCueParams::kTransitionBlend, kfLandBlend, 0.0f, 1.0f, 1.0f,
                             kuiLandIdlePriority);
}

// The share of the land animation played; all of it when none plays.
float VantorGroundMove::GetLandAnimShare()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 1.0f;
    AnimTreeHelper& tree = hero->GetAnimTree();
    const float duration = tree.GetDuration(kLandChannel);
    return duration > 0.0f ? tree.GetTime(kLandChannel) / duration : 1.0f;
}

// Upright, facing the horizontal part of the forward axis.
void VantorGroundMove::FaceForward()
{
    BXVector3 facing;
    const BUVector3 pos = GetHeroPos(&facing);
    const BUVector3 at = HorizontalDir(facing);
    if (at.LengthSq() <= kfSmall)
        return;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
}

void VantorGroundMove::EnterLandIdle(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && muiLandAnim == kNoResourceHandle)
        hero->GetFall().SetDefaultLandAnims();
    InitAnimTree();
    PlayLandCue();
    FaceForward();
    BUVector3 cameraAt(0.0f, 0.0f, 1.0f);
    if (gpAPICamera != nullptr)
        GLAPIGameObj::GetPos(gpAPICamera->GetRenderCam(0), nullptr, nullptr, nullptr, &cameraAt, nullptr);
    if (cameraAt.y < kfCameraLookDownY) {
        StopOrientHeroCam(true, false);
    } else {
        const BXVector3 horizon(0.0f, 0.0f, 1.0f);
        ReOrientHeroCam(&horizon, nullptr, kfLandCameraSpeed, keLandCameraContext);
    }
    UpdateBackpackAnims(0.0f);
    if (mbWaitForGround)
        GiveControlsBack();
}

void VantorGroundMove::UpdateLandIdle(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LANDIDLE, dt))
        return;
    if (GetLandAnimShare() > kfLandIdleMoveShare && CheckMove(dt))
        muiLandAnim = kNoResourceHandle;
    FaceForward();
}

bool VantorGroundMove::CheckMove(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || IsStandStillShotHolding())
        return false;
    float magnitude = 0.0f;
    GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, kfStickDeadZone, kfStickDeadZone);
    if (!(magnitude > 0.0f) && !IsAutoMoving())
        return false;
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
    hero->GetFX().PlayLandGrunt();
    if (hero->IsModuleTransitionAllowed(Vantor::VNMODULE_WEBSWING) && hero->GetWebSwing().CheckWebSwing(dt))
        return true;
    mbLandedFromFall = hero->GetCurrentMainModuleType() == Vantor::VNMODULE_FALL ? 1 : 0;
    TriggerLandTransition();
    if (mbLandedFromFall)
        TriggerHardLanding(ground.mHitPos);
    else
        hero->GetFX().StartLandOnEnvFX(ground.mHitPos);
    return true;
}

void VantorGroundMove::TriggerLandTransition()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    float magnitude = 0.0f;
    GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, kfStickDeadZone, kfStickDeadZone);
    muiLandState = magnitude > 0.0f ? STATE_MOVE : STATE_LANDIDLE;
    if (IsRunning())
        SetNextState(muiLandState, kExecutingSlot);
    else
        hero->SafeSetNextMainModule(this);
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

uint32_t VantorGroundMove::GetAnimState()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiTreeAnim == kNoResourceHandle ||
        hero->GetAnimTree().GetPlaying(kMainChannel) != muiTreeAnim)
        return PlayerData::kAnimStateNone;
    const float speed = std::sqrt(GetVelocity().SquaredLength());
    if (speed < kfAnimStateIdleSpeed)
        return PlayerData::kAnimStateIdle;
    return speed <= kfAnimStateWalkSpeed ? PlayerData::kAnimStateWalk : PlayerData::kAnimStateRun;
}

uint32_t VantorGroundMove::GetAlternateState()
{
    return meAlternateMode < ALTERNATE_WAIST_WATER ? meAlternateMode + 1u : 0u;
}

uint32_t VantorGroundMove::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const BXVector3 velocity = GetVelocity();
    const bool stand = IsStandStillMode();
    const BXVector3 own = stand ? Horizontal(velocity) : Horizontal(mWantedVel);
    const float speedSq = own.SquaredLength();
    if (speedSq < kfIdleSpeedSq)
        PlayerData::muiAnimState = PlayerData::kAnimStateIdle;
    else
        PlayerData::muiAnimState = speedSq <= kfWalkSpeedSq ? PlayerData::kAnimStateWalk : PlayerData::kAnimStateRun;
    const BXVector3 carry = FollowGround();
    if (!stand || carry.SquaredLength() > 0.0f) {
        const BXVector3 moved = (stand ? BXVector3::sZero : own) + carry;
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3(moved.x, velocity.y, moved.z));
    }
    mWallNormal = BXVector3::sInvalid;
    return 1;
}

// On moving ground the hero moves with it: its horizontal motion is
// returned to add to the hero's own, and ground moving down pulls the hero
// down with it this step instead of leaving him floating. The carrier the
// hero is attached to already takes him along; ground faster than
// kfMaxGroundCarrySpeedSq carries nothing.
BXVector3 VantorGroundMove::FollowGround()
{
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, 1.0f);
    BXVector3 groundVel;
    const GameObjHandle object = ground.mhGroundObj;
    if (object != kNoGameObjHandle && object != PlayerData::smPlayerInfo.mhCarrier && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, kMsgGetVelocity, &groundVel);
    const float speedSq = groundVel.SquaredLength();
    const bool carried = speedSq > 0.0f && speedSq <= kfMaxGroundCarrySpeedSq;
    const bool descending = carried && groundVel.y < 0.0f;
    if (descending)
        PhysicUtil::SetGravity(0.0f, kfGroundFollowGravity, 0.0f);
    else if (mbFollowingGround)
        PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
    mbFollowingGround = descending ? 1 : 0;
    return carried ? Horizontal(groundVel) : BXVector3::sZero;
}

// Contacts of objects that do not block the hero.
bool VantorGroundMove::IsIgnoredContact(const PSRedirector_Update_MsgData& data, const PSContactPoint_Info& contact)
{
    const bool heroIsA = data.side == PSRedirector_Update_MsgData::kSideA;
    const GameObjHandle other = heroIsA ? data.ownerB : data.ownerA;
    if (other == kNoGameObjHandle)
        return false;
    const uint32_t flags =
        gpAPIPhysic->ColPrimGetFlags(other, nullptr, heroIsA ? contact.primIndexB : contact.primIndexA);
    return (flags & kuiSkipContactFlag) != 0 && (flags & kuiKeepContactFlag) == 0;
}

// Walls stop the motion into them and may not lift the hero.
uint32_t VantorGroundMove::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (data == nullptr)
        return 0;
    VantorModule::HandlePhysicUpdate(data);
    Vantor* hero = GetVantor();
    const bool environment = data->ownerA == kNoGameObjHandle || data->ownerB == kNoGameObjHandle;
    if (environment && hero != nullptr && !(hero->GetCrawl().GetStickTimeRatio() > 0.0f))
        HandleSmallStepEnvCollision(data, kfDefaultStepHeight, nullptr);
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    BXVector3 velocity = GetVelocity();
    bool wall = false;
    for (unsigned int i = 0; i < count; ++i) {
        const BXVector3 normal = contacts[i].normal;
        if (IsIgnoredContact(*data, contacts[i]) || normal.y > kfWalkableNormalY || normal.y < kfCeilingNormalY)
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

uint32_t VantorGroundMove::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return VantorModule::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionStand:
        ApplyAlternateGroundMove(ALTERNATE_STAND);
        return 1;
    case kActionStandSpecial:
        ApplyAlternateGroundMove(ALTERNATE_STAND_SPECIAL);
        return 1;
    case kActionSlow:
        ApplyAlternateGroundMove(ALTERNATE_SLOW);
        return 1;
    case kActionSlowInteraction:
        ApplyAlternateGroundMove(ALTERNATE_SLOW_INTERACTION);
        return 1;
    case kActionNormal:
        ApplyAlternateGroundMove(ALTERNATE_NORMAL);
        return 1;
    case kActionBackpackDrop:
        RequestBackpackDrop();
        return 1;
    case kActionStumble:
        InitStumbleRequested(action->ReadField<uint32_t>(kuiActionWordOffset, 0) == 1,
                             action->ReadField<uint32_t>(kuiActionWordOffset + 4, 0));
        return 1;
    case kActionAutoMoveToObj:
        AutoMoveToObj(action->ReadField<uint32_t>(kuiActionWordOffset, 0), context->mhSender);
        return 1;
    default:
        return VantorModule::HandleAction(context);
    }
}

// Nothing while a drop runs or waits; else at once on the ground, or once
// the hero stands.
void VantorGroundMove::RequestBackpackDrop()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mbPendingBackpackDrop != 0)
        return;
    VantorBackpackDrop& drop = hero->GetBackpackDrop();
    if (hero->GetCurrentModule(Vantor::kMainSlot) == &drop || hero->GetNextModule(Vantor::kMainSlot) == &drop)
        return;
    if (IsRunning()) {
        hero->SafeSetNextMainModule(&drop);
        return;
    }
    mbPendingBackpackDrop = 1;
    WaitForVNToBeOnGround();
}

void VantorGroundMove::AutoMoveToObj(uint32_t objectName, GameObjHandle)
{
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    if (object == kNoGameObjHandle)
        return;
    BUVector3 right;
    BUVector3 up;
    BUVector3 at;
    BUVector3 pos;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &pos);
    BXMatrix4 target;
    target.SetRow(0, right);
    target.SetRow(1, up);
    target.SetRow(2, at);
    target.SetTranslation(pos);
    AutoMove(target, false, nullptr, 0.0f);
    if (IsAutoMoving())
        mhAutoObject = object;
}

void VantorGroundMove::AutoMove(const BXMatrix4& target, bool slow, VantorModule* next, float endDist)
{
    mAutoTarget = target;
    mpAutoNext = next;
    mfAutoEndDist = endDist;
    EnableAutoMove(true, slow);
    if (!IsAutoMoving())
        return;
    if (IsRunning())
        CreateAutoMoveSpline();
    else
        KillAutoMoveSpline();
}

bool VantorGroundMove::IsWebRushLandingBlockingAutoMove()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    const uint32_t kind = hero->GetWebRush().GetLandKind();
    for (uint32_t blocking : kauiAutoMoveBlockingLandKinds)
        if (kind == blocking)
            return true;
    return false;
}

void VantorGroundMove::EnableAutoMove(bool on, bool slow)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (on && !IsWebRushLandingBlockingAutoMove()) {
        mbAutoSlow = slow ? 1 : 0;
        if (slow)
            meAlternateMode = ALTERNATE_SLOW;
        hero->EnableControls(false, kAutoMoveMaskBits);
        if (!IsRunning())
            WaitForVNToBeOnGround();
        ContextualGhostManager::DisplayContextualGhosts(kAutoMoveGhostLayer, false);
        return;
    }
    hero->EnableControls(true, 0);
    ContextualGhostManager::DisplayContextualGhosts(kAutoMoveGhostLayer, true);
    meAlternateMode = ALTERNATE_NORMAL;
    if (mhAutoObject != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhAutoObject, nullptr, kMsgAutoMoveEnded, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    KillAutoMoveSpline();
    mAutoTarget.SetTranslation(BXVector3::sInvalid);
    mhAutoObject = kNoGameObjHandle;
    mAutoSmoothDir = BXVector3::sInvalid;
}

void VantorGroundMove::KillAutoMoveSpline()
{
    if (mhAutoSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhAutoSpline, nullptr);
    mhAutoSpline = kNoGameObjHandle;
    mbAutoPathReady = 0;
}

// From the hero along its facing to the target along the target's facing;
// a target facing back toward the hero gets a middle point so the path
// bends round instead of doubling back. When no spline can be made (no
// package to hold it) the hero walks straight to the target, with the same
// time limit over the straight distance, rather than waiting for good.
void VantorGroundMove::CreateAutoMoveSpline()
{
    KillAutoMoveSpline();
    mbAutoPathReady = 1;
    mfAutoProgress = 0.0f;
    mAutoSmoothDir = BXVector3::sInvalid;
    BXVector3 facing;
    const BXVector3 start = GetHeroPos(&facing);
    const BXVector3 end = mAutoTarget.GetTranslation();
    const float speed = mbAutoSlow ? kfWalkSpeed : kfScriptedLandSpeed;
    mfAutoTimeLeft = kfAutoTimeShare * (end - start).Length() / speed;
    if (gpAPIBSpline == nullptr)
        return;
    const float scale = (mbAutoSlow ? kfAutoTangentScaleSlow : kfAutoTangentScale) * kfAutoTangentLength;
    const BXVector3 startDir = HorizontalDir(facing);
    const BXVector3 endDir = HorizontalDir(mAutoTarget.GetRow(2));
    BSplinePoint points[3];
    uint32_t count = 0;
    points[count++] = BSplinePoint{start, start - startDir * scale, start + startDir * scale};
    const BXVector3 toTarget = HorizontalDir(end - start);
    if (toTarget * endDir < std::cos(kfAutoMaxBend + kfAutoExtraBend) && toTarget.SquaredLength() > kfSmall) {
        // Half-way, pushed sideways toward the side the target faces.
        const BXVector3 middle = (start + end) * 0.5f - endDir * (scale * 0.5f);
        BXVector3 middleDir = HorizontalDir(end - middle);
        points[count++] = BSplinePoint{middle, middle - middleDir * scale, middle + middleDir * scale};
    }
    points[count++] = BSplinePoint{end, end - endDir * scale, end + endDir * scale};
    BSplineDefinition definition;
    definition.points = points;
    definition.pointCount = count;
    definition.samplesPerSegment = kuiAutoSplineSamples;
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    mhAutoSpline = gpAPIBSpline->Create(definition);
    if (mhAutoSpline != kNoGameObjHandle)
        mfAutoTimeLeft = kfAutoTimeShare * gpAPIBSpline->GetLength(mhAutoSpline, nullptr) / speed;
}

BXVector3 VantorGroundMove::GetAutoMoveFakeInput(float dt)
{
    const BXVector3 pos = GetHeroPos();
    BXVector3 wanted;
    if (mhAutoSpline != kNoGameObjHandle) {
        wanted = GetAutoMoveSplineDir(pos);
    } else {
        const BXVector3 toTarget = Horizontal(mAutoTarget.GetTranslation() - pos);
        if (toTarget.SquaredLength() < kfAutoArriveDist * kfAutoArriveDist)
            mfAutoProgress = 1.0f;
        wanted = HorizontalDir(toTarget);
    }
    if (!mAutoSmoothDir.IsValid() || mAutoSmoothDir * wanted >= kfAutoSmoothDot) {
        mAutoSmoothDir = wanted;
    } else {
        const float share = std::min(1.0f, kfAutoBlendRate * dt);
        mAutoSmoothDir = HorizontalDir(mAutoSmoothDir * (1.0f - share) + wanted * share);
    }
    BXVector3 dir = mAutoSmoothDir;
    if (mWallNormal.IsValid()) {
        const BXVector3 wall = HorizontalDir(mWallNormal);
        const float into = dir * wall;
        if (into < 0.0f)
            dir = HorizontalDir(dir - wall * into);
    }
    return dir;
}

BXVector3 VantorGroundMove::GetAutoMoveSplineDir(const BXVector3& pos)
{
    BUVector3 nearest;
    mfAutoProgress =
        gpAPIBSpline->GetNearestPoint(mhAutoSpline, nullptr, GLAPIBSpline::kIgnoreY, pos, &nearest, nullptr);
    const float length = gpAPIBSpline->GetLength(mhAutoSpline, nullptr);
    const float ahead = mfAutoProgress * length + kfAutoLookAhead;
    BUVector3 point;
    if (ahead <= length) {
        gpAPIBSpline->GetPosAtDistance(mhAutoSpline, nullptr, ahead, &point, nullptr, nullptr);
    } else {
        // Past the end the path goes on along the end tangent.
        BUVector3 dir;
        gpAPIBSpline->GetPosAtDistance(mhAutoSpline, nullptr, length, &point, &dir, nullptr);
        BXVector3 tangent = HorizontalDir(dir);
        point = BXVector3(point) + tangent * (ahead - length);
    }
    return HorizontalDir(BXVector3(point) - pos);
}

// At the end (or out of time) the hero stands exactly on the target.
bool VantorGroundMove::CheckAutoMoveEnd(float dt)
{
    mfAutoTimeLeft -= dt;
    const BXVector3 target = mAutoTarget.GetTranslation();
    if (mfAutoEndDist > 0.0f && (target - GetHeroPos()).SquaredLength() <= mfAutoEndDist * mfAutoEndDist)
        return true;
    if (mfAutoProgress < 1.0f && mfAutoTimeLeft > 0.0f)
        return false;
    // A target without axes keeps the hero's orientation.
    const BUVector3 up = mAutoTarget.GetRow(1);
    const BUVector3 at = mAutoTarget.GetRow(2);
    const BUVector3 pos = target;
    const bool oriented = at.LengthSq() > kfSmall && up.LengthSq() > kfSmall;
    GLAPIGameObj::SetPos(kSelf, nullptr, oriented ? &up : nullptr, oriented ? &at : nullptr, &pos);
    return true;
}

void VantorGroundMove::EndAutoMove()
{
    VantorModule* next = mpAutoNext;
    mpAutoNext = nullptr;
    EnableAutoMove(false, false);
    mWantedVel = BXVector3::sZero;
    Vantor* hero = GetVantor();
    if (hero != nullptr && next != nullptr)
        hero->SafeSetNextMainModule(next);
}

// Objects of the shaken group that the hard landing's sphere met are told.
void VantorGroundMove::HandleSphereCastHit(const PhysicSphereCast_MsgData& hit)
{
    if (hit.userWord != 0 || gpAPILogic == nullptr || GLAPIGameObj::GetGroupId(hit.object, nullptr) != kShakenGroup)
        return;
    gpAPILogic->PostMessage(hit.object, nullptr, kMsgShaken, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t VantorGroundMove::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgPlayLandChannel && data != nullptr) {
        ResourceHandle anim = kNoResourceHandle;
        std::memcpy(&anim, data, sizeof(anim));
        if (Vantor* hero = GetVantor())
            hero->GetAnimTree().Play(kLandChannel, anim, 0, AnimCueParams::kTransitionBlend, kfLandBlend, 0.0f, 1.0f,
                                     1.0f, kuiScriptedLandPriority);
        return 1;
    }
    if (id == kActionStumble && data != nullptr) {
        uint32_t words[kStumbleWordCount] = {};
        std::memcpy(words, data, sizeof(words));
        InitStumbleRequested(words[kStumbleFlagWord] == 1, words[kStumbleObjectWord]);
        return 1;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

// The stumble gets the flag and the named object's placement to align
// with; it takes over at once on the ground, or once the hero stands.
void VantorGroundMove::InitStumbleRequested(bool allowMove, uint32_t objectHash)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mbPendingStumble != 0)
        return;
    VantorStumble& stumble = hero->GetStumble();
    if (hero->GetCurrentModule(Vantor::kMainSlot) == &stumble)
        return;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectHash);
    BUVector3 right;
    BUVector3 up;
    BUVector3 at;
    BUVector3 pos;
    if (object != kNoGameObjHandle)
        GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &pos);
    stumble.SetEntrySettings(allowMove, object != kNoGameObjHandle, pos, up, at);
    if (IsRunning()) {
        hero->SafeSetNextMainModule(&stumble);
        return;
    }
    mbPendingStumble = 1;
    WaitForVNToBeOnGround();
}

void VantorGroundMove::TriggerHardLanding(const BXVector3& pos)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->GetFX().StartOutdoorHardLanding(pos);
    if (PlayerData::smPlayerInfo.muiPlayerContext == kuiOutdoorContext) {
        PSSphereCastIn cast{};
        cast.tag = kuiSphereCastTag;
        cast.size = sizeof(PSSphereCastIn);
        cast.requester = hero->GetHandle();
        cast.centre = pos;
        cast.radius = kfHardLandingRadius;
        cast.objectMask = kuiHardLandingKind;
        gpAPIPhysic->SphereCast(cast);
    }
    RumbleManager::PlayVibration(kHardLandingRumble, kfHardLandingRumbleTime, kHardLandingRumblePad,
                                 Enums::CONTROLLERRUMBLEPRIORITY_LOW);
}
