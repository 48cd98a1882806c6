// The fight course's music heard in the game's mix: the level starts
// exploring (soft), and as the thugs start attacking the hero it turns to
// combat (loud), not at once but on the next bar the music's tempo gives,
// counted from the music's first sample. Two runs of the script write
// byte-identical files.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GoldenText.h"
#include "MusicWav.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleFightMusicTest_cpp {

namespace {

using namespace musicwav;

constexpr unsigned int kFrames = 150;
// The first thug sees the hero and starts attacking between game frames 30
// and 40 (the fight course's trace shows it).
constexpr uint64_t kFightStartsBy = 40;

class SampleFightMusicTest : public HostTest {
protected:
    std::string Run(const std::string& name, std::vector<uint8_t>& wav)
    {
        const std::string path = Root() + "/" + name + ".wav";
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_FIGHT_COURSE_DIR + " --save " + Root() +
                                    "/" + name + "-save --system " + Root() + "/" + name + "-system --frames " +
                                    std::to_string(kFrames) + " --input " +
                                    goldentext::SourcePath("input/FightCourse.txt") + " --wav " + path + " 2>&1";
        const std::string output = CommandOutput(command);
        wav = ReadBytes(path);
        return output;
    }
};

TEST_F(SampleFightMusicTest, TheFightTurnsTheMusicToCombatOnTheNextBar)
{
    std::vector<uint8_t> first, second;
    const std::string output = Run("first", first);
    ASSERT_NE(output.find(std::to_string(kFrames) + " frames drawn"), std::string::npos) << output;
    Run("second", second);
    EXPECT_TRUE(first == second) << "two runs write the same file";

    const std::vector<int16_t> left = Left(first);
    const uint64_t start = FirstAbove(left, 0);
    ASSERT_LT(start, left.size()) << "no music";
    const uint64_t combat = FirstAbove(left, kCombatAbove, start);
    ASSERT_LT(combat, left.size()) << "the music never turns to combat";
    // Exploring sounds throughout its first bar, and never as loud.
    EXPECT_LT(FirstAbove(left, kExploreAbove, start), start + kBarSamples / samplesound::kMusicBeatsPerBar);
    ASSERT_GE(combat, start + kBarSamples) << "combat cut into the first bar";
    // The onset lies on a bar boundary, within one audio frame after it.
    const uint64_t bar = (combat - start) / kBarSamples;
    const uint64_t boundary = start + bar * kBarSamples;
    EXPECT_LT(combat - boundary, kAudioFrame)
        << "onset at sample " << combat << ", bar " << bar << " starts at " << boundary;
    // It is the first bar after the fight starts.
    const uint64_t fightStarts = SampleOfFrame(kFightStartsBy);
    EXPECT_LT(boundary, fightStarts + kBarSamples) << "not the next bar after the fight starts";
    // Up to that boundary the music is still exploring: nothing loud in the
    // audio frame before it.
    EXPECT_GE(FirstAbove(left, kCombatAbove, boundary - kAudioFrame), boundary);
}

} // namespace

} // namespace SampleFightMusicTest_cpp
