// The mini-boss base: its health-threshold lists, how its hits resolve, its
// taunt module's place in the fight, web shots, and the danger-sense tingle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../EnemyFightRig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace BaseMiniBossTest_cpp {

namespace {

constexpr uint32_t kList75 = 0x75;
constexpr uint32_t kList50 = 0x50;
constexpr uint32_t kList25 = 0x25;

// A boss with the patrol-graph leaf as its tree and the blocks a test gives it.
class FixtureMiniBoss : public BaseMiniBoss {
public:
    // Base classes are built first, so the base constructor receives mOwnNavigation before that
    // member's own constructor has run and cannot rely on its contents. The member in turn is
    // built from mPathfinding and mAvoidance, which exist by then.
    explicit FixtureMiniBoss(const BaseArgs* args) : BaseMiniBoss(args, mOwnNavigation, kStateCount, kLayerCount) {}

    void InitBehavior() override { mMainTree.SetBehaviorTree(mPatrolGraphNode); }
    const BaseArgs* GetTauntParams() const override { return spTaunt; }
    const BaseArgs* GetHealthThresholdParams() const override { return spThresholds; }

    static constexpr unsigned int kStateCount = 3;
    static constexpr unsigned int kLayerCount = 4;
    // Static because the boss is created by class name, which leaves a test no way to hand the
    // blocks over. They have to be set before ReadyBoss.
    static inline const BaseArgs* spTaunt = nullptr;
    static inline const BaseArgs* spThresholds = nullptr;

    EnemyHumanNavigationModule mOwnNavigation{mPathfinding, mAvoidance};
};

class BaseMiniBossTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // The name is the one ReadyBoss passes to Place, and this entry connects it to the fixture
        // class.
        TestLogicClasses::Add("FixtureMiniBoss", &GLInstanciate<FixtureMiniBoss>);
        // The block carries the type of the navigation module the fixture owns, and is set before
        // the package is built.
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
        // Tingle requests are static and would otherwise carry over from one test to the next, so
        // they are cleared here and at tear-down.
        ArkelSenseTingle::ClearRequests();
    }

    void TearDown() override
    {
        // The blocks belong to the test body, whose locals are gone by now, so the pointers are
        // dropped before the base tear-down runs.
        FixtureMiniBoss::spTaunt = nullptr;
        FixtureMiniBoss::spThresholds = nullptr;
        ArkelSenseTingle::ClearRequests();
        EnemyFightRig::TearDown();
    }

    GOGameObj* ReadyBoss(const std::vector<uint32_t>& after = {})
    {
        GOGameObj* object = Place({}, after, "FixtureMiniBoss");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        // Both logs are emptied last, so a test sees only what its own actions cause.
        TakeLog();
        TakeLogicLog();
        return object;
    }

    static FixtureMiniBoss& Boss(GOGameObj* object)
    {
        // The cast holds for objects placed as FixtureMiniBoss, which is what ReadyBoss returns.
        return *static_cast<FixtureMiniBoss*>(Instance(object)->GetLogic());
    }

    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        // Makes the boss the current logic instance while fn runs. Each push needs its pop, or
        // later calls would still run as this boss.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Boss(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    // A block of consecutive one-action lists from +0x0c, each action of
    // the given type sent to the listener.
    static Bytes ListsBlock(const std::vector<uint32_t>& actions)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // The links come first and are left at zero, because the position of a list is known only
        // once the ones before it are written.
        for (size_t i = 0; i < actions.size(); ++i)
            w.U16(0).U16(0);
        for (size_t i = 0; i < actions.size(); ++i) {
            const uint32_t link = romwriter::ArgsRecordWriter::kHeaderSize + 4 * static_cast<uint32_t>(i);
            // Offsets count from the link itself. With three lists the links lie at 0x0c, 0x10 and
            // 0x14 and the first list starts at 0x18, so its offset is 0x0c. The second half of
            // the link is the number of actions, 1.
            w.PatchU16(link, static_cast<uint16_t>(w.Pos() - link));
            w.PatchU16(link + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            // The nested action record follows directly behind its link, so this offset comes out
            // as 4.
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(actions[i]).U32(1);
        }
        return w.Build();
    }

    std::vector<std::string> TakeLists()
    {
        std::vector<std::string> lists;
        // TakeLog empties the whole log, so lines that are not lists are lost here too; call this
        // once for each hit.
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                lists.push_back(line);
        return lists;
    }

    void HitFor(GOGameObj* object, int32_t damage, uint32_t kind = 0, uint32_t flags = 0)
    {
        HitData hit = Hit(Hero(), kind, 0, damage, flags);
        Send(object, HitData::kMsgHit, &hit);
        // Delivers what the hit posted, so that lists and events are visible when this returns.
        FlushAll();
    }
};

