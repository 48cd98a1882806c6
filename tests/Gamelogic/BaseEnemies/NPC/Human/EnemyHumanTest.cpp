// The human enemies: how a hit becomes a hurt, a block, a knock-back or
// death, the shape of their main trees, the ranged enemy's web-shot
// priority, the hybrid's consecutive-hit guard, and each class's way from
// patrol to death.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../EnemyFightRig.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanBrawler.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanHybrid.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanRange.h"

namespace EnemyHumanTest_cpp {

namespace {

// Tests place an enemy by class name with ReadyAs, set its fields through As, and drive it with
// messages or direct calls. EnemyHumanLifeTest builds on the same set-up.
class EnemyHumanTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // The navigation block the human classes require.
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
    }

    // Init runs before PostInit, and FlushAll delivers the messages they posted. The logs are
    // emptied last, so that a test reading them, as the death test does, sees only the effects of
    // its own hit.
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

    // No check backs this cast: T must be the class name given to ReadyAs or a base of that class.
    template <class T>
    static T& As(GOGameObj* object)
    {
        return *static_cast<T*>(Instance(object)->GetLogic());
    }
};

// Pre-order names of a tree; a node shared by two parents shows twice.
void Dump(const BTBaseNode& node, const std::map<const BTBaseNode*, std::string>& names,
          std::vector<std::string>& out)
{
    // A node missing from the map prints as "?", so an unexpected node shows up as a mismatch in
    // the dump instead of being dropped.
    const auto found = names.find(&node);
    out.push_back(found != names.end() ? found->second : "?");
    // Children are walked from the first through the sibling links, so the order of the dump is
    // the order in which they were attached. The recursion relies on the tree having no cycle.
    for (const BTBaseNode* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        Dump(*child, names, out);
}

// The keys are addresses of members of this one enemy and its tree, so the map is of no use for
// another enemy. Some nodes belong to the tree and some to the enemy itself. Checks on the same
// number get separate labels, such as "check 9" and "check 9 (loop)", so that the dump tells which
// node it met.
std::map<const BTBaseNode*, std::string> Names(BaseEnemy& enemy, EnemyHumanTree& tree)
{
    return {
        {&tree.mRoot, "root"},
        {&tree.mFight, "fight"},
        {&tree.mAware, "aware?"},
        {&tree.mCheckAware, "check 9"},
        {&tree.mCheckTarget, "check 10"},
        {&tree.mInCombat, "in combat"},
        {&enemy.mSearchResetNode, "search reset"},
        {&tree.mAttackLoop, "until fail"},
        {&tree.mAttackChoice, "attack?"},
        {&tree.mAttackSequence, "attack sequence"},
        {&tree.mAttackParallel, "parallel"},
        {&tree.mAwareLoop, "aware until fail"},
        {&tree.mAwareLoopChoice, "still aware?"},
        {&tree.mCheckStillAware, "check 9 (loop)"},
        {&tree.mCheckStillTarget, "check 10 (shared)"},
        {&tree.mAttack, "attack"},
        {&tree.mLeaveCombat, "leave combat"},
        {&tree.mCheckAttacking, "check 7"},
        {&tree.mOutCombat, "out combat"},
        {&tree.mAlerted, "alerted"},
        {&tree.mCheckAlertAllowed, "check not 13"},
        {&tree.mCheckAlert, "check 14"},
        {&enemy.mPatrolRestartNode, "patrol restart"},
        {&enemy.mPatrolGraphNode, "patrol graph"},
        {&enemy.mAlertNode, "alert"},
        {&tree.mPatrol, "patrol sequence"},
        {&tree.mCheckPatrolAllowed, "check not 13 (patrol)"},
        {&enemy.mPatrolNode, "patrol"},
    };
}

// The part of the dump that the three classes share, up to and including "out combat". Each shape
// test copies it and appends its own tail. The shared check stands in it twice because two parents
// reach it.
const std::vector<std::string> kFightAndLeave = {
    "root",       "fight",           "aware?",     "check 9",          "check 10",
    "in combat",  "search reset",    "until fail", "attack?",          "attack sequence",
    "parallel",   "aware until fail", "still aware?", "check 9 (loop)", "check 10 (shared)",
    "attack",     "check 10 (shared)", "leave combat", "check 7",       "out combat",
};

TEST_F(EnemyHumanTest, BrawlerAndHybridTreeShape)
{
    std::vector<std::string> expected = kFightAndLeave;
    // The tail without the patrol sequence: "patrol" follows "alert" directly, and no "check not
    // 13" node may appear. With the shared part this makes 26 lines.
    for (const char* line : {"alerted", "check 14", "patrol restart", "patrol graph", "alert", "patrol"})
        expected.push_back(line);
    {
        auto& brawler = As<EnemyHumanBrawler>(ReadyAs("EnemyHumanBrawler"));
        std::vector<std::string> dump;
        Dump(brawler.mTree.mRoot, Names(brawler, brawler.mTree), dump);
        EXPECT_EQ(dump, expected);
    }
    // The hybrid is held to the same list as the brawler, so a change to one of the two trees
    // alone fails here.
    auto& hybrid = As<EnemyHumanHybrid>(ReadyAs("EnemyHumanHybrid"));
    std::vector<std::string> dump;
    Dump(hybrid.mTree.mRoot, Names(hybrid, hybrid.mTree), dump);
    EXPECT_EQ(dump, expected);
}

TEST_F(EnemyHumanTest, RangedTreeShape)
{
    auto& range = As<EnemyHumanRange>(ReadyAs("EnemyHumanRange"));
    std::map<const BTBaseNode*, std::string> names = Names(range, range.mTree);
    // The idle node is a member of the ranged class and not part of the common map; without this
    // entry it would be dumped as "?".
    names[&range.mIdleNode] = "idle";
    std::vector<std::string> expected = kFightAndLeave;
    // The ranged tree puts "check not 13" ahead of "check 14", wraps the patrol in a sequence with
    // a check of its own, and ends with the idle node.
    for (const char* line : {"alerted", "check not 13", "check 14", "patrol restart", "patrol graph", "alert",
                             "patrol sequence", "check not 13 (patrol)", "patrol", "idle"})
        expected.push_back(line);
    std::vector<std::string> dump;
    Dump(range.mTree.mRoot, names, dump);
    EXPECT_EQ(dump, expected);
    EXPECT_NE(range.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged, 0u);
}

TEST_F(EnemyHumanTest, HitResolution)
{
    constexpr uint32_t kNoEvent = BaseEnemy::EVENT_NONE;
    // The flags select the handling and the enemy's state can override it. The same hit of kind 3
    // with 0x1000 is blocked when a block module is there, yet becomes a knock-back when the enemy
    // is also web-stunned; neither costs health.
    const struct {
        const char* name;
        uint32_t health;
        int32_t damage;
        uint32_t kind;
        uint32_t flags;
        bool blockModule;
        bool webStunned;
        bool stunned;
        uint32_t healthAfter;
        uint32_t event;
        uint8_t syncRequest;
        // Read only as zero or not zero: the test sees whether a flinch was chosen, not how many
        // were.
        uint32_t additiveHurts;
    } cases[] = {
        {"non-lethal", 30, 50, 0, 0x100000, false, false, false, 1, BaseEnemy::EVENT_KNOCKBACK, 0, 0},
        {"blocked knock-back", 30, 5, 3, 0x1000, true, false, false, 30, BaseEnemy::EVENT_COMBAT_SYNC, 1, 0},
        {"web-stunned knock-back", 30, 5, 3, 0x1000, true, true, false, 30, BaseEnemy::EVENT_KNOCKBACK, 0, 0},
        {"additive hurt", 30, 5, 0, 0x1000, false, false, false, 25, kNoEvent, 0, 1},
        {"blocked hurt", 30, 5, 0, 0x1000, true, false, false, 30, BaseEnemy::EVENT_COMBAT_SYNC, 1, 0},
        {"hurt", 30, 5, 0, 0, false, false, false, 25, BaseEnemy::EVENT_HURT, 0, 0},
        {"stunned hurt", 30, 5, 0, 0, false, false, true, 30, BaseEnemy::EVENT_HURT, 0, 0},
        {"hero combo", 30, 5, 0, 0x20, false, false, false, 25, kNoEvent, 0, 0},
    };
    for (const auto& c : cases) {
        GOGameObj* object = ReadyAs("EnemyHumanBrawler");
        auto& enemy = As<EnemyHumanBrawler>(object);
        enemy.mHealth.muiMaximum = 100;
        enemy.mHealth.muiCurrent = c.health;
        // The block module is local to this pass and the enemy gets only its address, so it has to
        // be removed again before the pass ends.
        BlockAttack block(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK);
        if (c.blockModule)
            enemy.maAttackModules.PushBack(&block);
        // Webbed at the torso: the hit releases it.
        enemy.mWebStun.mfWebLevel = c.webStunned ? 1.0f : 0.0f;
        // A web level of 1.0 just meets the torso threshold and stays under the head's 2.0 and the
        // stuck one's 3.0. A level of 0 is below all three.
        enemy.mWebStun.mfTorsoThreshold = 1.0f;
        enemy.mWebStun.mfHeadThreshold = 2.0f;
        enemy.mWebStun.mfStuckThreshold = 3.0f;
        // No flinch is chosen until one is asked for.
        enemy.mHurt.mucLastAdditive = EnemyHurt::ANIM_COUNT;
        if (c.stunned) {
            enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagStunned;
            // The stun outlasts this hit.
            enemy.muiHitsAllowedWhileStunned = 10;
        }
        HitData hit = Hit(Hero(), c.kind, 0, c.damage, c.flags);
        // The hit takes the same message route as in play, and FlushAll then delivers whatever the
        // handling posted before the results are read.
        Send(object, HitData::kMsgHit, &hit);
        FlushAll();
        // In the non-lethal row 50 damage against 30 health stops at 1, while an ordinary hit of 5
        // leaves 25.
        EXPECT_EQ(enemy.mHealth.muiCurrent, c.healthAfter) << c.name;
        EXPECT_EQ(enemy.muiCurrentEvent, c.event) << c.name;
        EXPECT_EQ(enemy.mCombatSync.mRequest.mbIsSecondTarget, c.syncRequest) << c.name;
        EXPECT_EQ(enemy.mHurt.mucLastAdditive != EnemyHurt::ANIM_COUNT, c.additiveHurts != 0) << c.name;
        // The enemy still exists after this pass, so its list must not keep the address of the
        // local block module.
        enemy.maAttackModules.Clear();
    }
}

TEST_F(EnemyHumanTest, DeathTellsTheCombatTable)
{
    GOGameObj* object = ReadyAs("EnemyHumanBrawler");
    auto& enemy = As<EnemyHumanBrawler>(object);
    enemy.mHealth.muiMaximum = 10;
    enemy.mHealth.muiCurrent = 10;
    // Damage 20 against 10 health, with the flag that lets a hit kill. The unsigned health has to
    // stop at 0 and not wrap around.
    HitData hit = Hit(Hero(), 0, 0, 20, 0x80);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 2u);
    FlushAll();
    EXPECT_EQ(enemy.mHealth.muiCurrent, 0u);
    const std::vector<std::string> log = TakeLogicLog();
    // Both messages must have gone to the combat table, but the search does not fix their order or
    // forbid others.
    for (uint32_t id : {CombatTableManager::kMsgNotTargetable, CombatTableManager::kMsgUnregister})
        EXPECT_NE(std::find(log.begin(), log.end(), Msg("table", id)), log.end()) << Hex(id);
}

