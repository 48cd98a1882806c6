/*
 * Runs the hero's wall crawl as a module with a table of states: idling on the wall, moving along
 * it, and the transitions to and from other moves. Activate resets the per-crawl fields and enters
 * the requested entry state, the state functions then drive animation, camera and exits, and
 * Deactivate undoes what was registered or started. The physics pre-update moves the surface
 * position and derives the velocity that the speed queries read. Messages can switch on spline and
 * floor crawl modes, and both narrow the transitions the idle and move states check for.
 */
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte of the crawl block holding the slow-down's duration.
constexpr uint32_t kuiBlockSlowedDuration = 24;
// Activate sets this context first. The idle, move and wall-to-wall states replace it with their
// own when they are entered.
constexpr uint32_t kuiPhysicContextActivation = 2;
constexpr uint32_t kuiPhysicContextWallToWall = 4;
constexpr uint32_t kuiPhysicContextCrawl = 6;
constexpr uint32_t kuiCameraCrawl = 8;
// Held for the length of the move state: EnterWallMove adds it and ExitWallMove removes it, so the
// two must stay paired.
constexpr uint32_t kuiCollidableFlagMove = 0x800;
// Bytes of the spline record.
constexpr uint32_t kuiSplineInfoCamera = 4;
constexpr uint32_t kuiSplineInfoSpeed = 8;
// The handle, camera, speed and flags sit at bytes 0, 4, 8 and 12, and the two vent markers are
// single bytes at 16 and 17. A sender must therefore provide at least 18 bytes.
constexpr uint32_t kuiSplineInfoFlags = 12;
constexpr uint32_t kuiSplineInfoStartVent = 16;
constexpr uint32_t kuiSplineInfoEndVent = 17;
// The crawl point moves when its last step's velocity is above this
// (squared).
constexpr float kfMovingSpeedSq = 0.01f;
// Up Y below this: hanging from a ceiling.
constexpr float kfCeilingUpY = -0.9f;
// With a unit front vector this means heading more than about 6 degrees below the horizontal.
// UpdateWallMove looks for a ledge to land on just in that case.
constexpr float kfFrontDownY = -0.1f;
// A visual normal Y above this at a death in floor crawl: death from the
// floor.
constexpr float kfFloorDeathNormalY = 0.8f;
constexpr Enums::CamContext_e keCamContextCrawl = static_cast<Enums::CamContext_e>(3);
// The intensity layer starts at its end value after an activation.
constexpr float kfIntensityAtEnd = 1.7014117e38f;
constexpr float kfTurnFadeOutTime = 0.1f;
constexpr uint32_t kuiFlagsTurnCue = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
// The spline a deactivation leaves: {0, 1}.
constexpr uint8_t kaucLeaveOnDeactivate[2] = {0, 1};

BXVector3 Row(const BUVector3& v)
{
    return BXVector3(v);
}

} // namespace

