// The host's DSP: voices playing PCM16 wave buffers into the output ring
// and the WAV file, pacing by steps, drops by priority.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/dsp.h"
#include "host/gpu.h"
#include "host/host.h"
#include "host_runtime.h"
#include "nn/snd.h"
#include "support/HostTest.h"

namespace DspTest_cpp {

namespace {

using nn::snd::MixParam;
using nn::snd::Voice;
using nn::snd::WaveBuffer;

constexpr uint32_t kFrame = nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr int32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;

class DspTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Dsp().Reset();
    }

    void TearDown() override
    {
        host::Dsp().Reset();
        HostTest::TearDown();
    }

    // A voice at the output rate with the given main-bus gains, playing.
    static Voice* PlayingVoice(float frontLeft, float frontRight, float rearLeft = 0.0f, float rearRight = 0.0f)
    {
        Voice* voice = nn::snd::AllocVoice(100, nullptr, 0);
        EXPECT_NE(voice, nullptr);
        voice->SetChannelCount(1);
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_PCM16);
        voice->SetSampleRate(kRate);
        MixParam mix = {};
        mix.mainBus[0] = frontLeft;
        mix.mainBus[1] = frontRight;
        mix.mainBus[2] = rearLeft;
        mix.mainBus[3] = rearRight;
        voice->SetMixParam(mix);
        voice->SetState(Voice::STATE_PLAY);
        return voice;
    }

    static void Queue(Voice* voice, WaveBuffer& buffer, const std::vector<int16_t>& samples, bool loop = false)
    {
        nn::snd::InitializeWaveBuffer(&buffer);
        buffer.bufferAddress = samples.data();
        buffer.sampleLength = static_cast<int32_t>(samples.size());
        buffer.loopFlag = loop;
        voice->AppendWaveBuffer(&buffer);
    }

    // Mixes frames on this thread and gives back the left channel of them.
    static std::vector<int16_t> MixLeft(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            nn::snd::SendParameterToDsp();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }
};

