/*
 * Tests the knowledge banks, which hold an enemy's measurements as plain fields, some of them
 * published for lookup by the CRC of a name and a type. Published fields are checked by address;
 * Reset is then run on scribbled fields to separate what returns to its start value from what
 * survives. Whether the hero is unreachable combines static player flags with an answer asked of
 * the combat slot manager by message.
 */
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "../EnemyRig.h"
#include "BaseUtils/BUCRC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"

namespace EnemyKnowledgeBankTest_cpp {

namespace {

using namespace Enums;

// The lookup key is the CRC of the exact spelling, so irregular names in the table below, such as
// TimeInCloseRange without a leading f, must stay as they are.
uint32_t Id(const char* name)
{
    return BUCRCGenerate(name);
}

class EnemyKnowledgeBankTest : public EnemyRig {};

TEST_F(EnemyKnowledgeBankTest, EveryPublishedNameReachesItsOwnField)
{
    EnemyCombatKnowledgeBank bank;
    constexpr auto F = KNOWLEDGEBANKPROPERTYTYPE_FLOAT;
    constexpr auto I = KNOWLEDGEBANKPROPERTYTYPE_INT;
    const struct {
        const char* name;
        KnowledgeBankPropertyType_e type;
        const void* field;
    } cases[] = {
        {"fDistanceFromHero", F, &bank.mfDistanceFromHero},
        {"fLifePercentageLeft", F, &bank.mfLifePercentageLeft},
        {"TimeInCloseRange", F, &bank.mfTimeInCloseRange},
        {"TimeSinceFrontCone", F, &bank.mfTimeSinceFrontCone},
        {"fHeroLifePercentageLeft", F, &bank.mfHeroLifePercentageLeft},
        {"TimerNormalAttack", F, &bank.mfTimerNormalAttack},
        {"TimerSpecialAttack", F, &bank.mfTimerSpecialAttack},
        {"TimerSignature", F, &bank.mfTimerSignature},
        {"iConsecutiveHitReceive", I, &bank.miConsecutiveHitReceive},
        {"iConsecutiveBlock", I, &bank.miConsecutiveBlock},
        {"bIsHovering", I, &bank.mbIsHovering},
        {"bHeroReachable", I, &bank.mbHeroReachable},
        {"bCanUseSpecial", I, &bank.mbCanUseSpecial},
        {"bDoingMeleeAttack", I, &bank.mbDoingMeleeAttack},
        {"bCounterComplete", I, &bank.mbCounterComplete},
        {"bSpecialEvadeComplete", I, &bank.mbSpecialEvadeComplete},
        {"iHitsDodgedCount", I, &bank.miHitsDodgedCount},
        {"CanUseStunGrenade", I, &bank.mbCanUseStunGrenade},
        {"bChargeAborted", I, &bank.mbChargeAborted},
        {"bStunGrenadeFailed", I, &bank.mbStunGrenadeFailed},
        {"bStunGrenadeSuccess", I, &bank.mbStunGrenadeSuccess},
        {"bStunGrenadeLaunched", I, &bank.mbStunGrenadeLaunched},
        {"bTryingToHide", I, &bank.mbTryingToHide},
        {"bCanTeleport", I, &bank.mbCanTeleport},
        {"iPiranhaCount", I, &bank.miPiranhaCount},
        {"iCurrentPhase", I, &bank.miCurrentPhase},
    };
    // The table has 26 rows, 8 floats and 18 integers, so publishing another property without
    // adding a row fails here.
    EXPECT_EQ(bank.GetPropertyCount(), std::size(cases));
    EXPECT_EQ(bank.GetType(), KNOWLEDGEBANKTYPE_ENEMYCOMBAT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KnowledgeBankProperty* property = bank.GetProperty(Id(c.name), c.type);
        ASSERT_NE(property, nullptr);
        // Comparing addresses catches a name bound to the wrong field even where both fields hold
        // equal values.
        EXPECT_EQ(property->mpAddress, c.field);
    }
}

TEST_F(EnemyKnowledgeBankTest, CombatResetRestoresStartValuesButKeepsTheFrontConeTime)
{
    EnemyCombatKnowledgeBank bank;
    // Everything after the base scribbled over, as a fight would leave it.
    bank.mfDistanceFromHero = 3.0f;
    bank.mfLifePercentageLeft = 12.0f;
    bank.mfHeroLifePercentageLeft = 40.0f;
    bank.mfTimeSinceFrontCone = 7.5f;
    bank.mfTimerSignature = 2.0f;
    bank.miConsecutiveHitReceive = 4;
    // The start value is 1, so the scribble is 0, and likewise for mbCanTeleport. A Reset that
    // merely zeroed the fields would fail on these two.
    bank.mbHeroReachable = 0;
    bank.mbCanTeleport = 0;
    bank.miCurrentPhase = 3;
    bank.miPiranhaCount = 9;
    // No published name reaches this byte, so it is read directly after the reset.
    bank.muiUnpublishedByte = 1;

    bank.Reset();

    EXPECT_FLOAT_EQ(bank.GetFloat(Id("fLifePercentageLeft")), 100.0f);
    EXPECT_FLOAT_EQ(bank.GetFloat(Id("fHeroLifePercentageLeft")), 100.0f);
    // The start distance is FLT_MAX, not zero, so a hero not yet measured does not look close.
    EXPECT_EQ(bank.GetFloat(Id("fDistanceFromHero")), FLT_MAX);
    EXPECT_FLOAT_EQ(bank.GetFloat(Id("TimeSinceFrontCone")), 7.5f);
    EXPECT_EQ(bank.GetFloat(Id("TimerSignature")), 0.0f);
    EXPECT_EQ(bank.GetInteger(Id("iConsecutiveHitReceive")), 0);
    EXPECT_EQ(bank.GetInteger(Id("bHeroReachable")), 1);
    EXPECT_EQ(bank.GetInteger(Id("bCanTeleport")), 1);
    EXPECT_EQ(bank.GetInteger(Id("iCurrentPhase")), -1);
    EXPECT_EQ(bank.GetInteger(Id("iPiranhaCount")), 0);
    EXPECT_EQ(bank.muiUnpublishedByte, 0);
}

TEST_F(EnemyKnowledgeBankTest, HeroUnreachableByHisStateOrTheCombatSlots)
{
    // With no flags the slot manager decides. 0x8 makes the hero reachable even when the slots say
    // no, while 0x10, 0x80, 0x100 and 0x800 each make him unreachable even when they say yes. The
    // last row sets 0x8 and 0x10 together and shows that the unreachable flag wins.
    const struct {
        uint32_t heroFlags;
        bool slotsReachable;
        bool unreachable;
    } cases[] = {
        {0, true, false},    {0, false, true},     {0x8, true, false},       {0x8, false, false}, {0x10, true, true},
        {0x10, false, true}, {0x80, true, true},   {0x80, false, true},      {0x100, true, true}, {0x100, false, true},
        {0x800, true, true}, {0x800, false, true}, {0x8 | 0x10, true, true},
    };
    EnemyCombatKnowledgeBank bank;
    bool slotsReachable = true;
    GOGameObj* slots = Built("slots");
    // The bank finds the slot manager through this static handle, so a plain test object can give
    // the answer.
    CombatSlotManager::smhCombatSlotManager = slots->GetHandle();
    Logic(slots)->mOnMessage = [&slotsReachable](TestLogic&, uint32_t id, void* data) -> uint32_t {
        // The answer travels back as one byte in the message data, not as the return value.
        if (id == CombatSlotManager::kMsgIsHeroReachable)
            *static_cast<uint8_t*>(data) = slotsReachable ? 1 : 0;
        return 1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.heroFlags << " reachable " << c.slotsReachable);
        PlayerData::smuiHeroStateFlags = c.heroFlags;
        slotsReachable = c.slotsReachable;
        EXPECT_EQ(bank.IsHeroInUnreachableState(), c.unreachable);
    }
}

TEST_F(EnemyKnowledgeBankTest, EnemyBankStartsUnmeasuredAndResetClearsEveryFlag)
{
    EnemyKnowledgeBank bank;
    EXPECT_EQ(bank.GetType(), KNOWLEDGEBANKTYPE_ENEMY);
    EXPECT_EQ(bank.GetPropertyCount(), 0u);
    EXPECT_EQ(bank.mhOwner, kNoGameObjHandle);
    EXPECT_EQ(bank.mfDistanceToHeroSq, FLT_MAX);
    EXPECT_EQ(bank.mfOwnRadius, FLT_MAX);
    EXPECT_FLOAT_EQ(bank.mfStartWord, 5.0f);
    EXPECT_FLOAT_EQ(bank.mfHeightAboveGround, 4.0f);
    EXPECT_EQ(bank.mpCombatSlot, nullptr);

    bank.mfDistanceToHeroSq = 2.0f;
    bank.mfOwnRadius = 0.6f;
    // All 32 bits are set, so a flag that Reset overlooked would show up.
    bank.muiStateFlags = 0xFFFFFFFFu;
    bank.Reset();
    EXPECT_EQ(bank.muiStateFlags, 0u);
    EXPECT_EQ(bank.mfDistanceToHeroSq, FLT_MAX);
    // The radius belongs to the enemy's class and stays.
    EXPECT_FLOAT_EQ(bank.mfOwnRadius, 0.6f);
}

} // namespace

} // namespace EnemyKnowledgeBankTest_cpp
