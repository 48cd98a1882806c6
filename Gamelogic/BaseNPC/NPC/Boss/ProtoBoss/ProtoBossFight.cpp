// The prototype boss's fight: the phase layer (intro, phases 1 to 5, the
// explosion) and the action layer (idle, launches, taunt, cry, the hero on
// its back).
#include <cmath>
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using StepFn = BaseObject::StepFn;
using TransitionFn = BaseObject::TransitionFn;
constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;

// Launch steps last at least this long.
constexpr float kfLaunchStepTime = 2.0f;
// Phase 2 starts with missiles: their timer starts far past any cool-down.
constexpr float kfMissilesFirstTimer = 3600.0f;
// Phase 4 leans the body toward this tilt; phase 5 lowers it to 0 after a delay.
constexpr float kfPhase4Tilt = 0.4363323f;
constexpr float kfPhase5TiltDelay = 0.5f;
constexpr float kfPhase5TiltRate = 2.0f;
constexpr float kfExplosionTime = 3.0f;
constexpr float kfBlendSpeed = 10.0f;
// Hero state bits during which the mega-laser launch keeps waiting.
constexpr uint32_t kHeroBusyStateFlags = 0x64;
// The transition screen of the explosion.
constexpr float kfTransitionIn = 1.0f;
constexpr float kfTransitionHold = 5.0f;
constexpr float kfTransitionOut = 1.0f;
constexpr uint32_t kTransitionPriority = 5;
constexpr uint32_t kTransitionHudEntry = 0;
// Ghost sets by fight step.
constexpr uint32_t kGhostsNone = 0;
constexpr uint32_t kGhostsPhase1 = 1;
constexpr uint32_t kGhostsPhase2 = 2;
constexpr uint32_t kGhostsMegaLaser = 3;
constexpr uint32_t kGhostsMegaLaserHalfEyes = 4;
constexpr uint32_t kGhostsCollapse = 5;
// Serves as a count and as an index: five eyes left picks the half ghost set, and eye 5 is the one
// tested for the second eye group. Changing it moves both meanings.
constexpr uint32_t kHalfEyes = 5;
// Phase numbers kept in the persistence record.
constexpr uint32_t kRecordPhase1 = 1;
constexpr uint32_t kRecordPhase2 = 2;
constexpr uint32_t kRecordPhase3 = 3;
constexpr uint32_t kRecordPhase4 = 4;

// A pointer to a ProtoBoss member does not convert to a pointer to a BaseObject member by itself,
// so the cast is spelled out. It relies on these functions being called on a ProtoBoss. A function
// with the wrong signature fails to compile.
template <class F>
StepFn Step(F fn)
{
    return static_cast<StepFn>(fn);
}

template <class F>
TransitionFn Transition(F fn)
{
    return static_cast<TransitionFn>(fn);
}

} // namespace