std::vector<int16_t> Ramp(int16_t first, size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(first + i);
    return samples;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

uint16_t Read16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The audio thread's loop: wait, set parameters, send; it ends at the sync
// released after the stop.
class AudioThread {
public:
    AudioThread()
        : mThread([this] {
              for (;;) {
                  nn::snd::WaitForDspSync();
                  if (mbStop.load())
                      return;
                  mPasses.fetch_add(1);
                  nn::snd::SendParameterToDsp();
              }
          })
    {}
    ~AudioThread()
    {
        mbStop.store(true);
        host::Dsp().Release(1);
        mThread.join();
    }
    uint32_t Passes() const { return mPasses.load(); }

private:
    std::atomic<bool> mbStop{false};
    std::atomic<uint32_t> mPasses{0};
    std::thread mThread;
};

// A 1 kHz tone of half a second at the output rate, through the audio
// thread in manual steps: the WAV holds it sample for sample on both sides
// and its header gives the sizes once the shutdown hooks have run.
TEST_F(DspTest, PcmVoiceAtPitchOneWritesItsSamplesToTheWav)
{
    constexpr uint32_t kSamples = kRate / 2;
    constexpr uint32_t kFrames = (kSamples + kFrame - 1) / kFrame + 1;
    std::vector<int16_t> tone(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        tone[i] = static_cast<int16_t>(std::lrint(12000.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate)));
    const std::string path = Root() + "/tone.wav";
    host::Config().wavFile = path;
    host::Dsp().OpenOutput();

    Voice* voice = PlayingVoice(1.0f, 1.0f);
    WaveBuffer buffer;
    Queue(voice, buffer, tone);
    {
        AudioThread audio;
        host::Dsp().Step(kFrames);
        EXPECT_EQ(audio.Passes(), kFrames);
        EXPECT_EQ(host::Dsp().FramesSent(), kFrames);
    }
    EXPECT_EQ(buffer.status, WaveBuffer::STATUS_DONE);
    host::RunShutdownHooks();

    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const uint32_t dataBytes = kFrames * kFrame * 2 * sizeof(int16_t);
    ASSERT_EQ(bytes.size(), 44u + dataBytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(Read32(bytes, 4), 36u + dataBytes);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Read32(bytes, 16), 16u);
    EXPECT_EQ(Read16(bytes, 20), 1u); // PCM
    EXPECT_EQ(Read16(bytes, 22), 2u); // channels
    EXPECT_EQ(Read32(bytes, 24), 32728u);
    EXPECT_EQ(Read32(bytes, 28), 32728u * 4);
    EXPECT_EQ(Read16(bytes, 32), 4u);  // block align
    EXPECT_EQ(Read16(bytes, 34), 16u); // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Read32(bytes, 40), dataBytes);
    uint32_t differing = 0;
    for (uint32_t i = 0; i < kFrames * kFrame; ++i) {
        const int16_t expected = i < kSamples ? tone[i] : 0;
        const int16_t left = static_cast<int16_t>(Read16(bytes, 44 + i * 4));
        const int16_t right = static_cast<int16_t>(Read16(bytes, 46 + i * 4));
        differing += (left != expected) + (right != expected);
    }
    EXPECT_EQ(differing, 0u);
}

struct ResampleCase {
    int32_t rate;
    float pitch;
};

// Each output sample is the input read at i x rate x pitch / 32,728,
// linearly interpolated between neighbours.
TEST_F(DspTest, RateAndPitchResampleWithLinearInterpolation)
{
    const ResampleCase cases[] = {{kRate, 1.0f}, {kRate / 2, 1.0f}, {kRate, 2.0f}, {kRate, 0.25f}, {kRate / 4, 3.0f}};
    const std::vector<int16_t> input = Ramp(0, 4000);
    for (const ResampleCase& c : cases) {
        host::Dsp().Reset();
        Voice* voice = PlayingVoice(1.0f, 0.0f);
        voice->SetSampleRate(c.rate);
        voice->SetPitch(c.pitch);
        std::vector<int16_t> doubled(input.size());
        for (size_t i = 0; i < input.size(); ++i)
            doubled[i] = static_cast<int16_t>(input[i] * 2); // a slope of 2 per sample
        WaveBuffer buffer;
        Queue(voice, buffer, doubled);
        const std::vector<int16_t> left = MixLeft(2);
        const double ratio = double(c.rate) * c.pitch / kRate;
        for (uint32_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], std::lrint(2.0 * i * ratio)) << c.rate << " x " << c.pitch << " at " << i;
        EXPECT_EQ(voice->GetPlayPosition(), static_cast<uint32_t>(2 * kFrame * ratio));
    }
}

// A looping buffer repeats while its flag is set; clearing the flag counts
// only once UpdateWaveBuffer takes it up, and the voice then plays on into
// the next buffer.
TEST_F(DspTest, LoopRepeatsUntilClearedThenContinuesIntoTheTail)
{
    const std::vector<int16_t> loop = Ramp(1, 100);
    const std::vector<int16_t> tail = Ramp(1000, 400);
    Voice* voice = PlayingVoice(1.0f, 0.0f);
    WaveBuffer loopBuffer, tailBuffer;
    Queue(voice, loopBuffer, loop, true);
    Queue(voice, tailBuffer, tail);

    std::vector<int16_t> left = MixLeft(1);
    for (uint32_t i = 0; i < kFrame; ++i)
        ASSERT_EQ(left[i], loop[i % 100]) << i;
    EXPECT_EQ(loopBuffer.status, WaveBuffer::STATUS_PLAY);
    EXPECT_EQ(tailBuffer.status, WaveBuffer::STATUS_WAIT);

    loopBuffer.loopFlag = false; // not yet taken up
    left = MixLeft(1);
    for (uint32_t i = 0; i < kFrame; ++i)
        ASSERT_EQ(left[i], loop[(kFrame + i) % 100]) << i;

    voice->UpdateWaveBuffer(&loopBuffer);
    left = MixLeft(1);
    // Frame 3 starts 20 samples into the loop: 80 to its end, then the tail.
    for (uint32_t i = 0; i < 80; ++i)
        ASSERT_EQ(left[i], loop[20 + i]) << i;
    for (uint32_t i = 80; i < kFrame; ++i)
        ASSERT_EQ(left[i], tail[i - 80]) << i;
    EXPECT_EQ(loopBuffer.status, WaveBuffer::STATUS_DONE);
    EXPECT_EQ(tailBuffer.status, WaveBuffer::STATUS_PLAY);
    EXPECT_EQ(voice->GetPlayPosition(), 80u);
    EXPECT_TRUE(voice->IsPlaying());
}

