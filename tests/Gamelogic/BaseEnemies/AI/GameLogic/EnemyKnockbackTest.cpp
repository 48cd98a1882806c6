// The knock-back: its random scale, the flight and landing, the enemy's
// targetability around it, and the web that glues it to a wall.
#include <gtest/gtest.h>

#include <algorithm>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyKnockback.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "HurtReactionRig.h"

namespace EnemyKnockbackTest_cpp {

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
// The three animations in the order they play: the push, the flight that lasts until the ground is
// reached, and the landing.
constexpr uint32_t kKnockback = 61;
constexpr uint32_t kFlight = 62;
constexpr uint32_t kLanding = 63;

class EnemyKnockbackTest : public HurtReactionRig {
protected:
    void SetUp() override
    {
        HurtReactionRig::SetUp();
        mpObject = MakeEnemy({kKnockback, kFlight, kLanding});
        // The target list is static and outlives a test, so it is emptied at both ends. The enemy
        // is put in by hand so that its removal during the knock-back can be seen.
        WebshotTargetModule::smTargetList.Clear();
        WebshotTargetModule::smTargetList.PushBack(Enemy(mpObject)->mhSelf);
        // The result is dropped: this empties the log, so later checks see only messages sent by
        // the knock-back.
        TakeLogicLog();
    }

    void TearDown() override
    {
        WebshotTargetModule::smTargetList.Clear();
        HurtReactionRig::TearDown();
    }

    // Stores the hit before throwing the event, then runs one frame so the module becomes active.
    // An element of 0 serves as a hit without web.
    void KnockBack(uint32_t element)
    {
        HitData hit;
        hit.element = element;
        hit.direction = BXVector3(0.0f, 0.0f, 1.0f);
        FixtureEnemy& enemy = *Enemy(mpObject);
        enemy.mKnockback.SetHitData(hit);
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.ThrowEvent(BaseEnemy::EVENT_KNOCKBACK, false); });
        Frames(mpObject, 1);
    }

    bool Listed() const
    {
        const auto& list = WebshotTargetModule::smTargetList;
        return std::find(list.begin(), list.end(), Enemy(mpObject)->mhSelf) != list.end();
    }

    // The point of contact is fixed; the normal alone tells a wall from a floor.
    void Collide(const BXVector3& normal)
    {
        EnvironmentCollision_MsgData collision{BXVector3(0.0f, 1.0f, 1.0f), normal};
        Send(mpObject, EnvironmentCollision_MsgData::kMsgId, &collision);
    }

    GOGameObj* mpObject = nullptr;
};

TEST_F(EnemyKnockbackTest, TheRandomScaleStaysInItsRanges)
{
    // A fixed seed makes the thousand draws the same on each run, so a failure can be repeated.
    MathUtil::smRandGen.SetSeed(1234);
    for (int i = 0; i < 1000; ++i) {
        const BXVector3 scale = EnemyKnockback::DrawMoveScale();
        ASSERT_GE(scale.x, 0.8f) << i;
        ASSERT_LE(scale.x, 1.0f) << i;
        ASSERT_GE(scale.y, 1.0f) << i;
        ASSERT_LE(scale.y, 2.0f) << i;
        // Exact equality is intended: x and z must share one draw, because separate factors would
        // bend the horizontal direction of the push.
        ASSERT_EQ(scale.x, scale.z) << i;
    }
}

TEST_F(EnemyKnockbackTest, FliesLandsAndBecomesATargetAgain)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    enemy.mHealth.muiCurrent = 10;
    KnockBack(0);
    EXPECT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), &enemy.mKnockback);
    EXPECT_FALSE(Listed());
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround, 0u);
    EXPECT_FLOAT_EQ(enemy.mEnemyBank.mfHeightAboveGround, EnemyKnockback::kfAirborneGroundDistance);
    std::vector<std::string> log = TakeLogicLog();
    EXPECT_NE(std::find(log.begin(), log.end(), Msg("table", CombatTableManager::kMsgNotTargetable)), log.end());

    EndAnim(mpObject, kKnockback);
    EXPECT_EQ(PlayedOn(kReactionCue), (std::vector<uint32_t>{kKnockback, kFlight}));
    // Still in the air: no landing yet.
    Frames(mpObject, 1);
    // Two entries, the push and the flight: the end of the first animation does not by itself
    // bring the landing.
    EXPECT_EQ(PlayedOn(kReactionCue).size(), 2u);
    // The ground flag is raised by hand, and the module notices it at its next frame.
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagOnGround;
    Frames(mpObject, 1);
    EXPECT_EQ(PlayedOn(kReactionCue).back(), kLanding);
    // The module has already left its states while the landing animation plays, but the event
    // lasts until that animation ends.
    EXPECT_EQ(enemy.mKnockback.GetCurrentState(0), BaseObject::kNoState);
    EXPECT_FLOAT_EQ(enemy.mEnemyBank.mfHeightAboveGround, 0.0f);

    EndAnim(mpObject, kLanding);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    EXPECT_TRUE(Listed());
    log = TakeLogicLog();
    EXPECT_NE(std::find(log.begin(), log.end(), Msg("table", CombatTableManager::kMsgTargetable)), log.end());
}

TEST_F(EnemyKnockbackTest, OnlyAWebHitIntoAWallGluesTheEnemyThere)
{
    // A wall is told by a small upward part of the normal: the slanted one has 0.1 and still
    // counts, while the floor has 1. The second row shows that a wall is not enough without the
    // web element.
    const struct {
        const char* name;
        uint32_t element;
        BXVector3 normal;
        bool webbed;
    } cases[] = {
        {"floor", EnemyKnockback::kWebElement, BXVector3(0.0f, 1.0f, 0.0f), false},
        {"wall, no web", 0, BXVector3(1.0f, 0.0f, 0.0f), false},
        {"wall", EnemyKnockback::kWebElement, BXVector3(1.0f, 0.0f, 0.0f), true},
        {"slanted wall", EnemyKnockback::kWebElement, BXVector3(0.995f, 0.1f, 0.0f), true},
    };
    for (const auto& c : cases) {
        // A fresh enemy for each case.
        mpObject = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        FlushAll();
        FixtureEnemy& enemy = *Enemy(mpObject);
        // Health above 0 is needed because a drop to 0 is how this test recognises the web to the
        // wall.
        enemy.mHealth.muiCurrent = 10;
        KnockBack(c.element);
        // Fatal, because with the knock-back inactive the two rows that expect no web would pass
        // without testing anything.
        ASSERT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), &enemy.mKnockback) << c.name;
        Collide(c.normal);
        EXPECT_EQ(enemy.mHealth.muiCurrent == 0, c.webbed) << c.name;
        EXPECT_EQ(enemy.mbExperienceGiven != 0, c.webbed) << c.name;
    }
}

} // namespace

} // namespace EnemyKnockbackTest_cpp
