// The sample game's music heard in the game's mix, over the fight's script
// (input/SampleGameFight.txt): silent through the front end, the level
// starts exploring (soft) once it is in play; as the hero walks through
// the yard's gate the music turns to combat (loud), not at once but on the
// next bar the music's tempo gives, counted from the music's first sample.
// (Unlike the fight course's, two runs' files differ a little: the level's
// first frames follow the real time its packages take to load.)
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GoldenText.h"
#include "MusicWav.h"
#include "SampleFrontEndFrames.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleGameMusicTest_cpp {

namespace {

using namespace musicwav;

// The level is in play well before he moves at frame 820; he walks into
// the gate's zone between these game frames (the fight's trace shows it).
constexpr uint64_t kHeroMoves = 820;
constexpr uint64_t kGateFrom = 830;
constexpr uint64_t kGateBy = 840;
constexpr unsigned kFrames = 960;

class SampleGameMusicTest : public HostTest {
protected:
    std::string Run(const std::string& name, std::vector<uint8_t>& wav)
    {
        const std::string path = Root() + "/" + name + ".wav";
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_SAMPLE_ROM_DIR + " --save " + Root() +
                                    "/" + name + "-save --system " + Root() + "/" + name + "-system --frames " +
                                    std::to_string(kFrames) + " --input " +
                                    goldentext::SourcePath("input/SampleGameFight.txt") + " --wav " + path + " 2>&1";
        const std::string output = CommandOutput(command);
        wav = ReadBytes(path);
        return output;
    }
};

TEST_F(SampleGameMusicTest, TheLevelExploresAndTheYardsGateTurnsItToCombatOnTheNextBar)
{
    std::vector<uint8_t> wav;
    const std::string output = Run("run", wav);
    ASSERT_NE(output.find(std::to_string(kFrames) + " frames drawn"), std::string::npos) << output;

    const std::vector<int16_t> left = Left(wav);
    const uint64_t start = FirstAbove(left, 0);
    ASSERT_LT(start, left.size()) << "no music";
    // Nothing sounds through the front end; the music is playing before he
    // moves.
    EXPECT_GE(start, SampleOfFrame(kSampleFrontEndFrames));
    EXPECT_LT(start, SampleOfFrame(kHeroMoves));
    // Exploring sounds throughout its first bar, and never as loud.
    EXPECT_LT(FirstAbove(left, kExploreAbove, start), start + kBarSamples / samplesound::kMusicBeatsPerBar);
    const uint64_t combat = FirstAbove(left, kCombatAbove, start);
    ASSERT_LT(combat, left.size()) << "the music never turns to combat";
    // Not before he reaches the gate, on a bar boundary (within one audio
    // frame after it), the first after he walks through.
    EXPECT_GE(combat, SampleOfFrame(kGateFrom));
    const uint64_t bar = (combat - start) / kBarSamples;
    const uint64_t boundary = start + bar * kBarSamples;
    EXPECT_LT(combat - boundary, kAudioFrame)
        << "onset at sample " << combat << ", bar " << bar << " starts at " << boundary;
    EXPECT_LT(boundary, SampleOfFrame(kGateBy) + kBarSamples) << "not the next bar after he reaches the gate";
    // Up to that boundary the music is still exploring.
    EXPECT_GE(FirstAbove(left, kCombatAbove, boundary - kAudioFrame), boundary);
}

} // namespace

} // namespace SampleGameMusicTest_cpp
