/*
 * Checks the system tick against the test clock, which the test advances by hand, and the
 * conversion of ticks to time spans.
 */
#include <gtest/gtest.h>

#include "host/host.h"
#include "nn/os.h"
#include "nn/svc.h"
#include "support/HostTest.h"

namespace TickTest_cpp {

namespace {

class TickTest : public HostTest {};

TEST_F(TickTest, OneSecondIsTheTickFrequency)
{
    const int64_t start = nn::os::Tick::GetSystemCurrent();
    Clock().AdvanceNs(1000000000);
    EXPECT_EQ(nn::os::Tick::GetSystemCurrent() - start, 268111856);
    EXPECT_EQ(nn::svc::GetSystemTick(), nn::os::Tick::GetSystemCurrent().GetValue());
}

TEST_F(TickTest, TicksConvertToTimeSpans)
{
    EXPECT_EQ(nn::os::Tick(268111856).ToTimeSpan().GetMilliSeconds(), 1000);
    // A year is about 8.5e15 ticks; multiplying that by 1e9 before dividing would overflow 64
    // bits.
    EXPECT_EQ(nn::os::Tick(268111856LL * 3600 * 24 * 365).ToTimeSpan().GetNanoSeconds(),
              1000000000LL * 3600 * 24 * 365);
}

} // namespace

} // namespace TickTest_cpp
