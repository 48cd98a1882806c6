/*
 * Moves an enemy's combat target between a threat object and a default object, and tells the
 * managers about each move. Init stores the pair and registers the default; Update then measures
 * the distance to the threat and switches only when the current target no longer fits the range
 * test. Both directions end in TargetRegistration, which registers the new target, withdraws a
 * non-hero predecessor, and then informs the slot manager and, for a non-hero target, the token
 * manager. The destructor withdraws a non-hero target the bank still holds.
 */
#include "Gamelogic/BaseEnemies/AI/EnemyTargetSensor.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

// The payload size comes from the static type of data, so pass the message struct itself; a
// pointer would send only the pointer's bytes.
template <class T>
void SendOrPost(GameObjHandle target, uint32_t id, const T& data, bool postFromDestructor = true)
{
    ManagerMessaging::SendOrPost(target, id, &data, sizeof(data), postFromDestructor);
}

void SendOrPost(GameObjHandle target, uint32_t id)
{
    ManagerMessaging::SendOrPost(target, id, nullptr, 0);
}

} // namespace

EnemyTargetSensor::EnemyTargetSensor(AIBaseKnowledgeBank* aiBank, EnemyKnowledgeBank& enemyBank)
    : mpAIBank(aiBank), mpEnemyBank(&enemyBank)
{}

EnemyTargetSensor::~EnemyTargetSensor()
{
    // A hero target is left alone, as in TargetRegistration, which never withdraws the hero
    // either.
    if (mpAIBank == nullptr || mpAIBank->mhTarget == Hero())
        return;
    const GameObjHandle target = mpAIBank->mhTarget;
    SendOrPost(MultiTargetManager::smhMyHandle, MultiTargetManager::kMsgUnregisterTarget, target);
    const TokenManager::Attacker_MsgData attacker{mhOwner, target};
    SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgRemoveAttacker, attacker, false);
}

void EnemyTargetSensor::Init(GameObjHandle owner, const TargetInfo& defaultTarget, const TargetInfo& threatTarget)
{
    if (defaultTarget.mhObject == threatTarget.mhObject)
        return;
    // The members are set before the messages go out, because mhOwner is both the addressee and
    // part of the attacker record that TargetRegistration builds.
    mhOwner = owner;
    mDefault = defaultTarget;
    mThreat = threatTarget;
    SendOrPost(mhOwner, BaseEnemy::kMsgResetCombatBrain);
    TargetRegistration(mDefault, mpAIBank != nullptr ? mpAIBank->mhTarget : kNoGameObjHandle);
}

void EnemyTargetSensor::Update(float dt)
{
    DetectPossibleTarget(dt);
}

void EnemyTargetSensor::DetectPossibleTarget(float)
{
    if (mpAIBank == nullptr)
        return;
    BUVector3 threatPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mThreat.mhObject, nullptr, nullptr, nullptr, nullptr, &threatPos);
    const BXVector3 v = mpAIBank->mvPosition - BXVector3(threatPos);
    TargetInfo current;
    MultiTargetManager::GetTargetInfo(mpAIBank->mhTarget, current);
    const bool threatIsCurrent = current.mhObject == mThreat.mhObject;
    // Both tests are strict and the squared length includes the height. With v = (5, 3, 3) the sum
    // is 43, under 49, so the threat is taken; with v = (6, 3, 3) it is 54 and the threat is out
    // of range.
    if (std::fabs(v.y) < kfMaxHeightDifference && v.SquaredLength() < sfSquaredDistance) {
        if (threatIsCurrent)
            return;
        SendOrPost(mhOwner, BaseEnemy::kMsgFlagAwareOfHero);
        SendOrPost(mhOwner, BaseEnemy::kMsgResetAttackFactor, kfResetAttackFactor);
        TargetRegistration(mThreat, mpAIBank->mhTarget);
        return;
    }
    // Out of range, only an enemy still on the threat is sent back. One already on another target
    // gets no messages, so its combat brain is not reset at each update.
    if (threatIsCurrent)
        SetDefaultTarget();
}

// Takes the threat without a range test. A later Update still applies the test and gives the
// threat up again if it is too far away.
void EnemyTargetSensor::SetThreatTarget()
{
    SendOrPost(mhOwner, BaseEnemy::kMsgFlagAwareOfHero);
    SendOrPost(mhOwner, BaseEnemy::kMsgResetAttackFactor, kfResetAttackFactor);
    TargetRegistration(mThreat, mpAIBank != nullptr ? mpAIBank->mhTarget : kNoGameObjHandle);
}

void EnemyTargetSensor::SetDefaultTarget()
{
    SendOrPost(mhOwner, BaseEnemy::kMsgResetCombatBrain);
    TargetRegistration(mDefault, mpAIBank != nullptr ? mpAIBank->mhTarget : kNoGameObjHandle);
}

// The multi-target manager makes the registered object the bank's target;
// the token manager schedules attacks on a non-hero target, and the slot
// manager moves the enemy between the hero's rings and a secondary slot.
void EnemyTargetSensor::TargetRegistration(const TargetInfo& target, GameObjHandle previous)
{
    const MultiTargetManager::TargetRegistrationInfo registration{target, mpAIBank};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(MultiTargetManager::smhMyHandle, nullptr, MultiTargetManager::kMsgRegisterTarget,
                                &registration, sizeof(registration), ENGINE_STATE_CURRENT_PHASE);
    // The caller reads previous from the bank beforehand, since the registration above replaces
    // the bank's target.
    if (previous != Hero()) {
        SendOrPost(MultiTargetManager::smhMyHandle, MultiTargetManager::kMsgUnregisterTarget, previous);
        const TokenManager::Attacker_MsgData attacker{mhOwner, previous};
        SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgRemoveAttacker, attacker, false);
    }
    CombatSlotManager::TargetSwitchInfo info{mhOwner, target.mhObject, mpEnemyBank};
    CombatSlotManager::NotifyTargetSwitch(info);
    if (target.mhObject == Hero())
        return;
    // The target is announced before its attacker, because the attacker record refers to it.
    const TokenManager::AttackTarget_MsgData attackTarget{target.mhObject, kAttackersPerPeriod, kfAttackPeriod};
    SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgAddTarget, attackTarget);
    const TokenManager::Attacker_MsgData attacker{mhOwner, target.mhObject};
    SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgAddAttacker, attacker);
}