// Fills the state table for two layers that run side by side. The phase state reads the action
// layer to see whether it is idle, requests the next action and requests the next phase; an action
// state runs its steps and then asks for STATE_IDLE itself. The intro and phases 1 to 5 name
// STATE_ENABLED as parent, which ties them to PreUpdateEnabled; the explosion and the actions have
// no parent. The function arguments used are update, enter, exit and, one slot further on,
// pre-update.
void ProtoBoss::DefineStates()
{
    SetStateFn(STATE_ENABLED, nullptr, nullptr, nullptr, nullptr, Step(&ProtoBoss::PreUpdateEnabled), nullptr,
               kNoParent);
    SetStateFn(STATE_INTRO, Step(&ProtoBoss::UpdateIntro), Transition(&ProtoBoss::EnterIntro),
               Transition(&ProtoBoss::ExitIntro), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_PHASE1, Step(&ProtoBoss::UpdatePhase1), Transition(&ProtoBoss::EnterPhase1),
               Transition(&ProtoBoss::ExitPhase1), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_PHASE2, Step(&ProtoBoss::UpdatePhase2), Transition(&ProtoBoss::EnterPhase2),
               Transition(&ProtoBoss::ExitPhase2), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_PHASE3, Step(&ProtoBoss::UpdatePhase3), Transition(&ProtoBoss::EnterPhase3),
               Transition(&ProtoBoss::ExitPhase3), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_PHASE4, Step(&ProtoBoss::UpdatePhase4), Transition(&ProtoBoss::EnterPhase4),
               Transition(&ProtoBoss::ExitPhase4), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_PHASE5, Step(&ProtoBoss::UpdatePhase5), Transition(&ProtoBoss::EnterPhase5),
               Transition(&ProtoBoss::ExitPhase5), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_EXPLODE, Step(&ProtoBoss::UpdateExplode), Transition(&ProtoBoss::EnterExplode),
               Transition(&ProtoBoss::ExitExplode), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_IDLE, Step(&ProtoBoss::UpdateIdle), Transition(&ProtoBoss::EnterIdle), nullptr, nullptr, nullptr,
               nullptr, kNoParent);
    SetStateFn(STATE_VN_ON_ME, Step(&ProtoBoss::UpdateVNOnMe), Transition(&ProtoBoss::EnterVNOnMe),
               Transition(&ProtoBoss::ExitVNOnMe), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_LAUNCH_MISSILES, Step(&ProtoBoss::UpdateLaunchMissiles),
               Transition(&ProtoBoss::EnterLaunchMissiles), Transition(&ProtoBoss::ExitLaunchMissiles), nullptr,
               nullptr, nullptr, kNoParent);
    SetStateFn(STATE_LAUNCH_LASER, Step(&ProtoBoss::UpdateLaunchLaser), Transition(&ProtoBoss::EnterLaunchLaser),
               Transition(&ProtoBoss::ExitLaunchLaser), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_LAUNCH_MEGA_LASER, Step(&ProtoBoss::UpdateLaunchMegaLaser),
               Transition(&ProtoBoss::EnterLaunchMegaLaser), Transition(&ProtoBoss::ExitLaunchMegaLaser), nullptr,
               nullptr, nullptr, kNoParent);
    SetStateFn(STATE_TAUNT, Step(&ProtoBoss::UpdateTaunt), Transition(&ProtoBoss::EnterTaunt),
               Transition(&ProtoBoss::ExitTaunt), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_CRY, Step(&ProtoBoss::UpdateCry), Transition(&ProtoBoss::EnterCry),
               Transition(&ProtoBoss::ExitCry), nullptr, nullptr, nullptr, kNoParent);
}

// --- State 0 --------------------------------------------------------------------------------

void ProtoBoss::PreUpdateEnabled(float dt)
{
    mfFrameTime = dt;
    SendRegenRatio();
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdateAfterAnim, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
    CheckVNWebRushMe();
    CloseEyeGroupsWhenIdle();
}

// Works out afresh whether the hero is after the boss, in this order: the hero is already on its
// back, the hero's target is the boss or an object attached to a weak spot, or the mega-laser's
// hero answer has an eye as its parent. The flag is written on each path, so it drops as soon as
// none of these holds.
void ProtoBoss::CheckVNWebRushMe()
{
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack)) {
        muiFlags = static_cast<uint16_t>(muiFlags | kFlagVNWebRushMe);
        return;
    }
    GameObjHandle target = kNoGameObjHandle;
    SendHero(VantorWebRush::kMsgGetTargetObject, &target);
    bool rushMe = false;
    if (target != kNoGameObjHandle) {
        rushMe = target == mhSelf;
        for (uint32_t i = 0; i < muiWeakspotCount && !rushMe; ++i)
            rushMe = mpWeakspots[i].mhAttached != kNoGameObjHandle && mpWeakspots[i].mhAttached == target;
    }
    if (!rushMe && mMegaLaser.GetHeroAnswer() != kNoGameObjHandle) {
        const GameObjHandle parent = gpAPIGameObj->GetParent(mMegaLaser.GetHeroAnswer(), nullptr);
        rushMe = mMegaLaser.FindEye(parent) < MegaLaserModule::kEyeCount;
    }
    muiFlags = rushMe ? static_cast<uint16_t>(muiFlags | kFlagVNWebRushMe)
                      : static_cast<uint16_t>(muiFlags & ~kFlagVNWebRushMe);
}

// Closes an exposed eye group once the mega-laser launch is over and the hero is off the back. Eye
// 0 stands for group 1 and eye 5 for group 2. A group whose eye is gone is left alone and keeps
// its exposed flag, which matters because step 1 of the mega-laser launch waits for both flags.
// Clearing the flag before firing the close actions makes them run once per exposure.
void ProtoBoss::CloseEyeGroupsWhenIdle()
{
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack) ||
        GetCurrentState(LAYER_ACTION) == STATE_LAUNCH_MEGA_LASER)
        return;
    if (mMegaLaser.IsEyeIntact(0) && (muiFlags & kFlagEyeGroup1Exposed) != 0) {
        muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagEyeGroup1Exposed);
        FireActions(Args::kEyeGroup1CloseActions);
    }
    if (mMegaLaser.IsEyeIntact(kHalfEyes) && (muiFlags & kFlagEyeGroup2Exposed) != 0) {
        muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagEyeGroup2Exposed);
        FireActions(Args::kEyeGroup2CloseActions);
    }
}

