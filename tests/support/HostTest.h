// Fixture for tests of code that uses the platform services: temporary ROM,
// save, SD and system folders and a manual clock, torn down after each test.
// Override Options() to map the memory regions or change the folders.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"

// Hands the test thread's failures on to gtest with the thread marked as
// allocating from the system: gtest keeps what it records until it prints
// the results, and a fixture's engine heap is unmapped before that.
class SystemAllocationReporter : public ::testing::internal::HasNewFatalFailureHelper {
public:
    void ReportTestPartResult(const ::testing::TestPartResult& result) override;
};

class HostTest : public ::testing::Test {
protected:
    virtual host::TestOptions Options() const { return {}; }
    void SetUp() override;
    void TearDown() override;

    host::ManualClock& Clock() { return host::TestClock(); }
    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
    // Installed for the test's thread from SetUp to the end of TearDown.
    std::optional<SystemAllocationReporter> mReporter;
};