TEST_F(BaseMiniBossTest, EachHitFiresAtMostOneThresholdList)
{
    const Bytes lists = ListsBlock({kList75, kList50, kList25});
    FixtureMiniBoss::spThresholds = reinterpret_cast<const BaseArgs*>(lists.data());
    GOGameObj* object = ReadyBoss();
    FixtureMiniBoss& boss = Boss(object);
    boss.mHealth.muiMaximum = 100;
    boss.mHealth.muiCurrent = 80;
    // Health falls from 80 to 40 and passes both 75 and 50, yet the list for 75 is the only one
    // fired.
    HitFor(object, 40);
    EXPECT_EQ(TakeLists(), std::vector<std::string>{"list " + Hex(kList75)});
    // From 40 to 20 passes 25. The list for 50 is not made up for later, since the health was
    // already below it.
    HitFor(object, 20);
    EXPECT_EQ(TakeLists(), std::vector<std::string>{"list " + Hex(kList25)});
    // A killing hit fires none.
    HitFor(object, 30);
    EXPECT_TRUE(TakeLists().empty());

    GOGameObj* other = ReadyBoss();
    // With a maximum of zero there is no share of health to compare, so a drop from 50 to 10 fires
    // nothing.
    Boss(other).mHealth.muiMaximum = 0;
    Boss(other).mHealth.muiCurrent = 50;
    HitFor(other, 40);
    EXPECT_TRUE(TakeLists().empty());
}

TEST_F(BaseMiniBossTest, HitResolution)
{
    constexpr uint32_t kNoEvent = BaseEnemy::EVENT_NONE;
    const struct {
        const char* name;
        uint32_t kind;
        uint32_t flags;
        bool blockModule;
        bool forceDontSync;
        uint32_t healthAfter;
        uint32_t event;
        bool additive;
    } cases[] = {
        {"blocked knock-back still knocks back", 3, 0x1000, true, false, 30, BaseEnemy::EVENT_KNOCKBACK, false},
        {"knock-back", 3, 0, false, false, 25, BaseEnemy::EVENT_KNOCKBACK, false},
        {"blocked hurt", 0, 0x1000, true, false, 30, BaseEnemy::EVENT_COMBAT_SYNC, false},
        {"additive hurt", 0, 0x1000, false, false, 25, kNoEvent, true},
        {"hurt", 0, 0, false, false, 25, BaseEnemy::EVENT_HURT, false},
        {"combo, synchronised moves allowed", 0, 0x20, false, false, 25, kNoEvent, false},
        {"combo, synchronised moves forbidden", 0, 0x20, false, true, 25, kNoEvent, true},
    };
    // Five hits before an evade; the evade graph is named, not placed.
    mReferencesExtras = {Block(EnemyParamsHelper::kTypeMiniBossEvade, {5, 5})};
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = ReadyBoss({0xE7A});
        FixtureMiniBoss& boss = Boss(object);
        boss.mHealth.muiMaximum = 100;
        boss.mHealth.muiCurrent = 30;
        // ANIM_COUNT is no valid animation, so any other value afterwards shows that an additive
        // hurt was chosen.
        boss.mHurt.mucLastAdditive = EnemyHurt::ANIM_COUNT;
        boss.SetForceDontSync(c.forceDontSync);
        BlockAttack block(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK);
        if (c.blockModule)
            boss.maAttackModules.PushBack(&block);
        HitFor(object, 5, c.kind, c.flags);
        EXPECT_EQ(boss.mHealth.muiCurrent, c.healthAfter) << c.name;
        EXPECT_EQ(boss.muiCurrentEvent, c.event) << c.name;
        EXPECT_EQ(boss.mHurt.mucLastAdditive != EnemyHurt::ANIM_COUNT, c.additive) << c.name;
        // Every hit from the hero counts towards the next evade.
        EXPECT_EQ(boss.mEvade.GetHitsBeforeEvade(), 4) << c.name;
        // The list holds a pointer to block, which is destroyed at the end of this round, so the
        // entry must go first.
        boss.maAttackModules.Clear();
    }
}

