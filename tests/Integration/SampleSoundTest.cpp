// The sample street heard: the game program runs headless on the virtual clock
// for 240 frames (8 s) with --wav, its sound engine's frames paced by the
// game's (each frame's sound is mixed before the frame ends). The statue hums from its Init on (a loop
// at its crown, on the right of the upper view, which listens), rings its
// bow's chime at 1, 4 and 7 s, and the two crates thud on their first
// contact, on the left, about a second after their drop.
// - The written file is cut into windows of 100 ms (from frame
//   floor(n * rate / 10) up to the next window's), and each channel's level
//   (the root mean square of its 16-bit samples) is compared with the
//   approved profile tests/Integration/golden/SampleSoundProfile.txt. A run
//   that differs leaves its profile in SampleSoundProfile.actual.txt in the
//   test's working folder; to approve a deliberate change, listen to the
//   run's WAV, check that profile and copy it over the golden file.
// - The chimes start within one audio frame of where the statue's own
//   timing puts them: 1, 4 and 7 s after its hum starts, as it comes in.
// - The street's bells, a streamed sound, start with the hum (their start
//   comes with their sample, so they wait for no read), and each later
//   bell, read from the stream, strikes on its time within a window of
//   20 ms.
// - Two runs of the same input write identical files.
// - On the hero's fifth course (its own ROM) the hero's first steps, as he
//   is switched on at his spawn point, play his course's footstep. Driven by
//   the course's input script, his steps are heard while he walks, a step
//   every half stride, nothing while he stands, and his jump on the spot
//   once, as he lands.
// - Many short runs with sound, a few side by side, all end by themselves.
// - In a window (SDL's offscreen video driver) with no audio device to open
//   (an audio driver that does not exist), the game says so once and runs
//   its frames to the end; the DSP mixes on, so the WAV still hears the
//   street. Where ALSA finds no sound card, its library's own error lines
//   stay silent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "Gamelogic/Sample/SampleStatue.h"
#include "GoldenText.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleSoundTest_cpp {

namespace {

constexpr unsigned int kFrames = 240;
constexpr const char* kGolden = "golden/SampleSoundProfile.txt";
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kDspRate = 32728;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kWindowsPerSecond = 10;
// Samples of one audio frame of the DSP.
constexpr uint64_t kAudioFrame = 160;
// On one machine the run is exact (identical files, below); across
// compilers and C libraries the media's synthesis (sin, exp) and the mix's
// float gains may round differently, by a few units in a sample. A level
// may part from the approved one by 2 % plus 8 units (about -72 dB of full
// scale); a sound that starts a frame early or late (33 ms, a third of a
// window) moves far more than that.
constexpr double kRelativeTolerance = 0.02;
constexpr double kAbsoluteTolerance = 8.0;
// The statue's hum never falls below this level in either channel, falling
// off as it does over its distance to the listener.
constexpr int kHumFloor = 120;
// The windows the bells are listened for in: 20 ms, fine enough to tell
// their overtones apart.
constexpr uint64_t kBellWindow = kDspRate / 50;
// The bows in 8 s, and the crates.
constexpr size_t kBows = 3;
constexpr size_t kCrates = 2;

struct Level {
    int left = 0;
    int right = 0;
};

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The samples of the WAV's data, interleaved left and right.
std::vector<int16_t> Samples(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> samples;
    for (size_t at = kHeaderBytes; at + 1 < wav.size(); at += 2)
        samples.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    return samples;
}

std::vector<Level> Profile(const std::vector<int16_t>& samples)
{
    const uint64_t frames = samples.size() / kChannels;
    std::vector<Level> levels;
    for (uint64_t window = 0;; ++window) {
        const uint64_t first = window * kDspRate / kWindowsPerSecond;
        const uint64_t end = (window + 1) * kDspRate / kWindowsPerSecond;
        if (end > frames)
            return levels;
        double sums[kChannels] = {};
        for (uint64_t frame = first; frame < end; ++frame)
            for (uint32_t channel = 0; channel < kChannels; ++channel) {
                const double sample = samples[frame * kChannels + channel];
                sums[channel] += sample * sample;
            }
        const double count = double(end - first);
        levels.push_back(
            Level{int(std::lround(std::sqrt(sums[0] / count))), int(std::lround(std::sqrt(sums[1] / count)))});
    }
}

std::string ProfileText(const std::vector<Level>& levels)
{
    std::ostringstream text;
    text << "# window of 100 ms, then the RMS level of the left and the right channel\n";
    for (size_t window = 0; window < levels.size(); ++window)
        text << window << ' ' << levels[window].left << ' ' << levels[window].right << '\n';
    return text.str();
}

std::vector<Level> ParseProfile(const std::string& text)
{
    std::vector<Level> levels;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        size_t window = 0;
        Level level;
        fields >> window >> level.left >> level.right;
        levels.push_back(level);
    }
    return levels;
}

