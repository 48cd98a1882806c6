// Trigger state kept across a checkpoint: saved on CheckpointReached,
// committed to the slot, cleared, loaded back and restored by triggers of
// the same names; short or foreign records count as none.
#include <gtest/gtest.h>

#include <set>

#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseGameplay/Trigger/ComplexRelayTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/CounterTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/ProximityTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/SequenceTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TimerTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/ZoneTrigger.h"
#include "TriggerFixture.h"

namespace TriggerPersistenceTest_cpp {

namespace {

// These names double as record keys: a trigger rebuilt under the same name finds what the earlier
// one saved, and Plant puts records where the triggers look. They must stay distinct, or two
// triggers would share a record.
constexpr uint32_t kCounterName = 0xC0;
constexpr uint32_t kUnsavedCounterName = 0xC1;
constexpr uint32_t kSequenceName = 0x5E;
constexpr uint32_t kTimerName = 0x71;
constexpr uint32_t kRelayName = 0x2E;
constexpr uint32_t kZoneName = 0x20;
constexpr uint32_t kProximityName = 0x90;
constexpr uint32_t kEnter = 0xE1;
constexpr uint32_t kStarted = 0x33;
constexpr uint32_t kTimeUp = 0x31;
constexpr float kStep = 0.25f;

using Ids = std::vector<uint32_t>;

class TriggerPersistenceTest : public TriggerFixture {
protected:
    // The zone callbacks are captureless lambdas and cannot hold this, so they reach mInside of
    // the running test through this pointer.
    static TriggerPersistenceTest*& Current()
    {
        static TriggerPersistenceTest* current = nullptr;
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
        // Writes the radius only; the caller's centre keeps the value it had.
        mZone.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3*, float* radius) { *radius = 1.0f; };
        gpAPIZone = &mZone;
        // The manager has to exist before the first trigger is built, since triggers look for
        // their record while they are being set up.
        mpManager = Persistence();
        mpHero = Recorder("hero", 0x4E0);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        // The global goes back before Current() is cleared, because the lambda in mZone
        // dereferences that pointer on every query.
        gpAPIZone = mpPreviousZone;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // With persist 0 the counter still answers the checkpoint, but a later counter of its name
    // starts at 0.
    GOGameObj* Counter(uint32_t name, uint32_t persist)
    {
        return MakeTrigger("CounterTrigger", TriggerArgs(32).U32(CounterTrigger::kPersistOffset, persist), name);
    }

    GOGameObj* Sequence()
    {
        // There is no record for step 1, so 0x52 can only come from step 2.
        const SubRecordLayout step2{
            20, {{SequenceTrigger::kStepNumberOffset, 2}}, {{SequenceTrigger::kStepListOffset, {{kTarget, 0x52}}}}};
        return MakeTrigger("SequenceTrigger", TriggerArgs(20).Records(SequenceTrigger::kStepsOffset, {step2}),
                           kSequenceName);
    }

    // The started and time-up lists carry different ids, so a test can tell a start from an
    // expiry. Without a usable record the remaining time is the full 10.0.
    GOGameObj* Timer(uint32_t loop = 0)
    {
        return MakeTrigger("TimerTrigger",
                           TriggerArgs(48)
                               .List(TimerTrigger::kTimeUpListOffset, {{kTarget, kTimeUp}})
                               .F32(TimerTrigger::kDurationOffset, 10.0f)
                               .U32(TimerTrigger::kLoopOffset, loop)
                               .List(TimerTrigger::kStartedListOffset, {{kTarget, kStarted}}),
                           kTimerName);
    }

    GOGameObj* Relay()
    {
        std::vector<SubRecordLayout> lists;
        // List i sends 0x600 + i, so the received id gives away the selected index: index 2 sends
        // 0x602, and from index 3 up there is no list.
        for (uint32_t i = 0; i < 3; ++i)
            lists.push_back({16, {}, {{ComplexRelayTrigger::kListRecordListOffset, {{kTarget, 0x600 + i}}}}});
        return MakeTrigger("ComplexRelayTrigger", TriggerArgs(20).Records(ComplexRelayTrigger::kListsOffset, lists),
                           kRelayName);
    }

    GOGameObj* Zone()
    {
        GOGameObj* zone = MakeTrigger("ZoneTrigger",
                                      TriggerArgs(40)
                                          .U32(ZoneTrigger::kOneShotOffset, 1)
                                          .U32(ZoneTrigger::kWatchedOffset, 0xFFFFFFFFu)
                                          .U32(ZoneTrigger::kHeroOffset, 1)
                                          .List(ZoneTrigger::kEnterListOffset, {{kTarget, kEnter}}),
                                      kZoneName);
        // The flush delivers what was posted while the zone was built, and the frame lets it take
        // its first state or the restored one.
        Flush();
        Frame(zone, kStep);
        return zone;
    }

