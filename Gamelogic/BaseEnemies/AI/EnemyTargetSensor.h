// Lives while an enemy has been given a target other than the hero: it
// switches the enemy between that threat target (near enough) and its
// default target, and keeps the registrations of the multi-target, token
// and combat-slot managers in step with the switch.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"

class AIBaseKnowledgeBank;
class EnemyKnowledgeBank;

class EnemyTargetSensor {
public:
    // The threat is taken while nearer than 7 m and less than 4 m above or
    // below.
    static inline const float sfSquaredDistance = 49.0f;
    static constexpr float kfMaxHeightDifference = 4.0f;
    // How many of a non-hero target's attackers strike each period.
    static constexpr uint32_t kAttackersPerPeriod = 5;
    static constexpr float kfAttackPeriod = 1.0f;
    static constexpr float kfResetAttackFactor = 1.0f;

    EnemyTargetSensor(AIBaseKnowledgeBank* aiBank, EnemyKnowledgeBank& enemyBank);
    ~EnemyTargetSensor();
    EnemyTargetSensor(const EnemyTargetSensor&) = delete;
    EnemyTargetSensor& operator=(const EnemyTargetSensor&) = delete;

    // Nothing is kept when both targets are the same object.
    void Init(GameObjHandle owner, const TargetInfo& defaultTarget, const TargetInfo& threatTarget);
    void Update(float dt);
    void DetectPossibleTarget(float dt);
    void SetThreatTarget();
    void SetDefaultTarget();
    void TargetRegistration(const TargetInfo& target, GameObjHandle previous);

    GameObjHandle GetThreatTarget() const { return mThreat.mhObject; }
    GameObjHandle GetDefaultTarget() const { return mDefault.mhObject; }
    const TargetInfo& GetThreatInfo() const { return mThreat; }
    void SetThreatInfo(const TargetInfo& threat) { mThreat = threat; }

private:
    GameObjHandle mhOwner = kNoGameObjHandle;
    AIBaseKnowledgeBank* mpAIBank;
    EnemyKnowledgeBank* mpEnemyBank;
    TargetInfo mDefault;
    TargetInfo mThreat;
};
