/*
 * Sends hits, deaths and web requests to a fixture enemy and checks the answer, the health, the
 * stun and the messages other objects receive. In these tests a hit answers 2 when it is accepted
 * and 0 when it is refused or handed to the web stun. Slot blocks and stun blocks must be prepared
 * before AddEnemyPackage, and Ready then gives an enemy that uses them. Engine calls are observed
 * by replacing entries of the global API tables with lambdas that have no captures, so what they
 * record lives in statics, and the tables are restored before the test ends.
 */
#include <gtest/gtest.h>

#include "../../Common/Audio/VO/VOManagerDouble.h"
#include "../AI/GameLogic/CopyPackage.h"
#include "EnemyFightRig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

namespace BaseEnemyHitsTest_cpp {

namespace {

// Adds two things to the rig: a combat table that reports a count chosen by the test, and a
// builder for blocks of action lists whose firing shows up in the log.
class BaseEnemyHitsTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // Reads muiInCombat when the question arrives, so a test can change the number between two
        // hits. Other messages to the table are answered with 1 and nothing more.
        Logic(mpTable)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CombatTableManager::kMsgGetInCombatCount)
                *static_cast<uint32_t*>(data) = muiInCombat;
            return 1;
        };
    }

    // A block of the action lists at the offsets, each firing one action
    // of the id at the listener.
    static Bytes ActionBlock(const std::map<uint32_t, uint32_t>& lists)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // The map is ordered, so its last key is the highest offset; the map must not be empty.
        // The area up to there is filled with zeros, which leaves unnamed lists with a count of 0.
        // With 0x8C as the highest offset the list bodies start at 0x90.
        const uint32_t end = lists.rbegin()->first + 4;
        while (w.Pos() < end)
            w.U32(0);
        for (const auto& [offset, id] : lists) {
            // A list is two halves: the distance from its own position to the body, then the
            // number of actions. For a list at 0x0C with its body at 0x90 the distance is 0x84.
            w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
            w.PatchU16(offset + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            // The link to the nested record is also relative to itself, so it is written empty and
            // patched once the position behind it is known. Those two halves take 4 bytes, which
            // makes the distance 4.
            const uint32_t link = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(link, static_cast<uint16_t>(w.Pos() - link));
            // The nested record is nothing but a header, and its type is the id that the log later
            // shows as the list fired.
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(id).U32(1);
        }
        return w.Build();
    }

    // By default this enemy is the last one in combat, the condition under which an interlude
    // threshold holds back damage.
    uint32_t muiInCombat = 1;
};

// Which action lists a hit fires and whether it is accepted, by kind,
// category and flags.
TEST_F(BaseEnemyHitsTest, HitMatrix)
{
    // One id per list, so a log line tells which offset was fired.
    constexpr uint32_t kAny = 0xA0, kCategoryOther = 0xA1, kKnockback = 0xA2, kSpecial = 0xA3, kSecond = 0xA4,
                       kMelee = 0xA5;
    mSlotBlocks[EnemyParamsHelper::SLOT_ACTIONS] = {ActionBlock(
        {{0x0C, kAny}, {0x78, kCategoryOther}, {0x7C, kKnockback}, {0x84, kSpecial}, {0x88, kSecond}, {0x8C, kMelee}})};
    AddEnemyPackage();
    // The first list fires for each row, and at most one more follows. Kind 3 picks the knockback
    // list even with flag 0x8000, which otherwise picks the second list. Flags 0x2000 and 0x400
    // pick the special list, the latter also over category 4. Without any of these the category
    // decides: 0 gives melee, 4 its own list, 1 and 2 nothing further.
    const struct {
        uint32_t kind;
        uint32_t category;
        uint32_t flags;
        uint32_t result;
        std::vector<uint32_t> lists;
    } rows[] = {
        {0, 0, 0, 2, {kAny, kMelee}},
        {3, 0, 0, 2, {kAny, kKnockback}},
        {3, 0, 0x8000, 2, {kAny, kKnockback}},
        {0, 0, 0x8000, 2, {kAny, kSecond}},
        {0, 0, 0x2000, 2, {kAny, kSpecial}},
        {0, 4, 0x400, 2, {kAny, kSpecial}},
        {0, 4, 0, 2, {kAny, kCategoryOther}},
        {0, 2, 0, 2, {kAny}},
        {4, 1, 0, 0, {kAny}}, // handed to the web stun
        {4, 0, 0, 2, {kAny, kMelee}},
        {0, 1, 0, 2, {kAny}},
    };
    for (const auto& row : rows) {
        // A new enemy for each row keeps a web stun or a counter from one hit out of the next.
        GOGameObj* object = Ready();
        // With 100 health and a damage of 1 neither death nor the rules that hold back damage can
        // alter the result.
        Enemy(object)->mHealth.muiMaximum = 100;
        Enemy(object)->mHealth.muiCurrent = 100;
        HitData hit = Hit(Hero(), row.kind, row.category, 1, row.flags);
        EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), row.result) << row.kind << " " << row.category;
        std::vector<std::string> lists;
        for (uint32_t id : row.lists)
            lists.push_back("list " + Hex(id));
        // Taking the log also empties it for the next row. The comparison covers order and number,
        // so an extra list fails as well as a missing one.
        EXPECT_EQ(TakeLog(), lists) << row.kind << " " << row.category << " " << Hex(row.flags);
    }
}

