// Timers on game objects: firing, hit counts, replies from the receiver,
// single shots and kills, and the handles they give back.
#include <vector>

#include "Engine/GameObj/GOTimer.h"
#include "GOGameObjTestFixture.h"

namespace GOTimerTest_cpp {

namespace {

// Records every timer message and answers with a scripted reply; may also
// kill the firing timer while its message runs.
class TimerReceiver : public LogicRecorder {
public:
    // Stands in for an object's logic and answers through the payload, which the timer reads back
    // once the call returns. Other messages pass straight to the recorder.
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        if (id == GOTimer::kMsgTimerFired) {
            auto* message = static_cast<GOTimer::Message*>(payload);
            // The copy is taken before the reply is written, so the stored message shows the reply
            // field as it was sent.
            mMessages.push_back(*message);
            message->reply = mReply;
            // Only the mark is set here. The timer is still in use by the update that sent the
            // message, and removing it is left to that update.
            if (mKillFiring)
                GOTimer::Get(message->handle)->flags |= GOTimer::kFlagDelete;
        }
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    std::vector<GOTimer::Message> mMessages;
    // A reply of 0 lets the timer carry on.
    uint8_t mReply = 0;
    bool mKillFiring = false;
};

class GOTimerTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        // The hooks are set before the object gets its logic, so mReceiver is in place from
        // AddLogic onwards.
        GOLogicStandIn::SetHooks(&mReceiver);
        mObject = Listed();
        AddLogic(mObject);
    }

    // Writes the fields directly instead of going through the API calls, so an interval of 0 stays
    // 0 and is not raised to the smallest interval.
    GOTimer* Running(unsigned id, float interval, uint32_t extraFlags = 0)
    {
        GOTimer* timer = mObject->CreateTimer(id);
        timer->interval = interval;
        timer->flags |= GOTimer::kFlagRunning | extraFlags;
        return timer;
    }

    TimerReceiver mReceiver;
    GOGameObj* mObject = nullptr;
};

// New timers are put in front of the older ones. Being stopped, a timer gathers no time: after an
// update of 5 its elapsed time is still 0.
TEST_F(GOTimerTest, NewTimerIsStoppedWithAHandleAtTheHeadOfTheList)
{
    GOTimer* first = mObject->CreateTimer(1);
    GOTimer* second = mObject->CreateTimer(2);
    EXPECT_EQ(mObject->timers, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->flags, 0u);
    EXPECT_NE(first->handle, 0u);
    EXPECT_LT(first->handle, GOTimer::kHandleLimit);
    EXPECT_EQ(GOTimer::Get(first->handle), first);
    mObject->UpdateTimers(5.0f);
    EXPECT_EQ(first->elapsed, 0.0f);
}

