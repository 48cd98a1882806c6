// The sound engine's entry points as the engine's audio layer installs them:
// the audio-input source reaches the layer's producer through them (planes,
// format and gain translated both ways), the layer's "no callbacks" clears
// the source's, and only the program's own plug-in numbers register.
#include "SoundEngine/SeAudiolib/SeEngineEntryPoints.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/SeAudioInput/CSeFXSrcAudioInput.h"
#include "Plugins/SeAudioInput/CSeFxSrcAudioInputParams.h"
#include "SoundEngine/Plugins/SeTestPlugin.h"

namespace SeEngineEntryPointsTest_cpp {

namespace {

namespace Api = ADSoundEngine;

constexpr uint32_t kRate = 32728;
constexpr SePlayingID kPlaying = 37;
constexpr ::SeAudioFormat kMono16 = {kRate, 4, 16, 2, 0, 1};

// The audio layer's producer: each plane holds its channel number times
// 1000 plus the frame, and the format it answers is stereo.
struct LayerProducer {
    SePlayingID executed = 0;
    SePlayingID formatted = 0;
    uint32_t askedMask = 0;
    uint16_t askedFrames = 0;
    uint16_t validFrames = 0;
    uint8_t state = Api::kDataReady;
};
LayerProducer gLayer;

void LayerExecute(uint32_t playingId, Api::SeAudioBuffer* buffer)
{
    gLayer.executed = playingId;
    gLayer.askedMask = buffer->uChannelMask;
    gLayer.askedFrames = buffer->uMaxFrames;
    for (uint32_t c = 0; c < buffer->NumChannels(); ++c) {
        auto* plane = static_cast<int16_t*>(buffer->GetChannel(c));
        for (uint16_t i = 0; i < buffer->uMaxFrames; ++i)
            plane[i] = int16_t(c * 1000 + i);
    }
    buffer->uValidFrames = gLayer.validFrames;
    buffer->eState = gLayer.state;
}

void LayerFormat(uint32_t playingId, Api::SeAudioFormat& format)
{
    gLayer.formatted = playingId;
    format.uChannelMask = Api::SeAudioFormat::kChannelMaskStereo;
    format.uBlockAlign = 4;
}

float LayerGain(uint32_t)
{
    return 1.0f;
}

class SeEngineEntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLayer = LayerProducer{};
        SE::EngineEntryPoints().SetAudioInputCallbacks(&LayerExecute, &LayerFormat, &LayerGain);
    }

    void TearDown() override
    {
        if (mpInput)
            mpInput->Term(&mAlloc);
        if (mpParams)
            mpParams->Term(&mAlloc);
        EXPECT_EQ(mAlloc.mHeld, 0);
        SE::EngineEntryPoints().SetAudioInputCallbacks(nullptr, nullptr, nullptr);
    }

    ::SeAudioFormat Start()
    {
        mpParams = static_cast<CSeFxSrcAudioInputParams*>(CreateAudioInputSourceParams(&mAlloc));
        mpInput = static_cast<CSeFXSrcAudioInput*>(CreateAudioInputSource(&mAlloc));
        ::SeAudioFormat format = kMono16;
        EXPECT_EQ(mpInput->Init(&mAlloc, &mContext, mpParams, format), SE_Success);
        return format;
    }

    ::SeAudioBuffer Run(uint16_t frames, SeChannelMask mask)
    {
        for (auto& plane : mPlanes)
            plane.assign(frames, -1);
        ::SeAudioBuffer buffer = {{mPlanes[0].data(), mPlanes[1].data()}, mask, SE_DataNeeded, frames, 0};
        mpInput->Execute(&buffer);
        return buffer;
    }

    SeTestPluginAlloc mAlloc;
    SeTestSourceContext mContext{1, kPlaying};
    CSeFXSrcAudioInput* mpInput = nullptr;
    CSeFxSrcAudioInputParams* mpParams = nullptr;
    std::vector<int16_t> mPlanes[2];
};

// The layer rewrites the source's format and fills its planes, which land
// in the source's own planes; its valid frames and state come back as given.
TEST_F(SeEngineEntryPointsTest, AudioInputReachesTheLayersProducer)
{
    const ::SeAudioFormat format = Start();
    EXPECT_EQ(gLayer.formatted, kPlaying);
    EXPECT_EQ(format.uChannelMask, 3u);
    EXPECT_EQ(format.uBlockAlign, 4u);
    EXPECT_EQ(format.uSampleRate, kRate);

    gLayer.validFrames = 100;
    const ::SeAudioBuffer buffer = Run(160, 3);
    EXPECT_EQ(gLayer.executed, kPlaying);
    EXPECT_EQ(gLayer.askedMask, 3u);
    EXPECT_EQ(gLayer.askedFrames, 160);
    EXPECT_EQ(buffer.eState, SE_DataReady);
    EXPECT_EQ(buffer.uValidFrames, 100);
    EXPECT_EQ(mPlanes[0][0], 0);
    EXPECT_EQ(mPlanes[0][99], 99);
    EXPECT_EQ(mPlanes[1][0], 1000);
    EXPECT_EQ(mPlanes[1][99], 1099);
    // Frames past the valid ones are left alone.
    EXPECT_EQ(mPlanes[0][100], -1);
}

// A producer that has nothing yet or has ended says so through the state;
// a mask wider than the source's two planes is refused without asking it.
TEST_F(SeEngineEntryPointsTest, StatesPassAndWideMasksAreRefused)
{
    Start();
    gLayer.state = Api::kNoMoreData;
    gLayer.validFrames = 10;
    EXPECT_EQ(Run(32, 3).eState, SE_NoMoreData);

    gLayer = LayerProducer{};
    const ::SeAudioBuffer wide = Run(32, 0xF);
    EXPECT_EQ(wide.eState, SE_Fail);
    EXPECT_EQ(wide.uValidFrames, 0);
    EXPECT_EQ(gLayer.executed, 0u);
}

// The layer's end clears the source's callbacks: a source then fails.
TEST_F(SeEngineEntryPointsTest, NoCallbacksClearTheSources)
{
    Start();
    SE::EngineEntryPoints().SetAudioInputCallbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(Run(32, 4).eState, SE_Fail);
    EXPECT_EQ(gLayer.executed, 0u);
}

// Plug-in numbers other than the program's four are refused before the
// sound engine is asked.
TEST(SeEngineEntryPointsPluginTest, UnknownPluginIsRefused)
{
    const Api::EntryPoints& entry = SE::EngineEntryPoints();
    EXPECT_EQ(entry.RegisterPlugin(Api::kPluginEffect, 0, 999), SE_Fail);
    EXPECT_EQ(entry.RegisterPlugin(Api::kPluginEffect, 0, SE_PLUGIN_AUDIO_INPUT), SE_Fail);
    EXPECT_EQ(entry.RegisterPlugin(Api::kPluginSource, 0, SE_PLUGIN_REVERB), SE_Fail);
}

} // namespace

} // namespace SeEngineEntryPointsTest_cpp
