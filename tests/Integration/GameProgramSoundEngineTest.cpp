// The game program plays through its own sound engine: its symbols hold the
// sound engine's entry points and its audio thread, and none of the
// recording doubles the test programs hear the audio layer through.
#include <string>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"

namespace GameProgramSoundEngineTest_cpp {

namespace {

TEST(GameProgramSoundEngineTest, TheGameLinksTheSoundEngineAndNoDouble)
{
    const std::string symbols = CommandOutput(std::string("nm -C ") + GAME_BINARY);
    ASSERT_FALSE(symbols.empty()) << "nm lists the game program";
    const char* const linked[] = {"SE::EngineEntryPoints()", "CSeAudioThread::EventMgrThreadFunc",
                                  "ADSoundEngine::Install"};
    for (const char* name : linked)
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
    const char* const doubles[] = {"SoundEngineRecorder", "StreamMgrRecorder", "AudioInputPluginRecorder",
                                   "SoundEngineStandIn",  "StreamMgrStandIn",  "AudioInputPluginStandIn"};
    for (const char* name : doubles)
        EXPECT_EQ(symbols.find(name), std::string::npos) << name;
}

} // namespace

} // namespace GameProgramSoundEngineTest_cpp
