// Zone trigger: entering and leaving, one-shot rules, respawn deferral,
// throttling and auto-deactivation.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>

#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/ZoneTrigger.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "TriggerFixture.h"

namespace ZoneTriggerTest_cpp {

namespace {

constexpr uint32_t kEnter = 0xE1;
constexpr uint32_t kLeave = 0x1E;
constexpr uint32_t kWatchedName = 0x3A7;
// The radius the fake zone reports; the expected throttle and deactivation distances are all sums
// based on it.
constexpr float kRadius = 10.0f;

using Ids = std::vector<uint32_t>;

// The zone holds the objects the test puts in it; the hero is an object of
// its own.
class ZoneTriggerTest : public TriggerFixture {
protected:
    // The engine callbacks are captureless lambdas, so they reach the running test's members
    // through this pointer.
    static ZoneTriggerTest*& Current()
    {
        static ZoneTriggerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        mpPreviousZone = gpAPIZone;
        mZone.FillNotInit();
        mZone.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle object, GetObjParams*) {
            return Current()->mInside.count(object) != 0;
        };
        mZone.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = BUVector3(0.0f, 0.0f, 0.0f);
            *radius = kRadius;
        };
        gpAPIZone = &mZone;
        mLogic.SetUpdateFrequency = [](GameObjHandle, GetObjParams*, const UpdateFrequencyParams& params) {
            Current()->mFrequencies.push_back(params);
        };
        mLogic.SetLogicMultithreadable = [](GameObjHandle, GetObjParams*, bool on) { Current()->mbMultithread = on; };
        mpPreviousGameObj = gpAPIGameObj;
        // Starts as a copy of the current table, so only the two deactivation calls are replaced
        // and the other object calls go on working.
        mGameObj = *gpAPIGameObj;
        mGameObj.GetAutoDeactivationDistances = [](GameObjHandle, GetObjParams*, GODeactivableDistances& out) {
            out = Current()->mDistances;
        };
        mGameObj.AutoDeactivationAddDeactivableObjects = [](GameObjHandle, GetObjParams*,
                                                            const GODeactivableDistances& distances) {
            Current()->mDeactivable.push_back(distances);
        };
        gpAPIGameObj = &mGameObj;
        mpHero = Recorder("hero", 0x4E0);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        // Busy flags live in GameStateManager, not in this fixture. A test that stops early leaves
        // its keys in mBusyKeys, and they are lowered here so that no later test starts in a
        // respawn.
        for (unsigned int key : mBusyKeys)
            GameStateManager::RemoveBusyFlag(key);
        // Both tables are members of this fixture, so the globals must stop pointing at them
        // before it goes away, and before Current() is null for their lambdas.
        gpAPIZone = mpPreviousZone;
        gpAPIGameObj = mpPreviousGameObj;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // The base record watches the hero. A list that is not asked for keeps a zero link, which the
    // zone takes as no list. Tests chain further U32 calls onto the result to override single
    // fields.
    TriggerArgs ZoneArgs(uint32_t oneShot, bool enterList, bool leaveList)
    {
        TriggerArgs args(40);
        args.U32(ZoneTrigger::kOneShotOffset, oneShot)
            .U32(ZoneTrigger::kWatchedOffset, 0xFFFFFFFFu)
            .U32(ZoneTrigger::kHeroOffset, 1);
        if (enterList)
            args.List(ZoneTrigger::kEnterListOffset, {{kTarget, kEnter}});
        if (leaveList)
            args.List(ZoneTrigger::kLeaveListOffset, {{kTarget, kLeave}});
        return args;
    }

    // The trigger after its first flush and frame: watching when active.
    GOGameObj* Zone(const TriggerArgs& args, uint32_t name = kTriggerName)
    {
        GOGameObj* zone = MakeTrigger("ZoneTrigger", args, name);
        // The first flush delivers what was posted during set-up, the frame lets an active zone
        // start watching, and the second flush delivers what that frame posted.
        Flush();
        Frame(zone, kStep);
        Flush();
        return zone;
    }