// --- Phases ---------------------------------------------------------------------------------

void ProtoBoss::EnterIntro(uint32_t)
{
    mRobot.SetMode(PhysicRobot::MODE_ANIMATION);
    mRobot.SetLegsIKFactor(kAllLegs, 0.0f);
    const uint32_t cutsceneName = GetArgs()->ReadField<uint32_t>(Args::kIntroCutscene, kNoName);
    const GameObjHandle cutscene =
        cutsceneName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, cutsceneName);
    // UpdateIntro is empty, so without a cutscene nothing in this state would end the intro; phase
    // 1 is therefore requested right here. With a cutscene, the boss stays in the intro until a
    // phase is requested from elsewhere.
    if (cutscene == kNoGameObjHandle)
        RequestPhase(STATE_PHASE1);
    else
        gpAPILogic->SendMessage(cutscene, nullptr, CutscenePlayer::kMsgPlay, nullptr);
    ActivateWeakspots();
}

void ProtoBoss::UpdateIntro(float) {}

// Whatever ended the intro, the pose at this moment becomes the boss's stored start position and
// axes, and the fight counts as running from here on.
void ProtoBoss::ExitIntro(uint32_t)
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    for (uint32_t i = 0; i < 3; ++i)
        maBossAxes[i] = axes[i];
    mStartPos = position;
    muiFlags = static_cast<uint16_t>(muiFlags | kFlagFightRuns);
    WritePersistence(kRecordPhase1);
    FireActions(Args::kIntroEndActions);
}

void ProtoBoss::EnterPhase1(uint32_t)
{
    FireActions(Args::kPhase1Actions);
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        if (mpWeakspots[i].mhObject != kNoGameObjHandle)
            gpAPIGameObj->Activate(mpWeakspots[i].mhObject, nullptr, GLAPIGameObj::kActivateOn);
    }
    SetupBeforeMovement();
}

// The timers, launch resets, weak spots and ghosts every phase's update
// starts with.
void ProtoBoss::BeginPhaseUpdate(uint32_t phase, float dt)
{
    // The order matters: the timers move on first, then the one belonging to the running launch is
    // put back to 0. The repulse timer follows its own rule and comes last.
    AdvanceWeaponTimers(dt);
    ResetTimerOfLaunch(phase);
    HandleWeakspotsAndGhosts(phase);
    AdvanceRepulseTimer(dt);
}

// A cry when one is asked for, else a taunt; true when either was requested.
bool ProtoBoss::RequestCryOrTaunt()
{
    // The cry goes first. Its request stays set until the cry ends, so the phase updates keep
    // returning early throughout the cry. A taunt's request is cleared on entry, so the phase goes
    // on with movement during the taunt.
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested)) {
        RequestAction(STATE_CRY);
        return true;
    }
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagTauntRequested)) {
        RequestAction(STATE_TAUNT);
        return true;
    }
    return false;
}

void ProtoBoss::UpdatePhase1(float dt)
{
    BeginPhaseUpdate(1, dt);
    if (RequestCryOrTaunt())
        return;
    ComputeMovingFrame();
    // Phase changes and launches wait for the idle action, so a launch or taunt in progress is
    // finished first.
    if (GetCurrentState(LAYER_ACTION) != STATE_IDLE)
        return;
    // At most one: the last two broken together must not keep the fight
    // here. A boss without weak spots has nothing to break in this phase.
    if (muiWeakspotCount != 0 && mKnowledge.muiWeakspotsLeft <= 1) {
        RequestPhase(STATE_PHASE2);
        return;
    }
    if (!RepulseIdle())
        return;
    if (LaserRuleReady())
        RequestAction(STATE_LAUNCH_LASER);
}

void ProtoBoss::ExitPhase1(uint32_t)
{
    SetGhostForced(false);
}

void ProtoBoss::EnterPhase2(uint32_t)
{
    WritePersistence(kRecordPhase2);
    FireActions(Args::kPhase2Actions);
    // Against a cool-down of, say, 20 the missile rule holds at once, and phase 2 tests it before
    // the laser. The timer goes back to 0 when an update finds the launch running.
    mafTimers[TIMER_MISSILE] = kfMissilesFirstTimer;
    PlayBodyAnim(Args::kTransitionAnim, kCueTransition, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f,
                 1.0f);
}

