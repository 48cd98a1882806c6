// How an enemy chooses what layer 0 runs: the main tree proposes a state or
// module, and prioritised events take the tree over by handing it to a
// reaction module until the module ends the event. Also the per-frame
// post-logic update and the combat record the hero reads.
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Forced-animation values of the events that choose their own animation.
constexpr uint32_t kAnimTypeForcefield = 88;
constexpr uint32_t kAnimTypeIdle = 71;
constexpr uint32_t kAnimByType = 0xFFFFFFFFu;

// Character state flags the hero's combat reads.
constexpr uint32_t kCharOnGround = 0x1;
// These values are bits that RetrieveCharacterStateFlag combines into one word, so a new flag
// needs an unused bit. 0x80 is already taken by kCharHoldsObject in the class.
constexpr uint32_t kCharInAir = 0x2;
constexpr uint32_t kCharWebStunned = 0x4;
constexpr uint32_t kCharLeaping = 0x8;
constexpr uint32_t kCharStunned = 0x10;
constexpr uint32_t kCharWakingUp = 0x20;
constexpr uint32_t kCharScanning = 0x40;
constexpr uint32_t kCharTeleportUnreachable = 0x200;

// Goes with the flags block into the combat record and tells where in that block the exclusion
// list is found.
constexpr uint32_t kSyncExclusionsOffset = 0x10;

} // namespace