bool Near(int actual, int golden)
{
    return std::abs(actual - golden) <= kAbsoluteTolerance + kRelativeTolerance * golden;
}

bool ProfilesMatch(const std::string& actual, const std::string& golden)
{
    const std::vector<Level> a = ParseProfile(actual);
    const std::vector<Level> g = ParseProfile(golden);
    if (a.size() != g.size() || a.empty())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i].left, g[i].left) || !Near(a[i].right, g[i].right))
            return false;
    return true;
}

// Where sounds start, in seconds: a window of 10 ms louder than kOnsetLevel
// in the left channel after one quieter than kQuietLevel.
std::vector<double> Onsets(const std::vector<int16_t>& samples)
{
    constexpr uint32_t kShortWindowsPerSecond = 100;
    constexpr double kOnsetLevel = 400.0;
    constexpr double kQuietLevel = 40.0;
    const uint64_t frames = samples.size() / kChannels;
    std::vector<double> onsets;
    bool quiet = true;
    for (uint64_t window = 0;; ++window) {
        const uint64_t first = window * kDspRate / kShortWindowsPerSecond;
        const uint64_t end = (window + 1) * kDspRate / kShortWindowsPerSecond;
        if (end > frames)
            return onsets;
        double sum = 0.0;
        for (uint64_t frame = first; frame < end; ++frame)
            sum += double(samples[frame * kChannels]) * double(samples[frame * kChannels]);
        const double level = std::sqrt(sum / double(end - first));
        if (quiet && level > kOnsetLevel)
            onsets.push_back(double(window) / kShortWindowsPerSecond);
        if (level < kQuietLevel)
            quiet = true;
        else if (level > kOnsetLevel)
            quiet = false;
    }
}

// Where loud sounds strike on the right, in samples: the starts of the
// audio frames whose level is above kStrikeLevel and more than twice the
// frame's before (the statue's hum swells far slower than that).
std::vector<uint64_t> RightStrikes(const std::vector<int16_t>& samples)
{
    constexpr double kStrikeLevel = 1500.0;
    constexpr double kStrikeRise = 2.0;
    const uint64_t frames = samples.size() / kChannels / kAudioFrame;
    std::vector<uint64_t> strikes;
    double before = 0.0;
    for (uint64_t frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        for (uint64_t i = frame * kAudioFrame; i < (frame + 1) * kAudioFrame; ++i)
            sum += double(samples[i * kChannels + 1]) * double(samples[i * kChannels + 1]);
        const double level = std::sqrt(sum / kAudioFrame);
        if (before > 0.0 && level > kStrikeLevel && level > kStrikeRise * before)
            strikes.push_back(frame * kAudioFrame);
        before = level;
    }
    return strikes;
}

