// The enemy's own blackboard: distances, its combat-slot wishes and the
// state flags its modules, sensors and managers read and write. It
// publishes no properties: enemy code reads the fields directly.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct CombatSlot;

class EnemyKnowledgeBank : public BaseKnowledgeBank {
public:
    // State flags.
    static constexpr uint32_t kFlagHandlingEvent = 0x1;
    static constexpr uint32_t kFlagHasToken = 0x2;
    static constexpr uint32_t kFlagNotForTokens = 0x8;
    static constexpr uint32_t kFlagHasSlot = 0x10;
    static constexpr uint32_t kFlagOnGround = 0x20;
    static constexpr uint32_t kFlagGroundDetection = 0x40;
    static constexpr uint32_t kFlagAttackingHero = 0x80;
    static constexpr uint32_t kFlagAwareOfHero = 0x200;
    static constexpr uint32_t kFlagNonHeroTarget = 0x400;
    static constexpr uint32_t kFlagRanged = 0x800;
    static constexpr uint32_t kFlagParamBlockC = 0x1000;
    static constexpr uint32_t kFlagParamBlockB = 0x2000;
    static constexpr uint32_t kFlagAwareAlert = 0x4000;
    static constexpr uint32_t kFlagAwarePostpone = 0x8000;
    static constexpr uint32_t kFlagSlowed = 0x10000;
    static constexpr uint32_t kFlagStunned = 0x20000;
    static constexpr uint32_t kFlagSelfDestruct = 0x40000;
    static constexpr uint32_t kFlagUntargetableAnswer = 0x80000;
    // What FlagAwareOfHero sets.
    static constexpr uint32_t kFlagsAware = kFlagAwareOfHero | kFlagAwareAlert | kFlagAwarePostpone;

    static constexpr float kfNotMeasured = FLT_MAX;
    static constexpr float kfStartWord = 5.0f;
    static constexpr float kfNothingBelow = 4.0f;

    EnemyKnowledgeBank();

    // Distance unmeasured and every state flag clear.
    void Reset() override;

    float mfDistanceToHeroSq = kfNotMeasured;
    float mfUnsetWord = 0.0f;
    float mfOwnRadius = kfNotMeasured;
    BXVector3 mvPosition;
    CombatSlot* mpCombatSlot = nullptr;
    uint32_t muiWantedRing = 0;
    float mfStartWord = kfStartWord;
    float mfHeightAboveGround = kfNothingBelow;
    uint32_t muiStateFlags = 0;
};