    GOGameObj* Proximity(uint32_t start)
    {
        return MakeTrigger("ProximityTrigger", TriggerArgs(44).U32(ProximityTrigger::kStartOffset, start),
                           kProximityName);
    }

    static void Checkpoint(std::initializer_list<GOGameObj*> triggers)
    {
        // Sent directly rather than queued, so the triggers have handled it when this returns.
        // Even the counter that keeps nothing must answer non-zero.
        for (GOGameObj* trigger : triggers)
            EXPECT_NE(Send(trigger, TriggerHelper::kMsgCheckpointReached, nullptr), 0u);
    }

    // Commit to a slot block, clear the arena, load the block back.
    void RoundTrip()
    {
        // The order matters: with the arena cleared between commit and load, whatever the new
        // triggers find can only have come through the block.
        PersistanceSaveData block;
        PersistanceManager::CommittedBlock_MsgData request{&block};
        Send(mpManager, PersistanceManager::kMsgCommitMemory, &request);
        Send(mpManager, PersistanceManager::kMsgClearMemory, nullptr);
        Send(mpManager, PersistanceManager::kMsgLoadCommittedMemory, &request);
    }

    // A record of the size under the name, holding value.
    void Plant(uint32_t name, uint32_t size, uint32_t value)
    {
        // The manager fills in mpData. The size must be at least 4, as the value goes over the
        // first four bytes and the rest stays zero. A failed ASSERT leaves only this helper, not
        // the calling test.
        PersistanceManager::GetMemory_MsgData request{name, size, nullptr};
        Send(mpManager, PersistanceManager::kMsgGetMemory, &request);
        ASSERT_NE(request.mpData, nullptr);
        std::memset(request.mpData, 0, size);
        std::memcpy(request.mpData, &value, sizeof(value));
    }