TEST_F(GOTimerTest, FiresOncePerUpdateAndDropsExtraWholeIntervals)
{
    struct Case {
        float interval;
        float step;
        size_t messages;
        float elapsed;
    };
    // A timer fires at most once in an update and keeps the remainder. With interval 1 and a step
    // of 3.5 there is one message, three whole intervals are taken off, and 0.5 is left. A step
    // equal to the interval leaves the time at 1.0 without firing.
    const Case cases[] = {
        {0.0f, 3.5f, 0, 3.5f}, // interval 0 never fires
        {1.0f, 3.5f, 1, 0.5f},
        {1.0f, 1.0f, 0, 1.0f}, // fires only beyond the interval
        {2.0f, 2.5f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        mReceiver.mMessages.clear();
        GOTimer* timer = Running(7, c.interval);
        mObject->UpdateTimers(c.step);
        EXPECT_EQ(mReceiver.mMessages.size(), c.messages) << c.interval << " " << c.step;
        EXPECT_FLOAT_EQ(timer->elapsed, c.elapsed) << c.interval << " " << c.step;
        // The row's timer is marked and then removed by an update of no length, so it cannot fire
        // into the next row's count.
        timer->flags |= GOTimer::kFlagDelete;
        mObject->UpdateTimers(0.0f);
    }
    EXPECT_EQ(mObject->timers, nullptr);
}

TEST_F(GOTimerTest, MessageCarriesHandleIdAndInterval)
{
    GOTimer* timer = Running(42, 0.5f);
    mObject->UpdateTimers(0.75f);
    ASSERT_EQ(mReceiver.mMessages.size(), 1u);
    EXPECT_EQ(mReceiver.mMessages[0].handle, timer->handle);
    EXPECT_EQ(mReceiver.mMessages[0].id, 42u);
    // The message carries the set interval of 0.5, not the 0.75 that passed or the 0.25 left over.
    EXPECT_EQ(mReceiver.mMessages[0].interval, 0.5f);
    EXPECT_EQ(mReceiver.mMessages[0].reply, 0u);
}

TEST_F(GOTimerTest, RepliesAndSingleShotsDecideWhatBecomesOfTheTimer)
{
    struct Case {
        uint8_t reply;
        uint32_t flags;
        bool kill;
        bool kept;
        bool running;
    };
    // The stop reply keeps the timer but clears its running flag. The delete reply, the
    // single-shot flag and a kill from inside the message all end with the timer gone after the
    // same update.
    const Case cases[] = {
        {0, 0, false, true, true},
        {GOTimer::kReplyStop, 0, false, true, false},
        {GOTimer::kReplyDelete, 0, false, false, false},
        {0, GOTimer::kFlagSingleShot, false, false, false},
        {0, 0, true, false, false}, // killed during its own message
    };
    for (const Case& c : cases) {
        mReceiver.mReply = c.reply;
        mReceiver.mKillFiring = c.kill;
        // This timer is not due for 100 units and lies behind the firing one in the list, so it
        // must survive whatever happens to its neighbour.
        GOTimer* other = Running(1, 100.0f);
        GOTimer* timer = Running(2, 1.0f, c.flags);
        // The handle is copied because the timer may be deleted by the update; afterwards its
        // pointer is read only in the rows that keep it.
        const uint32_t handle = timer->handle;
        mObject->UpdateTimers(1.5f);
        EXPECT_EQ(GOTimer::Get(handle) != nullptr, c.kept) << int(c.reply) << " " << c.flags;
        if (c.kept) {
            EXPECT_EQ((timer->flags & GOTimer::kFlagRunning) != 0, c.running);
        }
        EXPECT_EQ(GOTimer::Get(other->handle), other);
        // Empties the list so that the next row starts with no timers, and shows that the object
        // can take new ones after Free.
        mObject->Free();
        EXPECT_EQ(mObject->timers, nullptr);
    }
}

TEST_F(GOTimerTest, FreeDeletesEveryTimerAndReleasesItsHandle)
{
    const unsigned freeBefore = GOTimer::sHandles.GetFreeCount();
    // Handles are kept as plain values, as the timers they came from are gone after Free.
    const uint32_t a = mObject->CreateTimer(1)->handle;
    const uint32_t b = mObject->CreateTimer(2)->handle;
    EXPECT_EQ(GOTimer::sHandles.GetFreeCount(), freeBefore - 2);
    mObject->Free();
    EXPECT_EQ(mObject->timers, nullptr);
    EXPECT_EQ(GOTimer::Get(a), nullptr);
    EXPECT_EQ(GOTimer::Get(b), nullptr);
    // The free count returns to where it began, so both slots were given back and not just
    // emptied.
    EXPECT_EQ(GOTimer::sHandles.GetFreeCount(), freeBefore);
}

// An object's own update passes its step on to the timers: 1.25 is beyond the interval of 1, so
// one message arrives.
TEST_F(GOTimerTest, ObjectUpdateRunsItsTimers)
{
    Running(3, 1.0f);
    mObject->Update(1.25f);
    EXPECT_EQ(mReceiver.mMessages.size(), 1u);
}

TEST_F(GOTimerTest, StaleAndOutOfRangeHandlesNameNoTimer)
{
    // A released handle, the empty handle and one beyond the table's range all give null, so
    // callers can test the result instead of checking the handle first.
    const uint32_t handle = mObject->CreateTimer(1)->handle;
    mObject->Free();
    EXPECT_EQ(GOTimer::Get(handle), nullptr);
    EXPECT_EQ(GOTimer::Get(0), nullptr);
    EXPECT_EQ(GOTimer::Get(0x10000001u), nullptr);
}

} // namespace

} // namespace GOTimerTest_cpp
