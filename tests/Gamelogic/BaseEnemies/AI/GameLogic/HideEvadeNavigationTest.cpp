// The attack modules that do not strike: forced navigation to another ring
// of combat slots, the hand-over to a mini boss's evade chain, and hiding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AttackLeafRig.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEvade.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySecondActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Evade.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ForceNavigation.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Hide.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace HideEvadeNavigationTest_cpp {

namespace {

constexpr uint32_t kForceNavigationLeafType = 0xA45340A3;
constexpr uint32_t kEvadeLeafType = 0x5D36D36C;
constexpr uint32_t kHideLeafType = 0xFE8D00E8;
constexpr uint32_t kHideAnimBlock = 0x41DE;
constexpr uint32_t kHideCue = 0x41DC;
constexpr uint32_t kWatchStart = 0xA1;
constexpr uint32_t kRecoverEnd = 0xA2;
constexpr uint32_t kSpotted = 0xA3;
constexpr uint32_t kWatchEnd = 0xA4;
constexpr uint32_t kHideStart = 0xB1;
constexpr uint32_t kHideEnd = 0xB2;

// Stand-in: an enemy whose own evade module notes the chains asked of it.
class EvadeOwnerStandIn : public FixtureEnemy {
public:
    explicit EvadeOwnerStandIn(const BaseArgs* args) : FixtureEnemy(args) {}
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == EnemyEvade::kMsgEvadeChain && data != nullptr) {
            sChains.push_back(*static_cast<const uint32_t*>(data));
            return 1;
        }
        return FixtureEnemy::HandleMessage(id, data);
    }
    static inline std::vector<uint32_t> sChains;
};

class HideEvadeNavigationTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("EvadeOwnerStandIn", &GLInstanciate<EvadeOwnerStandIn>);
        EvadeOwnerStandIn::sChains.clear();
        WebshotTargetModule::smTargetList.Clear();
        AddResource(kHideAnimBlock, {Block(kPlainType, {kHideCue})});
        mSlotBlocks[EnemyParamsHelper::SLOT_ACTIONS] = {
            Block(kPlainType, {EnemyParamsHelper::SLOT_ACTIONS}),
            RecordWithLists(EnemyParamsHelper::kTypeActionsB, {0, 0, 0, 0},
                            {{EnemySecondActionLists::kHideStartActions, kHideStart},
                             {EnemySecondActionLists::kHideEndActions, kHideEnd}})};
    }

    void TearDown() override
    {
        DropEnemy();
        WebshotTargetModule::smTargetList.Clear();
        EvadeOwnerStandIn::sChains.clear();
        AttackLeafRig::TearDown();
    }

    // The hide leaf: its animation block, watch and recovery times, lists.
    static Bytes HideLeaf(float watchTime, float recoverTime = 1.0f)
    {
        uint32_t watch;
        uint32_t recover;
        std::memcpy(&watch, &watchTime, sizeof watch);
        std::memcpy(&recover, &recoverTime, sizeof recover);
        return RecordWithLists(kHideLeafType, {0, kHideAnimBlock, watch, recover, 0, 0, 0, 0, 0},
                               {{Hide::kLeafWatchStartActions, kWatchStart},
                                {Hide::kLeafRecoverEndActions, kRecoverEnd},
                                {Hide::kLeafHeroSpottedActions, kSpotted},
                                {Hide::kLeafWatchEndActions, kWatchEnd}});
    }

    Hide* ReadyHide(const Bytes& leaf)
    {
        SetLeaves({leaf});
        ReadyEnemy(6.0f);
        WebshotTargetModule::smTargetList.Clear();
        WebshotTargetModule::smTargetList.PushBack(mpEnemy->mhSelf);
        return Module<Hide>(Enums::ENEMYCOMBATMODULE_HIDE);
    }

    bool Targetable() const
    {
        for (GameObjHandle target : WebshotTargetModule::smTargetList)
            if (target == mpEnemy->mhSelf)
                return true;
        return false;
    }

    static std::string L(uint32_t action) { return "list " + Hex(action); }
    using Lists = std::vector<std::string>;
};