    // One frame with the watched object in or out of the zone, then the flush
    // that delivers the events; what fired.
    Ids Step(GOGameObj* zone, GameObjHandle watched, bool in)
    {
        // The set keeps its content between calls, so an object stays inside until a step takes it
        // out or the test clears mInside.
        if (in)
            mInside.insert(watched);
        else
            mInside.erase(watched);
        Frame(zone, kStep);
        Flush();
        return Fired();
    }

    static constexpr float kStep = 0.1f;

    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    std::set<GameObjHandle> mInside;
    std::vector<UpdateFrequencyParams> mFrequencies;
    std::vector<GODeactivableDistances> mDeactivable;
    // FLT_MAX stands for a distance nobody has set, which is the case where the zone supplies its
    // own.
    GODeactivableDistances mDistances{FLT_MAX, FLT_MAX};
    std::vector<unsigned int> mBusyKeys;
    bool mbMultithread = false;
    GOGameObj* mpHero = nullptr;
};

TEST_F(ZoneTriggerTest, HeroPathWithARespawnInside)
{
    GOGameObj* zone = Zone(ZoneArgs(0, true, true));
    EXPECT_TRUE(mbMultithread);
    // Both bits of the mask must be set; other groups are left open.
    EXPECT_EQ(Groups(zone) & 0x108000u, 0x108000u);
    EXPECT_EQ(CurrentState(zone), ZoneTrigger::STATE_ACTIVE);
    EXPECT_EQ(As<ZoneTrigger>(zone)->GetWatched(), mpHero->GetHandle());
    struct PathStep {
        const char* mpName;
        int miBusy; // +1 raise busy flag 10, -1 lower it
        bool mbIn;
        Ids mFired;
    };
    // The rows run on one zone and each starts where the last one ended, so their order matters.
    // An entry or exit during a respawn is held back until the flag is lowered: the hero enters
    // with the flag up and nothing fires, then kEnter comes in the step that lowers it. In the
    // last two rows the hero is out again by then, so neither list fires.
    const PathStep path[] = {
        {"outside", 0, false, {}},
        {"enters", 0, true, {kEnter}},
        {"stays", 0, true, {}},
        {"leaves", 0, false, {kLeave}},
        {"enters during a respawn", 1, true, {}},
        {"still respawning", 0, true, {}},
        {"respawn over, still inside", -1, true, {kEnter}},
        {"leaves during a respawn", 1, false, {}},
        {"respawn over, still outside", -1, false, {kLeave}},
        {"enters during a respawn and leaves before it ends", 1, true, {}},
        {"out again", -1, false, {}},
    };
    for (const PathStep& step : path) {
        SCOPED_TRACE(step.mpName);
        // The flag changes before the step, so the frame inside Step already sees it. The returned
        // key is what lowers this flag later.
        if (step.miBusy > 0)
            mBusyKeys.push_back(GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_RESPAWN));
        if (step.miBusy < 0) {
            GameStateManager::RemoveBusyFlag(mBusyKeys.back());
            mBusyKeys.pop_back();
        }
        EXPECT_EQ(Step(zone, mpHero->GetHandle(), step.mbIn), step.mFired);
    }
}

