// Keeps an enemy's blackboards current against the hero and the ground:
// its position, its distance to the hero, how long he has been close, his
// reachability and the enemy's height above the ground below it (too far
// above it the enemy is told so). Holds no state; the concrete enemy
// classes run it after their own post-logic work.
#pragma once

class AIBaseKnowledgeBank;
class BXVector3;
class EnemyCombatKnowledgeBank;
class EnemyKnowledgeBank;

class EnemySensor {
public:
    // Close range of the hero and the ground probe's reach.
    static constexpr float kfCloseRange = 4.0f;
    static constexpr float kfGroundProbeLength = 4.0f;
    static constexpr float kfGroundProbeLift = 0.25f;
    static constexpr float kfGroundProbeRadius = 0.25f;
    // Standing: this close above the ground on a surface this flat.
    static constexpr float kfOnGroundMargin = 0.5f;
    static constexpr float kfGroundMinNormalY = 0.6f;

    static void Update(float dt, AIBaseKnowledgeBank& ai, EnemyKnowledgeBank& enemy, EnemyCombatKnowledgeBank& combat);
    // Only while the bank's ground-detection flag is set.
    static void UpdateGroundDetection(EnemyKnowledgeBank& bank, const BXVector3& centre, float radius);
};