TEST_F(EnemyHumanTest, RangedWebShotPriorityOnlyWhileAttacking)
{
    GOGameObj* object = ReadyAs("EnemyHumanRange");
    auto& enemy = As<EnemyHumanRange>(object);
    uint32_t priority = 0;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAttackingHero;
    // While the enemy is not attacking the hero it returns 0 and leaves the caller's value alone,
    // so the priority keeps its 0.
    EXPECT_EQ(enemy.HandleMessage(EnemyHumanRange::kMsgWebShotPriority, &priority), 0u);
    EXPECT_EQ(priority, 0u);
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    // The same question with only the attacking flag changed: now it is answered with 2 and the
    // priority is written.
    EXPECT_EQ(enemy.HandleMessage(EnemyHumanRange::kMsgWebShotPriority, &priority), 2u);
    EXPECT_EQ(priority, EnemyHumanRange::kWebShotPriority);
}

TEST_F(EnemyHumanTest, HybridIgnoresHitsAfterFourInARowButNotDisarmingOnes)
{
    GOGameObj* object = ReadyAs("EnemyHumanHybrid");
    auto& enemy = As<EnemyHumanHybrid>(object);
    enemy.mHealth.muiMaximum = 100;
    enemy.mHealth.muiCurrent = 100;
    // Each hit costs 1 and is accepted with 2. The last of them turns on both the special and the
    // ignoring of hits, and health has gone from 100 to 96, which makes four hits.
    for (int i = 0; i < EnemyHumanHybrid::kConsecutiveHitsForSpecial; ++i) {
        HitData hit = Hit(Hero(), 0, 0, 1, 0x20);
        EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 2u) << i;
    }
    EXPECT_EQ(enemy.mCombatBank.mbCanUseSpecial, 1);
    EXPECT_EQ(enemy.mbHitsIgnored, 1);
    HitData ordinary = Hit(Hero(), 0, 0, 1, 0);
    // A return of 0 tells the sender that the hit was ignored, and health stays at 96.
    EXPECT_EQ(Send(object, HitData::kMsgHit, &ordinary), 0u);
    EXPECT_EQ(enemy.mHealth.muiCurrent, 96u);

    // The hybrid must still be ranged at this point, or the cleared flag below would not show that
    // the disarming hit did it.
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged, 0u);
    // The 0x2000 flag gets past the guard: the hit is accepted, takes health from 96 to 95 and
    // ends the ranged state.
    HitData disarming = Hit(Hero(), 0, 0, 1, 0x2000);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &disarming), 2u);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged, 0u);
    EXPECT_EQ(enemy.mHealth.muiCurrent, 95u);
}