// Here the hit handler decides but does not subtract: an accepted hit leaves the health as it was.
// A refused hit sets it to the floor it ran into, either 1 or the interlude threshold.
TEST_F(BaseEnemyHitsTest, DamageAbsorption)
{
    constexpr uint32_t kNoInterlude = 0;
    // 5 - 5 would leave nothing, so the hit is refused and the health set to 1. 50 - 30 = 20 falls
    // below the threshold 30, so the health stops at 30, while 50 - 10 = 40 stays above it and
    // passes. With two enemies in combat the threshold does not apply.
    const struct {
        uint32_t health;
        int32_t damage;
        uint32_t flags;
        uint32_t interlude;
        uint32_t inCombat;
        bool accepted;
        uint32_t healthAfter;
    } cases[] = {
        {5, 5, 0, kNoInterlude, 1, false, 1},     // the last hit point is kept
        {5, 5, 0x80, kNoInterlude, 1, true, 5},   // unless the hit may take it
        {5, 9, 0x2000, kNoInterlude, 1, true, 5}, // a special hit may too
        {5, 3, 0, kNoInterlude, 1, true, 5},
        {50, 30, 0, 30, 1, false, 30},    // stops at the interlude threshold
        {50, 30, 0x100, 30, 1, true, 50}, // unless the hit goes through
        {50, 10, 0, 30, 1, true, 50},     // above the threshold
        {50, 30, 0, 30, 2, true, 50},     // not the last enemy in combat
    };
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = Ready();
        FixtureEnemy& enemy = *Enemy(object);
        enemy.mHealth.muiMaximum = 100;
        enemy.mHealth.muiCurrent = c.health;
        // The first number is the health at which the interlude begins.
        if (c.interlude != kNoInterlude)
            enemy.mInterludes.PushBack({c.interlude, 0});
        muiInCombat = c.inCombat;
        HitData hit = Hit(Hero(), 0, 2, c.damage, c.flags);
        EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), c.accepted ? 2u : 0u) << c.health << " " << c.damage;
        EXPECT_EQ(enemy.mHealth.muiCurrent, c.healthAfter) << c.health << " " << c.damage;
    }
}

// A stun needs two things: the health left after the hit must be below a ratio, and the hero's
// power must reach a threshold that unlocked combat upgrades can raise.
TEST_F(BaseEnemyHitsTest, StunThresholdAgainstTheHerosPower)
{
    // With a maximum of 100, 60 - 20 leaves 40 and stuns, while 60 - 5 leaves 55 and does not, so
    // the ratio lies between the two. Power 20 passes the base threshold but not the 25 of upgrade
    // 10; power 30 passes 25 but not the 40 of upgrade 11. Flag 0x400000 skips the power test, and
    // 0x400 rules the stun out.
    const struct {
        uint32_t health;
        uint32_t damage;
        float heroPower;
        uint32_t flags;
        uint32_t upgrades;
        bool stunned;
    } cases[] = {
        {60, 20, 20.0f, 0, 0, true},         // strong enough, below the ratio after the hit
        {60, 5, 20.0f, 0, 0, false},         // still above the ratio after it
        {60, 20, 5.0f, 0, 0, false},         // too weak
        {60, 20, 5.0f, 0x400000, 0, true},   // no threshold
        {60, 20, 20.0f, 0x400, 0, false},    // special hits never stun
        {1, 0, 20.0f, 0, 0, false},          // one hit point left
        {60, 20, 20.0f, 0, 1u << 10, false}, // upgrade 10 raises the threshold to 25
        {60, 20, 30.0f, 0, 1u << 10, true},  {60, 20, 30.0f, 0, (1u << 11) | (1u << 9), false}, // upgrade 11 wins: 40
    };
    AddStunBlocks(10.0f, 15.0f, 25.0f, 40.0f);
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = Ready();
        FixtureEnemy& enemy = *Enemy(object);
        enemy.mHealth.muiMaximum = 100;
        enemy.mHealth.muiCurrent = c.health;
        mfHeroStunPower = c.heroPower;
        // A static shared by all enemies, so each row has to write it, including the rows without
        // upgrades.
        UpgradeManager::smuiCombatUpgradesUnlocked = c.upgrades;
        // The previous case's stun left its prompt up.
        HUDButtonPrompts::RemoveAction(BaseEnemy::kPromptPriority);
        // The damage is passed beside a health that still lacks it; the check works out the
        // remaining health by itself.
        AsEnemy(object, [&c](FixtureEnemy& e) { e.CheckMustTriggerStun(c.flags, c.damage); });
        EXPECT_EQ(enemy.IsStunned(), c.stunned) << c.health << " " << c.damage << " " << c.heroPower;
        EXPECT_EQ(enemy.mbStunUsed, c.stunned ? 1 : 0);
        // The prompt must follow the stun exactly: shown for a stunned enemy, absent at that
        // priority otherwise.
        EXPECT_EQ(PromptAt(BaseEnemy::kPromptPriority), c.stunned ? SignaturePrompt() : ButtonPromptsScreen::kNothing);
        if (c.stunned) {
            ASSERT_NE(enemy.mhStunEffect, kNoGameObjHandle);
            // The effect on the enemy is a copy, recognised by the template it was made from.
            EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(enemy.mhStunEffect, nullptr), mhStunTemplate);
            EXPECT_EQ(enemy.muiPromptState, BaseEnemy::PROMPT_SHOWN);
        }
    }
}