void ProtoBoss::UpdatePhase2(float dt)
{
    BeginPhaseUpdate(2, dt);
    // While the hero is on its back, phase 2 requests nothing: no cry, taunt, launch or phase
    // change. The timers have already moved on above.
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack)) {
        ComputeCenterLookAtInpuFrame(false);
        return;
    }
    if (RequestCryOrTaunt())
        return;
    ComputeMovingFrame();
    if (GetCurrentState(LAYER_ACTION) != STATE_IDLE)
        return;
    if (mKnowledge.muiWeakspotsLeft == 0) {
        RequestPhase(STATE_PHASE3);
        return;
    }
    if (!RepulseIdle())
        return;
    if (MissileRuleReady()) {
        RequestAction(STATE_LAUNCH_MISSILES);
        return;
    }
    if (LaserRuleReady())
        RequestAction(STATE_LAUNCH_LASER);
}

void ProtoBoss::ExitPhase2(uint32_t) {}

void ProtoBoss::EnterPhase3(uint32_t)
{
    WritePersistence(kRecordPhase3);
    FireActions(Args::kPhase3Actions);
    SelectGhostSet(kGhostsNone);
}

void ProtoBoss::UpdatePhase3(float dt)
{
    // Has to come before BeginPhaseUpdate, which may select a mega-laser ghost set for this frame;
    // the other way round, that choice would be wiped out on each update.
    SelectGhostSet(kGhostsNone);
    BeginPhaseUpdate(3, dt);
    if (RequestCryOrTaunt())
        return;
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack)) {
        ComputeCenterLookAtInpuFrame(true);
    } else if (GetCurrentState(LAYER_ACTION) == STATE_CRY) {
        // Reached when the cry request is already clear but the action layer has yet to leave the
        // cry, since UpdateCry clears the request in the same call that asks for idle.
        ComputeCenterLookAtInpuFrame(true);
        return;
    } else {
        ComputeMovingFrame();
    }
    if (GetCurrentState(LAYER_ACTION) != STATE_IDLE)
        return;
    if (mKnowledge.muiEyesLeft == 0) {
        RequestPhase(STATE_PHASE4);
        return;
    }
    if (!RepulseIdle())
        return;
    // The order sets the priority: missiles, mega-laser, laser. When several are ready the first
    // wins, and the timers of the others keep counting, so they stay due.
    if (MissileRuleReady()) {
        RequestAction(STATE_LAUNCH_MISSILES);
        return;
    }
    if (MegaLaserRuleReady()) {
        RequestAction(STATE_LAUNCH_MEGA_LASER);
        return;
    }
    if (LaserRuleReady())
        RequestAction(STATE_LAUNCH_LASER);
}

void ProtoBoss::ExitPhase3(uint32_t) {}

void ProtoBoss::EnterPhase4(uint32_t)
{
    WritePersistence(kRecordPhase4);
    FireActions(Args::kPhase4Actions);
    // Phase 3 hands over while the action layer is idle, so EnterIdle doesn't run again to pick
    // the late animation; it is started here.
    PlayBodyAnim(Args::kLateIdleAnim, kCueBody, AnimCueParams::kLoop, 1, 0.2f, 1.0f);
    SelectGhostSet(kGhostsNone);
}

void ProtoBoss::UpdatePhase4(float dt)
{
    SelectGhostSet(kGhostsNone);
    bool anyEye = false;
    for (uint32_t i = 0; i < MegaLaserModule::kEyeCount && !anyEye; ++i)
        anyEye = mMegaLaser.IsEyeIntact(i);
    // Phase 3 hands over when no eyes are left, so this counts when phase 4 is reached another
    // way, with eyes still intact.
    if (anyEye)
        mMegaLaser.DestroyEyes();
    // Closes a share dt of the remaining gap per update. From 0 with dt = 0.02 the first step adds
    // 0.02 * 0.4363 = 0.0087, and after a second about 64% of the way is done. The value nears the
    // target without passing it as long as dt stays below 1.
    mRobot.mfMaxTilt += (kfPhase4Tilt - mRobot.mfMaxTilt) * dt;
    BeginPhaseUpdate(4, dt);
    if (RequestCryOrTaunt())
        return;
    ComputeCenterLookAtInpuFrame(true);
    // Tested before the idle check, unlike the phase changes above, so phase 5 can cut into a
    // running launch.
    if (mKnowledge.muiTurbinesLeft == 0) {
        RequestPhase(STATE_PHASE5);
        return;
    }
    if (GetCurrentState(LAYER_ACTION) != STATE_IDLE || !RepulseIdle())
        return;
    if (MissileRuleReady()) {
        RequestAction(STATE_LAUNCH_MISSILES);
        return;
    }
    if (LaserRuleReady())
        RequestAction(STATE_LAUNCH_LASER);
}

void ProtoBoss::ExitPhase4(uint32_t) {}

