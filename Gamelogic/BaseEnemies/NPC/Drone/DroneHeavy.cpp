/*
 * Builds a melee drone on the shared human tree and changes two of the base drone's reactions: one
 * question is answered here with a zero byte, and the flinch depends on the running attack and the
 * token flag.
 */
#include "Gamelogic/BaseEnemies/NPC/Drone/DroneHeavy.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateDroneHeavy(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DroneHeavy>(args, first, second);
}

DroneHeavy::DroneHeavy(const BaseArgs* args) : BaseDrone(args, kStateCount, kLayerCount), mTree(*this) {}

uint32_t DroneHeavy::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgZeroAnswer)
        return BaseDrone::HandleMessage(id, data);
    if (data != nullptr)
        *static_cast<uint8_t*>(data) = 0;
    return 1;
}

void DroneHeavy::InitBehavior()
{
    mTree.BuildStandard(*this);
}

void DroneHeavy::PlayAdditiveHurt(const void* move)
{
    // The attack layer may have no current module; the null test then skips the kind check and
    // leaves the choice to the token.
    const auto* attack = static_cast<const AttackModule*>(mCombat.GetCurrentModule(EnemyCombatModule::kLayerAttack));
    if (attack != nullptr && attack->GetKind() == Enums::ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK)
        return;
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) != 0)
        BaseDrone::PlayAdditiveHurt(move);
    else
        PlayFakeSyncHurt();
}