// Fills the state table with a step, an enter and an exit function per state. A null entry means
// the state has no function for that phase, so wall-to-wall, for example, has nothing but an enter
// function. Both animation trees are bound to the hero's own object.
VantorCrawl::VantorCrawl() : VantorModule(STATE_COUNT, 1), mMoveTree(0, kSelf), mIdleTree(0, kSelf)
{
    SetStateFn(STATE_WALLIDLE, static_cast<StepFn>(&VantorCrawl::UpdateWallIdle),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallIdle),
               static_cast<TransitionFn>(&VantorCrawl::ExitWallIdle), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLMOVE, static_cast<StepFn>(&VantorCrawl::UpdateWallMove),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallMove),
               static_cast<TransitionFn>(&VantorCrawl::ExitWallMove), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOWALL, nullptr, static_cast<TransitionFn>(&VantorCrawl::EnterWallToWall), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOROOF, nullptr, static_cast<TransitionFn>(&VantorCrawl::EnterWallToRoof),
               static_cast<TransitionFn>(&VantorCrawl::ExitWallToRoof), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOVAULTOVER, static_cast<StepFn>(&VantorCrawl::UpdateWallToVaultOver),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallToVaultOver),
               static_cast<TransitionFn>(&VantorCrawl::ExitWallToVaultOver), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOFLOOR, static_cast<StepFn>(&VantorCrawl::UpdateWallToFloor),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallToFloor), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOJUMP, static_cast<StepFn>(&VantorCrawl::UpdateWallToJump),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallToJump), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_STANDUP, nullptr, static_cast<TransitionFn>(&VantorCrawl::EnterStandUp), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_AIRTOWALL, static_cast<StepFn>(&VantorCrawl::UpdateAirToWall),
               static_cast<TransitionFn>(&VantorCrawl::EnterAirToWall),
               static_cast<TransitionFn>(&VantorCrawl::ExitAirToWall), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLTOVENT, static_cast<StepFn>(&VantorCrawl::UpdateWallToVent),
               static_cast<TransitionFn>(&VantorCrawl::EnterWallToVent),
               static_cast<TransitionFn>(&VantorCrawl::ExitWallToVent), nullptr, nullptr, nullptr, kNoState);
    for (ResourceHandle& cue : mauiCues)
        cue = kNoResourceHandle;
    // The parameter block and the two cameras are looked up by name once here and kept for the
    // module's lifetime. SetSlowed reads its duration from this block.
    mpParamBlock = VantorHurtHelper::FindParamBlock(kParamBlockName);
    mhTransitionCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTransitionCameraName);
    mhTurnCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTurnCameraName);
}

VantorCrawl::~VantorCrawl() = default;

// The entry state and the surface vectors must be set before this runs, as SetForceCrawlWithOri
// does, because they choose the entry cue and the first state. Values that belong to a single
// crawl are reset here so that nothing carries over from the last one.
void VantorCrawl::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        mhCrawlCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kuiCameraCrawl));
    mhIntroSpline = kNoGameObjHandle;
    mhDamageEnvironment = kNoEnvironment;
    mfCamPoseWeight = 0.0f;
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    muiIntensityCurve = gpAPIResource != nullptr
                            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kIntensityCurveName)
                            : kNoResourceHandle;
    // The previous module's type is kept because Deactivate needs it again to decide whether
    // collision flags have to be removed.
    const auto* previous = static_cast<const VantorModule*>(data.mpPreviousModule);
    muiPreviousType = previous != nullptr ? previous->GetModuleType() : kNoModuleType;
    // A crawl that starts the hero's life on a spline follows it at once.
    if (muiPreviousType == kNoModuleType && mbSplineMode)
        StartSplineWallCrawl();
    if (hero != nullptr) {
        hero->GetFX().StartCrawlBreathSFX();
        hero->GetWebShot().ForceStopRecharge();
    }
    mbLeftHandFront = true;
    mfIntensityTime = kfIntensityAtEnd;
    mbVaultOutAllowed = false;
    mbRestartMoveTree = false;
    mbSlowed = false;
    // Created once per crawl and not started yet. SetSlowed starts it and Deactivate kills it.
    if (muiSlowedTimer == kNoTimer)
        muiSlowedTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
    mbTransitionCamActive = false;
    mfTransitionCamTime = 0.0f;
    mfTurnCooldown = 0.0f;
    mfBlockTimer = 0.0f;
    muiSurfaceFlags = 0;
    // Holds back kMsgProceduralUpdate until kMsgCueStartDone arrives in the idle state outside
    // spline mode.
    mbAllowProceduralUpdate = false;
    mbFirstUpdate = true;
    mfCamPoseAngle = 0.0f;
    mfMagnetFactor = 1.0f;
    mLastInput = BXVector3::sZero;
    // The sInvalid vectors mark values that have not been found yet, while a zero vector, as in
    // mLastInput, is an ordinary value meaning no input.
    mKeepInputDir = BXVector3::sInvalid;
    mCamInputFrame = BXMatrix3::sZero;
    mFrontProbePos = BXVector3::sInvalid;
    mBlockNormal = BXVector3::sInvalid;
    mSlideDir = BXVector3::sInvalid;
    VantorHurtHelper::SetFriction(0.0f);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextActivation);
    const bool fromWallIdle = muiPreviousType == Vantor::VNMODULE_WALLIDLE;
    // A front pointing upwards picks the up cue. A level front, with a Y of exactly 0, falls to
    // the down cue.
    if (fromWallIdle && muiEntryState == STATE_AIRTOWALL)
        muiEntryCue = mauiCues[mSurfaceFront.y > 0.0f ? ANIM_FROM_WALLIDLE_UP : ANIM_FROM_WALLIDLE_DOWN];
    // Requested last, after the resets above, so that the entered state starts from this crawl's
    // values and not from the previous crawl's.
    if (muiEntryState != kNoEntryState)
        SetNextState(muiEntryState, kExecutingSlot);
}