// New gains are reached at the end of the frame, linearly from the last
// frame's; a starting voice begins at its gains. Rear channels fold into
// their side.
TEST_F(DspTest, GainsRampOverOneFrameAndRearFoldsIntoItsSide)
{
    const std::vector<int16_t> level(4 * kFrame, 1600);
    Voice* voice = PlayingVoice(1.0f, 0.0f, 0.0f, 0.5f);
    WaveBuffer buffer;
    Queue(voice, buffer, level);
    nn::snd::SendParameterToDsp();
    std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
    for (uint32_t i = 0; i < kFrame; ++i) {
        ASSERT_EQ(stereo[2 * i], 1600) << i;
        ASSERT_EQ(stereo[2 * i + 1], 800) << i;
    }
    MixParam mix = voice->GetMixParam();
    mix.mainBus[0] = 0.0f;
    voice->SetMixParam(mix);
    nn::snd::SendParameterToDsp();
    stereo = host::Dsp().LastFrames(1);
    for (uint32_t i = 0; i < kFrame; ++i)
        ASSERT_EQ(stereo[2 * i], std::lrint(1600.0 * (1.0 - double(i + 1) / kFrame))) << i;
    EXPECT_EQ(stereo[2 * (kFrame - 1)], 0);
}

TEST_F(DspTest, SurroundModeWritesFourChannels)
{
    host::Config().soundMode = nn::snd::OUTPUT_MODE_SURROUND;
    host::Dsp().Reset();
    EXPECT_EQ(nn::snd::GetSoundOutputMode(), nn::snd::OUTPUT_MODE_SURROUND);
    EXPECT_EQ(host::Dsp().Channels(), 4u);
    const std::vector<int16_t> level(kFrame, 1000);
    Voice* voice = PlayingVoice(0.1f, 0.2f, 0.3f, 0.4f);
    WaveBuffer buffer;
    Queue(voice, buffer, level);
    nn::snd::SendParameterToDsp();
    const std::vector<int16_t> out = host::Dsp().LastFrames(1);
    ASSERT_EQ(out.size(), 4u * kFrame);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 300);
    EXPECT_EQ(out[3], 400);
}

// Mono gives both sides one signal: the mean of what stereo would put on
// the left (front and rear left) and on the right.
TEST_F(DspTest, MonoModeGivesBothSidesTheMeanOfLeftAndRight)
{
    host::Config().soundMode = nn::snd::OUTPUT_MODE_MONO;
    host::Dsp().Reset();
    EXPECT_EQ(host::Dsp().Channels(), 2u);
    const std::vector<int16_t> level(kFrame, 1600);
    Voice* voice = PlayingVoice(1.0f, 0.0f, 0.0f, 0.5f);
    WaveBuffer buffer;
    Queue(voice, buffer, level);
    nn::snd::SendParameterToDsp();
    const std::vector<int16_t> out = host::Dsp().LastFrames(1);
    ASSERT_EQ(out.size(), 2u * kFrame);
    for (uint32_t i = 0; i < kFrame; ++i) {
        ASSERT_EQ(out[2 * i], 1200) << i;
        ASSERT_EQ(out[2 * i + 1], 1200) << i;
    }
}

struct Dropped {
    std::vector<Voice*> voices;
    std::vector<uintptr_t> args;
    std::vector<bool> playing;
};
Dropped sDropped;

void RecordDrop(Voice* voice, uintptr_t userArg)
{
    sDropped.voices.push_back(voice);
    sDropped.args.push_back(userArg);
    sDropped.playing.push_back(voice->IsPlaying());
}