void ProtoBoss::EnterPhase5(uint32_t)
{
    FireActions(Args::kPhase5Actions);
    // Phase 4 can hand over in the middle of an action, so the layer is emptied. This comes before
    // the repulse flag is cleared below, as ExitVNOnMe sets that flag, and before the timer and
    // step are reset, since the launch actions use the same two members.
    EmptyLayer(LAYER_ACTION);
    PlayBodyAnim(Args::kLateIdleAnim, kCueBody, AnimCueParams::kLoop, 1, 0.2f, 1.0f);
    ComputeNearestValidInpuFrame();
    mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags & ~kRobotFlagStraight);
    mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags | kRobotFlagNoBalance | PhysicRobot::kuiFlagStopAfterLegs);
    mRobot.SetLegsMode(kAllLegs, PhysicRobotLeg::MODE_NUMB, kfBlendSpeed);
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    SelectGhostSet(kGhostsCollapse);
    mfStepTimer = 0.0f;
    muiStep = 0;
}

void ProtoBoss::UpdatePhase5(float dt)
{
    mfStepTimer += dt;
    // After the half second, the tilt loses 2 * dt of its value per update: with dt = 0.02, 0.4363
    // becomes 0.4189 and goes on shrinking by 4% a step. Nothing here requests another phase; that
    // has to come from elsewhere.
    if (mfStepTimer > kfPhase5TiltDelay)
        mRobot.mfMaxTilt += (0.0f - mRobot.mfMaxTilt) * kfPhase5TiltRate * dt;
}

void ProtoBoss::ExitPhase5(uint32_t)
{
    SelectGhostSet(kGhostsNone);
}

void ProtoBoss::EnterExplode(uint32_t)
{
    FireActions(Args::kExplosionActions);
    EnableHeroWebAttackGrab(true);
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    if (mRepulse.GetCurrentState(0) != Boss_RepulseModule::STATE_POSTATTACK)
        mRepulse.SetNextState(Boss_RepulseModule::STATE_IDLE, 0);
    mLaser.SetState(LaserModule::STATE_IDLE);
    mMissile.StopPodLaunches();
    SwitchModule(&mRepulse, LAYER_REPULSE, false);
    // Phase 5 emptied the action layer, so this fills it again.
    RequestAction(STATE_IDLE);
    SendHero(VantorCombat::kMsgCombatOverKeepStreak, nullptr);
    mfExplosionTimer = 0.0f;
    // A local record passed by pointer, so the pointer is good only until this function returns.
    HUDTransitionScreenData screen;
    screen.mfInTime = kfTransitionIn;
    screen.mfHoldTime = kfTransitionHold;
    screen.mfOutTime = kfTransitionOut;
    screen.mhRequester = gpAPIGameObj->GetGameObj(kNoGameObjHandle, nullptr);
    screen.muiPriority = kTransitionPriority;
    const GameObjHandle hud = HUDManager::smHudData[kTransitionHudEntry].object;
    if (hud != kNoGameObjHandle)
        gpAPILogic->SendMessage(hud, nullptr, HUDManager::kMsgAddTransitionScreen, &screen);
    HUDManager::ShowHUDElement(kTransitionHudEntry, true, true);
}

void ProtoBoss::UpdateExplode(float dt)
{
    mfExplosionTimer += dt;
    // After 3 seconds the phase layer is emptied, with no phase requested to follow the explosion.
    if (mfExplosionTimer >= kfExplosionTime)
        EmptyLayer(LAYER_PHASE);
}

void ProtoBoss::ExitExplode(uint32_t)
{
    FireActions(Args::kExplosionEndActions);
    // The repulse module went off on entry; the three weapon modules stay on through the explosion
    // and go off here.
    SwitchModule(&mMissile, LAYER_MISSILE, false);
    SwitchModule(&mLaser, LAYER_LASER, false);
    SwitchModule(&mMegaLaser, LAYER_MEGA_LASER, false);
}

// --- Phase helpers --------------------------------------------------------------------------

void ProtoBoss::AdvanceWeaponTimers(float dt)
{
    mafTimers[TIMER_LASER] += dt;
    mafTimers[TIMER_MEGA_LASER] += dt;
    mafTimers[TIMER_MISSILE] += dt;
}