TEST_F(ZoneTriggerTest, OneShotStopsAfterTheEventThatEndsItsCycle)
{
    struct Case {
        const char* mpName;
        bool mbLeaveList;
        Ids mFirstCycle;
    };
    // Both cases make the hero enter and leave once. Without a leaving list the exit step adds
    // nothing, so the cycle is kEnter alone.
    const Case cases[] = {
        {"without a leaving list: after the entry", false, {kEnter}},
        {"with a leaving list: after the exit", true, {kEnter, kLeave}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        GOGameObj* zone = Zone(ZoneArgs(1, true, c.mbLeaveList));
        const GameObjHandle hero = mpHero->GetHandle();
        Ids fired = Step(zone, hero, true);
        const Ids left = Step(zone, hero, false);
        fired.insert(fired.end(), left.begin(), left.end());
        EXPECT_EQ(fired, c.mFirstCycle);
        // One more frame lets the zone move to its final state. A second entry and exit then fire
        // nothing, even though the lists are still there.
        Frame(zone, kStep);
        EXPECT_EQ(CurrentState(zone), ZoneTrigger::STATE_FINISHED);
        EXPECT_TRUE(Step(zone, hero, true).empty());
        EXPECT_TRUE(Step(zone, hero, false).empty());
    }
}

TEST_F(ZoneTriggerTest, WatchedObjectAndHeroStateGate)
{
    GOGameObj* watched = Recorder("watched", kWatchedName);
    GOGameObj* named =
        Zone(ZoneArgs(0, true, false).U32(ZoneTrigger::kWatchedOffset, kWatchedName).U32(ZoneTrigger::kHeroOffset, 0));
    // The hero is inside but is not the named object, so nothing fires until the watched one
    // enters.
    EXPECT_TRUE(Step(named, mpHero->GetHandle(), true).empty());
    EXPECT_EQ(Step(named, watched->GetHandle(), true), Ids{kEnter});

    // Empties the zone, or objects left by the previous part would count as inside for the next
    // trigger.
    mInside.clear();
    GOGameObj* missing =
        Zone(ZoneArgs(0, true, false).U32(ZoneTrigger::kWatchedOffset, 0x999).U32(ZoneTrigger::kHeroOffset, 0));
    // The step puts the empty handle itself into mInside, so the fake zone would answer true for
    // it. The silence shows that the trigger does not count a missing object as inside.
    EXPECT_TRUE(Step(missing, kNoGameObjHandle, true).empty()) << "a missing object is never inside";

    mInside.clear();
    PlayerData::smuiHeroStateFlags = 0;
    GOGameObj* gated = Zone(ZoneArgs(0, true, false).U32(ZoneTrigger::kHeroStateOffset, 1));
    EXPECT_TRUE(Step(gated, mpHero->GetHandle(), true).empty());
    // The hero has been inside since the step before. Only the flag changes, and the entry is
    // reported as soon as it matches.
    PlayerData::smuiHeroStateFlags = 1;
    EXPECT_EQ(Step(gated, mpHero->GetHandle(), true), Ids{kEnter});
}

TEST_F(ZoneTriggerTest, WithoutListsTheZoneRemovesItself)
{
    // Checked right after set-up, with no flush or frame: the kill is already visible then. The
    // second zone shows that a leaving list alone is enough to stay.
    GOGameObj* empty = MakeTrigger("ZoneTrigger", ZoneArgs(0, false, false));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(empty->GetHandle(), nullptr));
    GOGameObj* kept = MakeTrigger("ZoneTrigger", ZoneArgs(0, false, true));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(kept->GetHandle(), nullptr));
}

TEST_F(ZoneTriggerTest, ThrottleCurveFollowsTheZoneRadius)
{
    Zone(ZoneArgs(0, true, false));
    // Without the throttle field the zone never sets an update frequency, so the single entry
    // below belongs to the second zone.
    EXPECT_TRUE(mFrequencies.empty());
    Zone(ZoneArgs(0, true, false).U32(ZoneTrigger::kThrottleOffset, 1));
    ASSERT_EQ(mFrequencies.size(), 1u);
    // Every curve carries the same numbers. With a radius of 10 the distances are 10, 60, 110 and
    // 120, and the delay grows from 0.01 to 1.0 on the way out.
    for (const UpdateFrequencyCurve& curve : mFrequencies[0].curves) {
        EXPECT_EQ(curve.tag, 0x2D2D0000u);
        EXPECT_EQ(curve.size, 36u);
        EXPECT_EQ(curve.nearDistance, kRadius);
        EXPECT_EQ(curve.nearDelay, 0.01f);
        EXPECT_EQ(curve.middleDistance, kRadius + 50.0f);
        EXPECT_EQ(curve.middleDelay, 0.5f);
        EXPECT_EQ(curve.farDistance, kRadius + 100.0f);
        EXPECT_EQ(curve.farDelay, 1.0f);
        EXPECT_EQ(curve.cutOffDistance, kRadius + 110.0f);
    }
}