// With every voice held, a request drops the held voice of the lowest
// priority (the newest of equals) when it is lower than its own, after
// calling its callback; otherwise the request fails.
TEST_F(DspTest, FullDspDropsTheNewestLowestPriorityVoiceForAHigherOne)
{
    sDropped = {};
    std::vector<Voice*> held;
    std::vector<WaveBuffer> buffers(nn::snd::NN_SND_VOICE_NUM);
    const std::vector<int16_t> samples(kFrame, 1);
    for (int32_t i = 0; i < nn::snd::NN_SND_VOICE_NUM; ++i) {
        const int32_t priority = i < 2 ? 5 : 10 + i; // two of the lowest, the second newer
        held.push_back(nn::snd::AllocVoice(priority, RecordDrop, 100 + i));
        ASSERT_NE(held.back(), nullptr);
        Queue(held.back(), buffers[i], samples);
        held.back()->SetState(Voice::STATE_PLAY);
    }
    EXPECT_EQ(nn::snd::AllocVoice(5, RecordDrop, 0), nullptr);
    EXPECT_TRUE(sDropped.voices.empty());

    Voice* taken = nn::snd::AllocVoice(20, RecordDrop, 999);
    ASSERT_EQ(sDropped.voices.size(), 1u);
    EXPECT_EQ(sDropped.voices[0], held[1]);
    EXPECT_EQ(sDropped.args[0], 101u);
    EXPECT_FALSE(sDropped.playing[0]);
    EXPECT_EQ(taken, held[1]);
    EXPECT_EQ(buffers[1].status, WaveBuffer::STATUS_DONE);
    EXPECT_EQ(taken->GetPriority(), 20);
    EXPECT_EQ(taken->GetState(), Voice::STATE_STOP);

    nn::snd::AllocVoice(20, RecordDrop, 0);
    ASSERT_EQ(sDropped.voices.size(), 2u);
    EXPECT_EQ(sDropped.voices[1], held[0]);
}

// Stopping drops the queue; pausing holds the place and plays silence.
TEST_F(DspTest, StopDropsTheQueueAndPauseHoldsThePosition)
{
    const std::vector<int16_t> samples = Ramp(1, 1000);
    Voice* voice = PlayingVoice(1.0f, 0.0f);
    WaveBuffer first, second;
    Queue(voice, first, samples);
    Queue(voice, second, samples);
    MixLeft(1);
    voice->SetState(Voice::STATE_PAUSE);
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(left, std::vector<int16_t>(kFrame, 0));
    EXPECT_EQ(voice->GetPlayPosition(), kFrame);
    EXPECT_FALSE(voice->IsPlaying());
    voice->SetState(Voice::STATE_PLAY);
    left = MixLeft(1);
    EXPECT_EQ(left[0], samples[kFrame]);

    voice->SetState(Voice::STATE_STOP);
    EXPECT_EQ(first.status, WaveBuffer::STATUS_DONE);
    EXPECT_EQ(second.status, WaveBuffer::STATUS_DONE);
    EXPECT_EQ(voice->GetPlayPosition(), 0u);
    voice->SetState(Voice::STATE_PLAY);
    EXPECT_FALSE(voice->IsPlaying());

    WaveBuffer empty;
    nn::snd::InitializeWaveBuffer(&empty);
    voice->AppendWaveBuffer(&empty);
    EXPECT_EQ(empty.status, WaveBuffer::STATUS_DONE);
    EXPECT_FALSE(voice->IsPlaying());
}

