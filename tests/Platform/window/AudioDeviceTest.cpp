// The sound of a windowed game on the audio device: the ring between the
// audio thread and the device's callback (driven here by pulling it as the
// callback would, no sound card needed), the DSP's mixed frames reaching it,
// and the game program's choice to open a device (SDL's dummy audio driver)
// or not (--no-audio, or no window).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../gpu/GpuTest.h"
#include "host/audio_device.h"
#include "host/dsp.h"
#include "host/input_script.h"
#include "host/window.h"
#include "nn/snd.h"

namespace AudioDeviceTest_cpp {

namespace {

using host::AudioDeviceSink;

constexpr uint32_t kFrame = nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr uint32_t kStereo = 2;
constexpr uint32_t kSurround = 4;

// Interleaved stereo sample frames counting up from first (left) and down
// from -first (right), distinct in every frame.
std::vector<int16_t> Stereo(int first, uint32_t frames)
{
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames; ++i) {
        samples.push_back(int16_t(first + int(i)));
        samples.push_back(int16_t(-first - int(i)));
    }
    return samples;
}

std::vector<int16_t> Pull(AudioDeviceSink& sink, uint32_t frames)
{
    std::vector<int16_t> out(size_t{frames} * kStereo, int16_t{0x5555});
    sink.Pull(out.data(), frames);
    return out;
}

bool Silent(const std::vector<int16_t>& samples)
{
    for (int16_t sample : samples)
        if (sample != 0)
            return false;
    return true;
}

TEST(AudioDeviceSinkTest, PlaysSilenceUntilTheStartLevelThenThePushedFramesInOrder)
{
    AudioDeviceSink sink;
    const std::vector<int16_t> first = Stereo(1, (AudioDeviceSink::kStartFrames - 1) * kFrame);
    sink.Push(first.data(), uint32_t(first.size() / kStereo), kStereo);
    EXPECT_TRUE(Silent(Pull(sink, 64)));
    const std::vector<int16_t> last = Stereo(1 + int(first.size() / kStereo), kFrame);
    sink.Push(last.data(), kFrame, kStereo);

    std::vector<int16_t> expected = first;
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(Pull(sink, AudioDeviceSink::kStartFrames * kFrame), expected);
    EXPECT_EQ(sink.FramesPushed(), uint64_t{AudioDeviceSink::kStartFrames} * kFrame);
    EXPECT_EQ(sink.Underruns(), 0u);
}

// A pull the ring cannot fill plays what is left, then silence, counts one
// underrun and waits for the start level again.
TEST(AudioDeviceSinkTest, AnUnderrunPlaysTheRestThenSilenceAndRefillsBeforePlayingAgain)
{
    AudioDeviceSink sink;
    const std::vector<int16_t> held = Stereo(100, AudioDeviceSink::kStartFrames * kFrame);
    sink.Push(held.data(), uint32_t(held.size() / kStereo), kStereo);
    const std::vector<int16_t> out = Pull(sink, AudioDeviceSink::kStartFrames * kFrame + 10);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + long(held.size())), held);
    EXPECT_TRUE(Silent(std::vector<int16_t>(out.begin() + long(held.size()), out.end())));
    EXPECT_EQ(sink.Underruns(), 1u);

    const std::vector<int16_t> one = Stereo(7, kFrame);
    sink.Push(one.data(), kFrame, kStereo);
    EXPECT_TRUE(Silent(Pull(sink, 8)));
    EXPECT_EQ(sink.Underruns(), 1u);
}