// The amplitude of a tone of hz in the mean of both channels over count
// samples from first (a single-bin Fourier sum).
double ToneLevel(const std::vector<int16_t>& samples, uint64_t first, uint64_t count, double hz)
{
    constexpr double kTwoPi = 6.283185307179586;
    double re = 0.0, im = 0.0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = (first + i) * kChannels;
        const double mean = 0.5 * (double(samples[at]) + double(samples[at + 1]));
        re += mean * std::cos(kTwoPi * hz * double(i) / kDspRate);
        im += mean * std::sin(kTwoPi * hz * double(i) / kDspRate);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// Where each bell strikes, in samples from first: the start of the first
// window of kBellWindow after the bell before in which its overtone is
// heard (the crates' noisy thuds would sound in a later bell's overtone
// before its time), well above what the bell before leaks into its bin;
// none after a bell that is never heard.
std::vector<uint64_t> BellStrikes(const std::vector<int16_t>& samples, uint64_t first)
{
    constexpr double kHeardLevel = 80.0;
    std::vector<uint64_t> strikes;
    uint64_t from = first;
    for (const float pitch : samplesound::kBellPitches) {
        uint64_t at = from;
        while ((at + kBellWindow) * kChannels <= samples.size() &&
               ToneLevel(samples, at, kBellWindow, double(pitch) * samplesound::kBellOvertone) <= kHeardLevel)
            at += kBellWindow;
        if ((at + kBellWindow) * kChannels > samples.size())
            return strikes;
        strikes.push_back(at - first);
        from = at + kBellWindow;
    }
    return strikes;
}

// The first sample that is not silent, in samples.
uint64_t FirstSound(const std::vector<int16_t>& samples)
{
    for (uint64_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0)
            return i / kChannels;
    return samples.size();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class SampleSoundTest : public HostTest {
protected:
    // The game's output; the WAV it wrote is left in wav. The prefix goes
    // before the command (variables of its environment), the options after.
    std::string Run(const std::string& name, std::vector<uint8_t>& wav, unsigned int frames = kFrames,
                    const std::string& prefix = "", const std::string& options = "",
                    const std::string& rom = GAME_STREET_ROM_DIR)
    {
        const std::string path = Root() + "/" + name + ".wav";
        const std::string command = prefix + std::string(GAME_BINARY) + " --rom " + rom + " --save " + Root() + "/" +
                                    name + "-save --system " + Root() + "/" + name + "-system --frames " +
                                    std::to_string(frames) + " --wav " + path + " " + options + " 2>&1";
        const std::string output = CommandOutput(command);
        wav = ReadBytes(path);
        return output;
    }
};

TEST_F(SampleSoundTest, TheStreetSoundsWhereItsFramesSayAndTwoRunsWriteTheSameFile)
{
    std::vector<uint8_t> first, second;
    const std::string output = Run("first", first, kFrames, "", "--log info");
    ASSERT_NE(output.find(std::to_string(kFrames) + " frames drawn"), std::string::npos) << output;
    ASSERT_GT(first.size(), kHeaderBytes) << output;
    EXPECT_EQ(Count(output, "SampleStatue: the bow's chime reached"), kBows) << output;
    EXPECT_EQ(Count(output, "first impact after"), kCrates) << output;

    const std::vector<Level> levels = Profile(Samples(first));
    ASSERT_FALSE(levels.empty());
    size_t leftLouder = 0;
    for (size_t window = 0; window < levels.size(); ++window) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        EXPECT_GE(levels[window].left, kHumFloor) << "the statue hums throughout";
        if (levels[window].left >= levels[window].right)
            ++leftLouder;
    }
    // The statue stands on the listener's right: only a crate's thud, on
    // the left, may outweigh its hum in a window.
    EXPECT_LE(leftLouder, kCrates);
    goldentext::Expect(ProfileText(levels), kGolden, "SampleSoundProfile.actual.txt", &ProfilesMatch);

    const std::vector<int16_t> samples = Samples(first);
    const uint64_t humStart = FirstSound(samples);
    const std::vector<uint64_t> strikes = RightStrikes(samples);
    ASSERT_EQ(strikes.size(), kBows);
    for (size_t bow = 0; bow < kBows; ++bow) {
        SCOPED_TRACE(testing::Message() << "chime " << bow);
        const double seconds = SampleStatue::kFirstBow + double(bow) * SampleStatue::kBowInterval;
        EXPECT_NEAR(double(strikes[bow] - humStart), seconds * kDspRate, double(kAudioFrame));
    }
    const std::vector<uint64_t> bells = BellStrikes(samples, humStart);
    ASSERT_EQ(bells.size(), std::size(samplesound::kBellPitches));
    for (size_t bell = 0; bell < bells.size(); ++bell) {
        SCOPED_TRACE(testing::Message() << "bell " << bell);
        EXPECT_NEAR(double(bells[bell]), double(bell) * samplesound::kBellStrikeInterval * kDspRate,
                    double(kBellWindow));
    }

    const std::string again = Run("second", second, kFrames, "", "--log info");
    ASSERT_NE(again.find(std::to_string(kFrames) + " frames drawn"), std::string::npos) << again;
    EXPECT_TRUE(first == second) << "two runs of the same input write different files";
}

TEST_F(SampleSoundTest, OnHisFifthCourseHisPlacingIsSilentAndHisStepsPlayInTheMiddle)
{
    // He is placed standing and walks from frame 30 (input/HeroCourse5.txt).
    constexpr unsigned int kRun = 60;
    constexpr size_t kStandingWindows = 9;
    std::vector<uint8_t> wav;
    const std::string output = Run("herosteps", wav, kRun, "",
                                   "--input " + goldentext::SourcePath("input/HeroCourse5.txt"), GAME_HERO_COURSE5_DIR);
    ASSERT_NE(output.find(std::to_string(kRun) + " frames drawn"), std::string::npos) << output;
    const std::vector<Level> levels = Profile(Samples(wav));
    ASSERT_GT(levels.size(), kStandingWindows) << output;
    bool heard = false;
    for (size_t window = 0; window < levels.size(); ++window) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        if (window < kStandingWindows) {
            EXPECT_EQ(levels[window].left, 0) << "feet already down when he is placed are not a step";
            EXPECT_EQ(levels[window].right, 0);
        }
        // Nothing listens on his course: his steps play in the middle.
        EXPECT_EQ(levels[window].left, levels[window].right);
        heard = heard || levels[window].left > 0;
    }
    EXPECT_TRUE(heard) << "his first steps are heard";
}