// Holds the timer of the running launch at 0 for as long as the launch lasts, so the cool-down
// counts from its end, not its start: an 8-second launch with a cool-down of 6 can come again 14
// seconds after it began at the earliest.
void ProtoBoss::ResetTimerOfLaunch(uint32_t phase)
{
    switch (GetCurrentState(LAYER_ACTION)) {
    case STATE_LAUNCH_MISSILES:
        mafTimers[TIMER_MISSILE] = 0.0f;
        break;
    case STATE_LAUNCH_LASER:
        mafTimers[TIMER_LASER] = 0.0f;
        break;
    case STATE_LAUNCH_MEGA_LASER:
        mafTimers[TIMER_MEGA_LASER] = 0.0f;
        if (phase >= 3 && (mMegaLaser.GetModuleFlags() & MegaLaserModule::kFlagPointersOn) != 0) {
            // Five eyes left in phase 3 gives the half set (4), any other number the full one (3).
            // Both wait for the pointers to be on.
            const bool halfEyes = phase == 3 && mKnowledge.muiEyesLeft == kHalfEyes;
            SelectGhostSet(halfEyes ? kGhostsMegaLaserHalfEyes : kGhostsMegaLaser);
        }
        break;
    default:
        break;
    }
}

// In phases 1 and 2 the weak spots stand open except during a taunt or cry. kFlagWeakspotsOpen
// remembers which way they are, so the open and close calls run once per change and not on each
// update. From phase 3 on, the spots are left alone and a taunt or cry just clears the ghosts.
void ProtoBoss::HandleWeakspotsAndGhosts(uint32_t phase)
{
    const uint32_t action = GetCurrentState(LAYER_ACTION);
    const bool tauntOrCry = action == STATE_TAUNT || action == STATE_CRY;
    if (phase >= 3) {
        if (tauntOrCry)
            SelectGhostSet(kGhostsNone);
        return;
    }
    if (tauntOrCry) {
        if ((muiFlags & kFlagWeakspotsOpen) != 0) {
            CloseWeakspots();
            muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagWeakspotsOpen);
        }
        SelectGhostSet(kGhostsNone);
        return;
    }
    if ((muiFlags & kFlagWeakspotsOpen) == 0) {
        OpenWeakspots();
        muiFlags = static_cast<uint16_t>(muiFlags | kFlagWeakspotsOpen);
    }
    muiGhostSet = phase == 1 ? kGhostsPhase1 : kGhostsPhase2;
    SetGhostForced(true);
}

void ProtoBoss::AdvanceRepulseTimer(float dt)
{
    // Counts unbroken idle time: any repulse activity puts it back to 0.
    if (RepulseIdle())
        mafTimers[TIMER_REPULSE] += dt;
    else
        mafTimers[TIMER_REPULSE] = 0.0f;
}

bool ProtoBoss::RepulseIdle() const
{
    const uint32_t state = mRepulse.GetCurrentState(0);
    // kNoState also counts as idle. Without it, a repulse module with no current state would hold
    // back launches for good.
    return state == Boss_RepulseModule::STATE_IDLE || state == BaseObject::kNoState;
}

// Needs the cool-down and the distance together, and both ends of the window count as inside. With
// a cool-down of 8 and a window of 5 to 30, a timer at 8 and a distance of 30 pass; a distance of
// 31 fails until the hero comes closer. Without phase settings the rule is not ready, which keeps
// the zero defaults from letting it through.
bool ProtoBoss::LaserRuleReady() const
{
    if (mpPhaseSettings == nullptr)
        return false;
    return mafTimers[TIMER_LASER] >= PhaseSetting(PhaseSettingsArgs::kLaserCooldown, 0.0f) &&
           PhaseSetting(PhaseSettingsArgs::kLaserMinDistance, 0.0f) <= mfHeroDistance &&
           mfHeroDistance <= PhaseSetting(PhaseSettingsArgs::kLaserMaxDistance, 0.0f);
}

bool ProtoBoss::MissileRuleReady() const
{
    if (mpPhaseSettings == nullptr)
        return false;
    // Also ready while the missile module is still active, whatever the timer says;
    // EnterLaunchMissiles then starts at the waiting step.
    return mMissile.GetState() == MissileModule::kStateActive ||
           mafTimers[TIMER_MISSILE] >= PhaseSetting(PhaseSettingsArgs::kMissileCooldown, 0.0f);
}

bool ProtoBoss::MegaLaserRuleReady() const
{
    if (mpPhaseSettings == nullptr)
        return false;
    return mafTimers[TIMER_MEGA_LASER] >= PhaseSetting(PhaseSettingsArgs::kMegaLaserCooldown, 0.0f) &&
           PhaseSetting(PhaseSettingsArgs::kMegaLaserMinDistance, 0.0f) <= mfHeroDistance &&
           mfHeroDistance <= PhaseSetting(PhaseSettingsArgs::kMegaLaserMaxDistance, 0.0f);
}