// A stop inside a frame: the voice renders exactly the samples asked for,
// from the start of the next frame (or of later ones), then stops with its
// queue dropped; none or fewer stop at once.
TEST_F(DspTest, StopAfterSamplesRendersExactlyThoseSamplesThenStops)
{
    struct Case {
        int32_t samples;
    };
    const Case cases[] = {{0}, {-5}, {1}, {100}, {static_cast<int32_t>(kFrame)}, {static_cast<int32_t>(kFrame) + 37}};
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = Ramp(1, 4 * kFrame);
        Voice* voice = PlayingVoice(1.0f, 0.0f);
        WaveBuffer buffer;
        Queue(voice, buffer, samples);
        MixLeft(1);
        voice->StopAfterSamples(c.samples);
        const std::vector<int16_t> left = MixLeft(3);
        const uint32_t heard = c.samples > 0 ? static_cast<uint32_t>(c.samples) : 0;
        for (uint32_t i = 0; i < 3 * kFrame; ++i) {
            const int16_t expected = i < heard ? samples[kFrame + i] : 0;
            ASSERT_EQ(left[i], expected) << c.samples << " at " << i;
        }
        EXPECT_EQ(voice->GetState(), Voice::STATE_STOP) << c.samples;
        EXPECT_EQ(buffer.status, WaveBuffer::STATUS_DONE) << c.samples;
        EXPECT_FALSE(voice->IsPlaying()) << c.samples;
        nn::snd::FreeVoice(voice);
    }
}

// Stopping, or playing again, forgets a stop asked inside a frame.
TEST_F(DspTest, ANewStateCancelsAStopAfterSamples)
{
    const std::vector<int16_t> samples = Ramp(1, 4 * kFrame);
    Voice* voice = PlayingVoice(1.0f, 0.0f);
    WaveBuffer buffer;
    Queue(voice, buffer, samples);
    voice->StopAfterSamples(10);
    voice->SetState(Voice::STATE_PAUSE);
    voice->SetState(Voice::STATE_PLAY);
    const std::vector<int16_t> left = MixLeft(2);
    EXPECT_EQ(left[2 * kFrame - 1], samples[2 * kFrame - 1]);
    EXPECT_TRUE(voice->IsPlaying());
    nn::snd::FreeVoice(voice);
}

// The pace follows the clock unless --audio-pace names one.
TEST_F(DspTest, PaceFollowsTheClockUnlessNamed)
{
    EXPECT_EQ(host::Dsp().Pace(), host::AudioPace::Manual);
    host::Config().clock = host::ClockMode::Virtual;
    EXPECT_EQ(host::Dsp().Pace(), host::AudioPace::Frames);
    host::Config().clock = host::ClockMode::Real;
    EXPECT_EQ(host::Dsp().Pace(), host::AudioPace::Real);
    host::Config().audioPace = "virtual";
    EXPECT_EQ(host::Dsp().Pace(), host::AudioPace::Virtual);
    host::Config().audioPace = "free";
    EXPECT_EQ(host::Dsp().Pace(), host::AudioPace::Free);
    nn::snd::WaitForDspSync();    // returns at once
    host::RenderGameFrameSound(); // not the frames pace: nothing to release
    EXPECT_EQ(host::Dsp().FramesSent(), 0u);
}

// Under the frames pace each game frame (two v-syncs) releases its share of
// DSP frames, the fraction carried on, and returns once they are mixed: after
// n game frames exactly floor(n * frame ticks / DSP frame ticks) are mixed,
// whatever the audio thread's speed.
TEST_F(DspTest, FramesPaceMixesEachGameFramesShareAndNoMore)
{
    constexpr int64_t kGameFrameTicks = host::kVSyncPeriodTicks * host::kVSyncsPerFrame;
    constexpr uint64_t kGameFrames = 61;
    host::Config().audioPace = "frames";
    AudioThread audio;
    // No audio thread follows the frames yet: nothing is released.
    host::RenderGameFrameSound();
    EXPECT_EQ(host::Dsp().FramesSent(), 0u);
    host::FollowGameFrames(true);
    for (uint64_t frame = 1; frame <= kGameFrames; ++frame) {
        host::RenderGameFrameSound();
        ASSERT_EQ(host::Dsp().FramesSent(), frame * kGameFrameTicks / host::DspHost::kTicksPerFrame) << frame;
    }
    // Two seconds and a frame: 415 whole DSP frames and most of another.
    EXPECT_EQ(host::Dsp().FramesSent(), 415u);
    host::FollowGameFrames(false);
}