// The position in the array tells the tree which bank it gets, so the order must stay. Without the
// combat bank its slot is null rather than left out. CatchEventEnd resets the tree without it,
// PostThinkUpdate updates the tree with it.
BehaviorTreeModuleUpdateInfo BaseEnemy::MakeTreeInfo(bool withCombatBank)
{
    BehaviorTreeModuleUpdateInfo info;
    BaseKnowledgeBank* const banks[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {
        &mAIBank, &mEnemyBank, withCombatBank ? &mCombatBank : nullptr};
    info.Fill(banks);
    return info;
}

// An event wins only with a higher number than the current one. During a taunt (1) a hurt (13)
// takes over, while a second hurt during a hurt is refused because 13 is not below 13. True means
// the event was caught now; an event merely kept for later still returns false.
bool BaseEnemy::ThrowEvent(BaseEnemyEvent_e event, bool keepPending)
{
    // Only a bad message carries an event beyond the table; it would outrank
    // every real event, death included, and is refused.
    if (event >= EVENT_COUNT)
        return false;
    // There is a single pending slot, and any valid throw empties it, whether the new event is
    // then caught, kept or refused.
    muiPendingEvent = EVENT_NONE;
    // Combat sync (14) ranks below web stun (16) and could not interrupt it by number alone. This
    // exception lets the two replace each other in either direction.
    const bool syncSwap = (event == EVENT_COMBAT_SYNC && muiCurrentEvent == EVENT_WEB_STUN) ||
                          (event == EVENT_WEB_STUN && muiCurrentEvent == EVENT_COMBAT_SYNC);
    if (syncSwap || muiCurrentEvent < event) {
        CatchEvent(event);
        return true;
    }
    if (keepPending)
        muiPendingEvent = event;
    return false;
}

// Makes the event current and gives the tree to the module that plays it, without checking rank;
// that is the work of ThrowEvent. The event stays current until CatchEventEnd names it or another
// event is caught.
void BaseEnemy::CatchEvent(BaseEnemyEvent_e event)
{
    muiCurrentEvent = event;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHandlingEvent;
    BaseEnemyModule* module = nullptr;
    EnemyForceAnim& forced = mForceAnim;
    switch (event) {
    case EVENT_TAUNT:
        module = &mTaunt;
        break;
    case EVENT_SCAN:
        module = &mScan;
        break;
    case EVENT_FORCE_ANIM:
        module = &forced;
        break;
    case EVENT_WAKE_UP:
        module = &mWakeUp;
        break;
    case EVENT_FORCEFIELD_ANIM:
    case EVENT_IDLE_ANIM:
        // Both events borrow the forced-animation module, so its fields must be filled before the
        // handover below. EVENT_FORCE_ANIM uses the same module but leaves the fields as they were
        // already set.
        forced.muiAnimKind = event == EVENT_FORCEFIELD_ANIM ? kAnimTypeForcefield : kAnimTypeIdle;
        forced.mhAnim = kAnimByType;
        forced.mbLoop = true;
        module = &forced;
        break;
    case EVENT_REACTION:
        module = &mReaction;
        break;
    case EVENT_SCRIPTED_MOVE:
        // The destination must be in mvEventDestination before the event is caught;
        // ActivateEnemyCopy stores it there before posting the event.
        mScriptedMove.SetMoveDestination(mvEventDestination);
        module = &mScriptedMove;
        break;
    case EVENT_FALL:
        module = &mFall;
        break;
    case EVENT_HURT:
        module = &mHurt;
        break;
    case EVENT_COMBAT_SYNC:
        module = &mCombatSync;
        break;
    case EVENT_GROUND_VULNERABLE:
        module = &mGroundVulnerable;
        break;
    case EVENT_WEB_STUN:
        module = &mWebStun;
        break;
    case EVENT_KNOCKBACK:
        module = &mKnockback;
        break;
    case EVENT_LAUNCH:
        module = &mLaunch;
        break;
    case EVENT_DEATH:
        module = &mDeath;
        break;
    case EVENT_SPAWN:
        module = &mSpawn;
        break;
    case EVENT_TREE_OFF:
        // No real event has a higher number than this one, so ThrowEvent lets nothing replace it.
        // The tree stays off until CatchEventEnd is called for this event.
        mMainTree.Activate(false);
        SetNextModule(nullptr, kLayerBehavior);
        return;
    case EVENT_KEEP_FLAG_A:
    case EVENT_TOO_FAR_FROM_GROUND:
        // No module plays these two, but they remain current with the handling flag raised, and so
        // hold off lower events. While EVENT_TOO_FAR_FROM_GROUND (23) is current, ThrowEvent
        // accepts just death, spawn and tree off.
        return;
    default:
        // Values without a case, such as EVENT_MINIBOSS_TAUNT, leave the tree running and take the
        // flag back, though muiCurrentEvent still holds them.
        mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHandlingEvent;
        return;
    }
    mMainTree.ThrowEvent(*module);
    if (event == EVENT_FORCEFIELD_ANIM)
        ActivatingForcefield();
}

// An end that does not match the current event is ignored. When a death has displaced a hurt, the
// hurt's late end must not give the tree back.
void BaseEnemy::CatchEventEnd(BaseEnemyEvent_e event)
{
    if (event != muiCurrentEvent)
        return;
    // Cleared before the pending event is thrown, so that it is compared with 0 and wins whatever
    // its rank. The tree is then not reset, and the handling flag is raised again by CatchEvent.
    muiCurrentEvent = EVENT_NONE;
    if (muiPendingEvent != EVENT_NONE) {
        const BaseEnemyEvent_e pending = static_cast<BaseEnemyEvent_e>(muiPendingEvent);
        muiPendingEvent = EVENT_NONE;
        ThrowEvent(pending, false);
        return;
    }
    BehaviorTreeModuleUpdateInfo info = MakeTreeInfo(false);
    mMainTree.Reset(&info);
    mMainTree.Activate(true);
    // Puts the accumulated time beyond any interval, so the tree can choose again at its next
    // update instead of waiting.
    mMainTree.SetAccumulatedTime(FLT_MAX);
    mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHandlingEvent;
}

// More than a query: for most modules that need detection it also switches the vision state, so
// call it only when the module is really about to run.
bool BaseEnemy::ModuleNeedsDetection(BaseModule* module)
{
    EnemyDetection& detection = mDetection;
    if (module == &mScan) {
        detection.SetCurrentVisionState(kVisionScan);
        return true;
    }
    if (module == &mWakeUp || module == &mReaction) {
        detection.SetCurrentVisionState(kVisionWakeUp);
        return true;
    }
    if (module == &mPatrol || module == &mScriptedMove || module == &mForceAnim) {
        detection.SetCurrentVisionState(kVisionPatrol);
        return true;
    }
    if (module == &mCombat) {
        detection.SetCurrentVisionState(kVisionCombat);
        return true;
    }
    // The alert needs detection too but keeps the vision state that was set before it. For any
    // other module the caller turns vision off.
    return module == &mAlert;
}

// Applies a choice of the main tree to layers 0 and 2. False means that the message came from
// another tree and nothing was changed.
bool BaseEnemy::HandleUpdateBehavior(const UpdateBehaviorMsgData& msg, bool again)
{
    if (msg.mpTreeModule != &mMainTree)
        return false;
    if (ModuleNeedsDetection(msg.mpModule)) {
        SetNextModule(&mDetection, kLayerDetection);
    } else {
        mDetection.SetCurrentVisionState(kVisionOff);
        SetNextState(kNoState, kLayerDetection);
    }
    BaseModule* death = &mDeath;
    // A repeated choice leaves the forcefield alone, except for death, which switches it off each
    // time.
    if (!again || msg.mpModule == death) {
        if (msg.mpModule == &mCombat || msg.mpModule == &mAlert || msg.mpModule == &mPatrol)
            EnableForcefield();
        else
            DisableForcefield(msg.mpModule == death);
    }
    // A state id takes precedence over the module: layer 0 gets the state and the module is not
    // set.
    if (msg.muiStateId != UpdateBehaviorMsgData::kNoState) {
        SetNextState(msg.muiStateId, kLayerBehavior);
        return true;
    }
    // The chosen module is already running on layer 0, so the transition is forced to make it
    // start over.
    if (again && GetCurrentModule(kLayerBehavior) == msg.mpModule && gpAPILogic != nullptr)
        gpAPILogic->ForceConcurrentStateTransition(kLayerBehavior);
    SetNextModule(msg.mpModule, kLayerBehavior);
    return true;
}

void BaseEnemy::PostThinkUpdate(float dt)
{
    CheckVulnerablePromptState();
    // FLT_MAX marks a countdown that is not running. The test comes before the subtraction, so the
    // end is noticed one call late: 0.05 with steps of 0.033 goes to 0.017, then to -0.016, and
    // the third call acts.
    if (mfPromptCountdown < 0.0f) {
        HUDButtonPrompts::RemoveAction(kPromptPriority);
        mfPromptCountdown = FLT_MAX;
    } else if (mfPromptCountdown != FLT_MAX) {
        mfPromptCountdown -= dt;
    }
    if (mfCombatCountdown < 0.0f) {
        // Only an actual other target may be attacked without a token: a new
        // enemy with no target yet must not come out holding one.
        const GameObjHandle target = mAIBank.mhTarget;
        if (target != kNoGameObjHandle && target != PlayerData::smPlayerInfo.mhHero)
            mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        mfCombatCountdown = FLT_MAX;
    } else if (mfCombatCountdown != FLT_MAX) {
        mfCombatCountdown -= dt;
    }
    // The sensors run before the tree, so that its choice rests on what they wrote this frame.
    mDefaultSensor.Update(dt, mAIBank);
    if (mpTargetSensor != nullptr)
        mpTargetSensor->Update(dt);
    BehaviorTreeModuleUpdateInfo info = MakeTreeInfo(true);
    mMainTree.Update(dt, &info);
    // Computed after the tree's update, so the tree works with the previous frame's values. Health
    // 50 of 200 gives a quarter of kfPercent; a maximum of 0 gives 0 instead of a division by
    // zero.
    mCombatBank.mfLifePercentageLeft =
        mHealth.muiMaximum != 0
            ? static_cast<float>(mHealth.muiCurrent) * HealthHelper::kfPercent / static_cast<float>(mHealth.muiMaximum)
            : 0.0f;
    mCombatBank.mfHeroLifePercentageLeft = HealthManager::smuiMaxHealth != 0
                                               ? static_cast<float>(HealthManager::smuiCurrentHealth) *
                                                     HealthHelper::kfPercent /
                                                     static_cast<float>(HealthManager::smuiMaxHealth)
                                               : 0.0f;
}

uint32_t BaseEnemy::RetrieveCharacterStateFlag()
{
    uint32_t flags = 0;
    if (mGroundVulnerable.mhVulnerableFX != kNoGameObjHandle)
        flags |= BaseEnemy::kCharHoldsObject;
    if (muiCurrentEvent == EVENT_WEB_STUN)
        flags |= kCharWebStunned;
    // Exactly one of the two bits is set in every answer.
    flags |= (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround) != 0 ? kCharOnGround : kCharInAir;
    const BaseObject* running = GetCurrentModule(kLayerBehavior);
    if (running == &mWakeUp)
        flags |= kCharWakingUp;
    if (running == &mScan)
        flags |= kCharScanning;
    if (IsStunned())
        flags |= kCharStunned;
    // Null while no attack is running. A charge is reported with the same bit as a leap, and an
    // unreachable enemy is reported only during a teleport.
    AttackModule* attack = mCombat.GetCurrentAttack();
    if (attack != nullptr) {
        if (attack->GetKind() == Enums::ENEMYCOMBATMODULE_CHARGE_ATTACK ||
            attack->GetKind() == Enums::ENEMYCOMBATMODULE_LEAP_ATTACK)
            flags |= kCharLeaping;
        if (attack->GetKind() == Enums::ENEMYCOMBATMODULE_TELEPORT && !attack->IsReachable())
            flags |= kCharTeleportUnreachable;
    }
    return flags;
}

void BaseEnemy::FillRequestedCombatData(CombatHelperData& data, bool)
{
    data.mhTarget = mhSelf;
    data.muiTargetStateFlags = RetrieveCharacterStateFlag();
    data.mbEnvironmentCheck = IsAffectedByContextualCombatMove() ? 1 : 0;
    data.mbOwnWebGrab = WillBlockWebGrab() ? 1 : 0;
    data.mpOwnWebGrabMove =
        reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(mParams.Get(EnemyParamsHelper::SLOT_COMBAT_MOVE));
    data.mfDistance = mEnemyBank.mfDistanceToHeroSq;
    data.muiArchetype = GetArchetype();
    const BaseArgs* flags = mParams.Get(EnemyParamsHelper::SLOT_FLAGS);
    if (flags != nullptr) {
        // The record points into the parameter block instead of copying the list, so it must not
        // be used after the block is gone. Without a flags block the exclusions stay as the caller
        // set them.
        data.mSyncExclusions.meKind = CombatSyncExclusions::kList;
        data.mSyncExclusions.mpList = flags;
        data.mSyncExclusions.muiListOffset = kSyncExclusionsOffset;
    }
    // The cast relies on CreateOfKind building a BlockAttack for this kind. An enemy without that
    // module leaves mpBlockingList untouched.
    if (auto* block = static_cast<BlockAttack*>(GetAttackModule(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK))) {
        const ParamDescBlocks::CombatBlockDataArgs* blocking = nullptr;
        block->GetBlockData(&blocking);
        data.mpBlockingList = blocking;
    }
    // Passes the address of the field, so that whoever handles the message can write the answer
    // into the record.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgFillCombatModules, &data.mbRestricted);
}

// The payload is read without a test, so info must not be null. Activation comes first, and only
// for an enemy whose animations are not set up yet, so that the spawner, target and awareness are
// set on an active enemy.
void BaseEnemy::ActivateEnemyCopy(ActivateEnemyCopyInfo* info)
{
    if (mbAnimationsInitialised == 0)
        Activate();
    mhSpawner = info->mhSpawner;
    AssignTarget(info->mhTarget);
    if (info->mbAwareOfHero != 0)
        FlagAwareOfHero();
    if (info->mbHasDestination == 0)
        return;
    // Stored before the event is posted, because CatchEvent reads it when it starts the scripted
    // move.
    mvEventDestination = BXVector3(info->mafDestination[0], info->mafDestination[1], info->mafDestination[2]);
    const uint8_t event = EVENT_SCRIPTED_MOVE;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
}
