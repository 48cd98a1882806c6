// The enemy's combat blackboard: values its data-driven combat trees test
// by name (the CRC-32 of the name as written). Enemy code reads and writes
// the fields directly; the table below publishes them.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

class EnemyCombatKnowledgeBank : public BaseKnowledgeBank {
public:
    static constexpr float kfFarAway = FLT_MAX;
    static constexpr float kfFullPercentage = 100.0f;
    static constexpr int kNoPhase = -1;

    EnemyCombatKnowledgeBank();

    // Every value back to its start value but the time since the front cone.
    void Reset() override;
    // True while the hero is out of the enemies' reach.
    bool IsHeroInUnreachableState() const;

    float mfDistanceFromHero = kfFarAway;
    float mfTimeInCloseRange = 0.0f;
    float mfUnpublishedWord = 0.0f;
    float mfTimeSinceFrontCone = 0.0f;
    int miConsecutiveHitReceive = 0;
    int miConsecutiveBlock = 0;
    uint8_t muiUnpublishedByte = 0;
    int mbCanUseStunGrenade = 0;
    int mbIsHovering = 0;
    int mbHeroReachable = 1;
    int mbCanUseSpecial = 0;
    int mbDoingMeleeAttack = 0;
    float mfLifePercentageLeft = kfFullPercentage;
    float mfHeroLifePercentageLeft = kfFullPercentage;
    float mfTimerNormalAttack = 0.0f;
    float mfTimerSpecialAttack = 0.0f;
    float mfTimerSignature = 0.0f;
    int mbCounterComplete = 0;
    int mbSpecialEvadeComplete = 0;
    int miHitsDodgedCount = 0;
    int mbChargeAborted = 0;
    int mbStunGrenadeFailed = 0;
    int mbStunGrenadeSuccess = 0;
    int mbStunGrenadeLaunched = 0;
    uint32_t mauiUnpublishedWords[2] = {};
    int mbTryingToHide = 0;
    int mbCanTeleport = 1;
    int miPiranhaCount = 0;
    int miCurrentPhase = kNoPhase;
};