// --- Actions --------------------------------------------------------------------------------

void ProtoBoss::EnterIdle(uint32_t)
{
    const uint32_t phase = GetCurrentState(LAYER_PHASE);
    const bool late = phase == STATE_PHASE4 || phase == STATE_PHASE5;
    PlayBodyAnim(late ? Args::kLateIdleAnim : Args::kIdleAnim, kCueBody, AnimCueParams::kLoop, 1, 0.2f, 1.0f);
}

// Idle doesn't end itself; the phase updates request the next action.
void ProtoBoss::UpdateIdle(float) {}

void ProtoBoss::EnterVNOnMe(uint32_t)
{
    if ((muiFlags & kFlagEyeGroup2Exposed) != 0)
        PlayBodyAnim(Args::kStruggleAnim, kCueStruggle, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 0, 0.0f,
                     2.0f);
    // Repulse is barred while the hero is on the boss and allowed again in ExitVNOnMe.
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
}

void ProtoBoss::UpdateVNOnMe(float)
{
    // Held at 0 so the mega-laser needs its full cool-down again after the hero gets off.
    mafTimers[TIMER_MEGA_LASER] = 0.0f;
    if (!mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack))
        RequestAction(STATE_IDLE);
}

void ProtoBoss::ExitVNOnMe(uint32_t)
{
    mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
}

// Clears the end flag before starting the animation: one left over from an earlier body animation
// would end the taunt on its first update.
void ProtoBoss::EnterTaunt(uint32_t)
{
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagTauntRequested | ProtoBossKnowledgeBank::kFlagBodyAnimEnded);
    PlayBodyAnim(Args::kTauntAnim, kCueBody, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f, 1.0f);
    FireActions(Args::kTauntActions);
}

void ProtoBoss::UpdateTaunt(float)
{
    if (mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagBodyAnimEnded))
        RequestAction(STATE_IDLE);
}

void ProtoBoss::ExitTaunt(uint32_t)
{
    // Drops a request that came in during the taunt, so it doesn't lead straight to another.
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagTauntRequested);
}

void ProtoBoss::EnterCry(uint32_t)
{
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagTauntRequested | ProtoBossKnowledgeBank::kFlagBodyAnimEnded);
    PlayBodyAnim(Args::kCryAnim, kCueBody, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f, 1.0f);
    FireActions(Args::kCryActions);
    ComputeNearestValidInpuFrame();
}

void ProtoBoss::UpdateCry(float)
{
    if (!mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagBodyAnimEnded))
        return;
    RequestAction(STATE_IDLE);
    // Cleared along with the request for idle, as the next phase update would otherwise ask for
    // the cry again. ExitCry does the same for a cry cut short.
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
}

void ProtoBoss::ExitCry(uint32_t)
{
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
}

void ProtoBoss::EnterLaunchMissiles(uint32_t)
{
    mfStepTimer = 0.0f;
    // With missiles already active, the wind-up and the launch actions are skipped and the state
    // goes straight to waiting.
    muiStep = mMissile.GetState() == MissileModule::kStateActive ? 2 : 0;
}

// Step 0 restarts the timer, step 1 waits until it is past 2 seconds and then launches, and step
// 2, handled by the default case, waits for the missile module to leave its active state.
void ProtoBoss::UpdateLaunchMissiles(float dt)
{
    mfStepTimer += dt;
    switch (muiStep) {
    case 0:
        muiStep = 1;
        mfStepTimer = 0.0f;
        break;
    case 1:
        if (mfStepTimer <= kfLaunchStepTime)
            break;
        FireActions(Args::kMissilesLaunchedActions);
        mMissile.SetState(MissileModule::kStateActive);
        muiStep = 2;
        mfStepTimer = 0.0f;
        break;
    default:
        if (mMissile.GetState() == MissileModule::kStateActive)
            break;
        // An active count of six gives a taunt; with one or more lost, the boss goes back to idle.
        RequestAction(mRobot.GetActiveCount() == kLegCount ? STATE_TAUNT : STATE_IDLE);
        break;
    }
}

void ProtoBoss::ExitLaunchMissiles(uint32_t)
{
    mMissile.StopPodLaunches();
}

void ProtoBoss::EnterLaunchLaser(uint32_t)
{
    FireActions(Args::kLaserLaunchActions);
    mfStepTimer = 0.0f;
    muiStep = 0;
}

