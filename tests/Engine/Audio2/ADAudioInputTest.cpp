// The producer's side of the audio-input source: buffers as the producer
// sees them, silence while it is starved (and no question for 1/60 s), the
// end of the source, the format and gain callbacks, the links between the
// input and its handle, and the plug-in's thread looking playing ids up
// while the main thread makes and deletes handles.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../GameObj/GOGameObjTestFixture.h"
#include "ADTestAudioEvents.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioInput.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "host/host.h"
#include "support/audio/AudioInputPluginRecorder.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/audio/StreamMgrRecorder.h"

namespace ADAudioInputTest_cpp {

namespace {

namespace Plugin = AudioInputPluginRecorder;

constexpr uint32_t kEventId = 0xA11;
constexpr uint16_t kMaxFrames = 64;
// More than 1/60 s, in nanoseconds.
constexpr int64_t kPastStarvationNs = 17 * 1000 * 1000;
constexpr int64_t kWithinStarvationNs = 10 * 1000 * 1000;

SeAudioFormat Format(uint32_t mask, uint16_t bits = ADAudioInput::kBitsPerSample)
{
    SeAudioFormat format;
    format.uSampleRate = 32728;
    format.uChannelMask = mask;
    format.uBitsPerSample = bits;
    format.uBlockAlign = uint16_t(bits / 8 * (mask == SeAudioFormat::kChannelMaskStereo ? 2 : 1));
    return format;
}

// A producer the test scripts: what it answers, and what it was asked.
struct Producer {
    bool more = true;
    uint16_t frames = kMaxFrames;
    int16_t value = 1000;
    unsigned calls = 0;
    AudioDataCallbackParams last;

    static bool Callback(const AudioDataCallbackParams* params, uint16_t& validFrames)
    {
        auto* self = static_cast<Producer*>(params->pUserData);
        ++self->calls;
        self->last = *params;
        for (uint16_t i = 0; i < self->frames; ++i) {
            static_cast<int16_t*>(params->pChannel0)[i] = self->value;
            if (params->pChannel1 != nullptr)
                static_cast<int16_t*>(params->pChannel1)[i] = int16_t(-self->value);
        }
        validFrames = self->frames;
        return self->more;
    }
};

struct Buffer {
    explicit Buffer(uint32_t mask) : planes(2 * kMaxFrames, 0x55)
    {
        buffer.pData = planes.data();
        buffer.uChannelMask = mask;
        buffer.uMaxFrames = kMaxFrames;
        buffer.eState = Plugin::kDataReady;
    }
    std::vector<int16_t> planes;
    SeAudioBuffer buffer;
};

class ADAudioInputTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        host::SetClock(mClock);
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mEvent = mEvents.Add(kEventId);
        mpObject = new ADAudioObject(false);
        mpObject->AddPendingRequest();
    }

    void TearDown() override
    {
        Plugin::Reset();
        mAudio->Terminate();
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mEvents.Clear();
        SoundEngineRecorder::Reset();
        StreamMgrRecorder::Reset();
        host::SetClock(nullptr);
        GOGameObjTestFixture::TearDown();
    }

    // A handle playing the input under the playing id.
    ADAudioHandle* Play(ADAudioInput* input, uint32_t playingId)
    {
        const AudioHandle handle = mAudio->GetNewAudioHandle(mpObject, mEvent, 1.0f, kNoGameObjHandle, input);
        ADAudioHandle* resolved = mAudio->ResolveHandle(handle);
        resolved->SetPlayingId(playingId);
        return resolved;
    }

    std::shared_ptr<host::ManualClock> mClock = std::make_shared<host::ManualClock>();
    ADTestAudioEvents mEvents;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    ResourceHandle mEvent = kNoResourceHandle;
    ADAudioObject* mpObject = nullptr;
};