// Runs one life: a hit starts the stun, further hits use up the limit, and a later hit that would
// qualify again has no effect. The four thresholds are equal, so upgrades play no part.
TEST_F(BaseEnemyHitsTest, OneStunALifeEndedByTheHitLimit)
{
    AddStunBlocks(10.0f, 10.0f, 10.0f, 10.0f);
    AddEnemyPackage();
    mfHeroStunPower = 20.0f;
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mHealth.muiMaximum = 100;
    enemy.mHealth.muiCurrent = 60;
    // The hit that starts the stun is not counted. Of the hits after it the first two leave the
    // stun standing and the third ends it.
    enemy.muiHitsAllowedWhileStunned = 3;
    HitData hit = Hit(Hero(), 0, 2, 20, 0);
    Send(object, HitData::kMsgHit, &hit);
    ASSERT_TRUE(enemy.IsStunned());
    EXPECT_EQ(PromptOnScreen(), SignaturePrompt());
    for (int counted = 1; counted <= 2; ++counted) {
        hit = Hit(Hero(), 0, 2, 1, 0);
        Send(object, HitData::kMsgHit, &hit);
        EXPECT_TRUE(enemy.IsStunned()) << counted;
        EXPECT_EQ(PromptAt(BaseEnemy::kPromptPriority), SignaturePrompt()) << counted;
    }
    hit = Hit(Hero(), 0, 2, 1, 0);
    Send(object, HitData::kMsgHit, &hit);
    EXPECT_FALSE(enemy.IsStunned());
    EXPECT_EQ(enemy.mbPromptEnabled, 0);
    // Checked twice on purpose: the entry at the enemy's priority is gone, and no other prompt has
    // taken the screen.
    EXPECT_EQ(PromptAt(BaseEnemy::kPromptPriority), ButtonPromptsScreen::kNothing);
    EXPECT_EQ(PromptOnScreen(), ButtonPromptsScreen::kNothing);

    // Never a second stun in the same life.
    enemy.mHealth.muiCurrent = 60;
    // The same health and the same hit as the one that stunned before, so the earlier stun is what
    // prevents this one.
    hit = Hit(Hero(), 0, 2, 20, 0);
    Send(object, HitData::kMsgHit, &hit);
    EXPECT_FALSE(enemy.IsStunned());

    // The hero was asked for its power once, for the first hit. Hits during the stun and the
    // attempt after it are settled without the question.
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroStunPower), 1u);
}

TEST_F(BaseEnemyHitsTest, TheStunTimerEndsTheStun)
{
    AddStunBlocks(10.0f, 10.0f, 10.0f, 10.0f);
    AddEnemyPackage();
    mfHeroStunPower = 20.0f;
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mHealth.muiMaximum = 100;
    enemy.mHealth.muiCurrent = 60;
    HitData hit = Hit(Hero(), 0, 2, 20, 0);
    Send(object, HitData::kMsgHit, &hit);
    ASSERT_TRUE(enemy.IsStunned());
    // The timer's id must be real, since the two messages below are built from it.
    ASSERT_NE(enemy.muiStunTimer, BaseEnemy::kNoTimer);
    // The next id belongs to no timer of this stun, so the message must leave the stun alone.
    GOTimer::Message other{enemy.muiStunTimer + 1, 0, 1.0f, 0, 0};
    Send(object, GOTimer::kMsgTimerFired, &other);
    EXPECT_TRUE(enemy.IsStunned());
    GOTimer::Message fired{enemy.muiStunTimer, 0, 1.0f, 0, 0};
    EXPECT_EQ(Send(object, GOTimer::kMsgTimerFired, &fired), 1u);
    // The handler also writes its answer into the message, so the sender can read it there.
    EXPECT_EQ(fired.reply, 1);
    EXPECT_FALSE(enemy.IsStunned());
    EXPECT_EQ(enemy.mbPromptEnabled, 0);
}

