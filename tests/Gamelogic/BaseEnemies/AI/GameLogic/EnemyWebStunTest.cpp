// The web stun: web levels and their caps by effect and side, the stages a
// stuck enemy goes through, struggling free, release by other hits and the
// count of immobilised enemies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWebStun.h"
#include "Gamelogic/BaseEnemies/Control/BaseEnemiesControl.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "HurtReactionRig.h"

namespace EnemyWebStunTest_cpp {

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kAdditiveCue = 0x36D8AACA;
constexpr uint32_t kStunKinds[] = {143, 142, 144, 145, 141, 140, 147, 146, 148, 149, 150, 151, 152};
constexpr float kStuckLevel = 400.0f;
constexpr float kStuckTime = 2.0f;

class EnemyWebStunTest : public HurtReactionRig {
protected:
    void SetUp() override
    {
        HurtReactionRig::SetUp();
        BaseEnemiesControl::smuiEnemiesImmobilizedByWeb = 0;
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpObject = MakeEnemy(std::vector<uint32_t>(std::begin(kStunKinds), std::end(kStunKinds)));
        HeroAt(BXVector3(0.0f, 0.0f, 5.0f));
    }

    void TearDown() override
    {
        BaseEnemiesControl::smuiEnemiesImmobilizedByWeb = 0;
        HurtReactionRig::TearDown();
    }

    // Web-stun parameters of one row: torso and head thresholds at a
    // quarter and half of the stuck level.
    void GiveParams(uint32_t effectFront, uint32_t effectBack, uint32_t webObject = 0xFFFFFFFFu)
    {
        romwriter::ArgsRecordWriter w(0x5707);
        w.U16(8).U16(1).U32(webObject);
        w.U32(60).U32(0x5708).U32(1);
        w.F32(0.5f).F32(kStuckLevel).F32(kStuckLevel).F32(kStuckLevel).F32(0.25f);
        w.U32(effectFront).U32(effectBack).F32(0.5f);
        w.F32(kStuckTime).F32(kStuckTime).F32(kStuckTime).U32(7);
        mParams = std::make_unique<Bytes>(w.Build());
        Enemy(mpObject)->mWebStun.mpOwnerStunParams = reinterpret_cast<const BaseArgs*>(mParams->data());
    }

    static void HeroAt(const BXVector3& position) { PlayerData::smHeroPos.SetTranslation(position); }

    void WebShot()
    {
        HitData hit;
        hit.attacker = mpHero->GetHandle();
        Send(mpObject, EnemyWebStun::kMsgWebShotHit, &hit);
        Frames(mpObject, 1);
    }

    EnemyWebStun& Stun() const { return Enemy(mpObject)->mWebStun; }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpObject = nullptr;
    std::unique_ptr<Bytes> mParams;
};

TEST_F(EnemyWebStunTest, TorsoOnlyShotsStopAtTheTorsoUntilTheEnemyIsStuck)
{
    GiveParams(EnemyWebStun::EFFECT_TORSO_ONLY, EnemyWebStun::EFFECT_STUN);
    for (int i = 0; i < 3; ++i) {
        WebShot();
        EXPECT_FLOAT_EQ(Stun().mfWebLevel, 100.0f) << i;
        EXPECT_EQ(Stun().GetCurrentState(0), BaseObject::kNoState) << i;
    }
    EXPECT_EQ(PlayedOn(kAdditiveCue).front(), 142u);

    // From behind the shot sticks; from the front it then goes on.
    HeroAt(BXVector3(0.0f, 0.0f, -5.0f));
    WebShot();
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, 200.0f);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_HEAD_STUCK);
    HeroAt(BXVector3(0.0f, 0.0f, 5.0f));
    WebShot();
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, 300.0f);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_HEAD_STUCK);
    WebShot();
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_STUCK);
    WebShot();
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, kStuckLevel);
    EXPECT_EQ(BaseEnemiesControl::smuiEnemiesImmobilizedByWeb, 1u);
}

// The rig's animations of every kind share their top bits.
constexpr uint32_t kAnimKindMask = 0xF0000000u;

