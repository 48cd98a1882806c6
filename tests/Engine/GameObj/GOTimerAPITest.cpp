// Timers through the game-object API: creation on the objects a handle or
// query names, the operations by timer handle, stale and out-of-range
// handles, kills and single shots.
#include <functional>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOTimer.h"
#include "GOGameObjTestFixture.h"

namespace GOTimerAPITest_cpp {

namespace {

// Drives timers through the static GLAPIGameObj calls and checks the effect on the GOTimer objects
// behind the handles. SetUp lists one object and gives it logic, so that messages from fired
// timers are recorded in mLogic and can be counted by TimerMessages. A timer is created on an
// object, changed through its handle, and advanced by calling UpdateTimers with a step of time.
// Killed and finished timers are removed during that update, so the order of kill, update and
// lookup matters.
class GOTimerAPITest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mObject = Listed();
        AddLogic(mObject);
    }

    // Counts over all recorded calls since the list was last cleared; a comparison adds 0 or 1.
    unsigned TimerMessages() const
    {
        unsigned n = 0;
        for (const LogicRecorder::Call& call : mLogic.mCalls)
            n += std::string(call.what) == "SendMessage" && call.id == GOTimer::kMsgTimerFired;
        return n;
    }

    GOGameObj* mObject = nullptr;
};

TEST_F(GOTimerAPITest, CreateGivesTheFirstObjectNamedAStoppedTimer)
{
    GOGameObj* second = Listed();
    GOGameObj* gone = Listed();
    // The handle is taken before the kill. Kill just files a request, and the object goes when
    // ProcessKillRequests runs, after which the handle is stale.
    const GameObjHandle stale = gone->GetHandle();
    gone->Kill();
    mManager->ProcessKillRequests(false);

    // Handle 0 is the answer when no object is named: by the empty handle, by a stale one, or by a
    // query without parameters.
    EXPECT_EQ(GLAPIGameObj::TimerCreate(GOGameObjMgrBC::kNoHandle, nullptr, 1), 0u);
    EXPECT_EQ(GLAPIGameObj::TimerCreate(stale, nullptr, 1), 0u);
    EXPECT_EQ(GLAPIGameObj::TimerCreate(GOGameObjMgrBC::kHandleQueryFirst, nullptr, 1), 0u);

    const unsigned byHandle = GLAPIGameObj::TimerCreate(second->GetHandle(), nullptr, 11);
    ASSERT_NE(byHandle, 0u);
    EXPECT_EQ(GOTimer::Get(byHandle), second->timers);
    EXPECT_EQ(second->timers->id, 11u);
    EXPECT_EQ(second->timers->flags, 0u);

    GetObjParams params;
    // The query names mObject, which SetUp listed before second, so the timer goes there.
    const unsigned byQuery = GLAPIGameObj::TimerCreate(GOGameObjMgrBC::kHandleQueryFirst, &params, 12);
    ASSERT_NE(byQuery, 0u);
    EXPECT_EQ(GOTimer::Get(byQuery), mObject->timers);
    // Second still has just the timer made by handle, so the query created one on the first match
    // and not on the others.
    EXPECT_EQ(second->timers->next, nullptr);
}

// Handles that name no timer change nothing and read as 0; the timer's own
// handle reaches it.
TEST_F(GOTimerAPITest, OperationsActOnlyThroughAValidHandle)
{
    const unsigned handle = GLAPIGameObj::TimerCreate(mObject->GetHandle(), nullptr, 3);
    GOTimer* timer = GOTimer::Get(handle);
    ASSERT_NE(timer, nullptr);
    // A non-zero time shows up both a wrong reset and a wrong read, since invalid handles read as
    // 0.
    timer->elapsed = 0.75f;
    // The upper half of a handle names the slot and the lower half the serial. The second entry
    // masks the sum, so the serial can wrap without carrying into the slot.
    const unsigned invalid[] = {
        0,
        (handle & 0xFFFF0000u) | ((handle + 1) & 0xFFFFu), // another serial
        handle | 0x10000000u,
        0xFFFFFFFFu,
    };
    for (unsigned other : invalid) {
        GLAPIGameObj::TimerStart(other);
        GLAPIGameObj::TimerSetInterval(other, 2.0f);
        GLAPIGameObj::TimerUseScale(other, false);
        GLAPIGameObj::TimerKill(other);
        GLAPIGameObj::TimerReset(other);
        EXPECT_EQ(GLAPIGameObj::TimerGetTime(other), 0.0f) << std::hex << other;
    }
    EXPECT_EQ(timer->flags, 0u);
    EXPECT_EQ(timer->interval, 0.0f);
    EXPECT_EQ(timer->elapsed, 0.75f);
    EXPECT_EQ(GLAPIGameObj::TimerGetTime(handle), 0.75f);

    struct Step {
        const char* what;
        std::function<void()> apply;
        uint32_t flags;
        float interval;
        float elapsed;
    };
    // The rows run in order on one timer, and each expects the state left by the row before.
    // Intervals of zero or less are stored as 0.00001, stopping keeps the elapsed time, and reset
    // both clears the time and stops the timer but keeps its interval.
    const Step steps[] = {
        {"start", [&] { GLAPIGameObj::TimerStart(handle); }, GOTimer::kFlagRunning, 0.0f, 0.75f},
        {"interval", [&] { GLAPIGameObj::TimerSetInterval(handle, 2.5f); }, GOTimer::kFlagRunning, 2.5f, 0.75f},
        {"zero interval", [&] { GLAPIGameObj::TimerSetInterval(handle, 0.0f); }, GOTimer::kFlagRunning, 0.00001f,
         0.75f},
        {"negative interval", [&] { GLAPIGameObj::TimerSetInterval(handle, -3.0f); }, GOTimer::kFlagRunning, 0.00001f,
         0.75f},
        {"unscaled", [&] { GLAPIGameObj::TimerUseScale(handle, false); },
         GOTimer::kFlagRunning | GOTimer::kFlagUnscaled, 0.00001f, 0.75f},
        {"scaled", [&] { GLAPIGameObj::TimerUseScale(handle, true); }, GOTimer::kFlagRunning, 0.00001f, 0.75f},
        {"stop", [&] { GLAPIGameObj::TimerStop(handle); }, 0, 0.00001f, 0.75f},
        {"start again", [&] { GLAPIGameObj::TimerStart(handle); }, GOTimer::kFlagRunning, 0.00001f, 0.75f},
        {"reset", [&] { GLAPIGameObj::TimerReset(handle); }, 0, 0.00001f, 0.0f},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(timer->flags, step.flags) << step.what;
        EXPECT_EQ(timer->interval, step.interval) << step.what;
        EXPECT_EQ(GLAPIGameObj::TimerGetTime(handle), step.elapsed) << step.what;
    }
}

