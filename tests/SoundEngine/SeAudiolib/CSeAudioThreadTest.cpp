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
    // The flag is tested after each pass: the thread ends after the pass it
    // was in when the stop came (the fifth) or, waiting already, after the
    // one the extra sync lets through.
    thread.m_bStopThread = true;
    host::Dsp().Release(1);
    thread.Stop();
    const uint32_t passes = g_pAudioMgr->GetBufferTick() - tick;
    EXPECT_TRUE(passes == 5 || passes == 6) << passes;
    EXPECT_EQ(host::Dsp().FramesSent(), passes);
}

} // namespace
