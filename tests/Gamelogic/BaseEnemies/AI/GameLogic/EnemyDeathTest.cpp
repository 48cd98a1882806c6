// Death and forced animation: the token given back by its kind, the body
// kept while seen, the cocoon's own physics, and the event a forced
// animation ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForceAnim.h"
#include "ReactionRig.h"

namespace EnemyDeathTest_cpp {

namespace {

constexpr uint32_t kForcedCue = 0xF0A1;
constexpr uint32_t kForcedKind = 88;
constexpr uint32_t kOtherCue = 0xF0A2;

class EnemyDeathTest : public ReactionRig {
public:
    static EnemyDeathTest*& Self()
    {
        static EnemyDeathTest* self = nullptr;
        return self;
    }

protected:
    void SetUp() override
    {
        ReactionRig::SetUp();
        Self() = this;
        gpAPI3dObj->IsVisible = [](GameObjHandle, GetObjParams*) -> bool { return Self()->mbVisible; };
        gpAPIPhysic->SetMass = [](GameObjHandle, GetObjParams*, float mass) { Self()->mfMass = mass; };
        gpAPIPhysic->SetLinearVelocity = [](GameObjHandle object, GetObjParams*, const BUVector3& velocity) {
            if (object == Self()->mhCocoon)
                Self()->mvCocoonVelocity = velocity;
        };
    }

    void TearDown() override
    {
        Self() = nullptr;
        ReactionRig::TearDown();
    }

    size_t Count(const std::vector<std::string>& log, const char* to, uint32_t id) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), Msg(to, id)));
    }

    static void Fire(EnemyDeath& death, uint32_t id)
    {
        GOTimer::Message timer{death.muiDeadTimer, id, 0.0f, 0, 0};
        death.HandleMessageWhenActive(GOTimer::kMsgTimerFired, &timer);
    }

    bool mbVisible = true;
    float mfMass = 0.0f;
    GameObjHandle mhCocoon = kNoGameObjHandle;
    BUVector3 mvCocoonVelocity{0.0f, 0.0f, 0.0f};
};

TEST_F(EnemyDeathTest, TheHeldTokenGoesBackAsARangeOrAMeleeTokenByTheRangedFlag)
{
    AddEnemyPackage();
    const struct {
        uint32_t flags;
        size_t range;
        size_t melee;
    } cases[] = {{EnemyKnowledgeBank::kFlagHasToken | EnemyDeath::kFlagRangedToken, 1, 0},
                 {EnemyKnowledgeBank::kFlagHasToken, 0, 1},
                 {EnemyDeath::kFlagRangedToken, 0, 0}};
    for (const auto& c : cases) {
        GOGameObj* object = Ready();
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mEnemyBank.muiStateFlags = c.flags | EnemyDeath::kFlagInCombat;
            LogicModuleEnabled_MsgData on{nullptr};
            e.mDeath.Activate(on);
            EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
            EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyDeath::kFlagInCombat, 0u);
            EXPECT_NE(e.mEnemyBank.muiStateFlags & EnemyDeath::kFlagDead, 0u);
        });
        FlushAll();
        const std::vector<std::string> log = TakeLogicLog();
        EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgRangeTokenBack), c.range) << c.flags;
        EXPECT_EQ(Count(log, "tokens", TokenManager::kMsgMeleeTokenBack), c.melee) << c.flags;
    }
}

TEST_F(EnemyDeathTest, TheBodyStaysTenSecondsAndThenWhileInViewAndGoesOnceOutOfView)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mDeath.AddFlags(BaseObject::kFlagActive);
        e.mDeath.EnterDead(BaseObject::kNoState);
        ASSERT_NE(e.mDeath.muiDeadTimer, EnemyDeath::kNoTimer);
        // Out of view but before the timer: kept.
        mbVisible = false;
        e.mDeath.UpdateDead(0.1f);
        EXPECT_FALSE(Killed(object));
        // Another timer's message is not the body's.
        Fire(e.mDeath, EnemyDeath::kMsgCocoonTimer);
        EXPECT_NE(e.mDeath.muiDeadTimer, EnemyDeath::kNoTimer);
        Fire(e.mDeath, EnemyDeath::kMsgDeadTimer);
        EXPECT_EQ(e.mDeath.muiDeadTimer, EnemyDeath::kNoTimer);
        // In view: kept, however long.
        mbVisible = true;
        for (int frame = 0; frame < 100; ++frame)
            e.mDeath.UpdateDead(1.0f);
        EXPECT_FALSE(Killed(object));
        mbVisible = false;
        e.mDeath.UpdateDead(0.1f);
    });
    EXPECT_TRUE(Killed(object));
}

TEST_F(EnemyDeathTest, ACocoonedBodyGetsItsOwnPhysicsAndNoDeadTimer)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    GOGameObj* cocoon = Built("cocoon");
    mhCocoon = cocoon->GetHandle();
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mhCocoon = mhCocoon;
        e.mDeath.mbCocoonPhysics = 1;
        e.mDeath.EnterDead(BaseObject::kNoState);
        EXPECT_EQ(e.mDeath.muiDeadTimer, EnemyDeath::kNoTimer);
    });
    EXPECT_FLOAT_EQ(mfMass, EnemyDeath::sfMass);
    EXPECT_FLOAT_EQ(mvCocoonVelocity.y, EnemyDeath::sfVel);
    EXPECT_FLOAT_EQ(mvCocoonVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(mvCocoonVelocity.z, 0.0f);
    ASSERT_EQ(DetectionManager::smDetectableArray.GetCount(), 1u);
}

TEST_F(EnemyDeathTest, AForcedAnimationEndsItsEventAndTheNextOneEndsEventFiveByDefault)
{
    mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({{kOtherCue, 3}, {kForcedCue, kForcedKind}})};
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        EnemyForceAnim& forced = e.mForceAnim;
        forced.muiAnimKind = kForcedKind;
        forced.mhAnim = kNoResourceHandle;
        forced.muiEventToEnd = BaseEnemy::EVENT_FORCEFIELD_ANIM;
        forced.EnterForceAnim(BaseObject::kNoState);
        EXPECT_EQ(forced.mhAnim, kForcedCue);

        e.muiCurrentEvent = BaseEnemy::EVENT_FORCEFIELD_ANIM;
        AnimCueEnd_MsgData end;
        end.muiCue = kForcedCue;
        EXPECT_TRUE(forced.HandleAnimEnd(&end));
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_EQ(forced.muiEventToEnd, EnemyForceAnim::kDefaultEventToEnd);

        // The next one, with the default, ends event 5 and no other.
        e.muiCurrentEvent = BaseEnemy::EVENT_FORCEFIELD_ANIM;
        forced.HandleAnimEnd(&end);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_FORCEFIELD_ANIM);
        e.muiCurrentEvent = BaseEnemy::EVENT_FORCE_ANIM;
        forced.HandleAnimEnd(&end);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);

        LogicModuleDisabled_MsgData off{nullptr};
        forced.muiEventToEnd = BaseEnemy::EVENT_IDLE_ANIM;
        forced.Deactivate(off);
        EXPECT_EQ(forced.muiAnimKind, EnemyForceAnim::kNoKind);
        EXPECT_EQ(forced.muiEventToEnd, EnemyForceAnim::kDefaultEventToEnd);
    });
}

} // namespace

} // namespace EnemyDeathTest_cpp
