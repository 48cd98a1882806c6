// The sound-engine stand-in's render mode: posted events play their first
// held sample on a host DSP voice, panned by where the object lies from the
// listener, and end (with their markers on the way) when the voice runs out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/AD2Listener.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Audio2/ADVisibleNodes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "host/dsp.h"
#include "host/host.h"
#include "support/HostTest.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/AudioOcclusionMapWriter.h"

namespace SESoundEngineStandInRenderTest_cpp {

namespace {

namespace SE = SoundEngineRecorder;

// One DSP frame holds 160 samples, so a wave of kRate samples lasts one second, or about 204 DSP
// frames. That is far longer than any test here listens, so such a sound ends only when it is
// stopped.
constexpr uint32_t kRate = 32728;
constexpr uint32_t kObjectLeft = 0x10000 | 1;
constexpr uint32_t kObjectRight = 0x20000 | 1;
// With a constant level, the energy measured depends on gain and panning, not on which part of the
// wave was playing at the time.
constexpr int16_t kLevel = 8000;
// What a DSP-ADPCM frame of nibbles 7 at scale 10 with zero coefficients decodes to.
constexpr uint8_t kAdpcmHeader = 0x0A;
// Each nibble decodes to 7 * 2^10 = 7168, a steady level like that of the PCM waves, so both
// formats can be held to the same checks.
constexpr uint8_t kAdpcmNibbles = 0x77;
constexpr uint32_t kAdpcmFrameBytes = 8;
// One of the eight bytes is the header, and the other seven hold two nibbles each, which makes 14
// samples.
constexpr uint32_t kAdpcmFrameSamples = 14;

// Writes the lowest byte first, as RIFF requires, whatever the byte order of the host: 1600
// (0x640) becomes 40 06 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Exactly four characters of the id are copied, so shorter names must carry their own trailing
// space, as "fmt " and "cue " do.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The padding byte is not counted in the size: a body of 9
    // bytes records 9 but takes up 10.
    if (body.size() & 1)
        out.push_back(0);
}

struct Marker {
    uint32_t position;
    std::string label;
};

// A mono RIFF WAVE: 16-bit PCM of a constant level, or DSP-ADPCM frames;
// optionally looping and with labelled cue points.
std::vector<uint8_t> Wave(bool adpcm, uint32_t samples, bool loop, const std::vector<Marker>& markers = {})
{
    std::vector<uint8_t> fmt, data;
    if (adpcm) {
        Put16(fmt, 2);
        Put16(fmt, 1);
        Put32(fmt, kRate);
        Put32(fmt, kRate / 2);
        Put16(fmt, kAdpcmFrameBytes);
        Put16(fmt, 4);
        Put16(fmt, 0); // extra bytes
        Put16(fmt, 0);
        Put32(fmt, 0);
        Put32(fmt, samples);
        for (int i = 0; i < 16 + 7; ++i)
            Put16(fmt, 0); // coefficients, gain, start and loop states
        // Rounds up so that a partly used last frame is still written whole: 280 samples make
        // exactly 20 frames, while 32728 make 2338, which hold 32732 samples. The exact sample
        // count goes into the format chunk above.
        const uint32_t frames = (samples + kAdpcmFrameSamples - 1) / kAdpcmFrameSamples;
        for (uint32_t f = 0; f < frames; ++f) {
            data.push_back(kAdpcmHeader);
            data.insert(data.end(), kAdpcmFrameBytes - 1, kAdpcmNibbles);
        }
    } else {
        Put16(fmt, 1);
        Put16(fmt, 1);
        Put32(fmt, kRate);
        Put32(fmt, kRate * 2);
        Put16(fmt, 2);
        Put16(fmt, 16);
        for (uint32_t i = 0; i < samples; ++i)
            Put16(data, uint16_t(kLevel));
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(out, "fmt ", fmt);
    if (loop) {
        std::vector<uint8_t> smpl(36, 0);
        // Byte 28 of the 36-byte header is the number of loops. The single 24-byte loop record
        // that follows stays zero, which in this format means a forward loop with no limit on its
        // repeats.
        smpl[28] = 1;
        smpl.resize(36 + 24, 0);
        PutChunk(out, "smpl", smpl);
    }
    if (!markers.empty()) {
        std::vector<uint8_t> cue;
        Put32(cue, uint32_t(markers.size()));
        for (size_t i = 0; i < markers.size(); ++i) {
            // Cue ids start at 1 and follow the order of the markers. The label chunks below
            // repeat the same ids, and that is the only link between a position and its text. Each
            // cue record is 24 bytes: the 8 written here and 16 of zeros.
            Put32(cue, uint32_t(i + 1));
            Put32(cue, markers[i].position);
            cue.resize(cue.size() + 16, 0);
        }
        PutChunk(out, "cue ", cue);
        std::vector<uint8_t> list = {'a', 'd', 't', 'l'};
        for (size_t i = 0; i < markers.size(); ++i) {
            std::vector<uint8_t> labl;
            Put32(labl, uint32_t(i + 1));
            labl.insert(labl.end(), markers[i].label.begin(), markers[i].label.end());
            // The label text is stored with its terminating zero, which counts in the chunk size:
            // "hit" gives 4 + 3 + 1 = 8 bytes.
            labl.push_back(0);
            PutChunk(list, "labl", labl);
        }
        PutChunk(out, "LIST", list);
    }
    PutChunk(out, "data", data);
    // The RIFF size leaves out the tag and the size field themselves, and is known only once every
    // chunk has been appended, so it is patched over the four zeros at offset 4.
    const uint32_t riff = uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// One callback as it arrived, with the label copied into a string and the number of DSP frames
// sent by then, so tests can check both the order and the moment of a report.
struct Reported {
    SE::SeCallbackType type;
    uint32_t playing;
    std::string label;
    uint64_t dspFrame;
};

// Record is a plain function posted without a context pointer, so its results go to this shared
// list. The fixture clears it around each test so that no report leaks into the next one.
std::vector<Reported>& Reports()
{
    static std::vector<Reported> reports;
    return reports;
}

void Record(SE::SeCallbackType type, SE::SeCallbackInfo* info)
{
    Reports().push_back(Reported{type, info->playingID, info->strLabel != nullptr ? info->strLabel : "",
                                 host::Dsp().FramesSent()});
}

constexpr uint32_t kCallbacks = SE::SE_EndOfEvent | SE::SE_Marker;

class SESoundEngineStandInRenderTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mPace = host::Config().audioPace;
        // The previous pace is kept and put back in TearDown, as the configuration is shared by
        // the whole process. The virtual clock test overrides this value for itself.
        host::Config().audioPace = "free";
        host::Dsp().Reset();
        host::Dsp().OpenOutput();
        SE::Reset();
        SE::SetRenderMode(true);
        mpPreviousBankMgr = gpAudioBankMgrPtr;
        mpBankMgr = std::make_unique<ADAudioBankMgr>();
        gpAudioBankMgrPtr = mpBankMgr.get();
        Reports().clear();
        StartOver();
    }

    // A fresh stand-in in render mode: a listener at the origin facing +Z
    // (+X on its right), an object 5 units to either side.
    void StartOver()
    {
        SE::Reset();
        SE::SetRenderMode(true);
        const SE::SeVector origin, front{0.0f, 0.0f, 1.0f}, top{0.0f, 1.0f, 0.0f};
        SE::SetListenerPosition(0, origin, front, top);
        Place(kObjectLeft, -5.0f);
        Place(kObjectRight, 5.0f);
    }

    void TearDown() override
    {
        SE::Reset();
        for (auto& event : mEvents)
            mpBankMgr->UnregisterAudioEvent(event.get());
        gpAudioBankMgrPtr = mpPreviousBankMgr;
        mpBankMgr.reset();
        Reports().clear();
        host::Dsp().Reset();
        host::Config().audioPace = mPace;
        HostTest::TearDown();
    }

    void Place(uint32_t object, float x)
    {
        SE::RegisterGameObj(object);
        SE::SetPosition(object, SE::SeVector{x, 0.0f, 0.0f}, SE::SeVector{0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);
    }

    // An event playing media of that name, held by the stand-in.
    void AddEvent(uint32_t eventId, uint32_t sampleCRC, const std::vector<uint8_t>& wave, float radius = 0.0f)
    {
        HoldMedia(sampleCRC, wave);
        auto event = std::make_unique<ADSndAudioEvent>();
        event->muiEventId = eventId;
        event->mfRadius = radius;
        event->muiSampleCount = 1;
        // Each name has its own heap allocation, so the pointer kept in the event stays valid when
        // mSampleNames grows.
        mSampleNames.push_back(std::make_unique<uint32_t>(sampleCRC));
        event->mpSampleCRCs = mSampleNames.back().get();
        mpBankMgr->RegisterAudioEvent(event.get());
        mEvents.push_back(std::move(event));
    }

    // The data is copied into a block from the discardable resource allocator, so the caller's
    // vector may go away afterwards. A failed ASSERT here leaves only this helper, not the calling
    // test, which runs on with a failure recorded.
    static void HoldMedia(uint32_t sampleCRC, const std::vector<uint8_t>& wave)
    {
        auto* image = static_cast<unsigned char*>(RZResourceDiscardable::AllocData(uint32_t(wave.size()), 32, 0));
        ASSERT_NE(image, nullptr);
        std::memcpy(image, wave.data(), wave.size());
        ASSERT_EQ(SE::GESndLoadSingleMedia(1, 0, sampleCRC, image, uint32_t(wave.size()), false, false, false),
                  SE::kResultSuccess);
    }

    // Sums of squares of the left and right channels over the last frames.
    static std::pair<double, double> Energies(uint32_t frames)
    {
        // The count is in DSP frames, and the samples come interleaved as left, right. This holds
        // for stereo output only; the surround test has four channels and does its own sums.
        const std::vector<int16_t> samples = host::Dsp().LastFrames(frames);
        double left = 0.0, right = 0.0;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            left += double(samples[i]) * samples[i];
            right += double(samples[i + 1]) * samples[i + 1];
        }
        return {left, right};
    }

    std::unique_ptr<ADAudioBankMgr> mpBankMgr;
    ADAudioBankMgr* mpPreviousBankMgr = nullptr;
    std::vector<std::unique_ptr<ADSndAudioEvent>> mEvents;
    std::vector<std::unique_ptr<uint32_t>> mSampleNames;
    std::string mPace;
};

TEST_F(SESoundEngineStandInRenderTest, SoundsPlayOnTheSideOfTheListenerTheirObjectLiesOn)
{
    struct Case {
        bool adpcm;
        uint32_t object;
        bool louderLeft;
    };
    const Case cases[] = {{false, kObjectLeft, true}, {false, kObjectRight, false}, {true, kObjectLeft, true},
                          {true, kObjectRight, false}};
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adpcm " << c.adpcm << " object " << c.object);
        ++id;
        AddEvent(id, id + 1000, Wave(c.adpcm, kRate, false));
        ASSERT_NE(SE::PostEvent(id, c.object, kCallbacks, Record, nullptr), SE::kInvalidPlayingID);
        // Three audio frames give about 20 DSP frames, so the last 10 lie wholly within the time
        // the sound has been playing. A tenfold energy ratio means a little over three times the
        // amplitude.
        for (int frame = 0; frame < 3; ++frame)
            SE::RenderAudio();
        const auto [left, right] = Energies(10);
        ASSERT_GT(left + right, 0.0) << "the sample is heard";
        if (c.louderLeft)
            EXPECT_GT(left, 10.0 * right);
        else
            EXPECT_GT(right, 10.0 * left);
        // Stopping the sound lets the next case be heard alone. The two audio frames after it send
        // at least 13 DSP frames, so the last 5 come well after the stop.
        SE::StopAll(c.object);
        SE::RenderAudio();
        SE::RenderAudio();
        EXPECT_EQ(SE::GetPlayingCount(), 0u);
        const auto [quietLeft, quietRight] = Energies(5);
        EXPECT_EQ(quietLeft + quietRight, 0.0) << "a stopped sound is silent";
    }
}

