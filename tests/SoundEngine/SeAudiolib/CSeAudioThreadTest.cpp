// The audio thread runs one audio-manager frame per DSP frame: the test
// releases frames by hand and the thread performs and sends exactly those.
#include <cstdint>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "host/dsp.h"
#include "host/host.h"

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

TEST_F(CSeAudioThreadTest, EachReleasedSyncIsOnePerformAndOneSentFrame)
{
    const uint32_t tick = g_pAudioMgr->GetBufferTick();
    CSeAudioThread thread;
    ASSERT_EQ(thread.Start(), SE_Success);
    host::Dsp().Step(3);
    EXPECT_EQ(host::Dsp().FramesSent(), 3u);
    EXPECT_EQ(g_pAudioMgr->GetBufferTick(), tick + 3);
    host::Dsp().Step(2);
    EXPECT_EQ(g_pAudioMgr->GetBufferTick(), tick + 5);
    // The thread ends after the pass that follows the stop request.
    thread.m_bStopThread = true;
    host::Dsp().Release(1);
    thread.Stop();
    EXPECT_EQ(g_pAudioMgr->GetBufferTick(), tick + 6);
    EXPECT_EQ(host::Dsp().FramesSent(), 6u);
}

} // namespace
