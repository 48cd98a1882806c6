/*
 * Feeds made-up system events to the host's applet and checks what nn::applet then reports through
 * its queries, its callbacks and the host's counters. The sleep and awake callbacks record what
 * they saw in one shared global, which the tests set up before an injection and read after it.
 * Callbacks have to be registered and the applet enabled before a sleep event can reach them. The
 * remaining tests cover the home and power buttons, the sources of a close order, scripted events
 * and the exit of the process.
 */
#include <cstdio>
#include <thread>

#include "Platform/ServicesTest.h"
#include "nn/applet.h"

namespace AppletTest_cpp {

namespace {

// What the application's callbacks saw.
struct Observed {
    // With this default the sleep query stays open until the test calls ReplySleepQuery; a test
    // that wants another answer sets it before injecting.
    nn::applet::AppletQueryReply reply = nn::applet::REPLY_LATER;
    std::thread::id sleepThread;
    std::thread::id awakeThread;
    int32_t sleepCalls = 0;
    int32_t awakeCalls = 0;
    uintptr_t arg = 0;
};

// The callbacks receive just an integer, so they report through this global. They run on another
// thread: read it after Inject has returned, or after WaitIdle when a late reply triggers the
// callback.
Observed gObserved;

nn::applet::AppletQueryReply SleepCallBack(uintptr_t arg)
{
    gObserved.sleepThread = std::this_thread::get_id();
    gObserved.arg = arg;
    ++gObserved.sleepCalls;
    return gObserved.reply;
}

void AwakeCallBack(uintptr_t)
{
    gObserved.awakeThread = std::this_thread::get_id();
    ++gObserved.awakeCalls;
}

class AppletTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // The global outlives a test, so without this the call counts and the chosen reply would
        // carry over into the next one.
        gObserved = Observed();
    }

    static void InstallCallbacks()
    {
        // The value 42 has no meaning of its own; the first test checks that it comes back as the
        // callback's argument.
        nn::applet::SetSleepQueryCallback(SleepCallBack, 42);
        nn::applet::SetAwakeCallback(AwakeCallBack, 0);
        // Registering is not enough: a sleep event injected before this call does not reach the
        // callback.
        nn::applet::Enable();
    }

    static void Inject(host::AppletEventType type, bool close = false)
    {
        host::AppletEvent event;
        event.type = type;
        event.close = close;
        host::Applet().Inject(event);
    }
};

TEST_F(AppletTest, SleepAnsweredLaterWaitsForTheReplyThenWakes)
{
    InstallCallbacks();
    Inject(host::AppletEventType::Sleep);
    EXPECT_EQ(gObserved.sleepCalls, 1);
    EXPECT_EQ(gObserved.arg, 42u);
    // The callback runs on a thread other than the one that injected the event.
    EXPECT_NE(gObserved.sleepThread, std::this_thread::get_id());
    EXPECT_TRUE(nn::applet::IsExpectedToReplySleepQuery());
    EXPECT_EQ(gObserved.awakeCalls, 0);

    nn::applet::ReplySleepQuery(nn::applet::REPLY_ACCEPT);
    EXPECT_FALSE(nn::applet::IsExpectedToReplySleepQuery());
    // The awake callback runs on the applet's thread, not inside ReplySleepQuery, so its count may
    // be read once that thread is idle.
    host::Applet().WaitIdle();
    EXPECT_EQ(gObserved.awakeCalls, 1);
    EXPECT_EQ(gObserved.awakeThread, gObserved.sleepThread);
    EXPECT_EQ(host::Applet().RepliedSleep(), 1);
    EXPECT_EQ(host::Applet().AwakeCalls(), 1);
    EXPECT_TRUE(nn::applet::detail::IsActive());
}

