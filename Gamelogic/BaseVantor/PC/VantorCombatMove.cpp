// Starting a chosen combat move: the state it runs in, the move's data and
// animations, the check functions that start ordinary attacks, and the move
// a web rush lands the hero into.
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

// The physics flag and context of a combat move.
constexpr uint32_t kPhysicFlagCombat = 256;
constexpr uint32_t kPhysicContextCombat = 7;
constexpr uint32_t kMoveByAnimModule = 0;
// Attack types that start without choosing a target, or count specially.
constexpr uint32_t kAttackTypeNoTarget = 31;
constexpr uint32_t kAttackTypeInterlude = 12;
constexpr uint32_t kAttackTypeFollowUp = 29;
constexpr uint32_t kAttackTypeFinisherThirty = 30;
// Nodes after which gravity stays on when coming from a vault.
constexpr uint32_t kVaultGravityNodes[] = {482, 483, 445};
// Web-rush landing nodes: the hero may only rush back from them.
constexpr uint32_t kLandingNodes[] = {445, 448, 457, 480, 485};
constexpr uint32_t kNodeNoSync = 545;
// The environment word of a single-target move's target.
constexpr uint8_t kEnvironmentSingleTarget = 4;

} // namespace

void VantorCombat::InitAnimSectionType()
{
    mCombatHelper.SetCombatDataBlockCRC(ParamDescBlocks::CombatHelperListArgs::kNames);
}

// This can only raise the flag. With mbHeroAttackable at zero it changes nothing, so a flag
// cleared earlier stays cleared.
void VantorCombat::SetAttackableUnlessLocked()
{
    if (mbHeroAttackable != 0)
        PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ACTIVE, true);
}

// Resets the per-move bookkeeping, records the wanted state and gets this module into the main
// slot. mCurrentMove must be filled before the call, because its attack type decides both the
// attackable flag and whether a target is set up.
void VantorCombat::SetupCombatModule(uint32_t state, bool keepImmunity)
{
    Vantor* hero = GetVantor();
    // Sampled before the slot is touched, since it decides below between switching state at once
    // and waiting for activation.
    const bool current = IsMainModule();
    mbTransitionCheck = 0;
    muiWantedState = state;
    muiAskGround = kAskGround;
    muiMoveStartFrame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    if (hero != nullptr)
        hero->GetWebShot().ForceStopWebShot();
    mCombatHelper.mbMoveInputAllowed = 0;
    const uint32_t type = mCurrentMove.muiAttackType;
    // Only an immune attack type with keepImmunity false clears the flag. Passing true goes
    // through SetAttackableUnlessLocked, which can raise the flag even for an immune type.
    if (!keepImmunity && IsInMask(kVNCombatImmuneMoves, type))
        PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ACTIVE, false);
    else
        SetAttackableUnlessLocked();
    if (type != kAttackTypeNoTarget)
        InitCombatTarget(state);
    if (hero == nullptr)
        return;
    // The module is running but the ground move is already queued to replace it. Queueing this
    // module again keeps the new move from being lost at the switch.
    if (current && hero->GetNextModule(Vantor::kMainSlot) == &hero->GetGroundMove())
        hero->SafeSetNextMainModule(this);
    // A running module switches state in this frame; otherwise activation
    // enters the wanted state.
    if (!current) {
        hero->SafeSetNextMainModule(this);
        return;
    }
    // The state is set first so that the forced transition has a new state to enter.
    SetNextState(state, 0);
    if (gpAPILogic != nullptr)
        gpAPILogic->ForceStateTransition();
}

void VantorCombat::DefaultEnterStateSetup(uint32_t previous)
{
    muiPreviousState = previous;
    // Keeps the target of the move being entered, so that HandleSetNextMove can tell it later that
    // the attack was aborted.
    mhPreviousTarget = mhMainTarget;
    mPlayAndMoveCorrection = BXVector3(0.0f, 0.0f, 0.0f);
    InitCombatMoveData(previous);
}

void VantorCombat::InitCombatMoveData(uint32_t previous)
{
    // Without move data there is nothing to play, so the default module is asked for before any
    // physics is touched.
    if (mCurrentMove.mpMove == nullptr) {
        AskDefaultModule();
        return;
    }
    const bool fromJump = previous == VNCOMBAT_JUMP;
    const bool fromVault =
        previous == VNCOMBAT_VAULTOVER && ArrayUtil::IsOneOf(mCurrentMove.muiCombatNode, kVaultGravityNodes);
    // Gravity stays on after a jump, or after a vault into node 482, 483 or 445. A vault into node
    // 446, for example, passes false.
    ActivateGravity(fromJump || fromVault);
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagCombat);
        // Speed left from the previous movement would otherwise carry into the move.
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextCombat);
    }
    if (Vantor* hero = GetVantor(); hero != nullptr)
        PhysicUtil::SetMoveByAnimResidualVelocity(hero->GetPhysicModule(kMoveByAnimModule), nullptr, nullptr);
    mbStandardMoveByAnimDue = 1;
    InitCurrentCombatAnimations();
    // Leaves the linear scales at zero until a section applies its own.
    SetStandardMoveByAnimValue();
    ResetCombatCollisions();
    mTouchedEnemies.Clear();
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
}