// While selected the enemy wants the other ring; it is not registered
// again, and nothing changes without a leaf block.
TEST_F(HideEvadeNavigationTest, ForcedNavigationMovesTheEnemyToAnotherRing)
{
    SetLeaves({Block(kForceNavigationLeafType, {0, 2})});
    ReadyEnemy(6.0f);
    auto* navigation = Module<ForceNavigation>(Enums::ENEMYCOMBATMODULE_FORCE_NAVIGATION);
    ASSERT_NE(navigation, nullptr);
    mpEnemy->mEnemyBank.muiWantedRing = 0;
    Fight();
    ASSERT_TRUE(RunUntil(*navigation, ForceNavigation::kStateNavigation));
    EXPECT_EQ(mpEnemy->mEnemyBank.muiWantedRing, 2u);
    EXPECT_TRUE(navigation->CanNavigate());
    Step(1.0f);
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());

    ForceNavigation bare(Enums::ENEMYCOMBATMODULE_FORCE_NAVIGATION);
    bare.InitData(nullptr);
    EXPECT_EQ(bare.GetLeaf(), nullptr);
}

// The chain's length is drawn from the leaf's inclusive bounds; reversed
// bounds give the lower one; switched off, the special evade is complete.
TEST_F(HideEvadeNavigationTest, EvadeAsksForAChainWithinItsBounds)
{
    const struct {
        int32_t low;
        int32_t high;
        std::vector<uint32_t> allowed;
    } bounds[] = {{3, 3, {3}}, {2, 4, {2, 3, 4}}, {5, 4, {5}}, {5, 1, {5}}, {-3, -1, {0}}, {-1, 1, {0, 1}}};
    for (const auto& b : bounds) {
        SetLeaves({Block(kEvadeLeafType, {0, static_cast<uint32_t>(b.low), static_cast<uint32_t>(b.high)})});
        ReadyEnemy(6.0f, "EvadeOwnerStandIn");
        auto* evade = Module<Evade>(Enums::ENEMYCOMBATMODULE_EVADE);
        ASSERT_NE(evade, nullptr);
        for (int run = 0; run < 8; ++run) {
            EvadeOwnerStandIn::sChains.clear();
            LogicModuleEnabled_MsgData on{nullptr};
            AsEnemy(mpObject, [&](FixtureEnemy&) { evade->Activate(on); });
            ASSERT_EQ(EvadeOwnerStandIn::sChains.size(), 1u);
            const uint32_t chain = EvadeOwnerStandIn::sChains[0];
            EXPECT_NE(std::find(b.allowed.begin(), b.allowed.end(), chain), b.allowed.end())
                << b.low << " " << b.high << ": " << chain;
        }
        mpEnemy->mCombatBank.mbSpecialEvadeComplete = 0;
        LogicModuleDisabled_MsgData off{nullptr};
        AsEnemy(mpObject, [&](FixtureEnemy&) { evade->Deactivate(off); });
        EXPECT_EQ(mpEnemy->mCombatBank.mbSpecialEvadeComplete, 1);
    }
}

