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
#include "Gamelogic/BaseEnemies/Spawner/EnemiesSpawner.h"
#include "ReactionRig.h"

namespace EnemyDeathTest_cpp {

namespace {

// Puts an enemy's death and forced-animation states through their entry, timer, update and end
// calls by hand, and checks the outcome in messages, fired action lists, physics calls and state
// fields. Each test calls AddEnemyPackage, builds an enemy with Ready and then works on it inside
// AsEnemy. Parameter blocks go into mSlotBlocks before AddEnemyPackage. Messages and actions are
// read back from the rig's logs, while visibility, mass and velocity pass through replaced engine
// calls that share the running fixture.
constexpr uint32_t kForcedCue = 0xF0A1;
constexpr uint32_t kForcedKind = 88;
// Listed ahead of the wanted cue under a different kind, so a lookup that just took the first
// entry would return this one.
constexpr uint32_t kOtherCue = 0xF0A2;

class EnemyDeathTest : public ReactionRig {
public:
    // The replaced engine calls are captureless lambdas stored in the API tables, so they cannot
    // hold a fixture pointer and reach the running test through here. The pointer is set only
    // between SetUp and TearDown; calling one of them outside that span would dereference null.
    static EnemyDeathTest*& Self()
    {
        static EnemyDeathTest* self = nullptr;
        return self;
    }

protected:
    void SetUp() override
    {
        // The base runs first, so the replacements below have the last word over whatever it puts
        // in the same entries.
        ReactionRig::SetUp();
        Self() = this;
        gpAPI3dObj->IsVisible = [](GameObjHandle, GetObjParams*) -> bool { return Self()->mbVisible; };
        // Mass is recorded for whichever object it is set on, unlike velocity, which is kept for
        // the cocoon alone.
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

    // Counts the lines exactly equal to the text for this receiver and id, so the same id sent to
    // another receiver does not count.
    size_t Count(const std::vector<std::string>& log, const char* to, uint32_t id) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), Msg(to, id)));
    }

    // One action firing the id at the listener, as the words of an action
    // list's entry and its record.
    static std::vector<uint32_t> ActionWords(uint32_t id)
    {
        // The link is counted in bytes from its own position: it is the fifth word, at byte 16,
        // and the record starts at byte 20, hence 4.
        constexpr uint32_t kLinkToRecord = 4;
        return {sizeof(GLActionArgs), kActionArgsType, 1, kListenerName, kLinkToRecord,
                romwriter::ArgsRecordWriter::kHeaderSize, id, 1};
    }

    // An action-list block with a list of one action at each offset.
    static Bytes ActionBlock(const std::vector<std::pair<uint32_t, uint32_t>>& lists)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // Reserves a zeroed word for each list's header before any action is written. Only the
        // last pair is looked at, so the lists must be non-empty and in ascending order of offset.
        while (w.Pos() < lists.back().first + sizeof(uint32_t))
            w.U32(0);
        for (const auto& [offset, id] : lists) {
            // A header is two 16-bit halves: the distance from the header to its actions, then the
            // number of actions. Each action takes eight words, so the second list's action starts
            // 32 bytes after the first one's.
            w.PatchU16(offset, static_cast<uint16_t>(w.Pos() - offset));
            w.PatchU16(offset + sizeof(uint16_t), 1);
            for (const uint32_t word : ActionWords(id))
                w.U32(word);
        }
        return w.Build();
    }

    // The action ids the listener heard, in order.
    std::vector<std::string> ActionsHeard()
    {
        std::vector<std::string> heard;
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                heard.push_back(line);
        return heard;
    }

    static constexpr uint32_t kActionArgsType = 0xAC7;

    static void Fire(EnemyDeath& death, uint32_t id)
    {
        // The message always carries the body's current timer handle, so the id alone decides
        // whether it is taken as the end of that timer.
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
            // The combat flag is added in all three cases, so finding it cleared afterwards shows
            // that activation did it.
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
        // EnterDead is called without Activate here, so the active flag is set by hand.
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
        // A hundred one-second frames with the timer already gone: being seen is then the only
        // thing that keeps the body.
        for (int frame = 0; frame < 100; ++frame)
            e.mDeath.UpdateDead(1.0f);
        EXPECT_FALSE(Killed(object));
        mbVisible = false;
        e.mDeath.UpdateDead(0.1f);
    });
    EXPECT_TRUE(Killed(object));
}

