#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "host/host.h"
#include "nn/os.h"
#include "support/HostTest.h"

namespace ClockTest_cpp {

namespace {

constexpr int64_t kMs = 1000000;

class ClockTest : public HostTest {};

TEST_F(ClockTest, ManualClockLogsSleepsAndAdvancesByThem)
{
    Clock().SetTicks(1000);
    Clock().SleepFor(6 * kMs);
    for (int i = 0; i < 3; ++i) {
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMicroSeconds(300));
    }
    EXPECT_EQ(Clock().Sleeps(), (std::vector<int64_t>{6 * kMs, 300000, 300000, 300000}));
    EXPECT_EQ(Clock().Ticks(), 1000 + host::NsToTicks(6 * kMs + 900000));
    Clock().ClearSleeps();
    EXPECT_TRUE(Clock().Sleeps().empty());
}

TEST_F(ClockTest, ManualClockMovesOnlyWhenDriven)
{
    const int64_t before = nn::os::Tick::GetSystemCurrent();
    RunOnThread([] {});
    EXPECT_EQ(nn::os::Tick::GetSystemCurrent().GetValue(), before);
    Clock().AdvanceNs(10 * kMs);
    EXPECT_EQ(nn::os::Tick::GetSystemCurrent() - before, host::NsToTicks(10 * kMs));
}

TEST_F(ClockTest, ManualClockRecordsSleepsOfEveryThread)
{
    RunOnThread([] { nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(5)); });
    EXPECT_EQ(Clock().Sleeps(), std::vector<int64_t>{5 * kMs});
    EXPECT_EQ(Clock().Ticks(), host::NsToTicks(5 * kMs));
}

TEST_F(ClockTest, VirtualClockAdvancesOnlyByMainThreadSleeps)
{
    auto clock = std::make_shared<host::VirtualClock>();
    host::SetClock(clock);
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromSeconds(2));
    EXPECT_EQ(clock->Nanoseconds(), 2000000000);
    RunOnThread([] { nn::os::Thread::Sleep(nn::os::TimeSpan::FromMicroSeconds(100)); });
    EXPECT_EQ(clock->Nanoseconds(), 2000000000);
    EXPECT_EQ(nn::os::Tick::GetSystemCurrent().GetValue(), 2 * nn::os::kTickFrequency);
}

// A worker pacing itself by a long sleep keeps up with frames that pass
// faster than real time: its sleep ends once virtual time has moved on as
// far, long before its span of real time (a main-thread second of virtual
// time gives up a millisecond of real time).
TEST_F(ClockTest, VirtualClockEndsAWorkersSleepOnceVirtualTimeHasMovedOnAsFar)
{
    constexpr int64_t kWorkerSleepSeconds = 60;
    // Main-thread seconds before the worker wakes, far fewer than the
    // thousand a second of its sleep in real time would take.
    constexpr uint32_t kAdvancesAtMost = 1000;
    auto clock = std::make_shared<host::VirtualClock>();
    host::SetClock(clock);
    std::atomic<bool> woke{false};
    struct Work {
        std::atomic<bool>* woke;
    } work{&woke};
    nn::os::Thread worker;
    worker.Start(
        [](void* arg) {
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromSeconds(kWorkerSleepSeconds));
            static_cast<Work*>(arg)->woke->store(true);
        },
        &work, 0, 16 * 1024, 16);
    uint32_t advances = 0;
    while (!woke.load() && advances < kAdvancesAtMost) {
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromSeconds(1));
        ++advances;
    }
    worker.Join();
    worker.Finalize();
    EXPECT_LT(advances, kAdvancesAtMost);
    EXPECT_GE(clock->Nanoseconds(), kWorkerSleepSeconds * 1000 * kMs);
}

TEST_F(ClockTest, VirtualClockAdvanceOnlyMovesTheVirtualClock)
{
    host::VirtualClockAdvance(16 * kMs);
    EXPECT_EQ(Clock().Ticks(), 0);

    auto clock = std::make_shared<host::VirtualClock>();
    host::SetClock(clock);
    host::VirtualClockAdvance(16 * kMs);
    host::VirtualClockAdvance(17 * kMs);
    // Virtual time moves by the whole ticks of each span.
    EXPECT_EQ(clock->Ticks(), host::NsToTicks(16 * kMs) + host::NsToTicks(17 * kMs));
    EXPECT_EQ(host::NsToTicks(clock->Nanoseconds()), clock->Ticks());
}

TEST_F(ClockTest, ConfiguredClockFollowsTheClockMode)
{
    host::Config().clock = host::ClockMode::Virtual;
    host::SetClock(nullptr);
    EXPECT_NE(host::GetClock().AsVirtual(), nullptr);
    host::Config().clock = host::ClockMode::Real;
    host::SetClock(nullptr);
    EXPECT_EQ(host::GetClock().AsVirtual(), nullptr);
}

TEST(RealClockTest, StartsNearZeroAndNeverGoesBack)
{
    host::RealClock clock;
    const int64_t first = clock.Ticks();
    EXPECT_LT(first, nn::os::kTickFrequency);
    EXPECT_GE(clock.Ticks(), first);
}

TEST(TickConversionTest, OneSecondIsTheTickFrequency)
{
    EXPECT_EQ(host::NsToTicks(1000000000), nn::os::kTickFrequency);
    EXPECT_EQ(host::TicksToNs(nn::os::kTickFrequency), 1000000000);
    EXPECT_EQ(host::TicksToNs(host::NsToTicks(86400LL * 1000000000)), 86400LL * 1000000000);
    EXPECT_EQ(host::NsToTicks(3), 0);
}

} // namespace

} // namespace ClockTest_cpp