TEST_F(BaseMiniBossTest, TheTauntModuleTakesOpportunitiesOnlyBelowTheTauntEvent)
{
    // First delay 0, cooldown 5, certain on kind 1, no minimum distance.
    const Bytes params = Block(kPlainType, {F(0.0f), F(5.0f), F(0.0f), F(1.0f), F(0.0f), F(0.0f), F(0.0f), 0});
    FixtureMiniBoss::spTaunt = reinterpret_cast<const BaseArgs*>(params.data());
    GOGameObj* object = ReadyBoss();
    FixtureMiniBoss& boss = Boss(object);
    EXPECT_EQ(boss.mMinibossTaunt.mpTauntParams, FixtureMiniBoss::spTaunt);
    EXPECT_EQ(boss.mMinibossTaunt.GetOwner(), &boss);

    // The fight's start starts the first delay.
    Send(object, BaseEnemy::kMsgStartAttackingHero, nullptr);
    FlushAll();
    const uint32_t timer = boss.mMinibossTaunt.GetCooldownTimer();
    ASSERT_NE(timer, MinibossTaunt::kNoTimer);
    // The message carries the module's own timer handle and id, and is handed over directly so
    // that the test need not let time pass.
    GOTimer::Message fired{timer, MinibossTaunt::kTimerId, 0.0f, 0, 0};
    Run(object, [&](FixtureMiniBoss& b) { b.mMinibossTaunt.HandleMessage(GOTimer::kMsgTimerFired, &fired); });
    ASSERT_TRUE(boss.mMinibossTaunt.IsTauntAllowed());
    boss.mEnemyBank.mfDistanceToHeroSq = 100.0f;

    // A web rush away is an opportunity: taken while no event above a
    // plain taunt runs, and the tree hands layer 0 to the taunt module.
    boss.muiCurrentEvent = BaseEnemy::EVENT_TAUNT;
    Send(object, BaseMiniBoss::kMsgHeroWebRushedAway, nullptr);
    FlushAll();
    EXPECT_EQ(boss.muiCurrentEvent, BaseEnemy::EVENT_MINIBOSS_TAUNT);
    EXPECT_EQ(boss.GetNextModule(BaseEnemy::kLayerBehavior), &boss.mMinibossTaunt);

    // While a scan runs (event 4) the opportunity is not passed on.
    boss.muiCurrentEvent = BaseEnemy::EVENT_SCAN;
    // With the handling flag cleared, the scan event is what has to hold the opportunity back.
    boss.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHandlingEvent;
    // Kind 1 is the one the parameters make certain, so a refusal cannot come from the draw.
    Run(object, [](FixtureMiniBoss& b) { b.NotifyTauntOpportunity(1); });
    FlushAll();
    EXPECT_EQ(boss.muiCurrentEvent, BaseEnemy::EVENT_SCAN);
}