// While the main thread waits for the audio thread (an engine that ends),
// nothing else would release a frame: the audio thread runs without
// releases until the wait ends. Those frames move the voices on but are not
// heard: how many there are depends on the threads' speed, and a run's
// output must not.
TEST_F(DspTest, FramesPaceRunsFreelyWhileTheMainThreadWaitsForIt)
{
    ASSERT_TRUE(host::IsMainThread());
    host::Config().audioPace = "frames";
    host::FollowGameFrames(true);
    AudioThread audio;
    host::RenderGameFrameSound();
    const uint64_t released = host::Dsp().FramesSent();
    EXPECT_GT(released, 0u);
    {
        host::MainThreadAudioWait wait;
        while (host::Dsp().FramesSent() < released + 2)
            std::this_thread::yield();
    }
    EXPECT_GE(audio.Passes(), released + 2);
    EXPECT_EQ(host::Dsp().LastFrames(host::DspHost::kRingFrames).size(), released * kFrame * 2)
        << "only the released frames are heard";
    host::FollowGameFrames(false);
}

} // namespace

namespace {

// The one-pole filter of a voice: y = (x * a0 + y1 * b1) >> 15, step by
// step, against a level input; none passes the input through.
TEST_F(DspTest, OnePoleFilterFollowsItsRecurrence)
{
    struct Case {
        int16_t a0;
        int16_t b1;
    };
    const Case cases[] = {{3, 32765}, {0x8000 - 16783, 16783}, {0x8000 - 799, 799}};
    for (const Case& c : cases) {
        host::Dsp().Reset();
        const std::vector<int16_t> level(2 * kFrame, 10000);
        Voice* voice = PlayingVoice(1.0f, 0.0f);
        voice->SetMonoFilterCoefficients({c.a0, c.b1});
        WaveBuffer buffer;
        Queue(voice, buffer, level);
        const std::vector<int16_t> left = MixLeft(2);
        int64_t y = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            y = (int64_t{10000} * c.a0 + y * c.b1) >> 15;
            ASSERT_EQ(left[i], y) << "b1 " << c.b1 << " sample " << i;
        }
    }
    // A low cut-off barely moves in one frame; the filter off passes the level.
    host::Dsp().Reset();
    const std::vector<int16_t> level(kFrame, 10000);
    Voice* voice = PlayingVoice(1.0f, 0.0f);
    voice->SetMonoFilterCoefficients({3, 32765});
    voice->SetFilterType(nn::snd::FILTER_TYPE_NONE);
    WaveBuffer buffer;
    Queue(voice, buffer, level);
    EXPECT_EQ(MixLeft(1)[kFrame - 1], 10000);
}

// Auxiliary sends are summed per bus and return into the main bus at the
// bus's return volume (the effects pass them through).
TEST_F(DspTest, AuxSendsReturnAtTheirReturnVolume)
{
    const std::vector<int16_t> level(2 * kFrame, 1000);
    Voice* voice = PlayingVoice(0.5f, 0.0f);
    MixParam mix = voice->GetMixParam();
    mix.auxBusA[0] = 1.0f;  // front left through bus A
    mix.auxBusB[1] = 0.25f; // front right through bus B
    voice->SetMixParam(mix);
    nn::snd::SetAuxReturnVolume(nn::snd::AUX_BUS_A, 0.5f);
    nn::snd::SetAuxReturnVolume(nn::snd::AUX_BUS_B, 2.0f);
    WaveBuffer buffer;
    Queue(voice, buffer, level);
    nn::snd::SendParameterToDsp();
    const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
    EXPECT_EQ(stereo[0], 500 + 500);
    EXPECT_EQ(stereo[1], 500);
    nn::snd::SetAuxReturnVolume(nn::snd::AUX_BUS_A, 0.0f);
    nn::snd::SendParameterToDsp();
    EXPECT_EQ(host::Dsp().LastFrames(1)[2 * (kFrame - 1)], 500);
    host::Dsp().Reset();
    EXPECT_EQ(nn::snd::GetAuxReturnVolume(nn::snd::AUX_BUS_A), 1.0f);
}

} // namespace

} // namespace DspTest_cpp