TEST_F(SESoundEngineStandInRenderTest, InSurroundASoundBehindPlaysOnTheRearPairAndOneAheadOnTheFront)
{
    constexpr uint32_t kSurroundChannels = 4;
    constexpr uint32_t kAhead = 0x50000 | 1;
    constexpr uint32_t kBehindRight = 0x60000 | 1;
    struct SurroundOutput {
        // The initializer saves the old mode before the constructor body overwrites it. The
        // destructor restores it even when an ASSERT returns from the test early.
        int previous = host::Config().soundMode;
        SurroundOutput() { host::Config().soundMode = nn::snd::OUTPUT_MODE_SURROUND; }
        ~SurroundOutput() { host::Config().soundMode = previous; }
    } surround;
    // SetUp opened the output before the mode changed, so it is reset and opened again to get four
    // channels.
    host::Dsp().Reset();
    host::Dsp().OpenOutput();
    SE::RegisterGameObj(kAhead);
    SE::SetPosition(kAhead, SE::SeVector{0.0f, 0.0f, 5.0f}, SE::SeVector{}, 0xFFFFFFFFu);
    SE::RegisterGameObj(kBehindRight);
    SE::SetPosition(kBehindRight, SE::SeVector{5.0f, 0.0f, -5.0f}, SE::SeVector{}, 0xFFFFFFFFu);
    struct Case {
        uint32_t object;
        bool rear;
        bool right;
    };
    const Case cases[] = {{kAhead, false, false}, {kBehindRight, true, true}};
    uint32_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object);
        ++id;
        AddEvent(id, id + 1000, Wave(false, kRate, false));
        ASSERT_NE(SE::PostEvent(id, c.object, kCallbacks, Record, nullptr), SE::kInvalidPlayingID);
        for (int frame = 0; frame < 3; ++frame)
            SE::RenderAudio();
        const std::vector<int16_t> samples = host::Dsp().LastFrames(10);
        double energy[kSurroundChannels] = {};
        // The four channels are interleaved as front left, front right, rear left, rear right.
        for (size_t i = 0; i < samples.size(); ++i)
            energy[i % kSurroundChannels] += double(samples[i]) * samples[i];
        const double front = energy[0] + energy[1], rear = energy[2] + energy[3];
        ASSERT_GT(front + rear, 0.0) << "the sample is heard";
        if (c.rear)
            EXPECT_GT(rear, 10.0 * front);
        else
            EXPECT_GT(front, 10.0 * rear);
        if (c.right)
            EXPECT_GT(energy[3], 10.0 * energy[2]);
        else
            EXPECT_NEAR(energy[0], energy[1], energy[0] * 0.01) << "straight ahead plays evenly";
        SE::StopAll(c.object);
        SE::RenderAudio();
        SE::RenderAudio();
    }
}

