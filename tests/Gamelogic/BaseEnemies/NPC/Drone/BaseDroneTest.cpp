// Drones: how a hit becomes a knock-back, a hurt or nothing, how a stun
// ends and can come again, absorbed hits, and the heavy drone's flinch.
#include <gtest/gtest.h>

#include "../EnemyFightRig.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/FrontalConeAttack.h"
#include "Gamelogic/BaseEnemies/NPC/Drone/DroneHeavy.h"
#include "Gamelogic/BaseEnemies/NPC/Drone/DroneStriker.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace BaseDroneTest_cpp {

namespace {

// A heavy drone that counts its fake-sync hurts.
class ProbeDroneHeavy : public DroneHeavy {
public:
    explicit ProbeDroneHeavy(const BaseArgs* args) : DroneHeavy(args) {}
    // The override does not call the base, so a fake-sync hurt leaves nothing but a raised counter
    // and the drone's real reaction never runs.
    void PlayFakeSyncHurt() override { ++muiFakeSyncHurts; }
    uint32_t muiFakeSyncHurts = 0;
};

// Tests build a drone with ReadyAs, reach its fields through As, and then either Send it a message
// or call its methods inside Run.
class BaseDroneTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // Objects are placed by class name, so the probe has to be registered before ReadyAs can
        // build one.
        TestLogicClasses::Add("ProbeDroneHeavy", &GLInstanciate<ProbeDroneHeavy>);
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
    }

    // Init comes before PostInit, and FlushAll then delivers what both posted. Emptying the two
    // logs last means that a later take holds only what the test itself caused.
    GOGameObj* ReadyAs(const char* className)
    {
        GOGameObj* object = Place({}, {}, className);
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    // The cast is unchecked: T has to be the class the object was placed as, or one of its bases.
    template <class T>
    static T& As(GOGameObj* object)
    {
        return *static_cast<T*>(Instance(object)->GetLogic());
    }

    // Makes the object's logic instance the current one while fn calls methods directly, and pops
    // it afterwards so that the push and pop stay paired.
    template <class T, class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(As<T>(object));
        GLLogicMgrBC::PopLogicInstance();
    }
};

TEST_F(BaseDroneTest, HitResolution)
{
    constexpr uint32_t kNoEvent = BaseEnemy::EVENT_NONE;
    // Every row starts at health 30 and takes a hit of 5, so healthAfter tells the outcome: 25
    // means the hit counted, 30 that it cost nothing, and 95 that the drone was first healed to
    // 100.
    const struct {
        const char* name;
        uint8_t eventBefore;
        uint32_t kind;
        uint32_t flags;
        bool stunned;
        uint32_t healthAfter;
        uint32_t eventAfter;
        bool additive;
    } cases[] = {
        {"knock-back while knocked back", BaseEnemy::EVENT_KNOCKBACK, 3, 0, false, 30, BaseEnemy::EVENT_KNOCKBACK,
         false},
        {"knock-back", kNoEvent, 3, 0, false, 25, BaseEnemy::EVENT_KNOCKBACK, false},
        {"knock-back suppressed", kNoEvent, 3, 0x8000000, false, 25, BaseEnemy::EVENT_HURT, false},
        {"suppressed combo", kNoEvent, 3, 0x8000020, false, 25, kNoEvent, false},
        {"blockable hurt", kNoEvent, 0, 0x1000, false, 25, kNoEvent, true},
        {"hero combo", kNoEvent, 0, 0x20, false, 25, kNoEvent, false},
        {"stunned, ordinary hit", kNoEvent, 0, 0, true, 30, BaseEnemy::EVENT_HURT, false},
        // The stun ends, the drone is healed fully, then the hit counts.
        {"stunned, reaching hit", kNoEvent, 0, 0x10000000, true, 95, BaseEnemy::EVENT_HURT, false},
    };
    for (const auto& c : cases) {
        GOGameObj* object = ReadyAs("DroneHeavy");
        auto& drone = As<DroneHeavy>(object);
        drone.mHealth.muiMaximum = 100;
        drone.mHealth.muiCurrent = 30;
        drone.muiCurrentEvent = c.eventBefore;
        // ANIM_COUNT marks that no flinch has been chosen; a different value after the hit means
        // an additive flinch was picked.
        drone.mHurt.mucLastAdditive = EnemyHurt::ANIM_COUNT;
        if (c.stunned) {
            drone.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagStunned;
            // With ten hits allowed, a single ordinary hit does not use up the stun, so the
            // stunned rows differ only by their flags.
            drone.muiHitsAllowedWhileStunned = 10;
            drone.mbStunUsed = 1;
        }
        HitData hit = Hit(Hero(), c.kind, 0, 5, c.flags);
        Send(object, HitData::kMsgHit, &hit);
        FlushAll();
        EXPECT_EQ(drone.mHealth.muiCurrent, c.healthAfter) << c.name;
        EXPECT_EQ(drone.muiCurrentEvent, c.eventAfter) << c.name;
        EXPECT_EQ(drone.mHurt.mucLastAdditive != EnemyHurt::ANIM_COUNT, c.additive) << c.name;
        // Only a hit that reaches through the stun ends it, so the checks on the cleared stun
        // state apply to that row alone.
        if (c.stunned && (c.flags & BaseDrone::kHitReachesStunned) != 0) {
            EXPECT_FALSE(drone.IsStunned()) << c.name;
            // Stunnable again.
            EXPECT_EQ(drone.mbStunUsed, 0) << c.name;
            EXPECT_EQ(drone.mbStunAbsorbed, BaseDrone::kStunAbsorbedReset) << c.name;
        }
    }
}

