// A combat move record of the hero's move lists and its sub-records, read in
// place through CombatRecordView (fields are only 4-byte aligned and their
// links must stay inside the list block). Byte offsets from the record or
// sub-record start.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

struct CombatMoveArgs : BaseArgs {
    // A move record is at least this long; a list whose stride is shorter
    // is refused.
    static constexpr uint32_t kSize = 100;

    static constexpr uint32_t kAttackType = 12;
    static constexpr uint32_t kHeroStateBits = 28;
    static constexpr uint32_t kInputRequirement = 32;
    static constexpr uint32_t kEnemyRequirement = 40;
    static constexpr uint32_t kChainNode = 44;
    static constexpr uint32_t kChainOpener = 48;
    static constexpr uint32_t kChainMove = 52;
    static constexpr uint32_t kHeroRequirement = 56;
    static constexpr uint32_t kAreaTableName = 60;
    static constexpr uint32_t kMainDamageTableName = 64;
    static constexpr uint32_t kSecondaryDamageTableName = 68;
    static constexpr uint32_t kHeroPositionBit = 72;
    static constexpr uint32_t kArchetypeFlagRule = 76;
    static constexpr uint32_t kUpgradeRequirement = 80;
    static constexpr uint32_t kAnimSets = 84;
    static constexpr uint32_t kSignatureMove = 88;
    static constexpr uint32_t kMoveFactor = 92;
    static constexpr uint32_t kNode = 96;

    // Input requirement.
    static constexpr uint32_t kInputState = 12;
    static constexpr uint32_t kFirstInput = 16;
    static constexpr uint32_t kSecondInput = 20;
    static constexpr uint32_t kMinHold = 24;
    static constexpr uint32_t kMaxHold = 28;
    static constexpr uint32_t kTapCount = 32;

    // Enemy requirement.
    static constexpr uint32_t kEnemyPosition = 12;
    static constexpr uint32_t kEnemyStateBits = 16;
    static constexpr uint32_t kAllowedArchetypes = 20;
    static constexpr uint32_t kDistance = 24;
    static constexpr uint32_t kForbiddenArchetypes = 28;
    static constexpr uint32_t kForbiddenEnemyStateBits = 32;
    // Distance sub-record.
    static constexpr uint32_t kMaxDistance = 12;
    static constexpr uint32_t kMinDistance = 16;

    // Hero requirement.
    static constexpr uint32_t kTargetCount = 20;
    static constexpr uint32_t kOpenerOnly = 24;

    // Upgrade requirement.
    static constexpr uint32_t kWebRushUpgrade = 12;
    static constexpr uint32_t kCombatUpgrade = 16;
    static constexpr uint32_t kWebTechUpgrade = 20;
    static constexpr uint32_t kUpgradeKind = 24;
};

// A move list: the array link at offset 12 to its move records, back to
// back, each as long as the first record's size word.
struct CombatHelperListArgs : BaseArgs {
    static constexpr uint32_t kMoves = 12;
};

} // namespace ParamDescBlocks