TEST_F(SESoundEngineStandInRenderTest, DistanceToTheRadiusLowersTheGainAndTheCentreIsEven)
{
    // The gain falls linearly with distance: 1 - 15/20 = 0.25 for the far object and 1 - 5/20 =
    // 0.75 for the near one. Both lie straight ahead, so panning is equal and the left channels
    // can be compared directly.
    AddEvent(1, 11, Wave(false, kRate, false), 20.0f);
    AddEvent(2, 12, Wave(false, kRate, false), 20.0f);
    constexpr uint32_t kFar = 0x30000 | 1;
    constexpr uint32_t kCentre = 0x40000 | 1;
    SE::RegisterGameObj(kFar);
    SE::SetPosition(kFar, SE::SeVector{0.0f, 0.0f, 15.0f}, SE::SeVector{}, 0xFFFFFFFFu);
    SE::RegisterGameObj(kCentre);
    SE::SetPosition(kCentre, SE::SeVector{0.0f, 0.0f, 5.0f}, SE::SeVector{}, 0xFFFFFFFFu);

    SE::PostEvent(1, kFar, kCallbacks, Record, nullptr);
    SE::RenderAudio();
    SE::RenderAudio();
    const auto [farLeft, farRight] = Energies(4);
    SE::StopAll(kFar);
    // Lets the far sound finish, so that the second measurement holds the near one alone.
    SE::RenderAudio();
    SE::PostEvent(2, kCentre, kCallbacks, Record, nullptr);
    SE::RenderAudio();
    SE::RenderAudio();
    const auto [nearLeft, nearRight] = Energies(4);
    EXPECT_NEAR(nearLeft, nearRight, nearLeft * 0.01) << "straight ahead plays evenly";
    // Gains 0.25 and 0.75 of the radius: energies in a ratio of 9.
    EXPECT_NEAR(nearLeft / farLeft, 9.0, 0.2);
}

