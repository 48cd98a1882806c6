// The game program as a newcomer meets it: an option it cannot work with
// is refused at start-up with one line and exit code 2, before anything
// runs; a headless run says nothing of the sample logics' doings at the
// default log level and ends by saying how to see and hear it.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/HostTest.h"

namespace GameOptionsTest_cpp {

namespace {

constexpr int kRefusedExitCode = 2;

struct Outcome {
    std::string output;
    int exitCode = -1;
};

Outcome RunCommand(const std::string& command)
{
    Outcome outcome;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        outcome.output += line;
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

size_t Lines(const std::string& text)
{
    size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

class GameOptionsTest : public HostTest {
protected:
    // The options after the game's own save and system folders; a run that
    // is not refused stops after that many frames.
    Outcome Game(const std::string& options, unsigned int frames = 2) const
    {
        return RunCommand(std::string(GAME_BINARY) + " --save " + Root() + "/save --system " + Root() + "/system --frames " +
                   std::to_string(frames) + " " + options);
    }

    std::string File(const char* name) const
    {
        const std::string path = Root() + "/" + name;
        std::ofstream(path) << "not a folder\n";
        return path;
    }
};

TEST_F(GameOptionsTest, AnOptionTheGameCannotWorkWithIsRefusedWithOneLine)
{
    const std::string file = File("plain.txt");
    const std::string emptyRom = Root() + "/rom";
    struct Case {
        std::string options;
        const char* saying;
    };
    const Case cases[] = {
        {"--save " + file, "is a file"},
        {"--save-capacity 0", "invalid value '0' for option '--save-capacity'"},
        {"--input " + Root(), "is a folder"},
        {"--wav " + file + "/out.wav", "cannot write"},
        {"--dump-frames " + file + "/frames", "cannot make the folder"},
        {"--rom " + file, "is a file"},
        {"--rom " + Root() + "/none", "does not exist"},
        {"--rom " + emptyRom, "has no Data/Main.pak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome outcome = Game(c.options);
        EXPECT_EQ(outcome.exitCode, kRefusedExitCode) << outcome.output;
        EXPECT_EQ(Lines(outcome.output), 1u) << outcome.output;
        EXPECT_EQ(outcome.output.rfind("game: ", 0), 0u) << outcome.output;
        EXPECT_NE(outcome.output.find(c.saying), std::string::npos) << outcome.output;
    }
}

TEST_F(GameOptionsTest, AHeadlessRunKeepsTheSampleLogicsQuietAndSaysHowToSeeAndHearIt)
{
    // Long enough for the sample game's level to load and its objects to start.
    constexpr unsigned int kFrames = 45;
    const Outcome outcome = Game("", kFrames);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("Sample"), std::string::npos) << outcome.output;
    const size_t last = outcome.output.rfind("game: ");
    ASSERT_NE(last, std::string::npos) << outcome.output;
    const std::string hint = outcome.output.substr(last);
    for (const char* named : {"--dump-frames DIR", "--wav FILE", "window"})
        EXPECT_NE(hint.find(named), std::string::npos) << hint;
}

} // namespace

} // namespace GameOptionsTest_cpp
