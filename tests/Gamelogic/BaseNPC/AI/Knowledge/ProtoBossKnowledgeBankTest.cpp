/*
 * Checks a boss knowledge bank's starting values, its reset and its flag bits. The reset case
 * fills the part counters and the flag word first, so it shows which of them survive; the flag
 * case sets and clears each listed flag on a bank of its own. No bank is shared between the cases,
 * so their order does not matter.
 */
#include "Gamelogic/BaseNPC/AI/Knowledge/ProtoBossKnowledgeBank.h"

#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/BT/BTEnums.h"

namespace ProtoBossKnowledgeBankTest_cpp {

namespace {

TEST(ProtoBossKnowledgeBankTest, FreshBankIsKindSixWithNothingKnownAndNoProperty)
{
    const ProtoBossKnowledgeBank bank;
    EXPECT_EQ(bank.GetType(), static_cast<uint32_t>(Enums::KNOWLEDGEBANKTYPE_PROTOBOSS));
    EXPECT_EQ(bank.GetPropertyCount(), 0u);
    EXPECT_EQ(bank.muiEyesLeft, 0u);
    EXPECT_EQ(bank.muiWeakspotsLeft, 0u);
    EXPECT_EQ(bank.muiTurbinesLeft, 0u);
    EXPECT_EQ(bank.muiFlags, 0u);
}

TEST(ProtoBossKnowledgeBankTest, ResetClearsEveryFlagButKeepsThePartCounters)
{
    ProtoBossKnowledgeBank bank;
    bank.muiEyesLeft = 4;
    bank.muiWeakspotsLeft = 3;
    bank.muiTurbinesLeft = 6;
    bank.SetFlags(0xFFFF);

    // Reset is called through the base type, as a holder that knows only BaseKnowledgeBank would
    // call it.
    BaseKnowledgeBank& base = bank;
    base.Reset();

    EXPECT_EQ(bank.muiFlags, 0u);
    EXPECT_EQ(bank.muiEyesLeft, 4u);
    EXPECT_EQ(bank.muiWeakspotsLeft, 3u);
    EXPECT_EQ(bank.muiTurbinesLeft, 6u);
}

TEST(ProtoBossKnowledgeBankTest, SetAndClearTouchOnlyTheirOwnBits)
{
    using Bank = ProtoBossKnowledgeBank;
    const uint16_t kAll[] = {Bank::kFlagRepulseAllowed,   Bank::kFlagHeadTrackingAllowed, Bank::kFlagBodyAnimEnded,
                             Bank::kFlagTauntRequested,   Bank::kFlagHurtCryRequested,    Bank::kFlagStruggleStopped,
                             Bank::kFlagHeroOnBack};
    for (const uint16_t flag : kAll) {
        SCOPED_TRACE(flag);
        Bank bank;
        bank.SetFlags(flag);
        EXPECT_EQ(bank.muiFlags, flag);
        EXPECT_TRUE(bank.HasFlags(flag));

        // Starting from sixteen set bits exposes a clear that takes a neighbour along: clearing
        // 0x0004 has to leave 0xFFFB.
        bank.SetFlags(0xFFFF);
        bank.ClearFlags(flag);
        EXPECT_FALSE(bank.HasFlags(flag));
        EXPECT_EQ(bank.muiFlags, static_cast<uint16_t>(0xFFFF & ~flag));
    }
}

} // namespace

} // namespace ProtoBossKnowledgeBankTest_cpp