TEST_F(SESoundEngineStandInRenderTest, AOneShotReportsItsMarkerAndEndsWithItsVoice)
{
    // Ten DSP frames of media, a marker in the seventh; an audio frame of
    // 1000/30 ms runs 6.8 DSP frames, the callbacks after them.
    constexpr uint32_t kSamples = 1600;
    AddEvent(7, 17, Wave(false, kSamples, false, {{1000, "hit"}}));
    const SE::SePlayingID playing = SE::PostEvent(7, kObjectLeft, kCallbacks, Record, nullptr);
    SE::RenderAudio();
    // Six DSP frames cover 960 samples, which is still short of the marker at 1000.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(host::Dsp().FramesSent(), 6u);
    SE::RenderAudio();
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].type, SE::SE_Marker);
    EXPECT_EQ(Reports()[0].label, "hit");
    EXPECT_EQ(Reports()[0].playing, playing);
    EXPECT_EQ(Reports()[1].type, SE::SE_EndOfEvent);
    EXPECT_EQ(Reports()[1].playing, playing);
    // The media ends after 10 DSP frames, but callbacks run once the whole audio frame is
    // rendered. Two audio frames owe 13.6 DSP frames, of which 13 are whole.
    EXPECT_EQ(Reports()[1].dspFrame, 13u);
    EXPECT_EQ(SE::GetPlayingCount(), 0u);
}

