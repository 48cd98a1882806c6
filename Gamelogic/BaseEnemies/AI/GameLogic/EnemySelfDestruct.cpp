/*
 * Charging up, counting down and blowing up an enemy together with whatever stands near it.
 * Activation takes the enemy out of the regular fight (main cue, attack token, combat slot) and
 * enters the one state, provided parameters were set. Entering it plays the charge-up and starts a
 * timer whose messages come back through HandleMessage as ticks. The last tick, a hit or an
 * explode message all end in HandleExplosion, and each of these paths kills the countdown first.
 * muiCountdownTimer is the shared switch: once it is kNoTimer, timer messages no longer count.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySelfDestruct.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// kNotifyEnd makes the charge-up report its end, which HandleAnimEnd needs to start the loop.
constexpr uint32_t kSelfDestructOnce = AnimCueParams::kNotifyEnd;
constexpr uint32_t kSelfDestructLoop = AnimCueParams::kLoop;
constexpr uint8_t kSelfDestructTransition = 0;
constexpr uint32_t kSelfDestructLastWord = 3;

} // namespace

EnemySelfDestruct::EnemySelfDestruct() : BaseEnemyModule(STATE_COUNT)
{
    SetStateFn(STATE_SELF_DESTRUCT, nullptr, static_cast<TransitionFn>(&EnemySelfDestruct::EnterSelfDestruct), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

EnemySelfDestruct::~EnemySelfDestruct()
{
    // Without this the timer could keep firing after the module that holds its handle is gone.
    if (muiCountdownTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiCountdownTimer);
}

BaseEnemy& EnemySelfDestruct::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the self-destruct runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemySelfDestruct::InitAnimHandle()
{
    const BaseEnemy& enemy = Enemy();
    mhChargeUpAnim = EnemyReactionLook::LastOfKind(enemy, kChargeUpKind);
    mhChargeLoopAnim = EnemyReactionLook::LastOfKind(enemy, kChargeLoopKind);
    mhExplosionAnim = EnemyReactionLook::LastOfKind(enemy, kExplosionKind);
}

void EnemySelfDestruct::FireList(uint32_t list) const
{
    ManagerMessaging::FireActionList(mpSentinelActions, list);
}

void EnemySelfDestruct::PlayAdditive(ResourceHandle anim, uint32_t flags)
{
    if (anim == kNoResourceHandle)
        return;
    // Charge-up, loop and explosion share the additive cue, so HitWhileChargingUp can tell from
    // that cue alone whether the explosion is playing.
    Enemy().mAnimHelper.Play(kAdditiveCue, anim, flags, kSelfDestructTransition, 0.0f, 0.0f, 1.0f, 1.0f,
                             kSelfDestructLastWord);
}

void EnemySelfDestruct::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    if (gpAPIAnimation != nullptr) {
        // The query is narrowed to the main cue, so the stop is not aimed at the additive cue
        // where the charge-up will play.
        AnimCueGetParams cue = enemy.mAnimHelper.GetCueQuery();
        cue.muiNameCRC = kMainCue;
        gpAPIAnimation->AnimCueStop(enemy.mhSelf, nullptr, cue);
    }
    // An attack token still held goes back to the manager, with the ranged flag choosing which of
    // the two messages returns it. The held flag is cleared as well, so a later activation does
    // not return the same token twice.
    uint32_t& flags = enemy.mEnemyBank.muiStateFlags;
    if ((flags & EnemyKnowledgeBank::kFlagHasToken) != 0) {
        flags &= ~EnemyKnowledgeBank::kFlagHasToken;
        const uint32_t id = (flags & EnemyKnowledgeBank::kFlagRanged) != 0 ? TokenManager::kMsgRangeTokenBack
                                                                           : TokenManager::kMsgMeleeTokenBack;
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, id, &enemy.mhSelf, sizeof(enemy.mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    flags &= ~EnemyKnowledgeBank::kFlagAttackingHero;
    CombatSlotManager::UnregisterEnemy(enemy.mEnemyBank);
    // A timer left from an earlier activation is reused. A failed creation, reported as 0, is
    // stored as kNoTimer so that the other methods have a single value to test.
    if (muiCountdownTimer == kNoTimer) {
        const unsigned int timer = GLAPIGameObj::TimerCreate(enemy.mhSelf, nullptr, kCountdownTimerId);
        muiCountdownTimer = timer != 0 ? timer : kNoTimer;
    }
    const CombatTableManager::SetBit_MsgData bit{kCombatMaskBit, 0, 0, enemy.mhSelf};
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgSetMaskBit,
                            &bit, sizeof(bit), ENGINE_STATE_CURRENT_PHASE);
    // Without parameters no state is entered and no countdown starts, though the token and the
    // combat slot have been given up by now.
    if (mpSelfDestructParams != nullptr)
        SetNextState(STATE_SELF_DESTRUCT, 0);
}

void EnemySelfDestruct::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemyModule::Deactivate(data);
}

void EnemySelfDestruct::EnterSelfDestruct(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    PlayAdditive(mhChargeUpAnim, kSelfDestructOnce);
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagSelfDestruct;
    // The count must restart before the timer does, because CountdownTick chooses its action by
    // the number of ticks so far.
    muiCountdownTicks = 0;
    if (muiCountdownTimer != kNoTimer && mpSelfDestructParams != nullptr) {
        // The total time is split evenly over the ticks: a countdown time of 6 gives an interval
        // of 2, with action lists at 2 and 4 and the explosion at 6.
        GLAPIGameObj::TimerSetInterval(muiCountdownTimer,
                                       mpSelfDestructParams->ReadField<float>(kCountdownTime, 0.0f) / kTicks);
        GLAPIGameObj::TimerStart(muiCountdownTimer);
    }
    FireList(kSelfDestructStartActions);
}

bool EnemySelfDestruct::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Tests for an unset handle come first, so a missing charge-up animation cannot match an empty
    // cue. The ends of other animations, the explosion's among them, are left unhandled.
    if (end == nullptr || end->muiCue == kNoResourceHandle || end->muiCue != mhChargeUpAnim)
        return false;
    PlayAdditive(mhChargeLoopAnim, kSelfDestructLoop);
    return true;
}

// Calling this twice is harmless, since the handle is reset after the kill. It stops the ticks but
// neither explodes nor leaves the state.
void EnemySelfDestruct::KillCountdown()
{
    if (muiCountdownTimer == kNoTimer)
        return;
    GLAPIGameObj::TimerKill(muiCountdownTimer);
    muiCountdownTimer = kNoTimer;
}

void EnemySelfDestruct::CountdownTick()
{
    ++muiCountdownTicks;
    BU_ASSERT(muiCountdownTicks <= kTicks, "the countdown stops at its last tick");
    if (muiCountdownTicks == 1) {
        FireList(kCountdownActions1);
        return;
    }
    if (muiCountdownTicks == 2) {
        FireList(kCountdownActions2);
        return;
    }
    // This is the third tick. The timer goes first so that no fourth tick can follow the
    // explosion.
    KillCountdown();
    HandleExplosion();
}

void EnemySelfDestruct::HitWhileChargingUp()
{
    BaseEnemy& enemy = Enemy();
    // Once the explosion animation plays, the blasts have been dealt and the XP given, so another
    // hit must not repeat them. The handle test keeps an unset animation from counting as one that
    // is playing.
    if (mhExplosionAnim != kNoResourceHandle && enemy.mAnimHelper.GetPlaying(kAdditiveCue) == mhExplosionAnim)
        return;
    KillCountdown();
    HandleExplosion();
}

// minField and maxField are offsets into the parameter record, which lets both blasts share this
// code and differ in mask, hit kind and damage. The radius is common to both and is 0 without
// parameters.
void EnemySelfDestruct::Blast(uint32_t mask, uint32_t hitKind, uint32_t minField, uint32_t maxField) const
{
    const BaseEnemy& enemy = Enemy();
    AoeDataIn request{};
    request.mCast.tag = kAoeCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = enemy.mhSelf;
    BXVector3 centre;
    GLAPIGameObj::GetPos(enemy.mhSelf, nullptr, nullptr, nullptr, nullptr, &centre);
    request.mCast.centre = centre;
    request.mCast.radius =
        mpSelfDestructParams != nullptr ? mpSelfDestructParams->ReadField<float>(kExplosionRadius, 0.0f) : 0.0f;
    request.mCast.objectMask = mask;
    request.mCast.ignoredObject = kNoGameObjHandle;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    // The two values, 1 and 3, differ in the bit worth 2, the one that makes walls block. With the
    // hero's flag up that bit is left out.
    request.muiAreaFlags = PlayerData::smPlayerInfo.mbSelfDestruct != 0 ? kAreaFlagsHeroFlag : kAreaFlagsDefault;
    if (mpSelfDestructParams != nullptr) {
        request.mHit.miMinDamage = mpSelfDestructParams->ReadField<int32_t>(minField, 0);
        request.mHit.miMaxDamage = mpSelfDestructParams->ReadField<int32_t>(maxField, 0);
    }
    request.mHit.muiHitFlags = hitKind;
    request.mHit.mhAttacker = enemy.mhSelf;
    request.mHit.mhSource = enemy.mhSelf;
    AoeManager::ExecuteAoe(request);
}

void EnemySelfDestruct::HandleExplosion()
{
    BaseEnemy& enemy = Enemy();
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagSelfDestruct;
    PlayAdditive(mhExplosionAnim, kSelfDestructOnce);
    FireList(kExplosionActions);
    Blast(kAreaMask, kAreaHitKind, kAreaMinDamage, kAreaMaxDamage);
    Blast(kHeroMask, kHeroHitKind, kHeroMinDamage, kHeroMaxDamage);
    enemy.GiveDeathXP();
    // Health is set to zero directly, not through a hit, and the death event is then raised by
    // hand below.
    enemy.mHealth.muiCurrent = 0;
    // A death event already running is not thrown again; the enemy is sent the removal message
    // instead.
    if (enemy.muiCurrentEvent != BaseEnemy::EVENT_DEATH) {
        enemy.ThrowEvent(BaseEnemy::EVENT_DEATH, false);
        return;
    }
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemy::kMsgRemoveInvalid, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
}

uint32_t EnemySelfDestruct::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Cancels the countdown without an explosion, unlike the next message, which skips the rest of
    // it and explodes.
    case kMsgKillCountdown:
        KillCountdown();
        return 1;
    case kMsgExplodeNow:
        KillCountdown();
        HandleExplosion();
        return 1;
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Other timers' messages go on to the base class. So does a late tick of this timer after
        // KillCountdown, which therefore cannot set off a second explosion.
        if (timer == nullptr || muiCountdownTimer == kNoTimer || timer->id != kCountdownTimerId)
            return BaseEnemyModule::HandleMessage(id, data);
        timer->reply = 1;
        CountdownTick();
        return 1;
    }
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}