TEST_F(SampleSoundTest, OnHisFifthCourseHisStepsAreHeardAsHeWalksAndHisJumpAsHeLands)
{
    // The script's frames (tests/Integration/input/HeroCourse5.txt): he
    // walks from 30 to 50 and comes to a stop by 70, stands (the person set
    // down, the views and suits changed), jumps at 130 and stands again
    // from his landing until 180.
    constexpr unsigned int kRun = 175;
    constexpr double kFrameSeconds = 1.0 / 30.0;
    constexpr double kWalk[2] = {30 * kFrameSeconds, 70 * kFrameSeconds};
    constexpr double kStanding[2] = {kWalk[1], 130 * kFrameSeconds};
    constexpr double kJump[2] = {130 * kFrameSeconds, kRun * kFrameSeconds};
    // A step every half stride, give or take a frame and a window.
    constexpr double kHalfStride = samplehero::kStrideFrames / 2 * kFrameSeconds;
    constexpr double kStepSlack = kFrameSeconds + 0.01;
    std::vector<uint8_t> wav;
    const std::string output = Run("herocourse", wav, kRun, "",
                                   "--input " + goldentext::SourcePath("input/HeroCourse5.txt"), GAME_HERO_COURSE5_DIR);
    ASSERT_NE(output.find(std::to_string(kRun) + " frames drawn"), std::string::npos) << output;
    const std::vector<double> onsets = Onsets(Samples(wav));
    std::string heard = "sounds start at";
    for (const double at : onsets)
        heard += " " + std::to_string(at);
    SCOPED_TRACE(heard);
    const auto within = [&onsets](const double(&span)[2]) {
        std::vector<double> in;
        for (const double at : onsets)
            if (at >= span[0] && at < span[1])
                in.push_back(at);
        return in;
    };
    const std::vector<double> walk = within(kWalk);
    ASSERT_GE(walk.size(), 3u) << "his steps as he walks";
    for (size_t i = 1; i < walk.size(); ++i)
        EXPECT_NEAR(walk[i] - walk[i - 1], kHalfStride, kStepSlack) << "step " << i;
    EXPECT_TRUE(within(kStanding).empty()) << "nothing sounds while he stands";
    EXPECT_EQ(within(kJump).size(), 1u) << "his landing";
}

