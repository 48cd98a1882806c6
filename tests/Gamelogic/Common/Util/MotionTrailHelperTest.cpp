// Motion-trail events on the running object: the listed trails are enabled
// and unpaused at once, paused and disabled when the helper's timers fire
// during the object's timer updates; a second event restarts both timers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Helper/PositionHelperFixture.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "EventRecordFixture.h"
#include "FakeEventServices.h"
#include "Gamelogic/Common/Util/FXAdvanceMotionTrailArgs.h"
#include "Gamelogic/Common/Util/MotionTrailHelper.h"

namespace MotionTrailHelperTest_cpp {

namespace {

using Calls = std::vector<std::string>;
// The helper tells its own timers from others by these two ids, so they must differ from each
// other and from the foreign id 99 used below.
constexpr unsigned int kDisableId = 21;
constexpr unsigned int kPauseId = 22;

// Timer messages reach the helper, as its owner's message handler passes them.
class TimerRouter : public LogicRecorder {
public:
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        // The pointer is null before the helper is built and after it is gone; the recorder gets
        // the message in either case.
        if (id == GOTimer::kMsgTimerFired && mpHelper != nullptr)
            mpHelper->HandleMessage(payload);
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    MotionTrailHelper* mpHelper = nullptr;
};

class MotionTrailHelperTest : public PositionHelperFixture {
protected:
    void SetUp() override
    {
        PositionHelperFixture::SetUp();
        GOLogicStandIn::SetHooks(&mRouter);
        mServices.Install();
        mpOwner = Listed();
        // The helper creates its timers on the running object, so the owner's logic has to be
        // pushed before the helper is constructed.
        GLLogicMgrBC::PushLogicInstance(AddLogic(mpOwner));
        mpHelper = std::make_unique<MotionTrailHelper>(kDisableId, kPauseId);
        mRouter.mpHelper = mpHelper.get();
    }

    void TearDown() override
    {
        // The router lets go first, so no timer message can reach a destroyed helper. The helper
        // then goes while its owner's logic is still the running one.
        mRouter.mpHelper = nullptr;
        mpHelper.reset();
        GLLogicMgrBC::PopLogicInstance();
        mServices.Uninstall();
        PositionHelperFixture::TearDown();
    }

    // Keep flag, pause and disable delays, then the array of trail numbers.
    AnimEvent_MsgData Event(uint32_t keep, float pause, float disable, const std::vector<uint32_t>& trails)
    {
        // The fourth word describes the array: the count in the high half and 4 in the low half,
        // so two trails give 0x20004. An empty list is written as a plain 0.
        std::vector<uint32_t> fields = {keep, EventRecords::F(pause), EventRecords::F(disable),
                                        trails.empty() ? 0u : (4u | static_cast<uint32_t>(trails.size()) << 16)};
        fields.insert(fields.end(), trails.begin(), trails.end());
        return mRecords.Event(0xDFD7A295, fields);
    }

    void Start(AnimEvent_MsgData event)
    {
        mServices.Clear();
        mpHelper->HandleMotionTrailAnimEvent(&event);
    }

    Calls After(float seconds)
    {
        // The log is emptied first, so the result holds just the calls made during this step.
        mServices.Clear();
        mpOwner->UpdateTimers(seconds);
        return mServices.mCalls;
    }

    GOTimer* Timer(unsigned int id) const
    {
        // Walks the object's linked list of timers; an id that is not on it yields null.
        for (GOTimer* timer = mpOwner->timers; timer != nullptr; timer = timer->next)
            if (timer->id == id)
                return timer;
        return nullptr;
    }

    TimerRouter mRouter;
    FakeEventServices mServices;
    EventRecords mRecords;
    GOGameObj* mpOwner = nullptr;
    std::unique_ptr<MotionTrailHelper> mpHelper;
};

TEST_F(MotionTrailHelperTest, AListedTrailRunsUntilTheDisableDelayWithoutAPause)
{
    // Trail numbers in an event count from one, while the services and the masks count from zero:
    // trail 3 is index 2, bit 0x4.
    Start(Event(0, 0.0f, 0.5f, {3}));
    EXPECT_EQ(mServices.mCalls, (Calls{"enable 2 of 80000001", "unpause 2 of 80000001"}));
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0x4u);
    // A set bit here marks a trail that a pause would still act on, not one that is paused now;
    // the trail has just been unpaused.
    EXPECT_EQ(mpHelper->GetPausedMask(), 0x4u);
    ASSERT_NE(Timer(kPauseId), nullptr);
    EXPECT_EQ(Timer(kPauseId)->flags & GOTimer::kFlagRunning, 0u) << "no pause delay, no pause";
    EXPECT_EQ(After(0.3f), Calls{});
    // The two steps add up to 0.6, past the 0.5 disable delay.
    EXPECT_EQ(After(0.3f), Calls{"disable 2 of 80000001"});
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0u);
    EXPECT_EQ(mpHelper->GetPausedMask(), 0u);
    EXPECT_EQ(Timer(kDisableId)->flags & GOTimer::kFlagRunning, 0u) << "the timer is told to stop";
    EXPECT_EQ(After(1.0f), Calls{});
}