// The difficulty block names a stun block that is missing: no stun, no read.
TEST_F(BaseEnemyHitsTest, AMissingStunBlockGivesNoStun)
{
    AddStunBlocks(0.0f, 0.0f, 0.0f, 0.0f);
    // Removed after the blocks were added but before the enemy exists, so the difficulty block
    // keeps a name that leads nowhere.
    RemoveResource(kStunBlockName);
    AddEnemyPackage();
    mfHeroStunPower = 20.0f;
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // Makes sure the difficulty block itself was found; otherwise the test would pass for the
    // wrong reason.
    ASSERT_NE(enemy.GetParams().Get(EnemyParamsHelper::SLOT_DIFFICULTY), nullptr);
    enemy.mHealth.muiMaximum = 100;
    enemy.mHealth.muiCurrent = 60;
    // Chosen so that nothing else stands in the way: the thresholds are 0, the flag skips them
    // anyway, and 60 - 50 leaves 10 of 100 health.
    HitData hit = Hit(Hero(), 0, 2, 50, 0x400000);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 2u);
    EXPECT_FALSE(enemy.IsStunned());
}

// Checks where a hit goes and what can stop it, on one enemy from start to end. The parts depend
// on their order, since settings such as mbHarmedByOthers stay on for the hits that follow.
TEST_F(BaseEnemyHitsTest, HitRouting)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mHealth.muiMaximum = 100;
    enemy.mHealth.muiCurrent = 100;
    GOGameObj* other = Built("other");

    // A web-stun hit goes to the web-stun module only: one row of web-stun
    // parameters, stuck at 300 and torso-stuck at a third of it.
    romwriter::ArgsRecordWriter stun(0x5707);
    // A list of one row whose body starts 8 bytes after the list word, behind that word and the
    // one following it.
    stun.U16(8).U16(1).U32(0xFFFFFFFFu);
    // 60 is the size of the nested record in bytes: three header words, five floats, two words,
    // four floats and one word make 15 words of 4 bytes.
    stun.U32(60).U32(0x5708).U32(1).F32(0.0f).F32(300.0f).F32(300.0f).F32(300.0f).F32(0.5f);
    stun.U32(0).U32(0).F32(0.75f).F32(1.0f).F32(1.0f).F32(1.0f).U32(0);
    const Bytes params = stun.Build();
    // The module keeps a raw pointer into params, which therefore has to stay in scope while hits
    // are sent.
    enemy.mWebStun.mpOwnerStunParams = reinterpret_cast<const BaseArgs*>(params.data());
    HitData web = Hit(Hero(), 4, 1, 5, 0);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &web), 0u);
    EXPECT_TRUE(enemy.mWebStun.mbHasWebShot);
    // Set to the torso threshold by the count of one, then one shot more.
    EXPECT_FLOAT_EQ(enemy.mWebStun.mfWebLevel, 250.0f);
    EXPECT_EQ(enemy.mHealth.muiCurrent, 100u);
    // Although the web stun took the hit and the health is unchanged, the hero still learns that
    // it hit the enemy.
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroHitEnemy), 1u);

    // Another attacker does no damage unless the hit says so or the enemy allows it.
    HitData foreign = Hit(other->GetHandle(), 0, 2, 5, 0);
    // The hit is accepted all the same; what is taken away is its damage, which the handler sets
    // to 0 in the sender's own structure.
    EXPECT_EQ(Send(object, HitData::kMsgHit, &foreign), 2u);
    EXPECT_EQ(foreign.damage, 0);
    // Built anew because the previous send changed the damage in place.
    foreign = Hit(other->GetHandle(), 0, 2, 5, 0x200000);
    Send(object, HitData::kMsgHit, &foreign);
    EXPECT_EQ(foreign.damage, 5);
    enemy.mbHarmedByOthers = 1;
    foreign = Hit(other->GetHandle(), 0, 2, 5, 0);
    Send(object, HitData::kMsgHit, &foreign);
    EXPECT_EQ(foreign.damage, 5);

    // Consecutive hits of the hero are counted.
    enemy.mCombatBank.miConsecutiveBlock = 4;
    // The block counter was set to 4 so that its reset can be seen. The hit counter stands at 1
    // afterwards, so none of the earlier hits were counted.
    HitData combo = Hit(Hero(), 0, 2, 1, 0x20 | 0x100000);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &combo), 2u);
    EXPECT_EQ(enemy.mCombatBank.miConsecutiveHitReceive, 1);
    EXPECT_EQ(enemy.mCombatBank.miConsecutiveBlock, 0);
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroTold), 1u);

    // A hit that releases web suspends the combat sync's turn-around.
    enemy.mWebStun.mfWebLevel = 1.0f;
    // Level and threshold are made equal, so the web is just at its limit when the plain hit takes
    // some of it away.
    enemy.mWebStun.mfTorsoThreshold = 1.0f;
    HitData plain = Hit(Hero(), 0, 2, 1, 0);
    Send(object, HitData::kMsgHit, &plain);
    EXPECT_EQ(enemy.mbHitStunnedTheWeb, 1);
    EXPECT_EQ(enemy.mCombatSync.mbSuspendTurnAround, 1);

    // During a synchronised move only hits through it count.
    enemy.mCombatSync.GetStateInfo(0)->muiCurrentState = BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK;
    plain = Hit(Hero(), 0, 2, 1, 0);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &plain), 0u);
    // Flag 0x100 carries a hit through the synchronised move, just as it carries one past the
    // interlude threshold in DamageAbsorption.
    plain = Hit(Hero(), 0, 2, 1, 0x100);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &plain), 2u);

    // Ignored hits and hits during the too-far-from-ground death are refused.
    enemy.mbIgnoringHits = 1;
    // This hit has flag 0x100 and was accepted a moment ago, so ignoring hits outranks the flag.
    EXPECT_EQ(Send(object, HitData::kMsgHit, &plain), 0u);
    // Cleared again so that the last refusal can come from the event alone.
    enemy.mbIgnoringHits = 0;
    enemy.muiCurrentEvent = BaseEnemy::EVENT_TOO_FAR_FROM_GROUND;
    EXPECT_EQ(Send(object, HitData::kMsgHit, &plain), 0u);
}