// A missing list, entry or resource leaves the section without animation.
void VantorCombat::InitCurrentCombatAnimations()
{
    const CombatRecordView move = CombatRecordView::OfBlock(mCurrentMove.mpMove);
    const CombatRecordView::WordArray names = move.Array(kMoveAnimList);
    for (uint32_t section = 0; section < kSectionCount; ++section) {
        // Cleared before the skip below, so a handle of the previous move cannot survive in a
        // section that this move leaves empty.
        mahSectionAnims[section] = kNoResourceHandle;
        const uint32_t entry = ParamDescBlocks::CombatMoveArgs::kSectionAnimEntries[section];
        // Entries count from zero: with three names in the list, entry 3 is already out of range
        // and its section gets no cue.
        if (entry >= names.muiCount || gpAPIResource == nullptr)
            continue;
        mahSectionAnims[section] = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, names.Get(entry));
    }
}

bool VantorCombat::CheckStandAloneAttack()
{
    SetupCombatModule(VNCOMBAT_STANDALONEATTACK, false);
    return true;
}

bool VantorCombat::CheckSingleTargetAttack()
{
    const uint32_t type = mCurrentMove.muiAttackType;
    if (IsInMask(kVNCombatDodgeAttackNotAllowed, type))
        mDodgeTargetData.Reset();
    SetupCombatModule(VNCOMBAT_SINGLETARGETATTACK, false);
    NotifyCombatStarted();
    // Node 545 starts without a sync, and TryPlayAnimOnEnemy skips it too.
    if (mCurrentMove.muiCombatNode == kNodeNoSync)
        return true;
    if (type != kAttackTypeFinisherThirty)
        mMainTargetData.mucEnvironment = kEnvironmentSingleTarget;
    // Syncs at once if the enemy has no reported state, or for type 12, type 30 and finishers.
    // Otherwise the sync is left to TryPlayAnimOnEnemy, which first asks the enemy where it
    // stands.
    if (type == kAttackTypeInterlude || muiEnemyReportedState == 0 || IsInMask(kVNCombatFinisher, type) ||
        type == kAttackTypeFinisherThirty)
        SetupCombatSync(mMainTargetData, nullptr);
    return true;
}

bool VantorCombat::CheckSignatureHitAttack()
{
    // Unlike a single-target attack, this one syncs whatever state the enemy has reported.
    mDodgeTargetData.Reset();
    SetupCombatModule(VNCOMBAT_SIGNATUREMOVEHIT, false);
    SetupCombatSync(mMainTargetData, nullptr);
    return true;
}

// Takes over a chosen move. The data must point to a NextMoveData and must not be null, since it
// is dereferenced at once.
uint32_t VantorCombat::HandleSetNextMove(void* data)
{
    const NextMoveData& next = *static_cast<const NextMoveData*>(data);
    Vantor* hero = GetVantor();
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    if (hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    // Has to run before the handles are replaced below, while mhPreviousTarget still names the
    // target of the running move.
    if (next.mMove.muiAttackType == kAttackTypeFollowUp && IsAlive(mhPreviousTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhPreviousTarget, nullptr, kMsgCurrentAttackAborted, nullptr);
    const uint32_t stateFlags = PlayerData::smuiHeroStateFlags;
    mCurrentMove = next.mMove;
    mMainTargetData = next.mTarget;
    // The copy above overwrites the whole target record, so the hero's present flags are written
    // in after it.
    mMainTargetData.muiHeroStateFlags = stateFlags;
    mbInCombatAtSelection = next.mbInCombat;
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (kVNCombatWRMulti.Has(node)) {
        AssignMainAndSecondaryTargets(next.mTarget.mhTarget, next.mTarget.mhPartner);
    } else {
        mhMainTarget = mhPreviousTarget = next.mTarget.mhTarget;
        mhSecondaryTarget = next.mTarget.mhPartner;
    }
    for (GameObjHandle target : {mhMainTarget, mhSecondaryTarget})
        if (IsAlive(target) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(target, nullptr, CombatHelper::kMsgJumpChosen, nullptr);
    if (kVNCombatIsLeap.Has(node)) {
        GLAPIGameObj::TimerReset(mauiTimers[TIMER_STREAK_DECREMENT]);
        GLAPIGameObj::TimerStop(mauiTimers[TIMER_STREAK_DECREMENT]);
    }
    // Node 445 opens the leap range as well, so its streak timer is stopped above and it then
    // returns here, without the engagement check.
    if (ArrayUtil::IsOneOf(node, kLandingNodes)) {
        mbFreeWebRush = 0;
        const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
        if (hero != nullptr)
            hero->GetWebRushSelector().AllowWebRushBackOnly(dt);
        SetupCombatSync(mMainTargetData, nullptr);
        return 1;
    }
    // If the engagement check does not take the move, the cocoon state is the fallback.
    if (!CheckWebRushEngagement()) {
        SetupCombatSync(mMainTargetData, nullptr);
        SetupCombatModule(VNCOMBAT_WRENGAGEMENTCOCOON, false);
    }
    return 1;
}
