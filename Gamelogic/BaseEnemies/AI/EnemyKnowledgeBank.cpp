/*
 * Reset restarts only the distance and the flags; position, radius, slot pointer, wanted ring and
 * height keep their values.
 */
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"

EnemyKnowledgeBank::EnemyKnowledgeBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_ENEMY) {}

void EnemyKnowledgeBank::Reset()
{
    mfDistanceToHeroSq = kfNotMeasured;
    muiStateFlags = 0;
}