// Much of the order matters here: the spline message and the floor death test read modes that the
// later calls switch off.
void VantorCrawl::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (mhCrawlCamera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhCrawlCamera);
    mhCrawlCamera = kNoGameObjHandle;
    Vantor* hero = GetVantor();
    const bool fromWallIdle = muiPreviousType == Vantor::VNMODULE_WALLIDLE;
    // Applies when the hero came from the wall idle, which is why the previous type was stored in
    // Activate.
    if (hero != nullptr && fromWallIdle)
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoCREnvFlags);
    if (hero != nullptr && data.mpNextModule != nullptr)
        hero->SetCutsceneSnap(false);
    // The entry request is used up. Left set, it would send the next activation into this state
    // even if nobody asked for it.
    muiEntryState = kNoEntryState;
    muiNextCue = kNoResourceHandle;
    mhClosestSpline = kNoGameObjHandle;
    mfStateTimer = 0.0f;
    // A blocked step was this crawl's own: left set, it would take the
    // hero from the module after it (the wall idle's checks) back onto the
    // wall without any input, and keep a later entry from reading the
    // stick.
    mbBlockedThisStep = false;
    if (mbSplineMode && mSplineInfo.mhSpline != kNoGameObjHandle && gpAPILogic != nullptr) {
        // Message data is passed as writable memory, which is how the camera query in UpdateCamera
        // gets its answer, so the constant bytes are copied to a local first.
        uint8_t leave[2] = {kaucLeaveOnDeactivate[0], kaucLeaveOnDeactivate[1]};
        gpAPILogic->SendMessage(mSplineInfo.mhSpline, nullptr, kMsgLeaveSpline, leave);
    }
    if (hero != nullptr) {
        hero->GetFX().StopCrawlBreathSFX();
        // Must run before floor crawl mode is cleared below. For a unit normal, a Y above 0.8
        // means the surface is within about 37 degrees of level ground. The death module must
        // already be the next one in the main slot.
        if (mbFloorCrawlMode && mVisualNormal.y > kfFloorDeathNormalY &&
            hero->GetNextModule(Vantor::kMainSlot) == &hero->GetDeath())
            hero->GetDeath().SetNextDeathState(VantorDeath::VNDEATH_FLOOR);
    }
    if (mbFloorCrawlMode)
        SetFloorCrawlMode(false);
    KillIntroSpline();
    RegisterSplineTransitionCam(false, nullptr);
    SetSplineMode(false, true);
    ShowGhostLayer(true);
    mbSlowed = false;
    // The handle is reset after the kill, so the next activation creates a new timer and a late
    // timer message no longer matches.
    if (muiSlowedTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiSlowedTimer);
    muiSlowedTimer = kNoTimer;
    DeInitCrawlCollision();
}