TEST_F(EnemyWebStunTest, TheSpecialEffectFromBehindPlaysNothingAndAddsNoWeb)
{
    GiveParams(EnemyWebStun::EFFECT_SPECIAL, EnemyWebStun::EFFECT_SPECIAL);
    HeroAt(BXVector3(0.0f, 0.0f, -5.0f));
    WebShot();
    // None of the stun's reaction animations plays (the wake-up the surprise
    // starts is another module's).
    for (const uint32_t played : PlayedOn(kReactionCue))
        EXPECT_NE(played & kAnimKindMask, Anim(0)) << played;
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, 0.0f);
    HeroAt(BXVector3(0.0f, 0.0f, 5.0f));
    WebShot();
    EXPECT_EQ(PlayedOn(kAdditiveCue), std::vector<uint32_t>{152});
}

TEST_F(EnemyWebStunTest, AStuckEnemyStrugglesFreeThroughHeadAndTorso)
{
    GiveParams(EnemyWebStun::EFFECT_STUN, EnemyWebStun::EFFECT_STUN);
    HitData hit;
    hit.setting1 = 3;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { e.mWebStun.SetEnemyWebStunned(hit); });
    Frames(mpObject, 1);
    FixtureEnemy& enemy = *Enemy(mpObject);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_WEB_STUN);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_STUCK);
    EXPECT_EQ(PlayedOn(kReactionCue).back(), 148u);
    EXPECT_EQ(BaseEnemiesControl::smuiEnemiesImmobilizedByWeb, 1u);

    Frames(mpObject, 15);
    EXPECT_EQ(Stun().muiStruggleState, EnemyWebStun::STRUGGLE_COUNTDOWN);
    Frames(mpObject, 10);
    EXPECT_EQ(Stun().muiStruggleState, EnemyWebStun::STRUGGLE_STRUGGLING);
    EXPECT_EQ(PlayedOn(kReactionCue).back(), 151u);

    EndAnim(mpObject, 151);
    Frames(mpObject, 1);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_HEAD_STUCK);
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, kStuckLevel / 2.0f);
    EndAnim(mpObject, 150);
    Frames(mpObject, 1);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_TORSO_STUCK);
    EXPECT_EQ(BaseEnemiesControl::smuiEnemiesImmobilizedByWeb, 1u);
    EndAnim(mpObject, 149);
    Frames(mpObject, 1);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, 0.0f);
}

TEST_F(EnemyWebStunTest, OtherHitsReleaseAFullyWebbedEnemyStageByStage)
{
    GiveParams(EnemyWebStun::EFFECT_STUN, EnemyWebStun::EFFECT_STUN);
    HitData hit;
    hit.setting1 = 3;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { e.mWebStun.SetEnemyWebStunned(hit); });
    const float expected[] = {kStuckLevel / 2.0f, kStuckLevel / 4.0f, 0.0f};
    for (float level : expected) {
        bool released = false;
        AsEnemy(mpObject, [&](FixtureEnemy& e) { released = e.mWebStun.NotifyGettingHit(); });
        EXPECT_TRUE(released) << level;
        EXPECT_FLOAT_EQ(Stun().mfWebLevel, level);
    }
    bool released = true;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { released = e.mWebStun.NotifyGettingHit(); });
    EXPECT_FALSE(released);
}

TEST_F(EnemyWebStunTest, AReturnFromASynchronisedMoveResumesTheStageOfTheWebLevel)
{
    GiveParams(EnemyWebStun::EFFECT_STUN, EnemyWebStun::EFFECT_STUN);
    HitData hit;
    hit.setting1 = 2;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { e.mWebStun.SetEnemyWebStunned(hit); });
    Frames(mpObject, 1);
    ASSERT_FLOAT_EQ(Stun().mfWebLevel, kStuckLevel * 3.0f / 4.0f);
    // A synchronised move takes over, then hands the enemy back.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.ThrowEvent(BaseEnemy::EVENT_COMBAT_SYNC, false); });
    Frames(mpObject, 1);
    ASSERT_NE(Enemy(mpObject)->GetCurrentModule(BaseEnemy::kLayerBehavior), &Stun());
    mPlays.clear();
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mWebStun.ReturnToWebStun(); });
    Frames(mpObject, 2);
    EXPECT_EQ(Enemy(mpObject)->muiCurrentEvent, BaseEnemy::EVENT_WEB_STUN);
    EXPECT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_HEAD_STUCK);
    EXPECT_EQ(PlayedOn(kReactionCue), std::vector<uint32_t>{150});
}