TEST_F(AppletTest, SleepAcceptedByTheCallbackWakesAtOnce)
{
    InstallCallbacks();
    gObserved.reply = nn::applet::REPLY_ACCEPT;
    Inject(host::AppletEventType::Sleep);
    EXPECT_FALSE(nn::applet::IsExpectedToReplySleepQuery());
    EXPECT_EQ(gObserved.awakeCalls, 1);
    // RepliedSleep counts answers given through ReplySleepQuery. Here the callback's own return
    // value settled the query, so the count stays 0, against 1 in the test above.
    EXPECT_EQ(host::Applet().RepliedSleep(), 0);
}

TEST_F(AppletTest, RejectedSleepNeverWakes)
{
    InstallCallbacks();
    gObserved.reply = nn::applet::REPLY_REJECT;
    Inject(host::AppletEventType::Sleep);
    // The second round refuses by the other route: the callback defers and ReplySleepQuery
    // rejects. Both routes add to RejectedSleep, which gives 2 for two queries.
    gObserved.reply = nn::applet::REPLY_LATER;
    Inject(host::AppletEventType::Sleep);
    nn::applet::ReplySleepQuery(nn::applet::REPLY_REJECT);
    host::Applet().WaitIdle();
    EXPECT_EQ(gObserved.awakeCalls, 0);
    EXPECT_EQ(host::Applet().RejectedSleep(), 2);
    EXPECT_EQ(host::Applet().SleepQueries(), 2);
}

TEST_F(AppletTest, SleepBeforeTheAppletIsEnabledReachesNoCallback)
{
    nn::applet::SetSleepQueryCallback(SleepCallBack, 0);
    // A callback is set but Enable has not been called, so the event must neither call it nor
    // leave a query waiting for an answer.
    Inject(host::AppletEventType::Sleep);
    EXPECT_EQ(gObserved.sleepCalls, 0);
    EXPECT_FALSE(nn::applet::IsExpectedToReplySleepQuery());
}

TEST_F(AppletTest, RemovedCallbacksAreNotCalled)
{
    InstallCallbacks();
    // A null callback removes the earlier one while the applet stays enabled.
    nn::applet::SetSleepQueryCallback(nullptr, 0);
    nn::applet::SetAwakeCallback(nullptr, 0);
    Inject(host::AppletEventType::Sleep);
    EXPECT_EQ(gObserved.sleepCalls, 0);
    EXPECT_EQ(gObserved.awakeCalls, 0);
}

TEST_F(AppletTest, HomeStaysPendingUntilCleared)
{
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    Inject(host::AppletEventType::Home);
    EXPECT_TRUE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_TRUE(nn::applet::detail::ProcessHomeButton());
    nn::applet::detail::WaitForStarting();
    // Neither ProcessHomeButton nor WaitForStarting takes the pending state away; it lasts until
    // ClearHomeButtonState.
    EXPECT_TRUE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());
    nn::applet::ClearHomeButtonState();
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_EQ(host::Applet().HomeProcessed(), 1);
}

TEST_F(AppletTest, HomeMenuCanOrderTheClose)
{
    // The close flag stands for the user choosing to close from the menu; it becomes a close order
    // once the button is processed.
    Inject(host::AppletEventType::Home, true);
    nn::applet::detail::ProcessHomeButton();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
}

TEST_F(AppletTest, PowerButtonResumesOrCloses)
{
    using nn::applet::detail::GetPowerButtonState;
    EXPECT_EQ(GetPowerButtonState(), nn::applet::detail::POWER_BUTTON_STATE_NONE);
    Inject(host::AppletEventType::Power);
    EXPECT_EQ(GetPowerButtonState(), nn::applet::detail::POWER_BUTTON_STATE_CLICK);
    // Processing uses up the click, so the state returns to NONE. Whether a close order follows
    // depends on the event's close flag, false here and true in the second round.
    nn::applet::ProcessPowerButton();
    EXPECT_EQ(GetPowerButtonState(), nn::applet::detail::POWER_BUTTON_STATE_NONE);
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());

    Inject(host::AppletEventType::Power, true);
    nn::applet::ProcessPowerButton();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
    EXPECT_EQ(host::Applet().PowerProcessed(), 2);
}