// Answers queries and mode changes that do not depend on the crawl's current state. A query with
// null data still counts as handled but writes nothing, and what is not recognised goes on to the
// base module.
uint32_t VantorCrawl::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsMoving:
        // Compares squares to avoid a root. The limit of 0.01 stands for a speed of 0.1: a speed
        // of 0.05 gives 0.0025 and counts as still, while 0.2 gives 0.04 and counts as moving.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mVelocity.SquaredLength() > kfMovingSpeedSq ? 1 : 0;
        return 1;
    case kMsgSplineSpeedFactor:
        if (data != nullptr)
            mSplineInfo.mfSpeedFactor = *static_cast<const float*>(data);
        return 1;
    case kMsgStartSplineCrawl:
        if (data != nullptr)
            HandleStartSplineCrawl(static_cast<const uint8_t*>(data));
        return 1;
    case kMsgTurnNotRevertible:
        mbTurnRevertible = false;
        return 1;
    case kMsgInvertSplineDirection:
        mbTowardsEnd = !mbTowardsEnd;
        return 1;
    case kMsgEndSplineTurn:
        // The leading hand is read before the turn is set to its finished pose at 1.0, and the
        // turn camera is released last.
        mbLeftHandFront = IsLeftHandFront();
        UpdateSpline180At(1.0f);
        SplineCam180(false, false, nullptr);
        return 1;
    case kMsgIsTowardsSplineEnd:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mbTowardsEnd ? 1 : 0;
        return 1;
    case kMsgGetSmoothedFrontNormal:
        if (data != nullptr)
            *static_cast<BXVector3*>(data) = mSmoothedFrontNormal;
        return 1;
    case kMsgNoOp:
        return 1;
    case kMsgGetFrontSampleNormal:
        if (data != nullptr)
            *static_cast<BXVector3*>(data) = mFrontSampleNormal;
        return 1;
    case kMsgGetAverageNormal:
        if (data != nullptr)
            *static_cast<BXVector3*>(data) = mAverageNormal;
        return 1;
    case kMsgGetSurfaceNormal:
        if (data != nullptr)
            *static_cast<BXVector3*>(data) = mSurfaceNormal;
        return 1;
    case kMsgSetFloorCrawlMode:
        if (data == nullptr)
            return 1;
        SetFloorCrawlMode(*static_cast<const uint8_t*>(data) != 0);
        // Switching the mode off may leave the hero somewhere that the plain wall idle should take
        // over, so that is checked right after the change. Switching it on skips the check.
        if (!mbFloorCrawlMode)
            CheckCrawlSplineToWallIdle();
        return 1;
    case kMsgSetCamPoseWeight:
        // Clamps to the range 0 to 1, so 1.7 becomes 1 and -0.3 becomes 0. A NaN also becomes 0,
        // since fmax returns the operand that is a number.
        if (data != nullptr)
            mfCamPoseWeight = std::fmin(std::fmax(*static_cast<const float*>(data), 0.0f), 1.0f);
        return 1;
    case kMsgForceDetach: {
        // Meant for the running main module: the crawl takes it only while it
        // or the wall idle it detaches from runs, so other modules still get it.
        Vantor* hero = GetVantor();
        if (hero == nullptr || (hero->GetMainModule() != this && hero->GetMainModule() != &hero->GetWallIdle()))
            return VantorModule::HandleMessage(id, data);
        ForceDetach();
        return 1;
    }
    case kMsgSetSplineMode:
        if (data == nullptr)
            return 1;
        SetSplineMode(*static_cast<const uint8_t*>(data) != 0, true);
        if (!mbSplineMode)
            CheckCrawlSplineToWallIdle();
        return 1;
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Other timers may report to the same object, so a handle that does not match is passed
        // on. The kNoTimer test keeps an unset handle from matching by chance.
        if (timer == nullptr || muiSlowedTimer == kNoTimer || timer->handle != muiSlowedTimer)
            return VantorModule::HandleMessage(id, data);
        mbSlowed = false;
        timer->reply = GOTimer::kReplyStop;
        return 1;
    }
    case kMsgIsSplineModeCurrent: {
        Vantor* hero = GetVantor();
        // Spline mode can be set while another module runs, because HandleStartSplineCrawl sets
        // the flag without activating the crawl. The main module test therefore has to go with it.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = hero != nullptr && hero->GetMainModule() == this && mbSplineMode ? 1 : 0;
        return 1;
    }
    default:
        return VantorModule::HandleMessage(id, data);
    }
}