// A killed timer stays until its object's next timer update, then goes and
// its handle stays stale even when a new timer takes the slot.
TEST_F(GOTimerAPITest, KilledTimerGoesAtTheNextTimerUpdate)
{
    // Both timers sit on the same object, so the removal must leave the other one in the list.
    const unsigned killed = GLAPIGameObj::TimerCreate(mObject->GetHandle(), nullptr, 1);
    const unsigned kept = GLAPIGameObj::TimerCreate(mObject->GetHandle(), nullptr, 2);
    // The timer is running and well overdue for a step of 5, so a message would be sent if the
    // kill were not honoured before firing.
    GLAPIGameObj::TimerStart(killed);
    GLAPIGameObj::TimerSetInterval(killed, 1.0f);
    GLAPIGameObj::TimerKill(killed);
    // The kill only marks the timer; its handle is valid until the update.
    EXPECT_NE(GOTimer::Get(killed), nullptr);

    mObject->UpdateTimers(5.0f);
    EXPECT_EQ(GOTimer::Get(killed), nullptr);
    EXPECT_EQ(TimerMessages(), 0u);
    EXPECT_EQ(mObject->timers, GOTimer::Get(kept));
    EXPECT_EQ(mObject->timers->next, nullptr);

    const unsigned next = GLAPIGameObj::TimerCreate(mObject->GetHandle(), nullptr, 3);
    // The new timer has the same slot but another serial, so starting the old handle must leave it
    // stopped.
    EXPECT_EQ(next >> 16, killed >> 16);
    GLAPIGameObj::TimerStart(killed);
    EXPECT_EQ(GOTimer::Get(next)->flags, 0u);
}

TEST_F(GOTimerAPITest, SingleShotFiresOnceThenGoes)
{
    struct Case {
        float interval;
        bool useScale;
        float storedInterval;
        uint32_t flags;
    };
    // The step of 0.6 is beyond all three intervals. An interval of 0 is raised to 0.00001 as with
    // TimerSetInterval, and switching scaling off shows as the unscaled flag.
    const Case cases[] = {
        {0.5f, true, 0.5f, GOTimer::kFlagRunning | GOTimer::kFlagSingleShot},
        {0.5f, false, 0.5f, GOTimer::kFlagRunning | GOTimer::kFlagSingleShot | GOTimer::kFlagUnscaled},
        {0.0f, true, 0.00001f, GOTimer::kFlagRunning | GOTimer::kFlagSingleShot},
    };
    for (const Case& c : cases) {
        // The recorder adds up across rows, so it is emptied to make the count belong to this row.
        mLogic.mCalls.clear();
        const unsigned handle = GLAPIGameObj::TimerSingleShot(mObject->GetHandle(), nullptr, 7, c.interval, c.useScale);
        const GOTimer* timer = GOTimer::Get(handle);
        ASSERT_NE(timer, nullptr) << c.interval;
        // The timer's fields are read before the update, because the update deletes it and leaves
        // the pointer dangling.
        EXPECT_EQ(timer->interval, c.storedInterval) << c.interval;
        EXPECT_EQ(timer->flags, c.flags) << c.interval;

        mObject->UpdateTimers(0.6f);
        EXPECT_EQ(TimerMessages(), 1u) << c.interval;
        EXPECT_EQ(GOTimer::Get(handle), nullptr) << c.interval;
        // A second step of the same size shows that nothing is left to fire again.
        mObject->UpdateTimers(0.6f);
        EXPECT_EQ(TimerMessages(), 1u) << c.interval;
        EXPECT_EQ(mObject->timers, nullptr);
    }
    EXPECT_EQ(GLAPIGameObj::TimerSingleShot(GOGameObjMgrBC::kNoHandle, nullptr, 7, 1.0f, true), 0u);
}

} // namespace

} // namespace GOTimerAPITest_cpp