// The animation depends on the target's direction in the enemy's own axes: one of three at random
// when it is ahead, a fixed one behind and to either side.
TEST_F(BaseEnemyHitsTest, FakeSyncHurtFollowsWhereTheTargetStands)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    MathUtil::smRandGen.SetSeed(1234);
    // A copy by value: drawing from it predicts the next number without advancing the shared
    // generator.
    RandGen copy = MathUtil::smRandGen;
    const uint32_t ahead = copy.Rand() % 3;
    // With x to the right and z ahead, (0, 3, -5) lies behind and gives 3. The target at (-5, 0,
    // 0.5) is slightly ahead but mostly to the left and gives 4, so a positive z is not enough to
    // count as ahead. Its mirror image at (5, 0, -0.5) gives 5.
    const struct {
        BXVector3 target;
        uint32_t animation;
    } cases[] = {
        {BXVector3(0.0f, 0.0f, 5.0f), ahead}, {BXVector3(0.0f, 3.0f, -5.0f), 3}, {BXVector3(-5.0f, 0.0f, 0.5f), 4},
        {BXVector3(5.0f, 0.0f, -0.5f), 5},    {BXVector3(0.0f, 0.0f, 0.0f), 4}, // no direction: neither ahead nor right
    };
    enemy.mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
    enemy.mAIBank.mvAxisX = BXVector3(1.0f, 0.0f, 0.0f);
    enemy.mAIBank.mvAxisZ = BXVector3(0.0f, 0.0f, 1.0f);
    for (const auto& c : cases) {
        enemy.mAIBank.mvTargetPosition = c.target;
        EXPECT_EQ(enemy.PickFakeSyncHurt(), c.animation) << c.target.x << " " << c.target.z;
    }
}

// Separates what depends on the target from what does not. The token manager hears of the death
// when the target is another object, but not when it is the hero.
TEST_F(BaseEnemyHitsTest, DeathTellsTheHeroTheTokenManagerAndRewardsOnce)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    GOGameObj* other = Built("other");
    AsEnemy(object, [&other](FixtureEnemy& e) { e.AssignTarget(other->GetHandle()); });
    enemy.mAIBank.mhTarget = other->GetHandle();
    // A stealth move keeps the hurt animation at death.
    enemy.mCombatSync.mRequest.muiCombatNode = 460;
    // Only what the death sends.
    FlushAll();
    TakeLogicLog();
    // Filled in by HandleDeath, which reports here the event the death should raise.
    unsigned int kind = 0;
    AsEnemy(object, [&kind](FixtureEnemy& e) {
        e.HandleDeath(kind);
        // Called twice to show that the reward is guarded: the currency manager receives one
        // message.
        e.GiveDeathXP();
        e.GiveDeathXP();
    });
    FlushAll();
    EXPECT_EQ(kind, BaseEnemy::EVENT_DEATH);
    EXPECT_EQ(enemy.muiWeaponDrops, 1u);
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroEnemyDied), 1u);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgRemoveAttacker), 1u);
    EXPECT_EQ(Received("currency", CurrencyManager::kMsgEnemyDeath), 1u);

    // Against the hero the token manager is not told.
    enemy.mAIBank.mhTarget = Hero();
    // A second death of the same enemy with the hero as target. The token manager's count has to
    // stay at the 1 reached before.
    AsEnemy(object, [&kind](FixtureEnemy& e) { e.HandleDeath(kind); });
    FlushAll();
    EXPECT_EQ(Received("tokens", TokenManager::kMsgRemoveAttacker), 1u);
}

