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
    // Read by the combat module past the chooser's fields: the animation
    // list (u32 name hashes; the entry of each section below), the screen
    // shake kind, the orientation mode and the gauge value a signature hit
    // needs.
    static constexpr uint32_t kAnimList = 100;
    static constexpr uint32_t kShakeKind = 104;
    static constexpr uint32_t kOrientationMode = 108;
    static constexpr uint32_t kSignatureGauge = 112;
    // Shake kinds from this on shake nothing.
    static constexpr uint32_t kShakeKindCount = 12;
    static constexpr uint32_t kSectionCount = 7;
    static constexpr uint32_t kSectionAnimEntries[kSectionCount] = {4, 1, 2, 5, 3, 6, 7};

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

    // The move list of each attack type, by name; 0 where a type has none.
    static constexpr uint32_t kAttackTypeCount = 32;
    static constexpr unsigned int kNames[kAttackTypeCount] = {
        0,          0x2335E5E5, 0,          0x59F3FED2, 0x2FAFE7B8, 0xFF52C829, 0x3E2C45DE, 0x56F1F380,
        0xB00204FA, 0x88B0CA75, 0x81015E04, 0x6EF5265E, 0,          0xD5FB319E, 0x7C0C5BF3, 0xAEFE5C36,
        0x4E4003FC, 0xAED151DE, 0xD2B07405, 0xF9DBBDA7, 0x7A011919, 0xFC978BA5, 0x0ECFA428, 0xB7084E2B,
        0xBBA5026B, 0x0BDA24E8, 0x9908C93A, 0x1E75932B, 0,          0,          0x0C7CD2DA, 0xD902EC4C,
    };
    // The moves play on the hero's combat section, over the combat base
    // animation on his base layer.
    static constexpr uint32_t kCombatSection = 0xCE7E7019;
    static constexpr uint32_t kCombatBaseAnim = 0x36C265E4;
};

// A move's damage table: u32 flag word, then its rows; a row: type,
// element, setting1, setting2 (f32), setting3 words, then the damage's
// three difficulty values (GLArgMultiValue).
struct CombatDamageTableArgs : BaseArgs {
    static constexpr uint32_t kFlags = 12;
    static constexpr uint32_t kRows = 16;
    static constexpr uint32_t kRowType = 12;
    static constexpr uint32_t kRowElement = 16;
    static constexpr uint32_t kRowSetting1 = 20;
    static constexpr uint32_t kRowSetting2 = 24;
    static constexpr uint32_t kRowSetting3 = 28;
    static constexpr uint32_t kRowDamage = 32;
};

} // namespace ParamDescBlocks