TEST_F(EnemyHumanTest, ABumpWhileHurtingChangesNothing)
{
    GOGameObj* object = ReadyAs("EnemyHumanBrawler");
    auto& enemy = As<EnemyHumanBrawler>(object);
    BXVector3 source(1.0f, 0.0f, 0.0f);
    // A marker value: if the bump were recorded as a hit, these flags would be overwritten.
    enemy.mHurt.mHit.flags = 0x77;
    // The current module is set by hand, so the test picks the enemy's state without running its
    // tree.
    enemy.GetStateInfo(BaseEnemy::kLayerBehavior)->mpCurrentModule = &enemy.mHurt;
    EXPECT_FALSE(enemy.HandleHitViaDamping(source));
    EXPECT_EQ(enemy.mHurt.mHit.flags, 0x77u);
    enemy.GetStateInfo(BaseEnemy::kLayerBehavior)->mpCurrentModule = &enemy.mPatrol;
    // With patrol current the same bump is taken. It returns true and replaces the marker 0x77
    // with 0x2 in the hurt module's stored hit.
    AsLogic(object, [&] { EXPECT_TRUE(enemy.HandleHitViaDamping(source)); });
    EXPECT_EQ(enemy.mHurt.mHit.flags, 0x2u);
    // Takes out the module that was placed by hand, so the object is torn down with none current
    // on this layer.
    enemy.GetStateInfo(BaseEnemy::kLayerBehavior)->mpCurrentModule = nullptr;
}

