// Stand-in: the sensor that switches an enemy between a non-hero threat
// target and its default target, until the enemy sensors land. It keeps
// what it was given and counts its calls; live sensors are counted so tests
// see every one freed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"

class AIBaseKnowledgeBank;
class EnemyKnowledgeBank;

class EnemyTargetSensorStandIn {
public:
    EnemyTargetSensorStandIn(AIBaseKnowledgeBank* aiBank, EnemyKnowledgeBank& enemyBank)
        : mpAIBank(aiBank), mpEnemyBank(&enemyBank)
    {
        ++smuiLive;
    }
    ~EnemyTargetSensorStandIn() { --smuiLive; }
    EnemyTargetSensorStandIn(const EnemyTargetSensorStandIn&) = delete;
    EnemyTargetSensorStandIn& operator=(const EnemyTargetSensorStandIn&) = delete;

    void Init(GameObjHandle owner, const TargetInfo& defaultTarget, const TargetInfo& threatTarget)
    {
        if (defaultTarget.mhObject == threatTarget.mhObject)
            return;
        mhOwner = owner;
        mDefault = defaultTarget;
        mThreat = threatTarget;
    }
    void Update(float) { ++muiUpdates; }
    void SetThreatTarget() { ++muiThreatSwitches; }

    GameObjHandle GetThreatTarget() const { return mThreat.mhObject; }
    GameObjHandle GetDefaultTarget() const { return mDefault.mhObject; }
    const TargetInfo& GetThreatInfo() const { return mThreat; }

    AIBaseKnowledgeBank* mpAIBank;
    EnemyKnowledgeBank* mpEnemyBank;
    GameObjHandle mhOwner = kNoGameObjHandle;
    TargetInfo mDefault;
    TargetInfo mThreat;
    uint32_t muiUpdates = 0;
    uint32_t muiThreatSwitches = 0;

    static inline uint32_t smuiLive = 0;
};