TEST_F(SESoundEngineStandInRenderTest, ALoopPlaysOnUntilStoppedOrItsMediaGoes)
{
    AddEvent(8, 18, Wave(true, 14 * 20, true));
    AddEvent(9, 19, Wave(false, 400, true));
    SE::PostEvent(8, kObjectLeft, kCallbacks, Record, nullptr);
    SE::PostEvent(9, kObjectRight, kCallbacks, Record, nullptr);
    // Ten audio frames send 68 DSP frames, or 10880 samples, so the media of 280 and 400 samples
    // must both have wrapped many times without an end being reported.
    for (int frame = 0; frame < 10; ++frame)
        SE::RenderAudio();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(SE::GetPlayingCount(), 2u);
    const auto [left, right] = Energies(5);
    EXPECT_GT(left, 0.0);
    EXPECT_GT(right, 0.0);

    SE::ExecuteActionOnEvent(8, SE::kActionStop, kObjectLeft, 0, 9, 0);
    // The second sound is never stopped: losing its media while it plays is what ends it. Both
    // ends are reported by the next RenderAudio, and the checks do not depend on which comes
    // first.
    SE::GESndReleaseSingleMedia(19);
    SE::RenderAudio();
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].type, SE::SE_EndOfEvent);
    EXPECT_EQ(Reports()[1].type, SE::SE_EndOfEvent);
    EXPECT_EQ(SE::GetPlayingCount(), 0u);
}