uint32_t VantorCrawl::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReOrientCam: {
        if (data == nullptr)
            return 0;
        const auto* turn = static_cast<const ReOrientCam_MsgData*>(data);
        // One direction vector serves two purposes, and each flag decides whether it is passed for
        // that purpose or replaced by null. The message still goes to the base module afterwards.
        ReOrientHeroCam(turn->mbUseDirection != 0 ? &turn->mDirection : nullptr,
                        turn->mbKeepUp != 0 ? &turn->mDirection : nullptr, turn->mfAngle, keCamContextCrawl);
        return VantorModule::HandleMessageWhenActive(id, data);
    }
    case kMsgOwnsCamera: {
        const uint32_t state = CurrentState();
        // Idle and move answer 0. The other states, and having no state at all, answer 1.
        return state == STATE_WALLIDLE || state == STATE_WALLMOVE ? 0 : 1;
    }
    case kMsgCueStartDone: {
        if (CurrentState() != STATE_WALLIDLE)
            return VantorModule::HandleMessageWhenActive(id, data);
        Vantor* hero = GetVantor();
        // During a spline turn or a cutscene snap the message is taken but has no effect, so the
        // turn camera stays registered and procedural updates stay held back.
        if (mbSplineTurning || (hero != nullptr && hero->GetCutsceneSnap()))
            return 1;
        if (mbSplineMode)
            VantorHurtHelper::UnregisterCamera(mhTurnCamera);
        else
            mbAllowProceduralUpdate = true;
        return 1;
    }
    case kMsgIdleToCrawlEnd:
        if (data != nullptr) {
            InitCrawlMoveTree(false);
            HandleIdleToCrawlAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
        }
        return 1;
    case kMsgVaultOut:
        PlayVaultOverOut();
        return 1;
    case kMsgUpdateCamAnim:
        if (data != nullptr)
            UpdateCamAnim(*static_cast<CrawlCamUpdateData*>(data));
        return 1;
    case kMsgProceduralUpdate:
        // Returning 1 here swallows the message, so the base module does not see it until the idle
        // cue has allowed it.
        if (!mbAllowProceduralUpdate)
            return 1;
        return VantorModule::HandleMessageWhenActive(id, data);
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

// Moves the crawl by one physics step and measures the velocity from the surface position before
// and after. The movement uses time scaled for the hero, but the division uses the unscaled step.
// With a step of 0.02, a time scale of 0.5 and a crawl speed of 4, the hero moves 0.04 and the
// velocity comes out as 2.
uint32_t VantorCrawl::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    if (data == nullptr)
        return 0;
    // EnterWallMove clears this, and UpdateWallMove leaves the turn blend alone until the first
    // step has set it again.
    mbPhysicsStepDone = true;
    const BXVector3 before = mSurfacePos;
    PrePhyWallCrawl(data->step * GLAPIGameObj::GetTimeScale(kSelf, nullptr));
    // The step time 0 leaves the velocity unknown on every axis.
    mVelocity = data->step > 0.0f ? (mSurfacePos - before) * (1.0f / data->step) : BXVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    return 1;
}

// An update that names a second owner is left unhandled. Otherwise the result depends on spline
// mode alone.
uint32_t VantorCrawl::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (data == nullptr || data->ownerB != kNoGameObjHandle)
        return 0;
    data->result = mbSplineMode ? 1 : 0;
    return 1;
}

// Stores the flag as well as returning it, so that it outlives the state it was worked out from.
uint32_t VantorCrawl::GetStateFlag()
{
    switch (CurrentState()) {
    case STATE_WALLTOJUMP:
        muiStateFlag = kStateFlagAirborne;
        break;
    case STATE_STANDUP:
        muiStateFlag = kStateFlagOnGround;
        break;
    // Between states the last flag is kept, so callers do not see the hero drop off the wall for a
    // moment.
    case kNoState:
        break;
    default:
        // An up vector with a Y below -0.9 lies within about 26 degrees of straight down. So -0.95
        // reports wall and ceiling together, while -0.5, a steep overhang, reports wall alone.
        muiStateFlag = mDisplayOri.GetUp().y < kfCeilingUpY ? kStateFlagWall | kStateFlagCeiling : kStateFlagWall;
        break;
    }
    return muiStateFlag;
}

