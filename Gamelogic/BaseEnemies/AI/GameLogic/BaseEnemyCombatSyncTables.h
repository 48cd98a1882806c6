// The constant move tables the synchronised reactions consult: sets over the
// hero's combat nodes, masks over his attack types and the sentinel
// archetype set. Built once at start-up; a value past a table's range tests
// false.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Gamelogic/Main/Util/BitSet.h"

namespace CombatSyncTables {

// Node 547 and attack type 32 mean none; archetypes run 0 to 32.
inline constexpr unsigned int kNodeCount = 547;
inline constexpr uint32_t kAttackTypeCount = 32;
inline constexpr unsigned int kArchetypeCount = 33;

using NodeSet = BitSet<kNodeCount>;
using ArchetypeSet = BitSet<kArchetypeCount>;

// An inclusive range of members.
struct Range {
    unsigned int muiFirst;
    unsigned int muiLast;
};

template <unsigned int N>
constexpr BitSet<N> MakeSet(std::initializer_list<Range> ranges)
{
    BitSet<N> set;
    for (const Range& range : ranges)
        for (unsigned int i = range.muiFirst; i <= range.muiLast; ++i)
            set.SetBit(i);
    return set;
}

constexpr NodeSet MakeNodeSet(std::initializer_list<Range> ranges)
{
    return MakeSet<kNodeCount>(ranges);
}

// Whether the attack type is in the mask.
constexpr bool TestAttackType(uint32_t mask, uint32_t attackType)
{
    return attackType < kAttackTypeCount && (mask & (1u << attackType)) != 0;
}

// Builds the facing-away set: the moves that turn the enemy's back to the hero.
NodeSet BaseEnemyCombatSyncFacingAwayMoves();

} // namespace CombatSyncTables

// Node sets.
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatAttackClearWebStun =
    CombatSyncTables::MakeNodeSet({{433, 438}, {440, 442}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncSignatureMoveIgnoreWall =
    CombatSyncTables::MakeNodeSet({{534, 539}, {542, 544}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncDontFlagInCombatMoves =
    CombatSyncTables::MakeNodeSet({{460, 470}, {475, 479}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncReachHero =
    CombatSyncTables::MakeNodeSet({{412, 421}, {424, 428}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncIsCocoon =
    CombatSyncTables::MakeNodeSet({{462, 464}, {475, 477}});
inline const CombatSyncTables::NodeSet kBaseEnemyCombatSyncFacingAwayMoves =
    CombatSyncTables::BaseEnemyCombatSyncFacingAwayMoves();
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncDontStopHurtAnim =
    CombatSyncTables::MakeNodeSet({{460, 470}, {475, 479}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncIsWebGrabSwirl =
    CombatSyncTables::MakeNodeSet({{437, 438}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncIsWebGrabThrow =
    CombatSyncTables::MakeNodeSet({{433, 436}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncIsThread =
    CombatSyncTables::MakeNodeSet({{460, 461}, {465, 470}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncSetInPositionMoves =
    CombatSyncTables::MakeNodeSet({{448, 450}, {454, 456}, {461, 461}, {466, 466}, {468, 468}});
inline constexpr CombatSyncTables::NodeSet kBaseEnemyCombatSyncDetectableStealthtMoves =
    CombatSyncTables::MakeNodeSet({{460, 470}, {475, 479}});

// Attack-type masks.
inline constexpr uint32_t kBaseEnemyCombatAttackTypeClearWebStun = 0xE0075000;
inline constexpr uint32_t kBaseEnemyCombatHardAttack = 0x03800000;
inline constexpr uint32_t kBaseEnemyCombatCantEscapeSync = 0xE8077000;
inline constexpr uint32_t kBaseEnemyCombatSyncIsFinisher = 0x00014000;
inline constexpr uint32_t kBaseEnemyCombatSyncOutScaled = 0x03F00002;
inline constexpr uint32_t kBaseEnemyCombatSyncIsDodge = 0x00000FF0;
inline constexpr uint32_t kBaseEnemyCombatSyncDropWeapon = 0x00074000;

// Archetype set.
inline constexpr CombatSyncTables::ArchetypeSet kBaseEnemyArchetypeIsSentinel =
    CombatSyncTables::MakeSet<CombatSyncTables::kArchetypeCount>({{12, 15}});