// Hiding: no web-shot target, the hiding animation, thinking stopped; the
// watch ends when the time runs out, or at once when the hero is seen.
TEST_F(HideEvadeNavigationTest, TheWatchEndsOnTimeOrWhenTheHeroIsSeen)
{
    Hide* hide = ReadyHide(HideLeaf(2.0f));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->GetHideAnim(), kHideCue);
    EXPECT_FALSE(hide->CanNavigate());
    Fight();
    ASSERT_TRUE(RunUntil(*hide, Hide::kStateWatchingRoom));
    EXPECT_EQ(TakeLists(), (Lists{L(kHideStart), L(kWatchStart)}));
    EXPECT_FALSE(Targetable());
    ASSERT_TRUE(Played(kHideCue));
    EXPECT_EQ(mPlays.back().muiFlags, 1u);
    EXPECT_EQ(mPlays.back().muiTransitionFlags, 3u);
    Step(1.5f);
    EXPECT_TRUE(TakeLists().empty());
    EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    Step(0.6f);
    EXPECT_EQ(TakeLists(), (Lists{L(kWatchEnd)}));
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    EXPECT_EQ(HeroGot(Hide::kMsgHeroSpotted), 0u);
    // Until the tree takes over, the watch that ended stays over: its list
    // fires once.
    Step(0.1f);
    EXPECT_TRUE(TakeLists().empty());
    EXPECT_EQ(hide->GetCurrentState(0), BaseObject::kNoState);

    // The hero already seen: the first update completes and tells the hero.
    Hide* seen = ReadyHide(HideLeaf(2.0f));
    Fight();
    ASSERT_TRUE(RunUntil(*seen, Hide::kStateWatchingRoom));
    TakeLists();
    mpEnemy->mDetection.muiSeenMask = 0x04;
    Step(0.01f);
    EXPECT_EQ(TakeLists(), (Lists{L(kSpotted)}));
    EXPECT_EQ(HeroGot(Hide::kMsgHeroSpotted), 1u);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    Step(0.1f);
    EXPECT_EQ(HeroGot(Hide::kMsgHeroSpotted), 1u);

    // A watch time of 0 ends at the first update.
    Hide* instant = ReadyHide(HideLeaf(0.0f));
    Fight();
    ASSERT_TRUE(RunUntil(*instant, Hide::kStateWatchingRoom));
    TakeLists();
    Step(0.01f);
    EXPECT_EQ(TakeLists(), (Lists{L(kWatchEnd)}));
}

// Switched off mid-watch: a web-shot target again and the hide-end list,
// no watch-end list.
TEST_F(HideEvadeNavigationTest, AHideSwitchedOffMidWatchMakesTheEnemyATargetAgain)
{
    Hide* hide = ReadyHide(HideLeaf(5.0f));
    Fight();
    ASSERT_TRUE(RunUntil(*hide, Hide::kStateWatchingRoom));
    Step(1.0f);
    TakeLists();
    ASSERT_FALSE(Targetable());
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    EXPECT_TRUE(Targetable());
    EXPECT_EQ(TakeLists(), (Lists{L(kHideEnd)}));
}

// Without a leaf block the enemy still leaves the web-shot targets and
// fires its hide-start list, but enters no state and keeps thinking.
TEST_F(HideEvadeNavigationTest, AHideWithoutLeafBlockKeepsThinking)
{
    Hide bare(Enums::ENEMYCOMBATMODULE_HIDE);
    bare.InitData(nullptr);
    EXPECT_EQ(bare.GetLeaf(), nullptr);
    Hide* hide = ReadyHide(HideLeaf(5.0f));
    ASSERT_NE(hide, nullptr);
    // The module as the tree bound it, its leaf block forgotten.
    Hide blank(Enums::ENEMYCOMBATMODULE_HIDE);
    blank.RegisterOwner(&mpEnemy->mCombat, mpEnemy, mpEnemy->mhSelf);
    LogicModuleEnabled_MsgData on{nullptr};
    AsEnemy(mpObject, [&](FixtureEnemy&) { blank.Activate(on); });
    EXPECT_FALSE(Targetable());
    EXPECT_EQ(TakeLists(), (Lists{L(kHideStart)}));
    EXPECT_EQ(blank.GetNextState(0), BaseObject::kNoState);
    EXPECT_FALSE(Played(kHideCue));
    blank.UnregisterOwner(mpEnemy->mhSelf);
}

// Recovering, entered by others, leads into the watch after its time.
TEST_F(HideEvadeNavigationTest, RecoveringLeadsIntoTheWatch)
{
    Hide* hide = ReadyHide(HideLeaf(5.0f, 1.0f));
    Fight();
    ASSERT_TRUE(RunUntil(*hide, Hide::kStateWatchingRoom));
    hide->SetNextState(Hide::kStateRecovering, 0);
    Think(0.0f);
    TakeLists();
    Step(0.5f);
    EXPECT_EQ(hide->GetCurrentState(0), Hide::kStateRecovering);
    Step(0.6f);
    EXPECT_EQ(TakeLists(), (Lists{L(kRecoverEnd)}));
    Think(0.0f);
    EXPECT_EQ(hide->GetCurrentState(0), Hide::kStateWatchingRoom);
}

} // namespace

} // namespace HideEvadeNavigationTest_cpp