uint32_t VantorCrawl::GetAlternateState()
{
    return mbSplineMode ? static_cast<uint32_t>(STATE_WALLTOJUMP) : 0u;
}

float VantorCrawl::GetStickTimeRatio() const
{
    return kfStickTimeScale * mfStateTimer;
}

float VantorCrawl::GetForwardSpeed() const
{
    // FLT_MAX is the marker HandlePhysicPreUpdate writes for a step of zero length. It must be
    // caught before the dot product, which would otherwise yield a huge or infinite speed. A known
    // velocity gives its share along the front: 3 when moving at 3 straight ahead, 0 when moving
    // sideways.
    const bool known = mVelocity.x != FLT_MAX && mVelocity.y != FLT_MAX && mVelocity.z != FLT_MAX;
    return known && mVelocity.IsValid() ? mVelocity * mSurfaceFront : 0.0f;
}

// A second call while the slow-down is running returns at once, so it neither restarts nor extends
// the timer. The timer's message in HandleMessage ends the slow-down.
void VantorCrawl::SetSlowed()
{
    if (mbSlowed)
        return;
    mbSlowed = true;
    if (muiSlowedTimer == kNoTimer)
        return;
    GLAPIGameObj::TimerReset(muiSlowedTimer);
    GLAPIGameObj::TimerSetInterval(muiSlowedTimer,
                                   VantorModule::ReadParamFloat(mpParamBlock, kuiBlockSlowedDuration, 0.0f));
    GLAPIGameObj::TimerStart(muiSlowedTimer);
}

// Places the crawl on a surface given by an orientation whose up is the surface normal and whose
// at is the front. Without a position the hero's own is used. A null orientation changes nothing.
void VantorCrawl::SetForceCrawlWithOri(const BXMatrix3* ori, const BXVector3* pos, bool switchNow)
{
    if (ori == nullptr)
        return;
    BUVector3 heroPos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &heroPos);
    mSurfacePos = pos != nullptr ? *pos : Row(heroPos);
    mDisplayOri = *ori;
    mSurfaceNormal = ori->GetUp();
    mSurfaceFront = ori->GetAt();
    mWantedFront = mSurfaceFront;
    // Lifts the position off the surface along the normal, so the normal has to be set first.
    mSurfacePos = mSurfacePos + mSurfaceNormal * kfSurfaceOffset;
    ResetSampleNormals(mSurfaceNormal);
    Vantor* hero = GetVantor();
    if (!switchNow || hero == nullptr || hero->GetMainModule() == this)
        return;
    // The entry state must be set before the switch is requested, because Activate reads it. A
    // crawl that is already the main module returns above and keeps its state.
    muiEntryState = STATE_WALLIDLE;
    hero->SafeSetNextMainModule(this);
}

// Sets the raw, smoothed, average and visual normals to the same value, so that smoothing does not
// start from the surface left behind.
void VantorCrawl::ResetSampleNormals(const BXVector3& normal)
{
    mFrontSampleNormal = normal;
    mBackSampleNormal = normal;
    mSmoothedFrontNormal = normal;
    mSmoothedBackNormal = normal;
    mAverageNormal = normal;
    mVisualNormal = normal;
}

void VantorCrawl::EnterWallIdle(uint32_t previous)
{
    InitCrawlIdleTree();
    InitCrawlCollision();
    // Coming from the move state, the damage environment already stored is kept. Other entries
    // have to look for one at the new position.
    if (previous != STATE_WALLMOVE)
        CheckDamageSurface(mSurfacePos, mSurfaceNormal);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextCrawl);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    if (gpAPIPhysic->GetMass(kSelf, nullptr) > 0.0f)
        gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    UpdateWallDetection();
    muiNextCue = kNoResourceHandle;
    // The hand is read before the cue is chosen, as it decides between the left and right
    // versions. Arriving from the air keeps the idle cue that is already set.
    mbLeftHandFront = IsLeftHandFront();
    if (previous != STATE_AIRTOWALL)
        muiIdleCue = mauiCues[mbLeftHandFront ? ANIM_IDLE_ENTER_LEFT : ANIM_IDLE_ENTER_RIGHT];
    mEnterNormal = mSurfaceNormal;
    UpdateCamera(false, true);
}

