// The audio thread that the sound engine's start-up runs performs one
// audio-manager frame per DSP frame: the test releases frames by hand and
// the thread performs and sends exactly those.
#include <cstdint>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "host/dsp.h"
#include "host/host.h"

namespace CSeAudioThreadTest_cpp {

namespace {

class CSeAudioThreadTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        host::Config().audioPace = "manual";
        host::Dsp().Reset();
        SeEngineTest::SetUp();
    }

    void TearDown() override
    {
        SeEngineTest::TearDown();
        host::Dsp().Reset();
        host::Config().audioPace.clear();
    }
};

TEST_F(CSeAudioThreadTest, InitStartsTheThreadAndEachReleasedSyncIsOnePerformAndOneSentFrame)
{
    const uint32_t tick = g_pAudioMgr->GetBufferTick();
    EXPECT_EQ(host::Dsp().FramesSent(), 0u);
    host::Dsp().Step(3);
    EXPECT_EQ(host::Dsp().FramesSent(), 3u);
    EXPECT_EQ(g_pAudioMgr->GetBufferTick(), tick + 3);
    host::Dsp().Step(2);
    EXPECT_EQ(g_pAudioMgr->GetBufferTick(), tick + 5);
}

// A message the game releases with RenderAudio runs on the audio thread's
// next frame, not before.
TEST_F(CSeAudioThreadTest, ReleasedMessagesRunOnTheNextFrame)
{
    SE::SoundEngine::SetRTPCValue(0x51, 0.5f);
    SE::SoundEngine::RenderAudio();
    EXPECT_EQ(g_pAudioMgr->ReaderFlag(), 0u);
    host::Dsp().Step(1);
    EXPECT_EQ(g_pAudioMgr->ReaderFlag(), 1u);
}

} // namespace

} // namespace CSeAudioThreadTest_cpp
