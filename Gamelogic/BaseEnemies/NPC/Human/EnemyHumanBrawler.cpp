/*
 * Creates the plain melee human: it asks the base for three layers and gets its behavior from the
 * standard human tree.
 */
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanBrawler.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateEnemyHumanBrawler(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<EnemyHumanBrawler>(args, first, second);
}

EnemyHumanBrawler::EnemyHumanBrawler(const BaseArgs* args) : EnemyHuman(args, kLayerCount), mTree(*this) {}

void EnemyHumanBrawler::InitBehavior()
{
    mTree.BuildStandard(*this);
}