TEST_F(EnemyDeathTest, EnteringDeathFiresTheArgumentListThenTheFirstOrTheAlternativeParameterList)
{
    constexpr uint32_t kArgList = 0xD0, kFirstList = 0xD1, kAltList = 0xD2;
    mSlotBlocks[EnemyParamsHelper::SLOT_ACTIONS] = {
        ActionBlock({{EnemyDeath::kListDeathActions, kFirstList}, {EnemyDeath::kListAltDeathActions, kAltList}})};
    AddEnemyPackage();
    // The argument record's list points past the record's fields.
    const uint32_t argList = (kArgsEnd - EnemyDeath::kArgDeathActions) | (1u << 16);
    const struct {
        bool alt;
        uint32_t second;
    } cases[] = {{false, kFirstList}, {true, kAltList}};
    for (const auto& c : cases) {
        GOGameObj* object = Ready({{EnemyDeath::kArgDeathActions, argList}}, ActionWords(kArgList));
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mDeath.mbUseAltDeathActions = c.alt;
            e.mDeath.EnterDead(BaseObject::kNoState);
        });
        // Comparing the whole sequence checks the order and also that the list not chosen stays
        // silent: D0 then D1 without the flag, D0 then D2 with it.
        EXPECT_EQ(ActionsHeard(), (std::vector<std::string>{"list " + Hex(kArgList), "list " + Hex(c.second)}))
            << c.alt;
    }
}

TEST_F(EnemyDeathTest, AnEnemyWithoutDeathListsFiresNothing)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) { e.mDeath.EnterDead(BaseObject::kNoState); });
    EXPECT_TRUE(ActionsHeard().empty());
}

TEST_F(EnemyDeathTest, TheLinkedObjectHearsOfTheDeathOnceAndIsForgotten)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    const GameObjHandle spawner = mpSpawner->GetHandle();
    uint32_t diedWith = kNoGameObjHandle;
    Logic(mpSpawner)->mOnMessage = [&](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == EnemiesSpawner::kMsgEnemyDied)
            diedWith = *static_cast<const uint32_t*>(data);
        return 1;
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mhSpawner = spawner;
        LogicModuleEnabled_MsgData on{nullptr};
        e.mDeath.Activate(on);
        EXPECT_EQ(Count(TakeLogicLog(), "spawner", BaseEnemy::kMsgAskHealth), 1u);
        e.mDeath.EnterDead(BaseObject::kNoState);
        EXPECT_EQ(e.mhSpawner, kNoGameObjHandle);
        // Nothing is flushed in between, so the message must have arrived during EnterDead,
        // carrying the dead enemy's own handle.
        EXPECT_EQ(diedWith, e.mhSelf);
        // Forgotten: a second entry tells nobody.
        e.mDeath.EnterDead(BaseObject::kNoState);
    });
    EXPECT_EQ(Count(TakeLogicLog(), "spawner", EnemiesSpawner::kMsgEnemyDied), 1u);
}

TEST_F(EnemyDeathTest, ACocoonedBodyGetsItsOwnPhysicsAndNoDeadTimer)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    GOGameObj* cocoon = Built("cocoon");
    // Must be set before EnterDead, or the velocity hook would not recognise the cocoon and the
    // recorded velocity would stay zero.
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
    // The detectable array is static and shared, so entries left in it from elsewhere would change
    // this count.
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
        // With no animation handle given, the cue has to come from the kind: 88 matches the second
        // entry, 0xF0A1.
        forced.mhAnim = kNoResourceHandle;
        forced.muiEventToEnd = BaseEnemy::EVENT_FORCEFIELD_ANIM;
        forced.EnterForceAnim(BaseObject::kNoState);
        EXPECT_EQ(forced.mhAnim, kForcedCue);

        // The current event must equal the event to end, otherwise the end of the animation leaves
        // it alone.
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
        // A value other than the default, so that the reset made by Deactivate can be seen.
        forced.muiEventToEnd = BaseEnemy::EVENT_IDLE_ANIM;
        forced.Deactivate(off);
        EXPECT_EQ(forced.muiAnimKind, EnemyForceAnim::kNoKind);
        EXPECT_EQ(forced.muiEventToEnd, EnemyForceAnim::kDefaultEventToEnd);
    });
}

} // namespace

} // namespace EnemyDeathTest_cpp