TEST_F(ZoneTriggerTest, AutoDeactivationDistanceOnlyWhenUnset)
{
    struct Case {
        const char* mpName;
        uint8_t muiSpawnStatus;
        float mfFirstDistance;
        bool mbSet;
    };
    // The zone sets a distance only if the spawn status is SPAWNSTATUS_RESPAWNED and the first
    // distance is still FLT_MAX; each of the other rows breaks one of these conditions.
    const Case cases[] = {
        {"hero spawned, distance unset", GameManager::SPAWNSTATUS_RESPAWNED, FLT_MAX, true},
        {"hero spawned, distance set by the level", GameManager::SPAWNSTATUS_RESPAWNED, 100000.0f, false},
        {"hero not spawned", GameManager::SPAWNSTATUS_INPLAY, FLT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        mDeactivable.clear();
        GameManager::smuiSpawnStatus = c.muiSpawnStatus;
        mDistances = {c.mfFirstDistance, 7.0f};
        GOGameObj* zone = Zone(ZoneArgs(0, true, false));
        ASSERT_EQ(mDeactivable.size(), c.mbSet ? 1u : 0u);
        if (c.mbSet) {
            // The logic distance is 10 + 5 = 15, while the second distance given, 7, passes
            // through unchanged.
            EXPECT_EQ(mDeactivable[0].logic, kRadius + 5.0f);
            EXPECT_EQ(mDeactivable[0].physics, 7.0f);
        }
        // With the status now respawned, the message makes the zone try again. The fake still
        // reports the same distances, so the first row goes from 1 call to 2, the last from 0 to
        // 1, and the row with a set distance stays at 0.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
        Send(zone, 0xAC9C2961, nullptr);
        EXPECT_EQ(mDeactivable.size(), c.mfFirstDistance > 100000.0f ? (c.mbSet ? 2u : 1u) : 0u);
    }
}

TEST_F(ZoneTriggerTest, ActivationStartsAndStopsWatching)
{
    GOGameObj* zone = MakeTrigger("ZoneTrigger", ZoneArgs(0, true, true));
    // The last argument 0 switches the object off before its first flush and frame, so it has not
    // started watching yet.
    GLAPIGameObj::Activate(zone->GetHandle(), nullptr, 0);
    Flush();
    Frame(zone, kStep);
    EXPECT_EQ(CurrentState(zone), ZoneTrigger::kNoState) << "an inactive zone does not start";

    Act(zone, BaseLogic::kActionActivate);
    EXPECT_TRUE(IsOn(zone));
    Flush();
    EXPECT_EQ(Step(zone, mpHero->GetHandle(), true), Ids{kEnter});
    EXPECT_EQ(CurrentState(zone), ZoneTrigger::STATE_ACTIVE);

    // The hero is still inside when the zone is switched off; the next frame takes it out of its
    // watching state.
    Act(zone, BaseLogic::kActionDeactivate);
    EXPECT_FALSE(IsOn(zone));
    Frame(zone, kStep);
    EXPECT_EQ(CurrentState(zone), ZoneTrigger::kNoState);

    // Activation clears the inside flag while the hero remains in mInside, so the next frame sees
    // a new entry. The zone also has a leaving list, and kEnter being alone below shows that
    // switching off reported no exit.
    Send(zone, TriggerHelper::kMsgActivate, nullptr);
    EXPECT_FALSE(As<ZoneTrigger>(zone)->IsInside());
    Frame(zone, kStep);
    Flush();
    EXPECT_EQ(Fired(), Ids{kEnter}) << "inside is cleared: the hero enters again";
}

} // namespace

} // namespace ZoneTriggerTest_cpp