// Each class from patrol through alert and combat to death, the tree
// running three 0.1 s frames a step: the behaviour-layer module, the event,
// the health and the messages sent to the other objects at each step.
class EnemyHumanLifeTest : public EnemyHumanTest {
protected:
    static constexpr float kfFrame = 0.1f;
    static constexpr int kFramesPerStep = 3;
    // The hurt animation of the enemies' list (kind 64).
    static constexpr uint32_t kHurtAnim = 0xA0000040u;
    static constexpr uint32_t kHurtKind = 64;

    void SetUp() override
    {
        EnemyHumanTest::SetUp();
        // The parent's SetUp has already added a package without animations, so the package is
        // added again once this slot is filled.
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({{kHurtAnim, kHurtKind}})};
        AddEnemyPackage();
    }

    // Compares addresses to turn the current module into text for the trace. Wake-up and scan have
    // members of their own and are tested by name; the loop covers the remaining reactions, so
    // "reaction 3" in the expected trace is the module at index 3.
    static std::string ModuleName(BaseEnemy& enemy)
    {
        const BaseObject* module = enemy.GetCurrentModule(BaseEnemy::kLayerBehavior);
        if (module == nullptr)
            return "none";
        if (module == &enemy.mPatrol)
            return "patrol";
        if (module == &enemy.mCombat)
            return "combat";
        if (module == &enemy.mAlert)
            return "alert";
        if (module == &enemy.mWakeUp)
            return "reaction " + std::to_string(BaseEnemy::REACTION_WAKE_UP);
        if (module == &enemy.mScan)
            return "reaction " + std::to_string(BaseEnemy::REACTION_SCAN);
        for (uint32_t i = 0; i < BaseEnemy::kReactionModuleCount; ++i)
            if (module == &enemy.ReactionModule(static_cast<BaseEnemy::Reaction_e>(i)))
                return "reaction " + std::to_string(i);
        return "other";
    }

    // Runs 0.3 s of game time and adds one line to the trace. The line also holds messages logged
    // since the previous step, so what a hit caused between two steps appears in the later one.
    void Step(GOGameObj* object, const char* what, std::vector<std::string>& trace)
    {
        for (int i = 0; i < kFramesPerStep; ++i) {
            GLLogicInstance* instance = Instance(object);
            GLLogicMgrBC::PushLogicInstance(instance);
            instance->HandleStateTransition();
            instance->UpdateState(kfFrame);
            instance->UpdatePostLogicState(kfFrame);
            // The second transition picks up a change that the update asked for, so it does not
            // wait for the next frame.
            instance->HandleStateTransition();
            GLLogicMgrBC::PopLogicInstance();
            // Posted messages are delivered after the pop, outside the enemy's own logic context,
            // and before the next frame begins.
            FlushAll();
        }
        BaseEnemy& enemy = *static_cast<BaseEnemy*>(Instance(object)->GetLogic());
        std::string line = std::string(what) + ": " + ModuleName(enemy) + " event " +
                           std::to_string(enemy.muiCurrentEvent) + " health " +
                           std::to_string(enemy.mHealth.muiCurrent);
        for (const std::string& logged : TakeLogicLog()) {
            const std::string prefix = "Message ";
            // Searching backwards from position 0 can match only at the start, so this keeps just
            // the lines that begin with the prefix.
            if (logged.rfind(prefix, 0) != 0)
                continue;
            // Splits at the last space, so the receiver's name stays whole. The id is logged in
            // decimal and shown in hex: "Message table 1629390192" becomes "table 611E8570".
            const size_t space = logged.rfind(' ');
            line += " | " + logged.substr(prefix.size(), space - prefix.size()) + " " +
                    Hex(static_cast<uint32_t>(std::stoul(logged.substr(space + 1))));
        }
        trace.push_back(line);
    }

    // Plays one enemy through its whole life in a fixed order, each step starting from the state
    // the last one left. Health runs 10, 6, 1, 0.
    std::vector<std::string> Life(const char* className)
    {
        GOGameObj* object = ReadyAs(className);
        BaseEnemy& enemy = *static_cast<BaseEnemy*>(Instance(object)->GetLogic());
        enemy.mHealth.muiMaximum = kHealth;
        enemy.mHealth.muiCurrent = kHealth;
        std::vector<std::string> trace;
        Step(object, "start", trace);
        // Alertness and, further down, the target and awareness are set directly, so the walk does
        // not depend on the enemy sensing the hero.
        enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
        Step(object, "alerted", trace);
        enemy.mAIBank.mhTarget = Hero();
        enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareOfHero;
        Step(object, "sees the hero", trace);
        HitData hurt = Hit(Hero(), 0, 0, kHurtDamage, 0);
        Send(object, HitData::kMsgHit, &hurt);
        FlushAll();
        // Only the event is noted here. The log is not taken, so the two messages to the hero
        // caused by this hit appear in the "hurting" line.
        trace.push_back("hurt: event " + std::to_string(enemy.muiCurrentEvent));
        Step(object, "hurting", trace);
        AnimCueEnd_MsgData end;
        // The cue has to name the hurt animation, since the trace expects this message to bring
        // the enemy from the hurt back to combat.
        end.muiCue = kHurtAnim;
        Send(object, BaseEnemyModule::kMsgAnimEnd, &end);
        Step(object, "after the hurt", trace);
        // Without the lethal flag a hit that would kill is absorbed at 1.
        HitData absorbed = Hit(Hero(), 0, 0, kHealth, 0);
        Send(object, HitData::kMsgHit, &absorbed);
        Step(object, "absorbed", trace);
        // The same damage as the hit before, but with the finisher flag: health goes from 1 to 0
        // and the death messages follow.
        HitData finisher = Hit(Hero(), 0, 0, kHealth, kFinisher);
        Send(object, HitData::kMsgHit, &finisher);
        Step(object, "finished", trace);
        return trace;
    }

    static constexpr uint32_t kHealth = 10;
    static constexpr int32_t kHurtDamage = 4;
    static constexpr uint32_t kFinisher = 0x80;
};