TEST_F(BaseEnemyHitsTest, TooFarFromTheGroundKillsAndRefusesHits)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mHealth.muiCurrent = 40;
    // No hit is involved: the message itself takes the health from 40 to 0 and raises the event.
    // HitRouting shows that hits are refused while this event is current.
    Send(object, 0x271FCF18, nullptr);
    EXPECT_EQ(enemy.mHealth.muiCurrent, 0u);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_TOO_FAR_FROM_GROUND);
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHandlingEvent, 0u);
}

// The hero's cocoon request and question.
constexpr uint32_t kMsgSpawnCocoon = 0xF67CDA17;
constexpr uint32_t kMsgAskCocoon = 0xC8D8D33E;

// The hero's request for a cocoon copies the template the flags block names
// and hangs the copy on the enemy, once; the hero's question then finds it.
TEST_F(BaseEnemyHitsTest, TheCocoonIsCopiedFromItsTemplateOnce)
{
    constexpr uint32_t kCocoonName = 0xC0C0;
    // Turns a byte offset in the block into an index among the words after the header. With the
    // 12-byte header, 0x38 becomes (56 - 12) / 4 = 11.
    constexpr size_t kCocoonWord = (0x38 - romwriter::ArgsRecordWriter::kHeaderSize) / 4;
    CopyPackage package;
    package.Install();
    // The template has to exist under its name before the request, because the flags block refers
    // to it by name alone.
    const GameObjHandle source = CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kCocoonName)->GetHandle();
    std::vector<uint32_t> flags(kCocoonWord + 1, 0);
    flags[0] = EnemyParamsHelper::SLOT_FLAGS;
    flags[kCocoonWord] = kCocoonName;
    mSlotBlocks[EnemyParamsHelper::SLOT_FLAGS] = {Block(kPlainType, flags)};
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // A new enemy has no cocoon, so the handle found later must come from the request.
    ASSERT_EQ(enemy.GetCocoonHandle(), kNoGameObjHandle);

    uint32_t answer = 0;
    Send(object, kMsgSpawnCocoon, &answer);
    const GameObjHandle cocoon = enemy.GetCocoonHandle();
    ASSERT_NE(cocoon, kNoGameObjHandle);
    // A copy and not the template: the handles differ, while the copy's source is the template.
    EXPECT_NE(cocoon, source);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(cocoon, nullptr), source);
    EXPECT_EQ(GLAPIGameObj::GetParent(cocoon, nullptr), object->GetHandle());

    Send(object, kMsgSpawnCocoon, &answer);
    // The second request keeps the same handle, so no second copy replaces the first.
    EXPECT_EQ(enemy.GetCocoonHandle(), cocoon);
    GameObjHandle asked = kNoGameObjHandle;
    Send(object, kMsgAskCocoon, &asked);
    EXPECT_EQ(asked, cocoon);
    package.Uninstall();
}

// A hanging rope asks the enemy which bone of its cocoon it starts from:
// the flags block names one for a ledge and one for a ceiling. Without a
// cocoon the request is left as it came.
TEST_F(BaseEnemyHitsTest, AHangingRopeStartsFromTheCocoonBoneOfItsKind)
{
    constexpr uint32_t kMsgAskHangingRopeBone = 0xF580DC92;
    constexpr uint32_t kCocoonName = 0xC0C0;
    constexpr uint32_t kCeilingBone = 0xCE11, kLedgeBone = 0x1ED6;
    constexpr uint32_t kCeilingIndex = 3, kLedgeIndex = 7, kUntouched = 99;
    // Three words in a row from 0x38 on: the template's name, the ceiling bone and the ledge bone,
    // at the indices 11, 12 and 13.
    constexpr size_t kFirstWord = (0x38 - romwriter::ArgsRecordWriter::kHeaderSize) / 4;
    CopyPackage package;
    package.Install();
    CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kCocoonName);
    std::vector<uint32_t> flags(kFirstWord + 3, 0);
    flags[0] = EnemyParamsHelper::SLOT_FLAGS;
    flags[kFirstWord] = kCocoonName;
    flags[kFirstWord + 1] = kCeilingBone;
    flags[kFirstWord + 2] = kLedgeBone;
    mSlotBlocks[EnemyParamsHelper::SLOT_FLAGS] = {Block(kPlainType, flags)};
    AddEnemyPackage();
    GOGameObj* object = Ready();

    // Remembers which object was asked for a bone. Static because the hook has no captures, and
    // reset because it keeps its value between runs.
    static GameObjHandle sAsked;
    sAsked = kNoGameObjHandle;
    API3dObj* saved = gpAPI3dObj;
    API3dObj bones = *gpAPI3dObj;
    // Gives each of the two names its own index and anything else 255, so a lookup with the wrong
    // name cannot match an expected value.
    bones.FindBoneIndexFromCRC = [](GameObjHandle handle, GetObjParams*, uint32_t crc) -> uint32_t {
        sAsked = handle;
        return crc == kCeilingBone ? kCeilingIndex : crc == kLedgeBone ? kLedgeIndex : 255u;
    };
    gpAPI3dObj = &bones;

    VantorCombat::SpawnHangingWebRopeData rope;
    rope.muiBone = kUntouched;
    Send(object, kMsgAskHangingRopeBone, &rope);
    EXPECT_EQ(rope.muiBone, kUntouched);
    // Without a cocoon the enemy does not even look for a bone.
    EXPECT_EQ(sAsked, kNoGameObjHandle);

    uint32_t answer = 0;
    Send(object, 0xF67CDA17, &answer);
    const GameObjHandle cocoon = Enemy(object)->GetCocoonHandle();
    ASSERT_NE(cocoon, kNoGameObjHandle);
    // The flag 0x100 is not zero and still selects the ceiling bone, so the choice does not depend
    // on the whole word being non-zero. The flag 1 selects the ledge bone.
    const struct {
        uint32_t flag;
        uint32_t bone;
    } rows[] = {{0, kCeilingIndex}, {1, kLedgeIndex}, {0x100, kCeilingIndex}};
    for (const auto& row : rows) {
        rope.muiFlag = row.flag;
        rope.muiBone = kUntouched;
        EXPECT_EQ(Send(object, kMsgAskHangingRopeBone, &rope), 1u);
        EXPECT_EQ(rope.muiBone, row.bone) << row.flag;
        // The bone is looked up in the cocoon's skeleton and not in the enemy's.
        EXPECT_EQ(sAsked, cocoon);
    }
    // The patched table is a local, so the global pointer goes back before it ends.
    gpAPI3dObj = saved;
    package.Uninstall();
}