TEST_F(BaseDroneTest, AnAbsorbedHitCostsNothingAndRestartsThePromptCountdown)
{
    GOGameObj* object = ReadyAs("DroneStriker");
    auto& drone = As<DroneStriker>(object);
    drone.mHealth.muiMaximum = 100;
    drone.mHealth.muiCurrent = 30;
    // The call has to replace this running value with the full countdown for an absorbed hit, not
    // let it run on.
    drone.mfPromptCountdown = 0.5f;
    bool absorbed = false;
    Run<DroneStriker>(object, [&](DroneStriker& d) { absorbed = d.CheckStunAbsorption(); });
    EXPECT_TRUE(absorbed);
    EXPECT_FLOAT_EQ(drone.mfPromptCountdown, BaseDrone::kfAbsorbedPromptCountdown);

    // The stun test found the hit absorbed: the drone keeps its health.
    Run<DroneStriker>(object, [&](DroneStriker& d) {
        // The absorbed mark is set by hand, so this part does not depend on the outcome of
        // CheckStunAbsorption above.
        d.mbStunAbsorbed = BaseDrone::kStunAbsorbed;
        HitData hit = Hit(Hero(), 0, 0, 5, 0);
        // The qualified call runs the base class's handling directly, without virtual dispatch. A
        // hit that counted would leave 25 health instead of 30.
        d.BaseEnemy::HandleHit(&hit);
    });
    EXPECT_EQ(drone.mHealth.muiCurrent, 30u);
}

TEST_F(BaseDroneTest, AStunnedDroneIsHealedAndCanBeStunnedAgainAfterEveryStun)
{
    GOGameObj* object = ReadyAs("DroneHeavy");
    auto& drone = As<DroneHeavy>(object);
    drone.mHealth.muiMaximum = 100;
    // The second pass repeats the stun on the same drone, which shows that ClearStun leaves
    // nothing behind that would spoil the next one: health goes from 20 to 100 both times.
    for (int stun = 0; stun < 2; ++stun) {
        drone.mHealth.muiCurrent = 20;
        drone.mbStunUsed = 1;
        drone.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagStunned;
        Run<DroneHeavy>(object, [](DroneHeavy& d) { d.ClearStun(); });
        EXPECT_FALSE(drone.IsStunned()) << stun;
        EXPECT_EQ(drone.mbStunUsed, 0) << stun;
        EXPECT_EQ(drone.mHealth.muiCurrent, 100u) << stun;
    }
}

TEST_F(BaseDroneTest, HeavyDroneFlinchesByTokenAndNotDuringAFrontalConeAttack)
{
    // The third row holds a token as the first does, so the frontal cone attack alone accounts for
    // the missing flinch.
    const struct {
        const char* name;
        bool token;
        bool frontalCone;
        uint32_t fakeSyncHurts;
        bool aware;
    } cases[] = {
        {"token: additive hurt", true, false, 0, true},
        {"no token: fake-sync hurt", false, false, 1, false},
        {"frontal cone: neither", true, true, 0, false},
    };
    for (const auto& c : cases) {
        GOGameObj* object = ReadyAs("ProbeDroneHeavy");
        auto& drone = As<ProbeDroneHeavy>(object);
        // Awareness is cleared first, so finding the flag set afterwards means the message set it.
        drone.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;
        if (c.token)
            drone.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        // The module lives on the stack of this pass, while the drone holds only a pointer to it.
        FrontalConeAttack cone(Enums::ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK);
        if (c.frontalCone)
            drone.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = &cone;
        uint32_t move = 0;
        Send(object, 0x4B153E35, &move);
        EXPECT_EQ(drone.muiFakeSyncHurts, c.fakeSyncHurts) << c.name;
        EXPECT_EQ((drone.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0, c.aware) << c.name;
        // The drone outlives the local cone, so the pointer is taken out before the cone is
        // destroyed; otherwise it would dangle.
        drone.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = nullptr;
    }
}

TEST_F(BaseDroneTest, DronesAnswerTheirQuestionsAndTheStrikerIsARangedAttacker)
{
    GOGameObj* heavy = ReadyAs("DroneHeavy");
    // The answer starts at 7 so that the expected 0 can only come from the drone writing it.
    uint8_t answer = 7;
    EXPECT_EQ(Send(heavy, DroneHeavy::kMsgZeroAnswer, &answer), 1u);
    EXPECT_EQ(answer, 0);
    float height = 0.0f;
    Send(heavy, EnemyHuman::kMsgWebShotAimHeight, &height);
    EXPECT_FLOAT_EQ(height, 1.5f);
    EXPECT_FLOAT_EQ(As<DroneHeavy>(heavy).mPathfinding.mfArriveRadius, 0.75f);

    GOGameObj* striker = ReadyAs("DroneStriker");
    auto& drone = As<DroneStriker>(striker);
    // Reset and PostReset run in this order before the ranged flag and the analyse layer's next
    // state are read.
    Run<DroneStriker>(striker, [](DroneStriker& d) {
        d.Reset();
        d.PostReset();
    });
    EXPECT_NE(drone.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged, 0u);
    EXPECT_EQ(drone.GetNextState(DroneStriker::kLayerAnalyse), DroneStriker::kStateAnalyse);
}

} // namespace

} // namespace BaseDroneTest_cpp