TEST_F(BaseMiniBossTest, WebShotsAimHeightAndSyncExclusions)
{
    GOGameObj* object = ReadyBoss();
    FixtureMiniBoss& boss = Boss(object);
    // The message fills in the caller's float. Starting at zero shows that 1.5 came from the boss.
    float height = 0.0f;
    EXPECT_EQ(Send(object, BaseMiniBoss::kMsgWebShotAimHeight, &height), 1u);
    EXPECT_FLOAT_EQ(height, 1.5f);

    boss.mHealth.muiMaximum = 100;
    boss.mHealth.muiCurrent = 50;
    // With web-shot hits switched off, the shot of 10 must change neither the health nor the
    // event.
    boss.mbWebShotHitsEnabled = 0;
    HitData shot = Hit(Hero(), 9, 0, 10, 0);
    Run(object, [&](FixtureMiniBoss& b) { b.HandleWebShotHit(&shot); });
    FlushAll();
    EXPECT_EQ(boss.mHealth.muiCurrent, 50u);
    EXPECT_EQ(boss.muiCurrentEvent, BaseEnemy::EVENT_NONE);

    CombatHelperData data;
    boss.SetForceDontSync(true);
    Run(object, [&](FixtureMiniBoss& b) { b.FillRequestedCombatData(data, false); });
    EXPECT_EQ(data.mSyncExclusions.meKind, CombatSyncExclusions::kAll);
    // The two switches ask for opposite things, so the first is cleared before the second is set.
    boss.SetForceDontSync(false);
    boss.SetForceSync(true);
    // Starts from a list so that the call has to write kNone itself.
    data.mSyncExclusions.meKind = CombatSyncExclusions::kList;
    Run(object, [&](FixtureMiniBoss& b) { b.FillRequestedCombatData(data, false); });
    EXPECT_EQ(data.mSyncExclusions.meKind, CombatSyncExclusions::kNone);
    EXPECT_EQ(data.mSyncExclusions.mpList, nullptr);
}

TEST_F(BaseMiniBossTest, TheTingleStartsOnceAndEachStopPathEndsIt)
{
    GOGameObj* object = ReadyBoss();
    FixtureMiniBoss& boss = Boss(object);
    AnimEvent_MsgData start{0, BaseMiniBoss::kAnimEventStartTingle, 0, nullptr, 0.0f};
    AnimEvent_MsgData stop{0, BaseMiniBoss::kAnimEventStopTingle, 0, nullptr, 0.0f};
    const auto startTingle = [&] {
        Run(object, [&](FixtureMiniBoss& b) { b.HandleAnimEvent(&start); });
        return boss.muiTingle;
    };
    const uint32_t first = startTingle();
    ASSERT_NE(first, BaseMiniBoss::kNoTingle);
    // A second start while the tingle runs returns the same handle and makes no new request.
    EXPECT_EQ(startTingle(), first);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, first);

    Run(object, [&](FixtureMiniBoss& b) { b.HandleAnimEvent(&stop); });
    EXPECT_EQ(boss.muiTingle, BaseMiniBoss::kNoTingle);
    // Clearing the boss's own handle is not enough; the shared current handle must be free again
    // as well.
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, ArkelSenseTingle::kFreeHandle);

    // Each stop path gets a tingle of its own, and the assertion makes sure there is something to
    // stop.
    ASSERT_NE(startTingle(), BaseMiniBoss::kNoTingle);
    Send(object, BaseMiniBoss::kMsgStopTingle, nullptr);
    EXPECT_EQ(boss.muiTingle, BaseMiniBoss::kNoTingle);

    ASSERT_NE(startTingle(), BaseMiniBoss::kNoTingle);
    // The action has no fields; its type alone tells HandleAction to stop the tingle.
    const Bytes action = Block(BaseMiniBoss::kActionStopTingle, {});
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action.data());
    Run(object, [&](FixtureMiniBoss& b) { b.HandleAction(&context); });
    EXPECT_EQ(boss.muiTingle, BaseMiniBoss::kNoTingle);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentHandle, ArkelSenseTingle::kFreeHandle);
}

} // namespace

} // namespace BaseMiniBossTest_cpp