// The ring drops what does not fit and keeps its order across many laps.
TEST(AudioDeviceSinkTest, AFullRingDropsNewFramesAndKeepsOrderAcrossLaps)
{
    AudioDeviceSink sink;
    int next = 0;
    for (uint32_t lap = 0; lap < 3 * AudioDeviceSink::kCapacityFrames; ++lap) {
        std::vector<int16_t> expected;
        for (uint32_t frame = 0; frame < AudioDeviceSink::kCapacityFrames; ++frame) {
            const std::vector<int16_t> samples = Stereo(next, kFrame);
            next = (next + int(kFrame)) % 20000;
            sink.Push(samples.data(), kFrame, kStereo);
            expected.insert(expected.end(), samples.begin(), samples.end());
        }
        const std::vector<int16_t> refused = Stereo(-1, kFrame);
        sink.Push(refused.data(), kFrame, kStereo);
        ASSERT_EQ(sink.FramesDropped(), uint64_t{lap + 1} * kFrame);
        // Pulled in pieces that do not divide the ring, as a device would.
        std::vector<int16_t> got;
        for (uint32_t left = AudioDeviceSink::kCapacityFrames * kFrame; left > 0;) {
            const uint32_t piece = std::min(left, 333u);
            const std::vector<int16_t> out = Pull(sink, piece);
            got.insert(got.end(), out.begin(), out.end());
            left -= piece;
        }
        ASSERT_EQ(got, expected) << "lap " << lap;
    }
    EXPECT_EQ(sink.Underruns(), 0u);
}

// Four channels fold to stereo as front + rear on each side, clamped.
TEST(AudioDeviceSinkTest, SurroundFramesFoldFrontAndRearOnEachSide)
{
    struct Case {
        int16_t fl, fr, rl, rr, left, right;
    };
    const Case cases[] = {
        {100, -200, 30, 40, 130, -160},
        {30000, -30000, 10000, -10000, INT16_MAX, INT16_MIN},
        {0, 0, -5, 5, -5, 5},
    };
    for (const Case& c : cases) {
        AudioDeviceSink sink;
        std::vector<int16_t> surround;
        for (uint32_t i = 0; i < AudioDeviceSink::kStartFrames * kFrame; ++i)
            surround.insert(surround.end(), {c.fl, c.fr, c.rl, c.rr});
        sink.Push(surround.data(), AudioDeviceSink::kStartFrames * kFrame, kSurround);
        const std::vector<int16_t> out = Pull(sink, 1);
        EXPECT_EQ(out[0], c.left) << c.fl << " + " << c.rl;
        EXPECT_EQ(out[1], c.right) << c.fr << " + " << c.rr;
    }
}

// The DSP hands each mixed frame to its observer as it writes the ring.
class DspFrameObserverTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Dsp().Reset();
    }

    void TearDown() override
    {
        host::Dsp().SetFrameObserver(nullptr);
        host::Dsp().Reset();
        HostTest::TearDown();
    }
};

TEST_F(DspFrameObserverTest, TheSinkGetsTheFramesTheDspMixes)
{
    const std::vector<uint32_t> modes = {nn::snd::OUTPUT_MODE_STEREO, nn::snd::OUTPUT_MODE_SURROUND};
    for (uint32_t mode : modes) {
        host::Dsp().Reset();
        host::Config().soundMode = int(mode);
        std::vector<int16_t> tone(AudioDeviceSink::kStartFrames * kFrame);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(i * 7 - 2000);
        nn::snd::Voice* voice = nn::snd::AllocVoice(100, nullptr, 0);
        ASSERT_NE(voice, nullptr);
        voice->SetChannelCount(1);
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_PCM16);
        voice->SetSampleRate(nn::snd::NN_SND_SAMPLE_RATE);
        nn::snd::MixParam mix = {};
        mix.mainBus[0] = 1.0f;
        mix.mainBus[3] = 0.5f;
        voice->SetMixParam(mix);
        nn::snd::WaveBuffer buffer;
        nn::snd::InitializeWaveBuffer(&buffer);
        buffer.bufferAddress = tone.data();
        buffer.sampleLength = int32_t(tone.size());
        voice->AppendWaveBuffer(&buffer);
        voice->SetState(nn::snd::Voice::STATE_PLAY);

        AudioDeviceSink sink;
        uint32_t seenChannels = 0;
        host::Dsp().SetFrameObserver([&](const int16_t* samples, uint32_t frames, uint32_t channels) {
            seenChannels = channels;
            sink.Push(samples, frames, channels);
        });
        for (uint32_t i = 0; i < AudioDeviceSink::kStartFrames; ++i)
            nn::snd::SendParameterToDsp();
        host::Dsp().SetFrameObserver(nullptr);

        EXPECT_EQ(seenChannels, host::Dsp().Channels());
        const std::vector<int16_t> out = Pull(sink, AudioDeviceSink::kStartFrames * kFrame);
        for (size_t i = 0; i < tone.size(); ++i) {
            ASSERT_EQ(out[i * kStereo], tone[i]) << "mode " << mode << " sample " << i;
            ASSERT_EQ(out[i * kStereo + 1], int16_t(std::lrint(tone[i] * 0.5f))) << "mode " << mode << " sample " << i;
        }
        nn::snd::FreeVoice(voice);
    }
}