TEST_F(SESoundEngineStandInRenderTest, MediaThatArrivesAfterThePostStartsThenAndEndsTheSound)
{
    const std::vector<uint8_t> wave = Wave(false, 1600, false);
    AddEvent(4, 14, wave);
    // AddEvent also holds the media, so it is released again to leave an event that is registered
    // but has nothing to play. Released before the sound starts, the media is waited for; released
    // during play, as in the loop test, it ends the sound.
    SE::GESndReleaseSingleMedia(14);
    SE::PostEvent(4, kObjectRight, kCallbacks, Record, nullptr);
    SE::RenderAudio();
    const auto [silentLeft, silentRight] = Energies(6);
    EXPECT_EQ(silentLeft + silentRight, 0.0);
    EXPECT_EQ(SE::GetPlayingCount(), 1u) << "the sound waits for its media";

    HoldMedia(14, wave);
    SE::RenderAudio();
    const auto [left, right] = Energies(6);
    EXPECT_GT(right, 10.0 * left);
    // The voice starts in the second audio frame, which sends 7 DSP frames; the third sends 7
    // more. Together they cover 2240 samples, past the 1600 of the media.
    SE::RenderAudio();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].type, SE::SE_EndOfEvent);
    EXPECT_EQ(SE::GetPlayingCount(), 0u);
}

TEST_F(SESoundEngineStandInRenderTest, IdenticalInputGivesIdenticalOutput)
{
    const std::vector<uint8_t> wave = Wave(false, 5000, false);
    AddEvent(3, 13, wave);
    std::vector<int16_t> runs[2];
    for (auto& run : runs) {
        host::Dsp().Reset();
        host::Dsp().OpenOutput();
        // The second run must start from the state SetUp gave the first. StartOver also moves the
        // object back to the left, and the media has to be held again after the reset, while the
        // event is still registered with the bank manager.
        if (&run != &runs[0]) {
            StartOver();
            HoldMedia(13, wave);
        }
        SE::PostEvent(3, kObjectLeft, kCallbacks, Record, nullptr);
        SE::RenderAudio();
        // Moving the object across the listener while it sounds brings the change of panning into
        // the comparison. The six audio frames also outlast the 5000 samples, so the end of the
        // voice is compared too.
        SE::SetPosition(kObjectLeft, SE::SeVector{3.0f, 0.0f, 1.0f}, SE::SeVector{}, 0xFFFFFFFFu);
        for (int frame = 0; frame < 5; ++frame)
            SE::RenderAudio();
        run = host::Dsp().LastFrames(host::DspHost::kRingFrames);
    }
    // Two empty recordings would compare equal, so the test first makes sure that something was
    // rendered.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

// On the virtual clock only the main thread moves time, and here it waits
// while the audio thread renders each frame's DSP frames, with no time
// moving between the frames (as when the game drains its sounds at the
// end). The pacing moves time on to each DSP frame's boundary itself:
// every frame ends, and time stands exactly at the last boundary.
TEST_F(SESoundEngineStandInRenderTest, OnTheVirtualClockTheFramesTheMainThreadWaitsForMoveTimeOn)
{
    auto clock = std::make_shared<host::VirtualClock>();
    host::SetClock(clock);
    // The clock and the pace must both be in place before Init.
    host::Config().audioPace = "virtual";
    ASSERT_EQ(SE::Init(0, 0, 0), SE::kResultSuccess);
    AddEvent(5, 15, Wave(false, kRate, true));
    SE::PostEvent(5, kObjectLeft, kCallbacks, Record, nullptr);
    // Three audio frames of 1000/30 ms: 6.8 DSP frames each, a frame
    // rendered once it is owed whole.
    constexpr uint64_t kDspFrames = 20;
    for (int frame = 0; frame < 3; ++frame)
        SE::RenderAudio();
    // Three audio frames owe 20.45 DSP frames; the fraction is not rendered, and the clock stops
    // at the boundary of the twentieth.
    EXPECT_EQ(host::Dsp().FramesSent(), kDspFrames);
    EXPECT_EQ(clock->Ticks(), int64_t(kDspFrames) * host::DspHost::kTicksPerFrame);
    const auto [left, right] = Energies(5);
    EXPECT_GT(left, 0.0) << "the frames were mixed";
    SE::Term();
}

} // namespace