// Applies surface damage, plays the idle or the spline turn, then looks for a way out. A
// transition that is taken ends the step, so the spline search is not run for a state being left.
void VantorCrawl::UpdateWallIdle(float dt)
{
    UpdateSplineLoseAggro(dt);
    if (mhDamageEnvironment != kNoEnvironment)
        DamageSurfaceManager::ApplySurfaceDamage(GLAPIGameObj::GetGameObj(kSelf, nullptr), mhDamageEnvironment,
                                                 muiDamagePrimitive, mDamageContact);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The turn cooldown runs down just while no spline turn is playing.
    if (!mbSplineTurning) {
        mfTurnCooldown -= dt;
        PlayAnimWallIdle(nullptr);
    } else if (mIdleTree.GetPlaying(kBlenderIdle) == mauiCues[ANIM_SPLINE_TURN]) {
        // The turn's progress is the cue time divided by its length, so 0.6 of 1.2 seconds gives
        // 0.5. A cue without a length counts as finished, which also avoids a division by zero.
        const float duration = CueDuration(mauiCues[ANIM_SPLINE_TURN]);
        UpdateSpline180At(duration > 0.0f ? mIdleTree.GetTime(kBlenderIdle) / duration : 1.0f);
        UpdateCamera(true, true);
    } else {
        // The turn cue is not playing yet, so it is started here, and later steps follow its time
        // in the branch above.
        mIdleTree.Play(kBlenderIdle, AnimCuePlay(mauiCues[ANIM_SPLINE_TURN], kuiFlagsTurnCue));
    }
    // The full set of crawl transitions needs a free crawl: no spline, no floor crawl and no input
    // direction held from a spline. Otherwise the narrower wall idle set is used.
    const bool free = !mbSplineMode && !mbFloorCrawlMode && !mSplineInputDir.IsValid();
    if (hero->CheckTransition(free ? Vantor::CHECK_CRAWL : Vantor::CHECK_CRAWL_WALLIDLE, dt))
        return;
    if (CheckCeilingExits(dt))
        return;
    UpdateClosestSpline();
    RefreshMagnetTarget();
}

void VantorCrawl::ExitWallIdle(uint32_t next)
{
    if (mbSplineMode)
        VantorHurtHelper::UnregisterCamera(mhTurnCamera);
    Vantor* hero = GetVantor();
    // With no state to follow, the snap is left alone here. Deactivate clears it if another module
    // takes over.
    if (hero != nullptr && next != kNoState)
        hero->SetCutsceneSnap(false);
}

void VantorCrawl::EnterWallMove(uint32_t)
{
    InitCrawlCollision();
    mbPhysicsStepDone = false;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextCrawl);
    if (gpAPIPhysic->GetMass(kSelf, nullptr) > 0.0f)
        gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    gpAPIPhysic->CollidableFlagsAdd(kSelf, nullptr, kuiCollidableFlagMove);
    // Starts the turn layer at zero weight, so that an old turn pose does not show in the new
    // move.
    mMoveTree.BlenderSetFade(kBlenderTurnFade, 0.0f, 0.0f, 0);
    mEnterNormal = mSurfaceNormal;
    UpdateCamera(true, false);
}