TEST_F(MotionTrailHelperTest, ASecondEventRestartsBothTimersAndKeepsTheFirstsTrails)
{
    Start(Event(0, 0.2f, 1.0f, {1, 2}));
    EXPECT_EQ(After(0.15f), Calls{});
    // The new event adds bit 0x4 to the 0x3 of trails 1 and 2, and its zero pause delay stops the
    // pause timer that had 0.05 left.
    Start(Event(0, 0.0f, 0.4f, {3}));
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0x7u);
    EXPECT_EQ(After(0.3f), Calls{}) << "the first pause delay was dropped";
    // 0.5 has passed since the second event, beyond its 0.4 delay, so the one disable timer ends
    // the trails of both events.
    EXPECT_EQ(After(0.2f), (Calls{"disable 0 of 80000001", "disable 1 of 80000001", "disable 2 of 80000001"}));

    Start(Event(0, 0.2f, 1.0f, {1, 4}));
    // The pause fires at 0.2 and clears the pause bits of trails 1 and 4, which are indices 0 and
    // 3.
    EXPECT_EQ(After(0.25f), (Calls{"pause 0 of 80000001", "pause 3 of 80000001"}));
    EXPECT_EQ(mpHelper->GetPausedMask(), 0u);
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0x9u) << "paused trails stay enabled until disabled";
    // With two trails on the object, index 3 no longer exists, so the disable that fires at 1.0
    // must skip its bit and handle index 0 alone.
    mServices.muiTrailCount = 2;
    EXPECT_EQ(After(0.8f), Calls{"disable 0 of 80000001"}) << "only trails the object has";
}

TEST_F(MotionTrailHelperTest, TrailsOutsideOneTo32AndKeptTrailsAreLeftAlone)
{
    // Numbers 0 and 33 would fall outside a 32-bit mask; 32 is the last valid one and takes bit
    // 31.
    Start(Event(0, 0.0f, 0.5f, {0, 33, 32}));
    EXPECT_EQ(mServices.mCalls, (Calls{"enable 31 of 80000001", "unpause 31 of 80000001"}));
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0x80000000u);

    // With the keep flag set, trail 5 is not enabled, and the mask still holds trail 32 from the
    // event before.
    Start(Event(1, 0.0f, 0.5f, {5}));
    EXPECT_EQ(mServices.mCalls, Calls{}) << "the keep flag lists nothing";
    EXPECT_EQ(mpHelper->GetEnabledMask(), 0x80000000u);
    EXPECT_NE(Timer(kDisableId)->flags & GOTimer::kFlagRunning, 0u) << "but restarts the timers";

    // A record that ends before the array lists nothing either.
    AnimEvent_MsgData cut = mRecords.Event(0xDFD7A295, {0, EventRecords::F(0.1f), EventRecords::F(0.3f), 0x10040});
    // The descriptor promises one trail, but its low half is 0x40 instead of 4 and no trail word
    // follows the four fields.
    Start(cut);
    EXPECT_EQ(mServices.mCalls, Calls{});
}

TEST_F(MotionTrailHelperTest, OtherTimersAreLeftAloneAndTheHelpersTimersGoWithIt)
{
    GOTimer::Message other{0x12345, 99, 1.0f, 0, 0};
    // A message with a foreign id returns 0 and leaves the reply untouched, so another handler can
    // still answer it.
    EXPECT_EQ(mpHelper->HandleMessage(&other), 0u);
    EXPECT_EQ(other.reply, 0u);
    GOTimer* disable = Timer(kDisableId);
    GOTimer* pause = Timer(kPauseId);
    ASSERT_NE(disable, nullptr);
    ASSERT_NE(pause, nullptr);
    // Unhooked before the reset for the same reason as in TearDown.
    mRouter.mpHelper = nullptr;
    mpHelper.reset();
    // The destructor flags the timers for deletion instead of freeing them, which is why these
    // pointers can still be read here.
    EXPECT_NE(disable->flags & GOTimer::kFlagDelete, 0u);
    EXPECT_NE(pause->flags & GOTimer::kFlagDelete, 0u);
}

} // namespace

} // namespace MotionTrailHelperTest_cpp