TEST_F(EnemyWebStunTest, WithoutParametersWebHitsDoNothing)
{
    HitData hit;
    bool stunned = true;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { stunned = e.mWebStun.SetEnemyWebStunned(hit); });
    EXPECT_FALSE(stunned);
    WebShot();
    // The shot only surprises the enemy: the wake-up it starts ends at once
    // in this rig (no waking-up animation), leaving the enemy aware.
    EXPECT_NE(Enemy(mpObject)->muiCurrentEvent, BaseEnemy::EVENT_WEB_STUN);
    EXPECT_NE(Enemy(mpObject)->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u);
    EXPECT_LE(Stun().mfWebLevel, 0.0f);
}

TEST_F(EnemyWebStunTest, TheImmobilisedCountNeverGoesBelowZero)
{
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mWebStun.ExitStuckInSomeWay(BaseObject::kNoState); });
    EXPECT_EQ(BaseEnemiesControl::smuiEnemiesImmobilizedByWeb, 0u);
}

// The rays cast while the enemy is stuck.
std::vector<PSRayIntersectionIn>& WallRays()
{
    static std::vector<PSRayIntersectionIn> rays;
    return rays;
}

// With the wall upgrade, a stuck enemy shot again looks for a wall behind it
// (away from the hero) at two heights; the query takes a ray, not an end
// point, so each ray is the wall reach straight back whatever the enemy's
// height. Two hits send it into the knock-back instead of adding web.
TEST_F(EnemyWebStunTest, AStuckEnemyLooksForAWallStraightBehindIt)
{
    GiveParams(EnemyWebStun::EFFECT_TORSO_ONLY, EnemyWebStun::EFFECT_STUN);
    for (int i = 0; i < 3; ++i)
        WebShot();
    HeroAt(BXVector3(0.0f, 0.0f, -5.0f));
    WebShot();
    ASSERT_EQ(Stun().GetCurrentState(0), EnemyWebStun::STATE_HEAD_STUCK);

    const uint32_t savedUnlocked = UpgradeManager::smuiWebTechUpgradesUnlocked;
    UpgradeManager::smuiWebTechUpgradesUnlocked = 1u << 14;
    APIPhysic* saved = gpAPIPhysic;
    APIPhysic physic = *gpAPIPhysic;
    physic.RayIntersect = [](const PSRayIntersectionIn& ray, PSRayIntersectionOut& out) -> unsigned int {
        WallRays().push_back(ray);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return 1;
    };
    gpAPIPhysic = &physic;
    WallRays().clear();
    WebShot();
    gpAPIPhysic = saved;
    UpgradeManager::smuiWebTechUpgradesUnlocked = savedUnlocked;

    ASSERT_EQ(WallRays().size(), 2u);
    for (const PSRayIntersectionIn& ray : WallRays()) {
        EXPECT_FLOAT_EQ(ray.rayVector.x, 0.0f);
        EXPECT_FLOAT_EQ(ray.rayVector.y, 0.0f);
        EXPECT_FLOAT_EQ(ray.rayVector.z, EnemyWebStun::kfWallRayLength);
    }
    EXPECT_FLOAT_EQ(WallRays()[1].start.y - WallRays()[0].start.y, EnemyWebStun::kfUpperOffsetAdd);
    // The knock-back takes over and the stun is reset, rather than the shot
    // adding web to the 200 there was.
    EXPECT_FLOAT_EQ(Stun().mfWebLevel, 0.0f);
}

} // namespace

} // namespace EnemyWebStunTest_cpp