TEST_F(ADAudioInputTest, TheProducerSeesOnePlanePerChannelAndTheFormatAndGainComeBack)
{
    struct Case {
        uint32_t mask;
        uint32_t channels;
        bool second;
    };
    const Case cases[] = {{SeAudioFormat::kChannelMaskCentre, 1, false}, {SeAudioFormat::kChannelMaskStereo, 2, true}};
    uint32_t id = 10;
    for (const Case& c : cases) {
        Producer producer;
        ADAudioInput input(Format(c.mask), &Producer::Callback, &producer);
        Play(&input, ++id);
        Buffer buffer(c.mask);
        ADAudioInput::SeAudioInputPluginExecuteCallback(id, &buffer.buffer);
        EXPECT_EQ(producer.calls, 1u);
        EXPECT_EQ(producer.last.pUserData, &producer);
        EXPECT_EQ(producer.last.uChannelCount, c.channels);
        EXPECT_EQ(producer.last.uMaxFrames, kMaxFrames);
        EXPECT_EQ(producer.last.pChannel0, buffer.buffer.GetChannel(0));
        EXPECT_EQ(producer.last.pChannel1 != nullptr, c.second);
        EXPECT_EQ(buffer.buffer.eState, Plugin::kDataReady);
        EXPECT_EQ(buffer.buffer.uValidFrames, kMaxFrames);

        SeAudioFormat asked;
        ADAudioInput::SeAudioInputPluginGetFormatCallback(id, asked);
        EXPECT_EQ(asked.uSampleRate, 32728u);
        EXPECT_EQ(asked.uChannelMask, c.mask);
    }
    // Unknown ids: the source ends, the format is left alone, the gain is 1.
    Buffer buffer(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(999, &buffer.buffer);
    EXPECT_EQ(buffer.buffer.eState, Plugin::kNoMoreData);
    SeAudioFormat untouched = Format(SeAudioFormat::kChannelMaskCentre);
    untouched.uSampleRate = 12345;
    ADAudioInput::SeAudioInputPluginGetFormatCallback(999, untouched);
    EXPECT_EQ(untouched.uSampleRate, 12345u);
    EXPECT_FLOAT_EQ(ADAudioInput::SeAudioInputPluginGetGainCallback(999), 1.0f);
    EXPECT_FLOAT_EQ(ADAudioInput::SeAudioInputPluginGetGainCallback(id), 1.0f);
    // A buffer that needs no data is left as it is.
    buffer.buffer.eState = Plugin::kNoDataNeeded;
    ADAudioInput::SeAudioInputPluginExecuteCallback(id, &buffer.buffer);
    EXPECT_EQ(buffer.buffer.eState, Plugin::kNoDataNeeded);
}

// Nothing yet: a full buffer of silence, and the producer is not asked
// again until 1/60 s has passed.
TEST_F(ADAudioInputTest, AStarvedProducerGetsSilenceAndIsLeftAloneForASixtiethOfASecond)
{
    Producer producer;
    producer.frames = 0;
    ADAudioInput input(Format(SeAudioFormat::kChannelMaskStereo), &Producer::Callback, &producer);
    Play(&input, 7);

    Buffer first(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(7, &first.buffer);
    EXPECT_EQ(producer.calls, 1u);
    EXPECT_EQ(first.buffer.eState, Plugin::kDataReady);
    EXPECT_EQ(first.buffer.uValidFrames, kMaxFrames);
    EXPECT_EQ(first.planes, std::vector<int16_t>(2 * kMaxFrames, 0));
    EXPECT_FALSE(input.IsDataFlowing());

    mClock->AdvanceNs(kWithinStarvationNs);
    Buffer second(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(7, &second.buffer);
    EXPECT_EQ(producer.calls, 1u) << "not asked within 1/60 s";
    EXPECT_EQ(second.buffer.eState, Plugin::kDataReady);
    EXPECT_EQ(second.planes, std::vector<int16_t>(2 * kMaxFrames, 0));

    mClock->AdvanceNs(kPastStarvationNs - kWithinStarvationNs);
    producer.frames = kMaxFrames;
    Buffer third(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(7, &third.buffer);
    EXPECT_EQ(producer.calls, 2u);
    EXPECT_EQ(third.planes[0], 1000);
    EXPECT_EQ(third.planes[kMaxFrames], -1000);
    EXPECT_TRUE(input.IsDataFlowing());

    // No more data: the source ends, and the producer counts as flowing.
    producer.more = false;
    Buffer last(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(7, &last.buffer);
    EXPECT_EQ(last.buffer.eState, Plugin::kNoMoreData);
    EXPECT_TRUE(input.IsDataFlowing());
}

// Silence is written as 16-bit samples: an input declaring another size
// ends at its first request without its producer being asked.
TEST_F(ADAudioInputTest, AnInputOfAnotherSampleSizeEndsAtItsFirstRequest)
{
    Producer producer;
    ADAudioInput input(Format(SeAudioFormat::kChannelMaskStereo, 32), &Producer::Callback, &producer);
    Play(&input, 8);
    Buffer buffer(SeAudioFormat::kChannelMaskStereo);
    ADAudioInput::SeAudioInputPluginExecuteCallback(8, &buffer.buffer);
    EXPECT_EQ(buffer.buffer.eState, Plugin::kNoMoreData);
    EXPECT_EQ(producer.calls, 0u);
}

TEST_F(ADAudioInputTest, TheInputAndItsHandleForgetEachOtherWhicheverGoesFirst)
{
    Producer producer;
    auto input =
        std::make_unique<ADAudioInput>(Format(SeAudioFormat::kChannelMaskCentre), &Producer::Callback, &producer);
    ADAudioHandle* handle = Play(input.get(), 21);
    EXPECT_EQ(input->GetHandle(), handle);
    EXPECT_EQ(handle->GetInput(), input.get());
    input.reset();
    EXPECT_EQ(handle->GetInput(), nullptr);
    Buffer buffer(SeAudioFormat::kChannelMaskCentre);
    ADAudioInput::SeAudioInputPluginExecuteCallback(21, &buffer.buffer);
    EXPECT_EQ(buffer.buffer.eState, Plugin::kNoMoreData);

    ADAudioInput kept(Format(SeAudioFormat::kChannelMaskCentre), &Producer::Callback, &producer);
    delete Play(&kept, 22);
    EXPECT_EQ(kept.GetHandle(), nullptr);
}

// The plug-in's thread plays one input while the main thread makes and
// deletes handles whose playing ids share its bucket of the index.
TEST_F(ADAudioInputTest, ThePluginThreadPlaysWhileHandlesComeAndGo)
{
    Plugin::SetAudioInputCallbacks(&ADAudioInput::SeAudioInputPluginExecuteCallback,
                                   &ADAudioInput::SeAudioInputPluginGetFormatCallback,
                                   &ADAudioInput::SeAudioInputPluginGetGainCallback);
    Producer producer;
    producer.frames = 16;
    ADAudioInput input(Format(SeAudioFormat::kChannelMaskStereo), &Producer::Callback, &producer);
    constexpr uint32_t kPlaying = 5;
    Play(&input, kPlaying);
    SeAudioFormat declared;
    declared.uChannelMask = SeAudioFormat::kChannelMaskStereo;
    Plugin::StartSource(kPlaying, declared, 16);
    EXPECT_EQ(Plugin::GetSourceFormat(kPlaying).uSampleRate, 32728u);

    constexpr unsigned kFrames = 200;
    std::thread audio([] {
        for (unsigned i = 0; i < kFrames; ++i)
            Plugin::RunFrames(1);
    });
    for (uint32_t round = 1; round <= 300; ++round) {
        ADAudioHandle* other = Play(nullptr, kPlaying + round * ADAudio2Mgr::kPlayingIdBuckets);
        delete other;
    }
    audio.join();
    EXPECT_TRUE(Plugin::IsPlaying(kPlaying));
    EXPECT_FLOAT_EQ(Plugin::GetSourceGain(kPlaying), 1.0f);
    const std::vector<int16_t> output = Plugin::TakeOutput(kPlaying);
    ASSERT_EQ(output.size(), size_t(kFrames) * 16 * 2);
    EXPECT_EQ(output[0], 1000);
    EXPECT_EQ(output[1], -1000);
}

// Start-up installs the three callbacks in the plug-in; the end takes them out.
TEST_F(ADAudioInputTest, TheAudioManagerInstallsTheCallbacksWhileItRuns)
{
    ASSERT_TRUE(mAudio->Init());
    EXPECT_TRUE(Plugin::HasCallbacks());
    mAudio->Terminate();
    EXPECT_FALSE(Plugin::HasCallbacks());
}

} // namespace

} // namespace ADAudioInputTest_cpp
