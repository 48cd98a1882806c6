/*
 * Feeds command lines to host::ParseOptions and checks the HostConfig, the result and the error
 * text that come back. All cases go through Parse, which turns a list of strings into the argc and
 * argv form. Single tests cover a full command line, an empty one and the help options. Three
 * parameterised suites run tables of arguments for the choice of clock, the choice of window and
 * the refusals.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

namespace ConfigTest_cpp {

namespace {

using host::HostConfig;

// Takes args by value because it adds to the list and hands out writable pointers into its
// strings. Those pointers die when this function returns, so whatever config or error keeps has to
// be a copy.
bool Parse(std::vector<std::string> args, HostConfig& config, std::string& error)
{
    // Stands in for the program name in argv[0]. It must go in before the pointers are collected,
    // since inserting moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "game");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    return host::ParseOptions(int(argv.size()), argv.data(), config, error);
}

TEST(ConfigTest, EveryOptionIsAcceptedAndStored)
{
    HostConfig c;
    std::string error;
    // Options and their values are separate arguments here; the form with an equals sign is
    // covered by the tables further down. An option added to the parser needs an entry here and a
    // check below.
    ASSERT_TRUE(Parse({"--rom",
                       "r",
                       "--save",
                       "s",
                       "--save-capacity",
                       "1000",
                       "--save-unformatted",
                       "--strict-save-limits",
                       "--strict-rom-limits",
                       "--sd",
                       "sd",
                       "--sd-capacity",
                       "2000",
                       "--album-max",
                       "30",
                       "--system",
                       "sys",
                       "--no-cec",
                       "--lang",
                       "9",
                       "--coins",
                       "300",
                       "--app-mem",
                       "64",
                       "--frames",
                       "600",
                       "--close-at-launch",
                       "--clock",
                       "real",
                       "--date",
                       "2013-05-06T07:08:09",
                       "--input",
                       "in.txt",
                       "--gpu",
                       "record",
                       "--gpu-strict",
                       "--dump-frames",
                       "df",
                       "--dump-every",
                       "5",
                       "--dump-from",
                       "7",
                       "--dump-cmdlists",
                       "dc",
                       "--slider",
                       "0.5",
                       "--wav",
                       "out.wav",
                       "--audio-pace",
                       "free",
                       "--sound-mode",
                       "2",
                       "--no-audio",
                       "--fx",
                       "off",
                       "--movie-placeholder",
                       "2.5",
                       "--y2r-async",
                       "--fault",
                       "pl:use",
                       "--fault",
                       "fs:save:write:desc=210",
                       "--thread-stack-min",
                       "512",
                       "--log",
                       "debug",
                       "--log-file",
                       "log.txt",
                       "--headless"},
                      c, error))
        << error;
    EXPECT_EQ(c.romDir, "r");
    EXPECT_EQ(c.saveDir, "s");
    EXPECT_EQ(c.saveCapacity, 1000u);
    EXPECT_TRUE(c.saveUnformatted);
    EXPECT_TRUE(c.strictSaveLimits);
    EXPECT_TRUE(c.strictRomLimits);
    EXPECT_EQ(c.sdDir, "sd");
    EXPECT_EQ(c.sdCapacity, 2000u);
    EXPECT_EQ(c.albumMax, 30);
    EXPECT_EQ(c.systemDir, "sys");
    EXPECT_TRUE(c.noCec);
    EXPECT_EQ(c.language, 9);
    EXPECT_EQ(c.coins, 300);
    EXPECT_EQ(c.appMemMiB, 64u);
    EXPECT_EQ(c.frames, 600);
    EXPECT_TRUE(c.closeAtLaunch);
    // The command line also has --frames 600, which alone would select the virtual clock, so this
    // shows that the explicit --clock real wins.
    EXPECT_EQ(c.clock, host::ClockMode::Real);
    EXPECT_EQ(c.date, "2013-05-06T07:08:09");
    EXPECT_EQ(c.inputFile, "in.txt");
    EXPECT_EQ(c.gpuMode, "record");
    EXPECT_TRUE(c.gpuStrict);
    EXPECT_EQ(c.dumpFramesDir, "df");
    EXPECT_EQ(c.dumpEvery, 5);
    EXPECT_EQ(c.dumpFrom, 7);
    EXPECT_EQ(c.dumpCmdlistsDir, "dc");
    EXPECT_FLOAT_EQ(c.slider, 0.5f);
    EXPECT_EQ(c.wavFile, "out.wav");
    EXPECT_EQ(c.audioPace, "free");
    EXPECT_EQ(c.soundMode, 2);
    // --no-audio turns off a field that is true by default, so the check is for false.
    EXPECT_FALSE(c.audioDevice);
    EXPECT_FALSE(c.fx);
    EXPECT_DOUBLE_EQ(c.moviePlaceholderSeconds, 2.5);
    EXPECT_TRUE(c.y2rAsync);
    // --fault may be repeated, and each use appends in command line order. The equals sign inside
    // the second value stays part of it, because the value is an argument of its own.
    EXPECT_EQ(c.faults, (std::vector<std::string>{"pl:use", "fs:save:write:desc=210"}));
    EXPECT_EQ(c.threadStackMinKiB, 512u);
    EXPECT_EQ(c.logLevel, "debug");
    EXPECT_EQ(c.logFile, "log.txt");
    // --headless is only shown to be accepted in this test; its effect on the window is checked in
    // ConfigWindowTest.
    EXPECT_FALSE(c.helpRequested);
}

TEST(ConfigTest, NoOptionsKeepTheDefaults)
{
    HostConfig c;
    std::string error;
    // Only the program name is passed, so argc is 1, and that counts as success.
    ASSERT_TRUE(Parse({}, c, error));
    EXPECT_EQ(c.saveDir, "./save");
    EXPECT_EQ(c.systemDir, "./system");
    EXPECT_TRUE(c.sdDir.empty());
    EXPECT_EQ(c.language, 1);
    EXPECT_EQ(c.appMemMiB, 128u);
    // -1 means that no frame count was given, which is also why the clock below stays real.
    EXPECT_EQ(c.frames, -1);
    EXPECT_EQ(c.clock, host::ClockMode::Real);
    EXPECT_EQ(c.gpuMode, host::kGpuModeSoft);
    EXPECT_TRUE(c.audioDevice);
    EXPECT_EQ(c.soundMode, nn::snd::OUTPUT_MODE_STEREO);
    EXPECT_EQ(c.threadStackMinKiB, 256u);
}

// One command line and the clock it must lead to.
struct ClockCase {
    std::vector<std::string> args;
    host::ClockMode clock;
};

class ConfigClockTest : public ::testing::TestWithParam<ClockCase> {};

// The clock depends on two options: --frames switches it to virtual, but a --clock given anywhere
// on the line decides it.
TEST_P(ConfigClockTest, FramesSelectTheVirtualClockUnlessAClockIsGiven)
{
    HostConfig c;
    std::string error;
    ASSERT_TRUE(Parse(GetParam().args, c, error)) << error;
    EXPECT_EQ(c.clock, GetParam().clock);
}

// The second row puts --clock before --frames and the third puts it after, and both expect the
// real clock. A parser that simply set the clock on meeting --frames would fail the second row,
// where the explicit choice comes first.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigClockTest,
                         ::testing::Values(ClockCase{{"--frames", "10"}, host::ClockMode::Virtual},
                                           ClockCase{{"--clock", "real", "--frames", "10"}, host::ClockMode::Real},
                                           ClockCase{{"--frames=10", "--clock=real"}, host::ClockMode::Real},
                                           ClockCase{{"--clock", "virtual"}, host::ClockMode::Virtual}));

// One command line with the window mode and scale it must lead to.
struct WindowCase {
    std::vector<std::string> args;
    host::WindowMode window;
    int scale;
};

class ConfigWindowTest : public ::testing::TestWithParam<WindowCase> {};

// Counted and dumped runs are headless unless the window is asked for.
TEST_P(ConfigWindowTest, TheWindowIsAutomaticUnlessTheRunIsCountedOrDumped)
{
    HostConfig c;
    std::string error;
    ASSERT_TRUE(Parse(GetParam().args, c, error)) << error;
    EXPECT_EQ(c.window, GetParam().window);
    EXPECT_EQ(c.windowScale, GetParam().scale);
}

// Without options the mode is Auto and the scale 2. An explicit --window beats the Off that
// --frames would bring, and of --no-window followed by --window the later one wins. The scale is
// stored even when the window is off, as the row with --headless and 8 shows.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigWindowTest,
                         ::testing::Values(WindowCase{{}, host::WindowMode::Auto, 2},
                                           WindowCase{{"--frames", "10"}, host::WindowMode::Off, 2},
                                           WindowCase{{"--dump-frames", "d"}, host::WindowMode::Off, 2},
                                           WindowCase{
                                               {"--window", "--frames", "10", "--scale", "3"}, host::WindowMode::On, 3},
                                           WindowCase{{"--no-window"}, host::WindowMode::Off, 2},
                                           WindowCase{{"--headless", "--scale=8"}, host::WindowMode::Off, 8},
                                           WindowCase{{"--no-window", "--window"}, host::WindowMode::On, 2}));

// A command line that must fail. errorPart is only a piece of the message, so the wording around
// it can change without breaking the case.
struct BadCase {
    std::vector<std::string> args;
    const char* errorPart;
};

class ConfigErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigErrorTest, BadOptionsAreRefusedWithAReason)
{
    HostConfig c;
    std::string error;
    // A refusal has two parts: the result is false and error names the offending option or value.
    EXPECT_FALSE(Parse(GetParam().args, c, error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
}

// The rows cover unknown names, a missing value, a stray argument, a value given to a plain switch
// and values that are malformed or out of range. Some sit right at a limit: --scale refuses 0 and
// 9, while 8 is accepted in the window table. "10x" shows that a number must use up the whole
// text, and "2000-02-30" that a date is checked against the calendar and not just for its shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigErrorTest,
    ::testing::Values(
        BadCase{{"--bogus"}, "unknown option '--bogus'"}, BadCase{{"-r", "dir"}, "unknown option '-r'"},
        BadCase{{"--rom"}, "'--rom' needs a value"}, BadCase{{"rom"}, "unexpected argument 'rom'"},
        BadCase{{"--headless=1"}, "takes no value"}, BadCase{{"--lang", "x"}, "invalid value 'x'"},
        BadCase{{"--lang", "-1"}, "invalid value '-1'"}, BadCase{{"--frames", "10x"}, "invalid value '10x'"},
        BadCase{{"--app-mem", "32"}, "invalid value '32'"}, BadCase{{"--app-mem", "512"}, "invalid value '512'"},
        BadCase{{"--clock", "manual"}, "invalid value 'manual'"},
        BadCase{{"--date", "2000-02-30"}, "invalid value '2000-02-30'"},
        BadCase{{"--gpu", "vulkan"}, "invalid value 'vulkan'"}, BadCase{{"--slider", "1.5"}, "invalid value '1.5'"},
        BadCase{{"--sound-mode", "3"}, "invalid value '3'"}, BadCase{{"--fx", "yes"}, "invalid value 'yes'"},
        BadCase{{"--rom", ""}, "invalid value ''"}, BadCase{{"--thread-stack-min", "4"}, "invalid value '4'"},
        BadCase{{"--scale", "0"}, "invalid value '0'"}, BadCase{{"--scale", "9"}, "invalid value '9'"},
        BadCase{{"--window=1"}, "takes no value"}, BadCase{{"--save-capacity", "0"}, "invalid value '0'"}));

TEST(ConfigTest, HelpIsRecordedAndUsageNamesEveryOption)
{
    HostConfig c;
    std::string error;
    // Asking for help is a successful parse that only sets a flag; acting on it is left to the
    // caller.
    ASSERT_TRUE(Parse({"--help"}, c, error));
    EXPECT_TRUE(c.helpRequested);
    EXPECT_FALSE(c.helpKeysRequested);
    // This parses into the same config again. The flag was checked to be false just before, so it
    // can only have been set by --help-keys.
    ASSERT_TRUE(Parse({"--help-keys"}, c, error));
    EXPECT_TRUE(c.helpKeysRequested);
    const std::string usage = host::Usage();
    // The list is written by hand and holds a selection of the options, so a new option is not
    // checked against the usage text until its name is added here.
    for (const char* name : {"--rom", "--frames", "--clock", "--fault", "--thread-stack-min", "--window", "--no-window",
                             "--scale", "--help-keys"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
}

} // namespace

} // namespace ConfigTest_cpp