// The game program's choice, under SDL's offscreen video and dummy audio
// drivers.
class WindowSoundTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host::Dsp().Reset();
    }

    void TearDown() override
    {
        host::CloseAudioDevice();
        host::CloseWindow();
        host::SetInputSource(nullptr);
        host::Dsp().Reset();
        unsetenv("SDL_AUDIODRIVER");
        GpuTest::TearDown();
    }

    static void OpenWindow()
    {
        std::string error;
        ASSERT_TRUE(host::OpenWindow(1, error)) << error;
    }

    static void ParseOptions(std::vector<std::string> args)
    {
        args.insert(args.begin(), "game");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        std::string error;
        ASSERT_TRUE(host::ParseOptions(int(argv.size()), argv.data(), host::Config(), error)) << error;
    }
};

TEST_F(WindowSoundTest, NoAudioOpensNoDeviceEvenWithAWindow)
{
    ParseOptions({"--window", "--no-audio"});
    OpenWindow();
    EXPECT_FALSE(host::StartWindowSound());
    EXPECT_FALSE(host::IsAudioDeviceOpen());
    EXPECT_EQ(host::AudioDeviceRing(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(WindowSoundTest, AHeadlessGameOpensNoDevice)
{
    EXPECT_FALSE(host::StartWindowSound());
    EXPECT_FALSE(host::IsAudioDeviceOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// With no device to open (here no such driver) a windowed game is told so
// in one line and goes on without SDL's audio; the DSP mixes on.
TEST_F(WindowSoundTest, AWindowedGameWithoutADeviceSaysSoOnceAndGoesOn)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    OpenWindow();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host::StartWindowSound());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no sound on the audio device"), std::string::npos) << said;
    EXPECT_FALSE(host::IsAudioDeviceOpen());
    EXPECT_EQ(host::AudioDeviceRing(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(host::IsWindowOpen());
    const uint64_t sent = host::Dsp().FramesSent();
    nn::snd::SendParameterToDsp();
    EXPECT_EQ(host::Dsp().FramesSent(), sent + 1);
}

// A windowed game feeds the device from the DSP until the device closes;
// after that the DSP mixes on without it.
TEST_F(WindowSoundTest, AWindowedGameFeedsTheDeviceUntilItCloses)
{
    OpenWindow();
    ASSERT_TRUE(host::StartWindowSound());
    ASSERT_TRUE(host::IsAudioDeviceOpen());
    const AudioDeviceSink* ring = host::AudioDeviceRing();
    ASSERT_NE(ring, nullptr);
    const uint64_t before = ring->FramesPushed();
    nn::snd::SendParameterToDsp();
    nn::snd::SendParameterToDsp();
    EXPECT_EQ(ring->FramesPushed(), before + 2 * kFrame);

    host::CloseAudioDevice();
    EXPECT_FALSE(host::IsAudioDeviceOpen());
    EXPECT_EQ(host::AudioDeviceRing(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(host::IsWindowOpen());
    const uint64_t sent = host::Dsp().FramesSent();
    nn::snd::SendParameterToDsp();
    EXPECT_EQ(host::Dsp().FramesSent(), sent + 1);
}

} // namespace

} // namespace AudioDeviceTest_cpp
