// What the game tells as it plays is printed at --log info and debug only.
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host_runtime.h"
#include "support/HostTest.h"

namespace LogTest_cpp {

namespace {

using LogTest = HostTest;

TEST_F(LogTest, InfoLinesArePrintedOnlyAtInfoAndBelow)
{
    struct Case {
        const char* level;
        bool printed;
    };
    constexpr Case kCases[] = {
        {"off", false}, {"error", false}, {"warn", false}, {"info", true}, {"debug", true}};
    for (const Case& c : kCases) {
        host::Config().logLevel = c.level;
        testing::internal::CaptureStderr();
        host::LogInfo("crate %d landed", 2);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, c.printed ? "crate 2 landed\n" : "") << c.level;
    }
}

} // namespace

} // namespace LogTest_cpp