// Runs in four steps: play the aim animation, wait for the aim flag, wait for the laser to fall
// back to idle, then stay a little over 2 seconds. The timer restarts with each step, but only the
// last one measures it. The feet's avoid position is renewed on each update, so it follows the
// hero.
void ProtoBoss::UpdateLaunchLaser(float dt)
{
    mfStepTimer += dt;
    mRobot.SetFeetAvoidPos(kAllLegs, HeroReferencePos());
    switch (muiStep) {
    case 0:
        PlayBodyAnim(Args::kAimAnim, kCueAim, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f, 1.0f);
        muiStep = 1;
        mfStepTimer = 0.0f;
        break;
    case 1:
        if ((muiFlags & kFlagAimPoseReached) == 0)
            break;
        mLaser.SetState(LaserModule::STATE_CHARGING);
        mfFollowWeight = 0.0f;
        muiStep = 2;
        mfStepTimer = 0.0f;
        break;
    case 2:
        if (mLaser.GetState() != LaserModule::STATE_IDLE)
            break;
        // Cleared along with starting the return animation, so ExitLaunchLaser finds it clear and
        // doesn't play the return twice.
        muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagAimPoseReached);
        PlayAimReturn(AnimCueParams::kNotifyEnd);
        mfFollowWeight = 0.0f;
        muiStep = 3;
        mfStepTimer = 0.0f;
        break;
    default:
        if (mfStepTimer > kfLaunchStepTime)
            RequestAction(STATE_IDLE);
        break;
    }
}

void ProtoBoss::ExitLaunchLaser(uint32_t)
{
    // Stops the laser even when the launch is cut short. An aim flag still set means the return
    // animation hasn't been played yet.
    mLaser.SetState(LaserModule::STATE_IDLE);
    if ((muiFlags & kFlagAimPoseReached) == 0)
        return;
    muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagAimPoseReached);
    PlayAimReturn(AnimCueParams::kNotifyEnd);
}

void ProtoBoss::EnterLaunchMegaLaser(uint32_t)
{
    mfStepTimer = 0.0f;
    muiStep = 0;
}

void ProtoBoss::UpdateLaunchMegaLaser(float dt)
{
    mfStepTimer += dt;
    mRobot.SetFeetAvoidPos(kAllLegs, HeroReferencePos());
    const uint32_t state = mMegaLaser.GetState();
    switch (muiStep) {
    case 0:
        if (mMegaLaser.IsEyeIntact(0))
            FireActions(Args::kEyeGroup1OpenActions);
        if (mMegaLaser.IsEyeIntact(kHalfEyes))
            FireActions(Args::kEyeGroup2OpenActions);
        PlayBodyAnim(Args::kAimAnim, kCueAim, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f, 1.0f);
        muiStep = 1;
        mfStepTimer = 0.0f;
        break;
    case 1:
        // Both flags are needed, even when one group's eyes are gone and its open actions were not
        // fired in step 0.
        if ((muiFlags & kFlagEyeGroup1Exposed) == 0 || (muiFlags & kFlagEyeGroup2Exposed) == 0)
            break;
        FireActions(Args::kLaserLaunchActions);
        mMegaLaser.ClearModuleFlags(MegaLaserModule::kFlagFixedMode);
        mMegaLaser.SetState(MegaLaserModule::STATE_LOCK);
        mfFollowWeight = 0.0f;
        muiStep = 2;
        mfStepTimer = 0.0f;
        break;
    case 2:
        // Any state other than lock, charging or firing means the shot is over. The state was read
        // before the switch, so the lock set in step 1 is first seen on the next update.
        if (state == MegaLaserModule::STATE_LOCK || state == MegaLaserModule::STATE_CHARGING ||
            state == MegaLaserModule::STATE_FIRING)
            break;
        mfFollowWeight = 0.0f;
        muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagAimPoseReached);
        PlayAimReturn(AnimCueParams::kNotifyEnd);
        muiStep = 3;
        mfStepTimer = 0.0f;
        break;
    default:
        // The final wait starts over while a busy bit is set or the hero is on the back, so the 2
        // seconds must pass without a break before idle is requested.
        if ((PlayerData::smuiHeroStateFlags & kHeroBusyStateFlags) != 0 ||
            mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack))
            mfStepTimer = 0.0f;
        else if (mfStepTimer > kfLaunchStepTime)
            RequestAction(STATE_IDLE);
        break;
    }
}

// A finished launch has cleared the aim flag in step 2, so this just idles the module; a launch
// cut short with the flag still set also gets its return animation.
void ProtoBoss::ExitLaunchMegaLaser(uint32_t)
{
    mMegaLaser.SetState(MegaLaserModule::STATE_IDLE);
    if ((muiFlags & kFlagAimPoseReached) == 0)
        return;
    muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagAimPoseReached);
    PlayAimReturn(AnimCueParams::kNotifyEnd);
}