void VantorCrawl::UpdateWallMove(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    UpdateWallCrawlAnim(dt);
    UpdateIntenseBlend(dt);
    // The turn blend waits for a physics step made in this state, as values from before it belong
    // to the earlier state.
    if (mbPhysicsStepDone)
        UpdateTurnBlend(dt);
    UpdateCamPoseBlend(dt);
    mfKeepTime -= dt;
    if (mbSplineMode) {
        UpdateSplineTransitionCam(dt);
        UpdateSplineLoseAggro(dt);
    }
    // Three cases follow. Floor crawl takes the closest spline directly as its magnet target and
    // may also go over to walking. A free crawl has its own transitions and refreshes the magnet
    // target. A spline crawl gets just the narrow wall idle set.
    if (mbFloorCrawlMode) {
        UpdateClosestSpline();
        mhMagnetTarget = mhClosestSpline;
        if (hero->CheckTransition(Vantor::CHECK_CRAWL_WALLIDLE, dt) || CheckWallToWalk(dt))
            return;
    } else if (!mbSplineMode && !mSplineInputDir.IsValid()) {
        if (hero->CheckTransition(Vantor::CHECK_CRAWL_WALLMOVE, dt))
            return;
        if (mSurfaceFront.y < kfFrontDownY && hero->GetLedgeRun().CheckLandOnLedge(dt))
            return;
        UpdateClosestSpline();
        RefreshMagnetTarget();
    } else if (hero->CheckTransition(Vantor::CHECK_CRAWL_WALLIDLE, dt)) {
        return;
    }
    CheckCeilingExits(dt);
}

void VantorCrawl::ExitWallMove(uint32_t)
{
    // The turn layer fades out over 0.1 seconds, while the intensity layer is cut at once.
    mMoveTree.BlenderSetFade(kBlenderTurnFade, 0.0f, kfTurnFadeOutTime, 0);
    mMoveTree.BlenderSetFade(kBlenderIntensity, 0.0f, 0.0f, 0);
    gpAPIPhysic->CollidableFlagsRemove(kSelf, nullptr, kuiCollidableFlagMove);
}

void VantorCrawl::EnterWallToWall(uint32_t)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextWallToWall);
}

bool VantorCrawl::CheckCeilingExits(float dt)
{
    Vantor* hero = GetVantor();
    // The ceiling test comes first, so the indoor transitions are not even checked on a wall or
    // floor. True means a transition was taken, and the idle state then ends its step.
    return hero != nullptr && PhysicUtil::IsCeiling(mSurfaceNormal, nullptr) &&
           hero->CheckTransition(Vantor::CHECK_CRAWL_WALLIDLE_INDOORS, dt);
}

// The active camera is told how the crawl moves.
void VantorCrawl::UpdateCamera(bool a, bool b) const
{
    if (gpAPILogic == nullptr)
        return;
    // Stays at this value if the camera manager gives no answer, in which case no notice is sent.
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle, &active);
    if (active == kNoGameObjHandle)
        return;
    // The receiver gets two 32-bit words of 0 or 1. Entering idle sends 0 and 1, entering move
    // sends 1 and 0, and a running spline turn sends 1 and 1.
    uint32_t notice[2] = {a ? 1u : 0u, b ? 1u : 0u};
    gpAPILogic->SendMessage(active, nullptr, kMsgCameraNotice, notice);
}

// The spline's record, read field by field.
void VantorCrawl::HandleStartSplineCrawl(const uint8_t* record)
{
    // The record arrives as plain bytes, and copying each field avoids relying on its alignment.
    std::memcpy(&mSplineInfo.mhSpline, record, sizeof(mSplineInfo.mhSpline));
    std::memcpy(&mSplineInfo.mhCamera, record + kuiSplineInfoCamera, sizeof(mSplineInfo.mhCamera));
    std::memcpy(&mSplineInfo.mfSpeedFactor, record + kuiSplineInfoSpeed, sizeof(mSplineInfo.mfSpeedFactor));
    std::memcpy(&mSplineInfo.muiFlags, record + kuiSplineInfoFlags, sizeof(mSplineInfo.muiFlags));
    mSplineInfo.mbStartIsVent = record[kuiSplineInfoStartVent];
    mSplineInfo.mbEndIsVent = record[kuiSplineInfoEndVent];
    mbSplineMode = true;
    Vantor* hero = GetVantor();
    // Without a running main module the mode and record are just stored. Activate then finds
    // spline mode set and no previous module, and starts the spline crawl itself.
    if (hero == nullptr || hero->GetMainModule() == nullptr)
        return;
    StartSplineWallCrawl();
}
