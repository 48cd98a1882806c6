// The switch the combat leaves share: an enemy whose target becomes the
// hero starts attacking him (its attack-start lists fire and the combat
// table counts it in combat); one whose target leaves the hero stops.
#pragma once

class AIBaseKnowledgeBank;
class EnemyKnowledgeBank;

class AttackingHeroToggle {
public:
    static void Update(const AIBaseKnowledgeBank& aiBank, EnemyKnowledgeBank& enemyBank);
    // Clears the attacking flag and tells the enemy and the combat table.
    static void Stop(EnemyKnowledgeBank& enemyBank);
};