// Many short runs, a few side by side: each ends by itself, well within its
// time limit. (The game's last audio frames, rendered while it drains its
// sounds, once waited on the virtual clock for time that only the waiting
// main thread could move, and a few runs in a hundred hung there, more on a
// busy machine.) Their files agree as far as each goes; how many silent
// frames the drain adds at the very end follows the engine's radius query,
// which runs on the real clock.
TEST_F(SampleSoundTest, ManyShortRunsWithSoundAllEnd)
{
    constexpr unsigned int kRuns = 40;
    constexpr unsigned int kSideBySide = 4;
    constexpr unsigned int kShortRun = 10;
    constexpr unsigned int kLimitSeconds = 300;
    const std::string game = std::string(GAME_BINARY) + " --rom " + GAME_STREET_ROM_DIR + " --frames " +
                             std::to_string(kShortRun) + " --save " + Root() + "/{}-save --system " + Root() +
                             "/{}-system --wav " + Root() + "/{}.wav";
    const std::string command = "seq " + std::to_string(kRuns) + " | xargs -P " + std::to_string(kSideBySide) +
                                " -I{} sh -c 'timeout -s KILL " + std::to_string(kLimitSeconds) + " " + game +
                                " >" + Root() + "/{}.txt 2>&1; echo run {} exit $?'";
    const std::string output = CommandOutput(command);
    std::vector<int16_t> first;
    for (unsigned int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        EXPECT_NE(output.find("run " + std::to_string(run) + " exit 0\n"), std::string::npos) << output;
        const std::vector<int16_t> samples = Samples(ReadBytes(Root() + "/" + std::to_string(run) + ".wav"));
        ASSERT_FALSE(samples.empty());
        if (first.empty())
            first = samples;
        const size_t common = std::min(first.size(), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + common, first.begin()));
    }
}

TEST_F(SampleSoundTest, WithoutAnAudioDeviceAWindowedGameRunsOnSilentlyAfterOneLine)
{
    constexpr unsigned int kShortRun = 30;
    std::vector<uint8_t> wav;
    const std::string output =
        Run("nodevice", wav, kShortRun, "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver ", "--window");
    EXPECT_EQ(Count(output, "no sound on the audio device"), 1u) << output;
    EXPECT_EQ(Count(output, "audio"), 1u) << "nothing more is said of the device: " << output;
    EXPECT_NE(output.find(std::to_string(kShortRun) + " frames drawn"), std::string::npos) << output;
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
    const std::vector<Level> levels = Profile(Samples(wav));
    ASSERT_FALSE(levels.empty()) << output;
    EXPECT_GE(levels.front().right, kHumFloor) << "the DSP mixes without the device";
}

// Where ALSA finds no sound card, its library's own error lines stay
// silent: the game's one line says what became of the device. (With a card
// the device opens and nothing is said at all.)
TEST_F(SampleSoundTest, TheAudioLibrarysOwnErrorLinesAreSilenced)
{
    constexpr unsigned int kShortRun = 3;
    std::vector<uint8_t> wav;
    const std::string output =
        Run("alsa", wav, kShortRun, "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ", "--window");
    EXPECT_EQ(Count(output, "ALSA lib"), 0u) << output;
    EXPECT_LE(Count(output, "no sound on the audio device"), 1u) << output;
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
}

} // namespace

} // namespace SampleSoundTest_cpp
