/*
 * Checks the shutdown hooks and the stored exit code of the host.
 */
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "support/HostTest.h"

namespace ShutdownTest_cpp {

namespace {

class ShutdownTest : public HostTest {};

TEST_F(ShutdownTest, HooksRunOnceInReverseOrder)
{
    // The last hook added runs first. b adds c while running, and c goes ahead of the waiting a,
    // giving "bca"; the second run finds nothing left.
    std::string order;
    host::AddShutdownHook([&] { order += 'a'; });
    host::AddShutdownHook([&] {
        order += 'b';
        host::AddShutdownHook([&] { order += 'c'; });
    });
    host::RunShutdownHooks();
    host::RunShutdownHooks();
    EXPECT_EQ(order, "bca");
}

TEST_F(ShutdownTest, ExitCodeIsWhatWasSet)
{
    EXPECT_EQ(host::ExitCode(), 0);
    host::SetExitCode(3);
    EXPECT_EQ(host::ExitCode(), 3);
}

} // namespace

} // namespace ShutdownTest_cpp