TEST_F(AppletTest, CloseOrderFromEachSource)
{
    Inject(host::AppletEventType::Close);
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
    // Reset withdraws the order, so that the next source is tested from a state without one.
    host::Applet().Reset();
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());

    host::RaiseCloseOrder();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
    host::Applet().Reset();

    // This source needs no event and no presented frame: the order shows as soon as the setting is
    // on.
    host::Config().closeAtLaunch = true;
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
}

TEST_F(AppletTest, CloseOrderAfterTheConfiguredFrameCount)
{
    // With a limit of 3, the order is absent after two presented frames and present after the
    // third.
    host::Config().frames = 3;
    host::OnFramePresented();
    host::OnFramePresented();
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());
    host::OnFramePresented();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
    EXPECT_EQ(host::PresentedFrames(), 3);
}

TEST_F(AppletTest, WakeUpByCancel)
{
    EXPECT_FALSE(nn::applet::IsReceivedWakeupByCancel());
    Inject(host::AppletEventType::WakeCancel);
    EXPECT_TRUE(nn::applet::IsReceivedWakeupByCancel());
}

TEST_F(AppletTest, SleepEnableIsCounted)
{
    nn::applet::DisableSleep();
    nn::applet::DisableSleep();
    // The count may go below zero: two disables take it from 0 to -2, and it takes two enables to
    // bring it back.
    EXPECT_EQ(host::Applet().SleepEnabledCount(), -2);
    nn::applet::EnableSleep();
    nn::applet::EnableSleep();
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
}

TEST_F(AppletTest, ScriptedEventsRunWhenTheirFrameIsPresented)
{
    InstallCallbacks();
    // The number before the colon is the count of presented frames at which the event runs; two
    // events may share a frame.
    WriteFile("input.txt", "0: sd remove\n"
                           "1: home\n"
                           "2: sleep\n"
                           "3: sd insert\n"
                           "3: close\n");
    std::string error;
    ASSERT_TRUE(host::LoadInputScript(Root() + "/input.txt", error)) << error;
    // Events of frame 0 take effect on loading, before a frame has been presented, so the card is
    // already gone here. The home event of frame 1 still waits.
    EXPECT_FALSE(nn::fs::IsSdmcInserted());
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    host::OnFramePresented();
    EXPECT_TRUE(nn::applet::IsExpectedToProcessHomeButton());
    EXPECT_EQ(gObserved.sleepCalls, 0);
    host::OnFramePresented();
    EXPECT_EQ(gObserved.sleepCalls, 1);
    EXPECT_TRUE(nn::applet::IsExpectedToReplySleepQuery());
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());
    // The third presented frame runs both events numbered 3, the card's return and the close
    // order.
    host::OnFramePresented();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
    EXPECT_TRUE(nn::fs::IsSdmcInserted());
}

TEST_F(AppletTest, PassByEventsGoToTheHandler)
{
    std::string received;
    // The handler writes to a local variable of this test, and has run by the time Inject returns.
    host::Applet().SetCecHandler([&](const std::string& file) { received = file; });
    host::AppletEvent event;
    event.type = host::AppletEventType::Cec;
    event.file = "incoming/hello.msg";
    host::Applet().Inject(event);
    EXPECT_EQ(received, "incoming/hello.msg");
}

TEST_F(AppletTest, CloseApplicationRunsTheShutdownHooksAndExitsWithZero)
{
    // The threadsafe style starts the test program afresh for the child process instead of just
    // forking it, which matters because the applet runs a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes if the child exits with code 0 and its error output contains the hook's text, so a
    // hook that is skipped fails the test as well.
    EXPECT_EXIT(
        {
            host::AddShutdownHook([] { std::fputs("hook ran", stderr); });
            if (nn::applet::PrepareToCloseApplication().IsSuccess()) {
                // If this returned, or the preparation failed, the child would reach the end of
                // the block without exiting and the test would fail.
                nn::applet::CloseApplication();
            }
        },
        ::testing::ExitedWithCode(0), "hook ran");
}

} // namespace

} // namespace AppletTest_cpp