// The three classes go the same way: their trees differ only in the
// ranged class's extra checks, which this walk leaves open. The end of the
// hurt animation ends the hurt and the enemy goes back to combat; the
// finisher's death leaves it in the hurt it threw.
TEST_F(EnemyHumanLifeTest, PatrolAlertCombatDeath)
{
    // The whole text has to match, including the order of the messages within a line, so an extra,
    // missing or reordered message fails the test.
    const std::vector<std::string> golden = {
        "start: patrol event 0 health 10",
        "alerted: alert event 0 health 10",
        "sees the hero: combat event 0 health 10 | table 611E8570",
        "hurt: event 13",
        "hurting: reaction 3 event 13 health 6 | hero 0F5776E7 | hero 006F6F4B",
        "after the hurt: combat event 0 health 6",
        "absorbed: combat event 0 health 1 | hero 0F5776E7 | hero 006F6F4B",
        "finished: reaction 3 event 13 health 0 | hero 0F5776E7 | hero 006F6F4B | table C45EFA1E | hero AA980F18 | "
        "currency 461C9F4B | table 7409E1DA",
    };
    // Each class gets a new object and is compared with the same trace; the class name in the
    // failure text tells which one strayed.
    for (const char* className : {"EnemyHumanBrawler", "EnemyHumanRange", "EnemyHumanHybrid"})
        EXPECT_EQ(Life(className), golden) << className;
}

} // namespace

} // namespace EnemyHumanTest_cpp