// Without a template in the flags block no cocoon is made.
TEST_F(BaseEnemyHitsTest, NoCocoonTemplateMakesNoCocoon)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    uint32_t answer = 0;
    Send(object, kMsgSpawnCocoon, &answer);
    EXPECT_EQ(Enemy(object)->GetCocoonHandle(), kNoGameObjHandle);
}

// The hero's web ties the enemy to what lies above it: a ray straight up
// from one of its bones; a heavy, stiff rope of eight particles from just
// below the hit to the hit, the enemy hung on its first particle. Nothing
// above, no rope; one rope at a time.
struct WebRopeRecord {
    std::vector<std::string> mCalls;
    SBRopeParams mRope{};
    SBSpringSystemParams mParams{};
    PSRayIntersectionIn mRay;
    bool mbHit = true;
    static WebRopeRecord*& Current()
    {
        // Returned by reference, so the test can both set and clear the pointer, and hooks without
        // captures can find the record of the running test.
        static WebRopeRecord* current = nullptr;
        return current;
    }
};

// Sends the request first with nothing above the enemy, then twice with a hit, and compares the
// whole sequence of soft-body calls.
TEST_F(BaseEnemyHitsTest, TheWebTiesTheEnemyToWhatIsAboveIt)
{
    constexpr SoftBodyHandle kRope = 7;
    constexpr uint32_t kParticles = 8;
    WebRopeRecord record;
    WebRopeRecord::Current() = &record;
    APIPhysic physic = *gpAPIPhysic;
    APIPhysic* savedPhysic = gpAPIPhysic;
    // Keeps the ray for the checks and places the hit at height 4 straight above its start. The
    // return value is the number of hits, 1 or 0 as the record says.
    physic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
        WebRopeRecord::Current()->mRay = in;
        out.point = BUVector3(in.start.x, 4.0f, in.start.z);
        return WebRopeRecord::Current()->mbHit ? 1 : 0;
    };
    gpAPIPhysic = &physic;
    APISoftBody soft{};
    // Starts from an empty table, unlike the physics copy above, so the entries that are not
    // replaced below are whatever FillNotInit puts there.
    soft.FillNotInit();
    APISoftBody* savedSoft = gpAPISoftBody;
    soft.SpringSysCreate = [](SBSpringSystemTypes_e type, void* params, unsigned int) -> SoftBodyHandle {
        // Copied during the call, since the pointer given may not stay valid after it.
        WebRopeRecord::Current()->mRope = *static_cast<const SBRopeParams*>(params);
        WebRopeRecord::Current()->mCalls.push_back("create " + std::to_string(type));
        return kRope;
    };
    soft.SpringSysGetParams = [](SoftBodyHandle, SBSpringSystemParams& params) {
        // These starting values differ from those expected wherever the enemy must change one:
        // damping 0.005 to 0.95, iterations 4 to 20, stiffness 0.5 to 1. Gravity and the second
        // extra value must come back as they are, so the enemy has to read the parameters before
        // it writes them.
        params = SBSpringSystemParams{BUVector3(0.0f, -9.8f, 0.0f), 0.005f, 4, 0.5f, {0.25f, 0.75f}};
    };
    soft.SpringSysSetParams = [](SoftBodyHandle, const SBSpringSystemParams& params) {
        WebRopeRecord::Current()->mParams = params;
    };
    soft.SpringSysGetNbParticles = [](SoftBodyHandle) -> unsigned int { return kParticles; };
    soft.ParticleSetMass = [](SoftBodyHandle, unsigned int particle, float mass) {
        WebRopeRecord::Current()->mCalls.push_back("mass " + std::to_string(particle) + " " +
                                                    std::to_string(static_cast<int>(mass)));
    };
    soft.ParticleAddChild = [](SoftBodyHandle, const SBParticleChildParams& child) {
        WebRopeRecord::Current()->mCalls.push_back("child " + std::to_string(child.muiParticle));
    };
    soft.DrawSoftBody = [](SoftBodyHandle, ResourceHandle) -> int32_t {
        WebRopeRecord::Current()->mCalls.push_back("draw");
        return 1;
    };
    gpAPISoftBody = &soft;

    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // The miss comes first, while no rope exists, so that an empty handle and an empty call list
    // mean something.
    record.mbHit = false;
    Send(object, VantorCombat::kMsgWebEnemyToEnv, nullptr);
    EXPECT_EQ(enemy.GetWebRope(), kNoSoftBodyHandle);
    EXPECT_TRUE(record.mCalls.empty());
    // The ray reaches 5 up and leaves out the enemy itself, which it would otherwise start inside
    // or next to.
    EXPECT_EQ(record.mRay.rayVector.y, 5.0f);
    EXPECT_EQ(record.mRay.ignoredObject, object->GetHandle());

    record.mbHit = true;
    Send(object, VantorCombat::kMsgWebEnemyToEnv, nullptr);
    Send(object, VantorCombat::kMsgWebEnemyToEnv, nullptr);
    EXPECT_EQ(enemy.GetWebRope(), kRope);
    std::vector<std::string> expected = {"create 1"};
    // Runs from 0 to 6: seven of the eight particles get a mass of 10, and the last one, at the
    // upper end, is left as created.
    for (uint32_t i = 0; i + 1 < kParticles; ++i)
        expected.push_back("mass " + std::to_string(i) + " 10");
    expected.insert(expected.end(), {"child 0", "draw"});
    // The list holds a single creation although the request was sent twice, so the second one
    // found the rope in place.
    EXPECT_EQ(record.mCalls, expected);
    EXPECT_EQ(record.mRope.mEnd.y, 4.0f);
    // The eight particles are the two ends and the 6 between them.
    EXPECT_EQ(record.mRope.muiInnerParticles, 6u);
    EXPECT_LT(record.mRope.mStart.y, record.mRope.mEnd.y);
    EXPECT_FLOAT_EQ(record.mParams.mfDamping, 0.95f);
    EXPECT_EQ(record.mParams.muiIterations, 20u);
    EXPECT_EQ(record.mParams.mfLinkStiffness, 1.0f);
    EXPECT_EQ(record.mParams.mafExtra[0], 1.0f);
    EXPECT_EQ(record.mParams.mafExtra[1], 0.75f);
    EXPECT_EQ(record.mParams.mGravity.y, -9.8f);

    gpAPISoftBody = savedSoft;
    gpAPIPhysic = savedPhysic;
    // The record is a local, so the static pointer to it must not stay behind.
    WebRopeRecord::Current() = nullptr;
}

