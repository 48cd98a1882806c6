/*
 * Checks the knowledge bank, which maps hashed names to typed variables that live outside it, and
 * the AI bank and sensor that supply a tree with time, positions and a target. Reads and writes
 * reach the exposed variable itself; with an unknown id or the wrong type, a read gives zero and a
 * write is ignored. The AI bank picks its target when it is built or reset, and the sensor's
 * updates then advance its clock and refresh the positions. Player and target data are global, so
 * tests put them in place before using the bank or the sensor.
 */
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

#include <gtest/gtest.h>

#include "BTFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/BT/Sensor/AIDefaultSensor.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace KnowledgeBankTest_cpp {

namespace {

using namespace Enums;

uint32_t Id(const char* name)
{
    return BUCRCGenerate(name);
}

class KnowledgeBankTest : public BTFixture {};

TEST_F(KnowledgeBankTest, PropertiesAnswerByTypeAndCollidingIdsAreBothFound)
{
    BaseKnowledgeBank bank(KNOWLEDGEBANKTYPE_ENEMY);
    int hovering = 1;
    float speed = 2.5f;
    int first = 10;
    int second = 20;
    const uint32_t idA = 1000;
    // A distance of exactly one bucket count puts both ids into the same bucket when the bucket is
    // the id modulo that count. Lookups then have to compare the whole id to keep 10 and 20 apart.
    const uint32_t idB = idA + BaseKnowledgeBank::kBucketCount;
    ASSERT_TRUE(bank.ExposeProperty(Id("bIsHovering"), {KNOWLEDGEBANKPROPERTYTYPE_INT, &hovering}));
    ASSERT_TRUE(bank.ExposeProperty(Id("fSpeed"), {KNOWLEDGEBANKPROPERTYTYPE_FLOAT, &speed}));
    ASSERT_TRUE(bank.ExposeProperty(idA, {KNOWLEDGEBANKPROPERTYTYPE_INT, &first}));
    ASSERT_TRUE(bank.ExposeProperty(idB, {KNOWLEDGEBANKPROPERTYTYPE_INT, &second}));

    EXPECT_EQ(bank.GetInteger(Id("bIsHovering")), 1);
    EXPECT_EQ(bank.GetFloat(Id("bIsHovering")), 0.0f);
    // The typed lookup returns null for the wrong type, which lets a caller tell a mismatch from a
    // stored zero; GetInteger and GetFloat cannot.
    EXPECT_EQ(bank.GetProperty(Id("bIsHovering"), KNOWLEDGEBANKPROPERTYTYPE_FLOAT), nullptr);
    EXPECT_FLOAT_EQ(bank.GetFloat(Id("fSpeed")), 2.5f);
    EXPECT_EQ(bank.GetInteger(Id("fSpeed")), 0);
    // Names are hashed as written.
    EXPECT_EQ(bank.GetInteger(Id("BISHOVERING")), 0);
    EXPECT_EQ(bank.GetInteger(idA), 10);
    EXPECT_EQ(bank.GetInteger(idB), 20);

    bank.SetInteger(idB, 21);
    bank.SetFloat(idA, 5.0f); // wrong type: swallowed
    bank.SetInteger(Id("iMissing"), 3);
    bank.SetFloat(Id("fSpeed"), 4.0f);
    // The variable itself has changed, since the bank writes through the stored address.
    EXPECT_EQ(second, 21);
    EXPECT_EQ(first, 10);
    EXPECT_FLOAT_EQ(speed, 4.0f);

    // Exposing an id again points it at the newer variable.
    int newer = 77;
    bank.ExposeProperty(idA, {KNOWLEDGEBANKPROPERTYTYPE_INT, &newer});
    EXPECT_EQ(bank.GetInteger(idA), 77);
}

TEST_F(KnowledgeBankTest, AThirtyFirstPropertyIsRefusedAndTheOthersStayIntact)
{
    BaseKnowledgeBank bank(KNOWLEDGEBANKTYPE_ENEMY);
    int values[BaseKnowledgeBank::kMaxProperties + 1];
    // Runs one step past the limit on purpose, so the last property is the one that must be
    // refused.
    for (uint32_t i = 0; i <= BaseKnowledgeBank::kMaxProperties; ++i) {
        // The offset keeps each value away from 0, the answer for an absent property, so a lost
        // entry cannot pass for a stored one.
        values[i] = static_cast<int>(i) + 100;
        // Several ids per bucket.
        const bool added = bank.ExposeProperty(i * 7, {KNOWLEDGEBANKPROPERTYTYPE_INT, &values[i]});
        EXPECT_EQ(added, i < BaseKnowledgeBank::kMaxProperties) << i;
    }
    EXPECT_EQ(bank.GetPropertyCount(), BaseKnowledgeBank::kMaxProperties);
    for (uint32_t i = 0; i < BaseKnowledgeBank::kMaxProperties; ++i)
        EXPECT_EQ(bank.GetInteger(i * 7), static_cast<int>(i) + 100) << i;
    // The refused id reads as absent, so the failed call left nothing behind.
    EXPECT_EQ(bank.GetInteger(BaseKnowledgeBank::kMaxProperties * 7), 0);
}

TEST_F(KnowledgeBankTest, AIBankTargetsTheFirstRegisteredTargetAndResetsItsClock)
{
    const GameObjHandle hero = Built("hero")->GetHandle();
    const GameObjHandle other = Built("other")->GetHandle();
    // The hero's handle and aim bone are set before the manager is created, whose first target is
    // then the hero with bone 4. The other object is added behind it with bone 9.
    PlayerData::smPlayerInfo.mhHero = hero;
    PlayerData::smPlayerInfo.mauiBoneIndices[MultiTargetManager::kHeroAimBone] = 4;
    Game("MultiTargetManager");
    MultiTargetManager::mTargets.PushBack({other, 9});
    AIBaseKnowledgeBank bank;
    EXPECT_EQ(bank.GetType(), static_cast<uint32_t>(KNOWLEDGEBANKTYPE_AIBASE));
    EXPECT_EQ(bank.mhTarget, hero);
    EXPECT_EQ(bank.GetTargetCentralBone(), 4);
    bank.mhTarget = other;
    // The bone follows the bank's current target, not the first one registered. With no target the
    // answer is kNoBone.
    EXPECT_EQ(bank.GetTargetCentralBone(), 9);
    bank.mhTarget = kNoGameObjHandle;
    EXPECT_EQ(bank.GetTargetCentralBone(), TargetInfo::kNoBone);
    bank.mfClock = 12.0f;
    bank.mvTargetPosition = BXVector3(1.0f, 2.0f, 3.0f);
    // Clears the clock and picks the first target again, but leaves the last target position in
    // place.
    bank.Reset();
    EXPECT_EQ(bank.mfClock, 0.0f);
    EXPECT_EQ(bank.mhTarget, hero);
    EXPECT_FLOAT_EQ(bank.mvTargetPosition.y, 2.0f);

    // With an empty target list a new bank starts without a target.
    MultiTargetManager::mTargets.Clear();
    AIBaseKnowledgeBank lonely;
    EXPECT_EQ(lonely.mhTarget, kNoGameObjHandle);
}

TEST_F(KnowledgeBankTest, SensorAdvancesTheClockAndReadsPositions)
{
    GOGameObj* hero = Built("hero");
    GOGameObj* other = Built("other");
    // These are globals, so they are saved here and put back at the end. The checks in between are
    // non-fatal, so a failing one does not skip the restore.
    const PlayerDataInfo savedPlayer = PlayerData::smPlayerInfo;
    const BXMatrix4 savedHeroPos = PlayerData::smHeroPos;
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    // The hero's position is read from this matrix and not from the hero object, which this test
    // never moves.
    PlayerData::smHeroPos.SetTranslation(BXVector3(7.0f, 8.0f, 9.0f));
    const BUVector3 otherAt(-1.0f, -2.0f, -3.0f);
    const BUVector3 ownerAt(4.0f, 5.0f, 6.0f);
    GLAPIGameObj::SetPos(other->GetHandle(), nullptr, nullptr, nullptr, &otherAt);
    GLAPIGameObj::SetPos(mpOwner->GetHandle(), nullptr, nullptr, nullptr, &ownerAt);

    struct Case {
        GameObjHandle target;
        BXVector3 expected;
    };
    // The order counts: with no target the sensor keeps the last target position, so the third
    // case expects what the second one left.
    const Case cases[] = {
        {hero->GetHandle(), {7.0f, 8.0f, 9.0f}},
        {other->GetHandle(), {-1.0f, -2.0f, -3.0f}},
        {kNoGameObjHandle, {-1.0f, -2.0f, -3.0f}},
    };
    AIDefaultSensor sensor;
    // Adds up over the cases as 0.25, 0.5 and 0.75, because the same AI bank is used throughout
    // and the sensor advances the clock even without a target.
    float clock = 0.0f;
    for (const Case& c : cases) {
        mAIBank.mhTarget = c.target;
        InOwner([&] { sensor.Update(0.25f, mAIBank); });
        clock += 0.25f;
        EXPECT_FLOAT_EQ(mAIBank.mfClock, clock);
        EXPECT_FLOAT_EQ(mAIBank.mvPosition.x, 4.0f);
        EXPECT_FLOAT_EQ(mAIBank.mvPosition.z, 6.0f);
        EXPECT_FLOAT_EQ(mAIBank.mvTargetPosition.x, c.expected.x);
        EXPECT_FLOAT_EQ(mAIBank.mvTargetPosition.y, c.expected.y);
        EXPECT_FLOAT_EQ(mAIBank.mvTargetPosition.z, c.expected.z);
    }
    PlayerData::smPlayerInfo = savedPlayer;
    PlayerData::smHeroPos = savedHeroPos;
}

} // namespace

} // namespace KnowledgeBankTest_cpp
