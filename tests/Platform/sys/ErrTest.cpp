/*
 * Runs each fatal call in a child process, since the call ends the process, and matches the exit
 * code and the text on stderr. The printed result packs the module above ten description bits with
 * the top bit set: 17 and 120 give 0x80004478.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "host/host.h"
#include "nn/err.h"
#include "support/HostTest.h"

namespace ErrTest_cpp {

namespace {

class ErrDeathTest : public HostTest {};

TEST_F(ErrDeathTest, FatalErrorPrintsTheResultAndExitsWith70)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(nn::err::ThrowFatalErr(nn::Result::MakeFailure(17, 120)), ::testing::ExitedWithCode(70),
                "fatal error: result 0x80004478 \\(module 17, description 120\\)");
}

TEST_F(ErrDeathTest, InternalErrorExitsWith71)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(nn::dbg::Break(nn::Result::MakeFailure(6, 3)), ::testing::ExitedWithCode(71),
                "internal error: result 0x80001803 \\(module 6, description 3\\)");
}

TEST_F(ErrDeathTest, TheInstalledHandlerSeesTheResultAndExitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe child reruns the test from its start, so it installs this handler too before
    // the fatal call.
    host::SetFatalHandler([](nn::Result result, int exitCode) {
        std::fprintf(stderr, "handler 0x%08X %d\n", result.GetPrintableBits(), exitCode);
    });
    EXPECT_EXIT(nn::err::ThrowFatalErr(nn::Result(0xC8A10BF0u)), ::testing::ExitedWithCode(70),
                "handler 0xC8A10BF0 70");
}

} // namespace

} // namespace ErrTest_cpp