// A voice-line event speaks the line of the voice block it names, as the
// enemy; an index beyond the block's list speaks nothing.
TEST_F(BaseEnemyHitsTest, AVoiceEventSpeaksTheLineItNames)
{
    constexpr uint32_t kVoiceEvent = 0xCB0FE06C;
    constexpr uint32_t kFirstLine = 0x501;
    constexpr uint32_t kSecondLine = 0x502;
    // The list at +0x0c: its entries start one word further on.
    constexpr uint32_t kTwoLines = 4u | (2u << 16);
    VOManagerDouble voices;
    voices.Install();
    // The list word holds the distance 4 and the count 2, which puts the first line at 0x10 and
    // the second at 0x14. The block has to be in place before the package is added.
    mRootExtras = {Block(EnemyParamsHelper::kTypeVoiceLines, {kTwoLines, kFirstLine, kSecondLine})};
    AddEnemyPackage();
    GOGameObj* object = Ready();
    // The index travels as the first word of a parameter block. Both the block and the record
    // under it are locals, which is enough because Send handles the event before it returns.
    const auto speak = [&](uint32_t index) {
        const Bytes record = Block(kPlainType, {index});
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(record.data()));
        AnimEvent_MsgData event{};
        event.muiId = kVoiceEvent;
        event.mpValue = &block;
        Send(object, BaseEnemyModule::kMsgAnimEvent, &event);
    };
    speak(1);
    speak(2);
    const std::vector<VO>& lines = voices.Scheduled();
    // Must hold before lines[0] is read; it also shows that the index beyond the end added
    // nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].muiEvent, kSecondLine);
    EXPECT_EQ(lines[0].mhSpeaker, Enemy(object)->mhSelf);
    // Comes last because lines refers to the list held by the double and is read up to here.
    voices.Remove();
}

} // namespace

} // namespace BaseEnemyHitsTest_cpp