    // gpAPIZone points at this member during the test, so it must live until TearDown puts the
    // previous table back.
    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    std::set<GameObjHandle> mInside;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpHero = nullptr;
};

TEST_F(TriggerPersistenceTest, CheckpointRoundTrip)
{
    GOGameObj* counter = Counter(kCounterName, 1);
    GOGameObj* unsaved = Counter(kUnsavedCounterName, 0);
    GOGameObj* sequence = Sequence();
    GOGameObj* timer = Timer();
    GOGameObj* relay = Relay();
    GOGameObj* zone = Zone();
    // The saved counter is listed twice and reaches 2, the unsaved one reaches 1; a restored 0
    // therefore differs from both.
    for (GOGameObj* c : {counter, counter, unsaved})
        Act(c, CounterTrigger::kActionIncrement);
    Act(sequence, SequenceTrigger::kActionStep, 1);
    Act(timer, TimerTrigger::kActionStart);
    // 10.0 - 4.0 leaves 6.0, exact in binary floating point, so the later check can compare for
    // equality.
    Frame(timer, 4.0f);
    Act(relay, ComplexRelayTrigger::kActionSetIndex, 2);
    mInside.insert(mpHero->GetHandle());
    // This frame notices the hero and the flush delivers the entry. The zone is one-shot without a
    // leaving list, so the next frame finds it finished.
    Frame(zone, kStep);
    Flush();
    Frame(zone, kStep);
    ASSERT_EQ(CurrentState(zone), ZoneTrigger::STATE_FINISHED);
    Checkpoint({counter, unsaved, sequence, timer, relay, zone});
    RoundTrip();
    for (GOGameObj* old : {counter, unsaved, sequence, timer, relay, zone})
        Instance(old)->Terminate();
    // Drops what the first half fired, so the checks below see only actions of the rebuilt
    // triggers.
    Fired();

    EXPECT_EQ(As<CounterTrigger>(Counter(kCounterName, 1))->GetCounter(), 2);
    EXPECT_EQ(As<CounterTrigger>(Counter(kUnsavedCounterName, 0))->GetCounter(), 0);
    GOGameObj* restoredSequence = Sequence();
    EXPECT_EQ(As<SequenceTrigger>(restoredSequence)->GetStep(), 1);
    Act(restoredSequence, SequenceTrigger::kActionStep, 2);
    EXPECT_EQ(Fired(), Ids{0x52});

    GOGameObj* restoredTimer = Timer();
    // Read before any frame: the remaining time is back after set-up, while the running state is
    // checked only after the first frame.
    EXPECT_EQ(As<TimerTrigger>(restoredTimer)->GetRemaining(), 6.0f);
    Frame(restoredTimer, kStep);
    EXPECT_EQ(CurrentState(restoredTimer), TimerTrigger::STATE_ACTIVE);
    EXPECT_EQ(Fired(), Ids{kStarted}) << "the started list fires again";

    GOGameObj* restoredRelay = Relay();
    // No index was set on this relay, so 0x602 shows that index 2 came from the record.
    Act(restoredRelay, ComplexRelayTrigger::kActionFire);
    EXPECT_EQ(Fired(), Ids{0x602});

    // With nobody inside, no new entry can finish the zone; STATE_FINISHED has to come from the
    // record.
    mInside.clear();
    GOGameObj* restoredZone = Zone();
    Frame(restoredZone, kStep);
    EXPECT_EQ(CurrentState(restoredZone), ZoneTrigger::STATE_FINISHED);
}

TEST_F(TriggerPersistenceTest, TimerResumesOnlyWhatWasRunning)
{
    struct Case {
        const char* mpName;
        uint32_t muiSavedState;
        uint32_t muiLoop;
        uint32_t muiState;
    };
    // kNoState means the new timer did not start. The two done rows share a saved state and differ
    // only in the loop flag.
    const Case cases[] = {
        {"active resumes", TimerTrigger::STATE_ACTIVE, 0, TimerTrigger::STATE_ACTIVE},
        {"done and looping resumes", TimerTrigger::STATE_DONE, 1, TimerTrigger::STATE_ACTIVE},
        {"done without loop stays", TimerTrigger::STATE_DONE, 0, TimerTrigger::kNoState},
        {"stopped stays", TimerTrigger::STATE_STOPPED, 0, TimerTrigger::kNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        // The cases share one name, so the previous record has to go before the next one is
        // requested.
        Send(mpManager, PersistanceManager::kMsgClearMemory, nullptr);
        PersistanceManager::GetMemory_MsgData request{kTimerName, TimerTrigger::kSavedSize, nullptr};
        Send(mpManager, PersistanceManager::kMsgGetMemory, &request);
        ASSERT_NE(request.mpData, nullptr);
        const float remaining = 2.5f;
        // A saved timer holds its state in the first four bytes and the remaining time as a float
        // in the next four.
        std::memcpy(request.mpData, &c.muiSavedState, 4);
        std::memcpy(static_cast<uint8_t*>(request.mpData) + 4, &remaining, 4);
        GOGameObj* timer = Timer(c.muiLoop);
        Frame(timer, 0.5f);
        EXPECT_EQ(CurrentState(timer), c.muiState);
        if (c.muiState == TimerTrigger::STATE_ACTIVE) {
            // The single frame both resumes and counts down: 2.5 - 0.5 = 2.0. A timer restarted
            // from its duration would show 9.5 instead, also in the looping case.
            EXPECT_EQ(As<TimerTrigger>(timer)->GetRemaining(), 2.0f);
        }
        Instance(timer)->Terminate();
    }
}

// Triggers differ in how they treat an odd record. The timer refuses a short one and the zone
// drops an unknown state, while the relay, the counter and the proximity trigger take the value as
// it stands.
TEST_F(TriggerPersistenceTest, ShortOrOutOfRangeRecordsRestoreNothing)
{
    // STATE_ACTIVE would resume the timer if the record were accepted, so the untouched 10.0 shows
    // that the size decides.
    Plant(kTimerName, 4, TimerTrigger::STATE_ACTIVE);
    GOGameObj* timer = Timer();
    Frame(timer, kStep);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::kNoState) << "a 4-byte record is not a timer's";
    EXPECT_EQ(As<TimerTrigger>(timer)->GetRemaining(), 10.0f);

    // Index 9 is kept as saved although the relay has lists 0 to 2; the range matters only when it
    // fires.
    Plant(kRelayName, 4, 9);
    GOGameObj* relay = Relay();
    EXPECT_EQ(As<ComplexRelayTrigger>(relay)->GetIndex(), 9u);
    Fired();
    Act(relay, ComplexRelayTrigger::kActionFire);
    EXPECT_TRUE(Fired().empty()) << "an index outside the lists fires nothing";

    Plant(kZoneName, 4, 0x12345);
    GOGameObj* zone = Zone();
    EXPECT_EQ(CurrentState(zone), ZoneTrigger::kNoState) << "a state the zone does not have is none";

    // The largest signed 32-bit value. One more sets the sign bit and reads as negative, which
    // ends up as 0.
    Plant(kCounterName, 4, 0x7FFFFFFF);
    GOGameObj* counter = Counter(kCounterName, 1);
    EXPECT_EQ(As<CounterTrigger>(counter)->GetCounter(), 0x7FFFFFFF);
    Act(counter, CounterTrigger::kActionIncrement);
    EXPECT_EQ(As<CounterTrigger>(counter)->GetCounter(), 0) << "wraps below 0, which a plain counter clamps";

    // The start field and the record disagree here, so the resulting state shows which of them is
    // used.
    Plant(kProximityName, 4, ProximityTrigger::STATE_ACTIVE);
    GOGameObj* proximity = Proximity(0);
    Frame(proximity, kStep);
    EXPECT_EQ(CurrentState(proximity), ProximityTrigger::STATE_ACTIVE) << "the saved state wins over +12";
}

} // namespace

} // namespace TriggerPersistenceTest_cpp
