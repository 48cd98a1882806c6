// The synchronised-reaction move tables: every range edge of every node
// set, the masks against their member lists, and the out-of-range values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSyncTables.h"

namespace BaseEnemyCombatSyncTablesTest_cpp {

namespace {

using CombatSyncTables::NodeSet;
using CombatSyncTables::Range;

// One row of the membership test: a set under test beside the inclusive node ranges it must hold.
// The ranges are written out by hand, so they give an answer that does not depend on how the set
// stores its bits.
struct SetCase {
    const char* name;
    // Bound to the global table itself, so the checks read the real set rather than a copy.
    const NodeSet& set;
    std::vector<Range> members;
};

std::vector<SetCase> Sets()
{
    return {
        {"ClearWebStun", kBaseEnemyCombatAttackClearWebStun, {{433, 438}, {440, 442}}},
        {"SignatureMoveIgnoreWall", kBaseEnemyCombatSyncSignatureMoveIgnoreWall, {{534, 539}, {542, 544}}},
        {"DontFlagInCombat", kBaseEnemyCombatSyncDontFlagInCombatMoves, {{460, 470}, {475, 479}}},
        {"ReachHero", kBaseEnemyCombatSyncReachHero, {{412, 421}, {424, 428}}},
        {"IsCocoon", kBaseEnemyCombatSyncIsCocoon, {{462, 464}, {475, 477}}},
        {"FacingAway",
         kBaseEnemyCombatSyncFacingAwayMoves,
         {{89, 108},
          {191, 210},
          {213, 213},
          {236, 237},
          {250, 259},
          {272, 281},
          {304, 313},
          {326, 335},
          {338, 338},
          {460, 461},
          {465, 470},
          {476, 477},
          {523, 523}}},
        {"DontStopHurtAnim", kBaseEnemyCombatSyncDontStopHurtAnim, {{460, 470}, {475, 479}}},
        {"IsWebGrabSwirl", kBaseEnemyCombatSyncIsWebGrabSwirl, {{437, 438}}},
        {"IsWebGrabThrow", kBaseEnemyCombatSyncIsWebGrabThrow, {{433, 436}}},
        {"IsThread", kBaseEnemyCombatSyncIsThread, {{460, 461}, {465, 470}}},
        {"SetInPosition",
         kBaseEnemyCombatSyncSetInPositionMoves,
         {{448, 450}, {454, 456}, {461, 461}, {466, 466}, {468, 468}}},
        {"DetectableStealth", kBaseEnemyCombatSyncDetectableStealthtMoves, {{460, 470}, {475, 479}}},
    };
}

// Both ends of a range count as inside, matching how the ranges are written above. An empty list
// answers false.
bool Listed(const std::vector<Range>& members, unsigned int node)
{
    for (const Range& range : members)
        if (node >= range.muiFirst && node <= range.muiLast)
            return true;
    return false;
}

TEST(BaseEnemyCombatSyncTablesTest, EveryNodeSetHoldsExactlyItsMembers)
{
    for (const SetCase& c : Sets()) {
        unsigned int count = 0;
        for (const Range& range : c.members) {
            // Inclusive ends need the + 1: {433, 438} gives 6 and {440, 442} gives 3, so
            // ClearWebStun must have 9 bits. Ranges in one list must not overlap, or a shared node
            // would be counted twice.
            count += range.muiLast - range.muiFirst + 1;
            // Both edges of each range are in, the node past each edge only
            // when another range lists it.
            EXPECT_TRUE(c.set.TestBit(range.muiFirst)) << c.name << " " << range.muiFirst;
            EXPECT_TRUE(c.set.TestBit(range.muiLast)) << c.name << " " << range.muiLast;
            // The subtraction is unsigned, so a range starting at node 0 would wrap here. The
            // lowest start in the lists is 89.
            EXPECT_EQ(c.set.TestBit(range.muiFirst - 1), Listed(c.members, range.muiFirst - 1)) << c.name;
            EXPECT_EQ(c.set.TestBit(range.muiLast + 1), Listed(c.members, range.muiLast + 1)) << c.name;
        }
        // The edge checks do not look inside a range or far away from one. The total catches a
        // hole in the middle or a stray bit elsewhere.
        EXPECT_EQ(c.set.GetEnabledBitsCount(), count) << c.name;
        // The count is the first index past the end, so it must answer false, and so must the
        // largest unsigned value below.
        EXPECT_FALSE(c.set.TestBit(CombatSyncTables::kNodeCount)) << c.name;
        EXPECT_FALSE(c.set.TestBit(0xFFFFFFFFu)) << c.name;
    }
}

TEST(BaseEnemyCombatSyncTablesTest, TheThreeStealthSetsAreEqual)
{
    // The bound is inclusive, so the first out-of-range index is compared too.
    for (unsigned int node = 0; node <= CombatSyncTables::kNodeCount; ++node) {
        // Both comparisons use the same first set, so the equality of the other two follows.
        EXPECT_EQ(kBaseEnemyCombatSyncDontFlagInCombatMoves.TestBit(node),
                  kBaseEnemyCombatSyncDontStopHurtAnim.TestBit(node))
            << node;
        EXPECT_EQ(kBaseEnemyCombatSyncDontFlagInCombatMoves.TestBit(node),
                  kBaseEnemyCombatSyncDetectableStealthtMoves.TestBit(node))
            << node;
    }
}

TEST(BaseEnemyCombatSyncTablesTest, EachMaskIsTheOrOfItsMembersAndNoneIsOutOfRange)
{
    // The members are bit positions in the mask, not bit values.
    const struct {
        const char* name;
        uint32_t mask;
        std::vector<uint32_t> members;
    } cases[] = {
        {"ClearWebStun", kBaseEnemyCombatAttackTypeClearWebStun, {12, 14, 16, 17, 18, 29, 30, 31}},
        {"HardAttack", kBaseEnemyCombatHardAttack, {23, 24, 25}},
        {"CantEscapeSync", kBaseEnemyCombatCantEscapeSync, {12, 13, 14, 16, 17, 18, 27, 29, 30, 31}},
        {"IsFinisher", kBaseEnemyCombatSyncIsFinisher, {14, 16}},
        {"OutScaled", kBaseEnemyCombatSyncOutScaled, {1, 20, 21, 22, 23, 24, 25}},
        {"IsDodge", kBaseEnemyCombatSyncIsDodge, {4, 5, 6, 7, 8, 9, 10, 11}},
        {"DropWeapon", kBaseEnemyCombatSyncDropWeapon, {14, 16, 17, 18}},
    };
    for (const auto& c : cases) {
        uint32_t built = 0;
        for (uint32_t member : c.members) {
            // Members must stay below 32 for this shift to be defined; the highest listed is 31.
            // For HardAttack, bits 23, 24 and 25 build 0x03800000.
            built |= 1u << member;
            EXPECT_TRUE(CombatSyncTables::TestAttackType(c.mask, member)) << c.name << " " << member;
        }
        // The loop above proves only that the members are present; equality also rules out extra
        // bits.
        EXPECT_EQ(c.mask, built) << c.name;
        EXPECT_FALSE(CombatSyncTables::TestAttackType(c.mask, CombatSyncTables::kAttackTypeCount)) << c.name;
        // With every bit set, only a range check can make this false. Shifting a 32-bit value by
        // 40 would be undefined.
        EXPECT_FALSE(CombatSyncTables::TestAttackType(0xFFFFFFFFu, 40)) << c.name;
    }
}

TEST(BaseEnemyCombatSyncTablesTest, SentinelArchetypesAreTwelveToFifteen)
{
    // The count itself is queried as well as the valid archetypes.
    for (unsigned int archetype = 0; archetype <= CombatSyncTables::kArchetypeCount; ++archetype)
        EXPECT_EQ(kBaseEnemyArchetypeIsSentinel.TestBit(archetype), archetype >= 12 && archetype <= 15) << archetype;
}

} // namespace

} // namespace BaseEnemyCombatSyncTablesTest_cpp
