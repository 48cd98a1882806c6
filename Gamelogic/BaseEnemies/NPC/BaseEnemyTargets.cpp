// Whom an enemy fights: awareness of the hero shared with its squads,
// entering combat, a non-hero target watched by the target sensor, and the
// attacking-hero toggle the combat leaves share.
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

void BaseEnemy::FlagAwareOfHero()
{
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagsAware;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgSquads, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto& squads =
        *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kArgSquads);
    if (SquadManager::TestFlagAnd(squads, *args, SquadManager::SQUADFLAG_AWARE))
        return;
    SquadManager::SetFlagMultipleSquad(squads, *args, SquadManager::SQUADFLAG_AWARE, true);
    SquadManager::BroadcastMessageMultipleSquad(kMsgSquadAware, squads, *args, kNoGameObjHandle, nullptr);
}

void BaseEnemy::FlagInCombat()
{
    FlagAwareOfHero();
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0)
        return;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->SendMessage(mhSelf, nullptr, kMsgStartAttackingHero, nullptr);
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgEnterCombat,
                            &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
}

void BaseEnemy::AssignTarget(GameObjHandle target)
{
    if (target != PlayerData::smPlayerInfo.mhHero && target != kNoGameObjHandle) {
        mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagNonHeroTarget;
        if (mpTargetSensor == nullptr)
            mpTargetSensor = new EnemyTargetSensorStandIn(&mAIBank, mEnemyBank);
        TargetInfo threat;
        threat.mhObject = target;
        threat.muiType = static_cast<uint16_t>(GLAPIGameObj::GetType(target, nullptr));
        MultiTargetManager::TargetDescription_MsgData description{TargetInfo::kNoBone, {}};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(target, nullptr, MultiTargetManager::kMsgDescribeTarget, &description);
        threat.muiCentralBone = description.muiBone;
        TargetInfo current;
        MultiTargetManager::GetTargetInfo(mAIBank.mhTarget, current);
        mpTargetSensor->Init(mhSelf, current, threat);
        return;
    }
    if (mpTargetSensor == nullptr)
        return;
    mpTargetSensor->SetThreatTarget();
    delete mpTargetSensor;
    mpTargetSensor = nullptr;
    TellSideOnHero();
}