namespace {

// The fixture room of the occlusion tests: a sound behind its wall is
// heard from where the occlusion manager puts it, with the obstruction and
// occlusion an audio object derives from the factors; the same sound in the
// open, as far from the listener, plays at full gain.
TEST_F(SESoundEngineStandInRenderTest, ASoundBehindTheWallIsQuieterThanInTheOpen)
{
    romwriter::Bytes bytes = romwriter::AudioOcclusionMapChunk(romwriter::AudioDoorwayRoom(0.1f, 0.8f)).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ADOcclusionMap room;
    ASSERT_TRUE(chunk.Read(stream) && room.Load(chunk, stream));
    ADAudioOcclusionMgr occlusion;
    occlusion.AddMap(&room);
    AD2Listener listeners[2];
    listeners[0].mhObject = 1;
    listeners[0].mPosition = BUVector3(4.0f, 1.5f, 4.0f);
    occlusion.UpdateListenerNodes(0, true, listeners[0].mPosition);
    const BUVector3 behind(6.0f, 1.5f, -4.0f);
    ADVisibleNodes nodes;
    occlusion.ResetVisibleNodes(behind, nodes, 0.0f, 0);
    uint32_t listener = 0;
    BUVector3 heard;
    float path = 1.0f, transmission = 1.0f, nearness = 0.0f;
    uint16_t requests = 0x3;
    ASSERT_TRUE(occlusion.Calculate3DPositionning(listeners, 1e18f, behind, 1.0f, listener, nodes, heard, path,
                                                  transmission, nearness, requests));
    const float obstruction = (1.0f - transmission) * (1.0f - nearness);
    const float occluded = 1.0f - path;
    occlusion.RemoveMap(&room);

    // Drops the listener and objects the fixture placed. The new listener stands where the
    // occlusion manager was told it is, facing -Z, towards the side the hidden sound lies on.
    SE::Reset();
    SE::SetRenderMode(true);
    SE::SetListenerPosition(0, SE::SeVector{4.0f, 1.5f, 4.0f}, SE::SeVector{0.0f, 0.0f, -1.0f},
                            SE::SeVector{0.0f, 1.0f, 0.0f});
    constexpr uint32_t kBehind = 0x50000 | 1;
    constexpr uint32_t kOpen = 0x60000 | 1;
    const SE::SeVector front{0.0f, 0.0f, 1.0f};
    SE::RegisterGameObj(kBehind);
    SE::SetPosition(kBehind, SE::SeVector{heard.x, heard.y, heard.z}, front, 0xFFFFFFFFu);
    SE::SetObjectObstructionAndOcclusion(kBehind, 0, obstruction, occluded);
    SE::RegisterGameObj(kOpen);
    // Mirrors the hidden sound's own position through the listener: offsets of (-2, 0, 8) and (2,
    // 0, -8) are both about 8.25 units long.
    SE::SetPosition(kOpen, SE::SeVector{2.0f, 1.5f, 12.0f}, front, 0xFFFFFFFFu);
    AddEvent(1, 11, Wave(false, kRate, false));
    AddEvent(2, 12, Wave(false, kRate, false));

    const auto loudness = [](uint32_t event, uint32_t object) {
        SE::PostEvent(event, object, kCallbacks, Record, nullptr);
        SE::RenderAudio();
        SE::RenderAudio();
        const auto [left, right] = Energies(4);
        SE::StopAll(object);
        SE::RenderAudio();
        // The root of the summed energies is an amplitude, which can be compared with a gain, and
        // adding both channels keeps the side a sound plays on from deciding the result.
        return std::sqrt(left + right);
    };
    const double open = loudness(2, kOpen);
    const double walled = loudness(1, kBehind);
    ASSERT_GT(open, 0.0);
    EXPECT_LT(walled, 0.1 * open);
    // Only the larger of the two factors counts; they are not multiplied. A factor of 0.95 would
    // leave 0.05 of the open amplitude, and the check above needs the larger one to exceed 0.9.
    EXPECT_NEAR(walled / open, 1.0 - std::max(obstruction, occluded), 0.01);
}

} // namespace

} // namespace SESoundEngineStandInRenderTest_cpp
