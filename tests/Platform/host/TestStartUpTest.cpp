/*
 * Checks the start-up and shut-down pair that tests rely on: folders, configuration and clock are
 * set up by TestStartUp and undone by TestShutDown, so each start here is matched by a shut-down.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "nn/os.h"

namespace TestStartUpTest_cpp {

namespace {

namespace fs = std::filesystem;

TEST(TestStartUpTest, MakesTemporaryFoldersAndRemovesThem)
{
    const std::string root = host::TestStartUp();
    const host::HostConfig& config = host::Config();
    EXPECT_TRUE(fs::is_directory(root));
    for (const std::string& dir : {config.romDir, config.saveDir, config.sdDir, config.systemDir}) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        // The path must begin with root, so that removing root takes this folder with it.
        EXPECT_EQ(dir.rfind(root, 0), 0u) << dir;
    }
    EXPECT_EQ(config.clock, host::ClockMode::Manual);
    // Comparing addresses shows that the clock in use is the test clock itself.
    EXPECT_EQ(&host::GetClock(), &host::TestClock());
    EXPECT_EQ(nn::os::GetHeapSize(), 0u);
    host::TestShutDown();
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(host::Config().romDir.empty());
}

TEST(TestStartUpTest, OptionsLeaveOutTheCardAndTheSaveFormat)
{
    host::TestOptions options;
    options.withSd = false;
    options.formatSave = false;
    host::TestStartUp(options);
    // An empty folder name stands for no card.
    EXPECT_TRUE(host::Config().sdDir.empty());
    EXPECT_TRUE(host::Config().saveUnformatted);
    host::TestShutDown();
}

TEST(TestStartUpTest, EachStartUpGetsFreshFoldersAndAFreshClock)
{
    const std::string first = host::TestStartUp();
    // Moves the clock off zero, so that the 0 ticks below prove a reset.
    host::TestClock().AdvanceNs(1000000);
    host::TestShutDown();
    const std::string second = host::TestStartUp();
    EXPECT_NE(first, second);
    EXPECT_EQ(host::GetClock().Ticks(), 0);
    host::TestShutDown();
}

} // namespace

} // namespace TestStartUpTest_cpp
