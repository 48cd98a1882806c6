/*
 * Carries the hero to a target ghost as a module with its own states, each bound in the
 * constructor to enter, update and exit functions. Activate works out the surface the rush starts
 * from, switches off gravity and requests a detach or MoveIn; control then normally runs through
 * Move and MoveOut to a landing, a fall, a wall run or another MoveIn. The next, target and final
 * ghosts steer that path: a pending next ghost or a final ghost turns the end of one hop into the
 * start of another. Elapsed time, compared with the end times of the chosen moves, drives the
 * changes. Deactivate undoes the selector, camera and collision settings and applies the exit
 * velocity.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kOutdoorContext = 0;
constexpr uint32_t kIndoorContext = 1;

// The hero effect block and the move block.
constexpr uint32_t kEffectParamsName = 0x8F0C90F3;
constexpr uint32_t kMoveBlockTypeId = 0xCA7BC53A;
constexpr uint32_t kOutdoorMovesName = 0x0E75F8D1;
constexpr uint32_t kIndoorMovesName = 0x24B0CD33;
constexpr size_t kStartCueOffset = 44;

// Situation bits of the module the rush starts from.
constexpr uint32_t kFlagGround = 0x1;
constexpr uint32_t kFlagAir = 0x8;
constexpr uint32_t kFlagWall = 0x80;
constexpr uint32_t kFlagPerched = 0x800;
constexpr uint32_t kFlagCrawl = 0x2000;
constexpr uint32_t kFlagWallIdle = 0x8000;
// Target kinds during whose In no web attack starts.
constexpr uint32_t kNoWebAttackKinds[] = {0, 1, 6};
// Ghost kinds that start the rush as an interaction.
constexpr uint32_t kInteractionKinds[] = {0, 11};

// The hero's action lists: rush start and end, and the chained MoveIn.
constexpr uint32_t kStartActionsOffset = 16;
constexpr uint32_t kEndActionsOffset = 20;
constexpr uint32_t kChainActionsOffset = 124;

// The rush camera's registration and its release (any priority and layer).
constexpr uint32_t kRushCameraPriority = 7;
constexpr uint32_t kRushCameraLayer = 0;
constexpr uint32_t kAnyCameraPriority = 14;
constexpr uint32_t kAnyCameraLayer = 3;
constexpr uint8_t kCameraTransition = 3;

// Physics contexts: moved by the rush, and after it.
constexpr uint32_t kMovingContext = 12;
constexpr uint32_t kAfterContext = 6;

// The start cue of the camera holder.
constexpr float kfStartCueBlend = 0.2f;
constexpr float kfRandRange = 32767.0f;

// HACKWait lasts until the third update.
constexpr uint32_t kHackWaitFrames = 2;

// The select-lock byte of a target.
constexpr uint8_t kSelectLockHand = 2;

// Shorter rushes show no selection effects.
constexpr float kfSelectFXMinRush = 5.0f;

// A chained hop goes on when the next target lies this steeply above.
constexpr float kfSteepHop = 0.8f;

constexpr uint32_t kSwingInput = 54;
constexpr uint32_t kInputMask = 0x80;

// Answer bytes are preset to this before a query is sent, so a receiver that writes nothing counts
// as a no. A different value counts as a yes.
constexpr uint8_t kAnswerNo = 0;
// The hero's current action for the emotion system: a web rush.
constexpr uint8_t kEmotionActionWebRush = 5;
// Requested when the rush cannot or must not go on: no travel could be selected, or an interaction
// was found at the end of Move.
constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;

using MessageUtil::Post;
using MessageUtil::Send;

// No finite position compares equal to this, so the constructor can use it for a camera target
// that has not been set.
BXVector3 Infinite()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BXVector3(inf, inf, inf);
}

bool IsWallLand(uint8_t land)
{
    return land == WEBRUSHLAND_WALL_A || land == WEBRUSHLAND_WALL_B;
}

} // namespace

VantorWebRush::VantorWebRush() : VantorModule(STATE_COUNT, 1)
{
    // A null slot means that the state has no function for that step. STATE_CRAWLDETACH has just
    // an enter function, and STATE_HACKWAIT has no exit.
    SetStateFn(STATE_MOVEIN, static_cast<StepFn>(&VantorWebRush::UpdateMoveIn),
               static_cast<TransitionFn>(&VantorWebRush::EnterMoveIn),
               static_cast<TransitionFn>(&VantorWebRush::ExitMoveIn), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&VantorWebRush::UpdateMove),
               static_cast<TransitionFn>(&VantorWebRush::EnterMove),
               static_cast<TransitionFn>(&VantorWebRush::ExitMove), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVEOUT, static_cast<StepFn>(&VantorWebRush::UpdateMoveOut),
               static_cast<TransitionFn>(&VantorWebRush::EnterMoveOut),
               static_cast<TransitionFn>(&VantorWebRush::ExitMoveOut), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LEDGERUN, static_cast<StepFn>(&VantorWebRush::UpdateLedgeRun),
               static_cast<TransitionFn>(&VantorWebRush::EnterLedgeRun),
               static_cast<TransitionFn>(&VantorWebRush::ExitLedgeRun), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALLRUN, static_cast<StepFn>(&VantorWebRush::UpdateWallRun),
               static_cast<TransitionFn>(&VantorWebRush::EnterWallRun),
               static_cast<TransitionFn>(&VantorWebRush::ExitWallRun), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_CRAWLDETACH, nullptr, static_cast<TransitionFn>(&VantorWebRush::EnterCrawlDetach), nullptr,
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LAND, static_cast<StepFn>(&VantorWebRush::UpdateLand),
               static_cast<TransitionFn>(&VantorWebRush::EnterLand),
               static_cast<TransitionFn>(&VantorWebRush::ExitLand), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_HACKWAIT, static_cast<StepFn>(&VantorWebRush::UpdateHACKWait),
               static_cast<TransitionFn>(&VantorWebRush::EnterHACKWait), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // Empty slots must hold kNoGameObjHandle from the start: the splat message and the rope test
    // in UpdateMoveIn compare against it to tell whether something is there.
    std::fill(std::begin(mahWebRopes), std::end(mahWebRopes), kNoGameObjHandle);
    std::fill(std::begin(mahWebSplats), std::end(mahWebSplats), kNoGameObjHandle);
    mNextGhost.Invalidate();
    mPreviousGhost.Invalidate();
    mTargetGhost.Invalidate();
    mStackedGhost.Invalidate();
    mLastGhost.Invalidate();
    mFinalGhost.Invalidate();
    mvCameraTarget = Infinite();
    mpEffectParams = VantorHurtHelper::FindParamBlock(kEffectParamsName);
    InitSelectFX();
    mhRushSpline = kSelf;
    mhRushCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kRushCameraName);
}

// --- Start type -------------------------------------------------------------------------------

uint32_t VantorWebRush::FindStartType(VantorModule* previous) const
{
    // The ghost kind wins over the previous module: an interaction kind gives kSurfaceInteraction
    // whatever situation the hero comes from. The next ghost is read because EnterMoveIn has not
    // yet swapped it in as the target.
    const WebRushGhost& next = mNextGhost;
    if (std::find(std::begin(kInteractionKinds), std::end(kInteractionKinds), next.Type) !=
        std::end(kInteractionKinds))
        return kSurfaceInteraction;
    if (previous == nullptr)
        return kSurfaceAir;
    // The bits are tested in a fixed order and the first match decides. Flags 0x88, air and wall
    // together, give kSurfaceAir because air is tested before wall. Reordering the tests changes
    // the result for modules that set several bits.
    const uint32_t flags = previous->GetStateFlag();
    if ((flags & kFlagAir) != 0)
        return kSurfaceAir;
    if ((flags & kFlagGround) != 0)
        return kSurfaceGround;
    // Wall alone (0x80) gives kSurfaceWall. With the idle bit as well (0x8080) the hero's wall
    // idle module picks the side, and a missing hero falls to the right side.
    if ((flags & kFlagWall) != 0) {
        if ((flags & kFlagWallIdle) == 0)
            return kSurfaceWall;
        const Vantor* hero = GetVantor();
        return hero != nullptr && hero->GetWallIdle().IsWallLeft() ? kSurfaceWallIdleLeft : kSurfaceWallIdleRight;
    }
    // The perched bit does not tell a ledge from other perches, so the module type decides.
    if ((flags & kFlagPerched) != 0) {
        const uint32_t type = previous->GetModuleType();
        return type == Vantor::VNMODULE_PERCH || type == Vantor::VNMODULE_LEDGERUN ? kSurfaceLedge : kSurfacePerch;
    }
    // Flags that match none of the tests are treated as a start from the air.
    return (flags & kFlagCrawl) != 0 ? kSurfaceCrawl : kSurfaceAir;
}

// --- Activation -------------------------------------------------------------------------------

void VantorWebRush::Activate(LogicModuleEnabled_MsgData& data)
{
    const uint32_t context = PlayerData::smPlayerInfo.muiPlayerContext;
    if (context == kOutdoorContext)
        AmbianceManager::StopUpdatingAmbiance();
    if (VantorWebRushSelector* selector = Selector())
        selector->SetRushBackAllowed(false);
    // Deactivate reads mbLanded: if it is still 0 then, the camera holder is told to stop the
    // second animation that may be started below.
    mbSelectorReleased = 0;
    mbLanded = 0;
    muiStateFlags = kStateFlagsActive;
    mSelectFX[0].mhInstance = kNoGameObjHandle;
    mSelectFX[2].mhInstance = kNoGameObjHandle;
    mbStackedChain = 0;
    // Context 1 takes the indoor moves and other values take the outdoor ones. The result can be
    // null, which is tested before the curve and the cue are read from it.
    mpMoveParams = WebRushMoveParams::FindTypedBlock(context == kIndoorContext ? kIndoorMovesName : kOutdoorMovesName, kMoveBlockTypeId);
    // Deactivate applies this velocity to the hero, so a rush that never sets it leaves the hero
    // at rest.
    mvExitVelocity = BXVector3(0.0f, 0.0f, 0.0f);
    // UpdateHACKWait activates with no previous module. The null pointer survives the cast, and
    // FindStartType then answers air unless the next ghost is an interaction.
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    mInMove.eSurface = FindStartType(previous);
    mbFromStagedEvent = previous != nullptr && previous->GetModuleType() == Vantor::VNMODULE_STAGEDEVENT ? 1 : 0;
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebShot().ForceStopRecharge();

    // No gravity while the rush carries the hero.
    if (gpAPIPhysic != nullptr) {
        // The current parameters are read first so that gravity is the one value that changes in
        // the block written back.
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    mTargetGhost.Invalidate();
    EnableWebRushCollisions(true);
    Send(mhRushCamera, CameraWebRush::kMsgStep3drAnimated, nullptr);
    // Off a crawl the hero first detaches from its surface.
    const bool crawling = mInMove.eSurface == kSurfaceWall || mInMove.eSurface == kSurfaceCrawl;
    SetNextState(crawling ? STATE_CRAWLDETACH : STATE_MOVEIN, 0);

    // The camera answers in a byte of its own, then takes a fresh record.
    uint8_t allowed = kAnswerNo;
    Send(mhRushCamera, CameraMsg::kMayRegister, &allowed);
    if (allowed != kAnswerNo) {
        const RegisterCamData request{kRushCameraPriority, kRushCameraLayer, mhRushCamera, kCameraTransition};
        Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kRegister, &request, sizeof(request));
    }
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kStartActionsOffset, hero->GetHandle());

    // The curve is reset before the early return, so an indoor rush or one without a move block
    // does not keep the curve of the last rush.
    mProgressCurve = Curve();
    if (context == kIndoorContext || mpMoveParams == nullptr)
        return;
    mProgressCurve.Initialize(reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpMoveParams) +
                                                                   WebRushMoveParams::kProgressCurveOffset),
                              *mpMoveParams);
    const uint32_t cueName = mpMoveParams->ReadField<uint32_t>(kStartCueOffset, kNoResourceHandle);
    mhStartCue = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cueName)
                                          : kNoResourceHandle;
    // The steps from here on serve just the start cue, so a missing cue ends Activate without
    // harming the rush, which is already set up.
    if (mhStartCue == kNoResourceHandle)
        return;
    CameraHolder::CameraAnimRequest request{};
    request.mPlay.muiCue = mhStartCue;
    request.mPlay.mfTransitionTime = kfStartCueBlend;
    const float duration = gpAPIAnimation != nullptr ? gpAPIAnimation->AnimationGetDuration(AnimUtil::GetCueFirstAnim(mhStartCue)) : 0.0f;
    // Starts the cue at a random point of its first animation. With a duration of 4.0 and a Rand()
    // result of 16384, the start time is 4.0 * 16384 / 32767, about 2.0. Without the animation API
    // the duration is 0 and the cue starts at its beginning.
    request.mPlay.mfStartTime = duration * static_cast<float>(MathUtil::smRandGen.Rand()) / kfRandRange;
    request.mhRequester = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
    Send(PlayerData::smPlayerInfo.mhCameraHolder, CameraHolder::kMsgPlaySecondAnim, &request);
}

void VantorWebRush::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext)
        AmbianceManager::ResumeUpdatingAmbiance();
    mhLedgeSpline = kNoGameObjHandle;
    muiChainCount = 0;
    VantorWebRushSelector* selector = Selector();
    if (selector != nullptr)
        selector->SetRushMovingIn(false);
    uint8_t off = 0;
    Send(mhRushCamera, CameraWebRush::kMsgInputLock, &off);
    mbStackedChain = 0;
    KillWebRushFX();
    if (selector != nullptr) {
        selector->SetContextualFirst(true);
        selector->SetRushBackAllowed(true);
    }
    mTargetGhost.Invalidate();
    Vantor* hero = GetVantor();
    // The next module is recognised by its address inside the hero. The last ghost's object is
    // told that it is no longer the target just for a rush back, and this must happen before
    // mLastGhost is invalidated below.
    const bool toRushBack = hero != nullptr && data.mpNextModule == &hero->GetWebRushBack();
    if (toRushBack && mLastGhost.IsValid())
        TellNoLongerTarget(mLastGhost);
    mLastGhost.Invalidate();
    KillRopes();
    KillWebSplats();
    const RegisterCamData release{kAnyCameraPriority, kAnyCameraLayer, mhRushCamera, kCameraTransition};
    Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kUnregister, &release, sizeof(release));
    EnableWebRushCollisions(false);
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kEndActionsOffset, hero->GetHandle());
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, mvExitVelocity);
    if (mbLanded == 0)
        Send(PlayerData::smPlayerInfo.mhCameraHolder, CameraHolder::kMsgStopSecondAnim, nullptr);
    // Clearing the handle after the kill also makes a late kMsgTimerEvent fall through to the base
    // class instead of releasing the selector.
    if (mhSelectLockTimer != kNoGameObjHandle) {
        GLAPIGameObj::TimerStop(mhSelectLockTimer);
        GLAPIGameObj::TimerKill(mhSelectLockTimer);
        mhSelectLockTimer = kNoGameObjHandle;
    }
}

// --- MoveIn -----------------------------------------------------------------------------------

void VantorWebRush::EnterMoveIn(uint32_t previous)
{
    mfCutRatio = std::numeric_limits<float>::max();
    mfTravelled = 0.0f;
    // The moving context is set on entry and replaced by the after context in the state's exit
    // function. Move and MoveOut pair the two in the same way.
    SetPhysicContext(kMovingContext);
    StopHero();
    // This must come before the code below, which reads the end type, landing and cut mode from
    // mTargetGhost. Activate has invalidated that ghost at the start of a rush.
    SwapGhostToNext();
    // A true result ends the entry here, before an end type, travels or a spline are set up for
    // this hop.
    if (CheckCustomModule(kMsgCustomMoveIn))
        return;
    mOutMove.eSurface = FindEndType(mTargetGhost);
    // A ceiling landing marks the selector as moving in and locks the camera input. Deactivate
    // resets both, so they cannot outlast the rush.
    if (mTargetGhost.Land == WEBRUSHLAND_CEILING) {
        if (VantorWebRushSelector* selector = Selector())
            selector->SetRushMovingIn(true);
        uint8_t on = 1;
        Send(mhRushCamera, CameraWebRush::kMsgInputLock, &on);
    }
    // A hop chained from MoveOut keeps the camera as it is, and indoors the camera is not aimed
    // here at all. The second argument is true for wall to ceiling; the crawl to ceiling case is
    // handled by the animation event in HandleAnimEvent.
    if (previous != STATE_MOVEOUT && PlayerData::smPlayerInfo.muiPlayerContext != kIndoorContext)
        InitMoveCamToward(false, mInMove.eSurface == kSurfaceWall && mTargetGhost.Land == WEBRUSHLAND_CEILING);
    KillWebRushFX();
    // A bounce is an entry from one of the rush's own states, as opposed to a fresh start or a
    // restart out of MoveIn itself.
    const bool bounce = previous == STATE_MOVEOUT || previous == STATE_LEDGERUN || previous == STATE_WALLRUN;
    // Travels have to be selected before the spline and the animation are made. If none can be,
    // the rush leaves before creating either.
    if (!SelectInAndAllTravels(bounce, previous)) {
        SetNextState(kLeaveState, 0);
        return;
    }
    CreateMoveSpline(nullptr);
    PlayMoveStartAnim();
    mfElapsed = 0.0f;
    mfTravelStart = 0.0f;
    mfHeightOffset = 0.0f;
    // An entry of -1 means that there is no in move to play, so Move is requested at once.
    if (mInMove.iEntry == -1)
        SetNextState(STATE_MOVE, 0);
    // Tested after the missing entry, so when both conditions hold the wall run is the last state
    // requested.
    if (mInMove.eSurface == kSurfaceWallToWallLeft || mInMove.eSurface == kSurfaceWallToWallRight)
        SetNextState(STATE_WALLRUN, 0);
    // The length is that of the spline created above. A spline of exactly 5.0 still shows the
    // effects, and they go to the final ghost when the rush continues to one.
    if (GetSplineLength() >= kfSelectFXMinRush)
        StartSelectionAppliedFX(mbUseFinalGhost != 0 ? mFinalGhost : mTargetGhost);
    mbFromStagedEvent = 0;
    // With this lock the selector stays restricted and is marked as not released. The select-lock
    // timer message later clears CutMode and lifts the restriction through SetSelectorReleased.
    if (mTargetGhost.CutMode == kSelectLockHand) {
        if (VantorWebRushSelector* selector = Selector()) {
            selector->SetContextualFirst(false);
            selector->SetRushBackAllowed(false);
        }
        mbSelectorReleased = 0;
    }
}

void VantorWebRush::UpdateMoveIn(float dt)
{
    UpdateMoveInfo(dt);
    if (mfElapsed < mInMove.fEndTime) {
        UpdateSelectorAndCut(dt);
        // While the in move still plays, a web attack may start unless the target is of kind 0, 1
        // or 6 or one of the rope slots is in use.
        const bool quiet = std::find(std::begin(kNoWebAttackKinds), std::end(kNoWebAttackKinds),
                                     mTargetGhost.Type) != std::end(kNoWebAttackKinds);
        const bool roping = std::any_of(std::begin(mahWebRopes), std::end(mahWebRopes),
                                        [](GameObjHandle rope) { return rope != kNoGameObjHandle; });
        if (!quiet && !roping)
            if (Vantor* hero = GetVantor())
                hero->GetCombat().CheckWebAttack(dt);
        return;
    }
    // From here the in move is over, and the order of the tests matters: a wall landing goes to
    // Move before the tests for a chained hop, so it does not restart MoveIn.
    if (IsWallLand(mTargetGhost.Land)) {
        SetNextState(STATE_MOVE, 0);
        return;
    }
    // An airborne stacked target is just passed through: the final ghost becomes the next one and
    // MoveIn starts again, skipping Move and MoveOut.
    if (mTargetGhost.AirborneStacked != 0 && mbUseFinalGhost != 0) {
        SetNextGhost(mFinalGhost, false, nullptr, false);
        RestartMoveIn();
        return;
    }
    if (mbNextPending != 0 && mNextGhost.AirborneStacked != 0) {
        // After normalizing, y is the sine of the climb angle. A next target 3 across and 5 up
        // gives 5 / 5.83, about 0.86, and the hop goes on at once; 3 across and 3 up gives about
        // 0.71, and the current hop is finished first.
        BXVector3 toNext = mNextGhost.LandPos.GetPos() - PlayerData::GetHeroPos().GetTranslation();
        toNext.TryNormalize();
        if (toNext.y > kfSteepHop) {
            RestartMoveIn();
            return;
        }
    }
    // A ceiling target is landed on straight from the in move, with no Move or MoveOut between.
    if (mTargetGhost.Land == WEBRUSHLAND_CEILING) {
        SetNextState(STATE_LAND, 0);
        return;
    }
    SetNextState(STATE_MOVE, 0);
}

void VantorWebRush::ExitMoveIn(uint32_t)
{
    // The next travel starts where the in move ends. UpdateMove advances the same field after each
    // mid move.
    mfTravelStart = mInMove.fEndTime;
    SetPhysicContext(kAfterContext);
    StopHero();
}

void VantorWebRush::RestartMoveIn()
{
    // The hero is in flight when a hop is chained, so the new MoveIn starts from the air. This
    // must be set before the state change, which can run EnterMoveIn at once and reads the surface
    // there.
    mInMove.eSurface = kSurfaceAir;
    GoToState(STATE_MOVEIN);
}

// Sets the state, or re-enters it at once when it runs already.
void VantorWebRush::GoToState(uint32_t state)
{
    // RestartMoveIn depends on this branch: it is called while MoveIn is running, and the hop
    // needs EnterMoveIn to run again for the new ghost.
    if (GetCurrentState(0) == state && gpAPILogic != nullptr) {
        SetNextState(state, 0);
        gpAPILogic->ForceStateTransition();
        return;
    }
    SetNextState(state, 0);
}

// --- Move -------------------------------------------------------------------------------------

void VantorWebRush::EnterMove(uint32_t)
{
    if (CheckCustomModule(kMsgCustomMove))
        return;
    SetPhysicContext(kMovingContext);
    muiMidIndex = 0;
    mbPlayNextMid = 1;
    // Without mid moves there is nothing to wait for, so the next state is requested on entry. The
    // index tests in UpdateMove keep an empty list from being read.
    if (maMidMoves.IsEmpty())
        MoveChangeToNextState();
    EmotionMatrixData::sActionCurrent = kEmotionActionWebRush;
}

void VantorWebRush::UpdateMove(float dt)
{
    // mbPlayNextMid starts each mid move once. With end times 0.5 and 0.9, the first update plays
    // move 0; at 0.5 the index becomes 1 and the following update plays move 1; at 0.9 the index
    // reaches the count of 2 and the state changes. At most one mid move is finished per update.
    if (mbPlayNextMid != 0 && muiMidIndex < maMidMoves.GetCount())
        PlayMoveAnim(maMidMoves[muiMidIndex]);
    mbPlayNextMid = 0;
    UpdateMoveInfo(dt);
    if (muiMidIndex < maMidMoves.GetCount() && mfElapsed >= maMidMoves[muiMidIndex].fEndTime) {
        mfTravelStart = maMidMoves[muiMidIndex].fEndTime;
        mbPlayNextMid = 1;
        ++muiMidIndex;
        if (muiMidIndex >= maMidMoves.GetCount())
            MoveChangeToNextState();
    }
    UpdateSelectorAndCut(dt);
}

void VantorWebRush::ExitMove(uint32_t)
{
    SetPhysicContext(kAfterContext);
    StopHero();
    KillRopes();
    KillWebSplatObj(0);
}

void VantorWebRush::MoveChangeToNextState()
{
    // An interaction at the target takes over from the rush, so MoveOut is skipped.
    if (CheckWebRushInteraction()) {
        SetNextState(kLeaveState, 0);
        return;
    }
    GoToState(STATE_MOVEOUT);
}

// --- MoveOut ----------------------------------------------------------------------------------

void VantorWebRush::EnterMoveOut(uint32_t)
{
    if (CheckCustomModule(kMsgCustomMoveOut))
        return;
    bool flipped = false;
    if (IsWallLand(mTargetGhost.Land)) {
        BUVector3 front(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &front, nullptr);
        // The sign tells which side of the landing the camera faces. A left wall idle with a dot
        // of 0.3 becomes a right one, and flipped then forces a new out move below. A dot of
        // exactly 0 keeps the side.
        const float dot = BXVector3(front) * mTargetGhost.LandOri.GetRight();
        const uint32_t surface = mOutMove.eSurface;
        if (surface == kSurfaceWallIdleLeft && dot > 0.0f)
            mOutMove.eSurface = kSurfaceWallIdleRight;
        else if (surface == kSurfaceWallIdleRight && dot < 0.0f)
            mOutMove.eSurface = kSurfaceWallIdleLeft;
        flipped = surface != mOutMove.eSurface;
    }
    SetPhysicContext(kMovingContext);
    KillWebRushFX();
    // The out move chosen earlier no longer fits when the rush goes on to another ghost, has no
    // row or has changed sides. The total time is set to the elapsed time first, which drops the
    // rest of the old plan before SelectOut runs.
    if (mbUseFinalGhost != 0 || mbNextPending != 0 || mOutMove.iEntry == WebRushMoveParams::kNoRow || flipped) {
        mfTotalTime = mfElapsed;
        SelectOut(0.0f, GetSplineLength());
    }
    PlayOutAnim();
    // A chained MoveIn starts from the surface this move ends on. The copy has to follow the side
    // change and SelectOut, since it must carry the final choice.
    mInMove.eSurface = mOutMove.eSurface;
    if (mOutMove.eSurface == kSurfacePerch && mbUseFinalGhost == 0)
        Send(mhRushCamera, CameraWebRush::kMsgStepAnimated, nullptr);
}

void VantorWebRush::UpdateMoveOut(float dt)
{
    UpdateMoveInfo(dt);
    if (mfElapsed >= mfTotalTime)
        MoveOutChangeToNextState();
    UpdateSelectorAndCut(dt);
}

void VantorWebRush::ExitMoveOut(uint32_t)
{
    SetPhysicContext(kAfterContext);
    mbStackedChain = 0;
}

void VantorWebRush::MoveOutChangeToNextState()
{
    // With no further ghost the rush ends here: an air landing falls, an outdoor wall landing with
    // the swing input held runs on the wall, and the rest go to STATE_LAND. With a further ghost
    // it becomes a ledge run or a new MoveIn.
    uint32_t next = STATE_LAND;
    if (mbNextPending == 0 && mbUseFinalGhost == 0) {
        if (mTargetGhost.Land == WEBRUSHLAND_AIR) {
            TransitionToFall(mOutMove.eSurface);
            return;
        }
        // A missing input API counts as not pressed.
        const bool swing = gpAPIInput != nullptr && gpAPIInput->GetInput(kSwingInput, kInputMask) != 0.0f;
        if (IsWallLand(mTargetGhost.Land) && PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext && swing) {
            // The run starts on the landing wall, its normal the landing up.
            if (Vantor* hero = GetVantor())
                hero->GetWallRun().ForceWallRun(mTargetGhost.LandPos.GetPos(), mTargetGhost.LandOri.GetUp());
            return;
        }
    } else {
        // The ledge run is tested before the final ghost is made the next one, so this path leaves
        // the ghosts unchanged.
        if (mbUseFinalGhost != 0 &&
            (mOutMove.eSurface == kSurfaceLedgeRunLeft || mOutMove.eSurface == kSurfaceLedgeRunRight)) {
            GoToState(STATE_LEDGERUN);
            return;
        }
        // A valid stacked ghost keeps the final ghost from being promoted here; the code below
        // then requests MoveIn without changing the next ghost.
        if (mbUseFinalGhost != 0 && mFinalGhost.IsValid() && !mStackedGhost.IsValid()) {
            SetNextGhost(mFinalGhost, true, nullptr, false);
            // mTargetGhost is still the ghost just reached, since the swap happens on entering
            // MoveIn. If its object answers yes, the hop stops here: no state is requested and the
            // chain actions are not sent.
            if (HasLiveObject(mTargetGhost)) {
                uint8_t landed = kAnswerNo;
                Send(mTargetGhost.Register.LinkedObject, kMsgHopEnd, &landed);
                if (landed != kAnswerNo)
                    return;
            }
        }
        next = STATE_MOVEIN;
        if (Vantor* hero = GetVantor())
            VantorHurtHelper::SendActions(hero->GetArgsRef(), kChainActionsOffset, hero->GetHandle());
    }
    GoToState(next);
}

// --- HACKWait ---------------------------------------------------------------------------------

void VantorWebRush::EnterHACKWait(uint32_t)
{
    muiWaitFrames = kHackWaitFrames;
}

void VantorWebRush::UpdateHACKWait(float)
{
    // The counter goes from 2 to 1 to 0 over two updates, and the third one finds it at 0 and
    // activates.
    if (muiWaitFrames != 0) {
        --muiWaitFrames;
        return;
    }
    // There is no previous module to pass on, so the start surface comes from the next ghost or
    // defaults to air.
    LogicModuleEnabled_MsgData enabled{nullptr};
    Activate(enabled);
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t VantorWebRush::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSpawnSplat:
        // A repeated message keeps the splat already in slot 0 and is still reported as handled.
        if (mahWebSplats[0] == kNoGameObjHandle)
            SpawnWebSplatObj(0);
        return 1;
    case kMsgWantedLandDistance:
        if (data == nullptr)
            return 0;
        // The default is a lower bound: a smaller requested distance is raised to it.
        mfWantedLandDistance = std::max(*static_cast<const float*>(data), kfDefaultWantedLandDistance);
        return 1;
    case kMsgTimerEvent: {
        // Events from other timers, or arriving when no lock timer runs, go on to the base class.
        if (data == nullptr || mhSelectLockTimer == kNoGameObjHandle ||
            *static_cast<const uint32_t*>(data) != mhSelectLockTimer)
            break;
        GLAPIGameObj::TimerStop(mhSelectLockTimer);
        GLAPIGameObj::TimerKill(mhSelectLockTimer);
        mhSelectLockTimer = kNoGameObjHandle;
        // With the lock gone from the target, the selector gets back contextual selection and the
        // rush back that EnterMoveIn had withheld.
        mTargetGhost.CutMode = 0;
        SetSelectorReleased();
        return 1;
    }
    default:
        break;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorWebRush::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlaceAtEnd: {
        const BUVector3 up = mTargetGhost.LandOri.GetUp();
        const BUVector3 at = mTargetGhost.LandOri.GetAt();
        const BUVector3 position = GetEndPos(mTargetGhost);
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &position);
        return 1;
    }
    case kMsgGetTargetObject:
        if (data == nullptr)
            return 0;
        *static_cast<uint32_t*>(data) = GetHeadingGhost().Register.Object;
        return 1;
    case kMsgGetDestination: {
        if (data == nullptr)
            return 0;
        // An invalid ghost is reported as kNoGameObjHandle. Previous carries the current target,
        // not mPreviousGhost.
        auto* destination = static_cast<CurrentDestinationGhost_MsgData*>(data);
        destination->Destination = mFinalGhost.IsValid() ? mFinalGhost.Register.Object : kNoGameObjHandle;
        destination->Previous = mTargetGhost.IsValid() ? mTargetGhost.Register.Object : kNoGameObjHandle;
        return 1;
    }
    case kMsgFall:
        TransitionToFall(mOutMove.eSurface);
        return 1;
    // An active rush reports that it is not busy.
    case kMsgIsBusy:
        if (data == nullptr)
            return 0;
        *static_cast<bool*>(data) = false;
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t VantorWebRush::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionLandPoint)
        return VantorModule::HandleAction(context);
    mbActionLandPointSet = 1;
    // The land point is not copied: the pointer refers to the data right behind the action's
    // header, so it is valid just as long as the action's memory is.
    mActionLandPoint = reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(
        reinterpret_cast<const uint8_t*>(action) + BaseArgs::kHeaderSize);
    return 1;
}

uint32_t VantorWebRush::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventCameraSetUp)
        return VantorModule::HandleAnimEvent(data);
    // The event aims the camera with the first argument true, where EnterMoveIn passes false.
    InitMoveCamToward(true, mInMove.eSurface == kSurfaceCrawl && mTargetGhost.Land == WEBRUSHLAND_CEILING);
    return 1;
}

// --- Helpers ----------------------------------------------------------------------------------

const WebRushGhost& VantorWebRush::GetHeadingGhost() const
{
    // A pending next ghost comes first, then a valid final ghost, then the target. The target is
    // returned without a validity check, so callers may get an invalid ghost.
    if (mbNextPending != 0)
        return mNextGhost;
    return mFinalGhost.IsValid() ? mFinalGhost : mTargetGhost;
}

uint32_t VantorWebRush::GetLandKind() const
{
    // The kind is reported while the landing state runs on a valid target; at other times the
    // answer is kNoLandKind.
    return GetCurrentState(0) == STATE_LAND && mTargetGhost.IsValid() ? mTargetGhost.Type : kNoLandKind;
}

VantorWebRushSelector* VantorWebRush::Selector() const
{
    // Returns null without a hero, so callers have to test the result.
    Vantor* hero = GetVantor();
    return hero != nullptr ? &hero->GetWebRushSelector() : nullptr;
}

void VantorWebRush::SetSelectorReleased()
{
    if (VantorWebRushSelector* selector = Selector()) {
        selector->SetContextualFirst(true);
        selector->SetRushBackAllowed(true);
    }
    // Set even when there is no selector to change.
    mbSelectorReleased = 1;
}

void VantorWebRush::SetPhysicContext(uint32_t context) const
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, context);
}

void VantorWebRush::StopHero() const
{
    if (gpAPIPhysic == nullptr)
        return;
    const BUVector3 zero(0.0f, 0.0f, 0.0f);
    // Both velocities are cleared, so the hero neither drifts nor spins on when a state takes over
    // or lets go.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, zero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, zero);
}

void VantorWebRush::KillRopes()
{
    // Taken by reference so that the slots themselves are emptied; a stale handle would keep
    // blocking web attacks in UpdateMoveIn.
    for (GameObjHandle& rope : mahWebRopes) {
        WebRope::KillRope(rope, 0);
        rope = kNoGameObjHandle;
    }
}

bool VantorWebRush::HasLiveObject(const WebRushGhost& ghost)
{
    const GameObjHandle object = ghost.Register.LinkedObject;
    // The handle is tested first, so IsKilled is not asked about an empty one.
    return object != kNoGameObjHandle && !GLAPIGameObj::IsKilled(object, nullptr);
}

void VantorWebRush::TellNoLongerTarget(const WebRushGhost& ghost) const
{
    if (HasLiveObject(ghost))
        Send(ghost.Register.LinkedObject, kMsgNoLongerTarget, nullptr);
}
