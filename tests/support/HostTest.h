// Fixture for tests of code that uses the platform services: temporary ROM,
// save, SD and system folders and a manual clock, torn down after each test.
// Override Options() to map the memory regions or change the folders.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "host/host.h"

class HostTest : public ::testing::Test {
protected:
    virtual host::TestOptions Options() const { return {}; }
    void SetUp() override;
    void TearDown() override;

    host::ManualClock& Clock() { return host::TestClock(); }
    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
};
