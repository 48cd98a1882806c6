// A bank source playing media loaded with a bank: the copy the media index
// serves plays through the engine's audio frames into the DSP's mix, lead-in,
// loop passes and tail, sample for sample.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SeTestPBIs.h"
#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "host/host.h"
#include "nn/snd.h"

namespace CSeSrcBankMediaTest_cpp {

namespace {

constexpr uint32_t kBank = 900;
constexpr SeUniqueID kMediaID = 77;
constexpr uint32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr uint32_t kMonoMask = 4;
// A centred mono 2D sound reaches each side at -3 dB.
constexpr float kCentre = 0.70710677f;

class CSeSrcBankMediaTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
    }
    void TearDown() override
    {
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }
};

TEST_F(CSeSrcBankMediaTest, MediaFromALoadedBankPlaysItsLoopAndTail)
{
    constexpr uint32_t kFrames = 1000;
    constexpr uint32_t kLoopStart = 320;
    constexpr uint32_t kLoopEnd = 799;
    constexpr uint32_t kLoops = 2;
    std::vector<int16_t> samples(kFrames);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < kFrames; ++i) {
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(i * 911 % 6007) - 3000);
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8));
    }
    const std::vector<uint8_t> riff =
        SeRiffWriter().FmtPCM16(1, kRate, kMonoMask).Smpl({{kLoopStart, kLoopEnd}}).Data(bytes).Build();
    // Other media before it in the bank's data.
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media({{5, std::vector<uint8_t>(6, 1)}, {kMediaID, riff}}).Build()),
              SE_Success);
    CSeUsageSlot* slot = nullptr;
    const SeMediaInfo media = g_pBankManager->GetMedia(kMediaID, slot);
    ASSERT_NE(media.pInMemoryData, nullptr);

    SeTestPBIs pbis;
    SeTestPBI& pbi = *pbis.Make();
    pbi.m_pDataPtr = media.pInMemoryData;
    pbi.m_uDataSize = media.uInMemoryDataSize;
    pbi.m_LoopCount = kLoops;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, &pbi), SE_Success);
    constexpr uint32_t kRenderFrames = 16;
    std::vector<int16_t> left;
    for (uint32_t f = 0; f < kRenderFrames; ++f) {
        Frame();
        nn::snd::SendParameterToDsp();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
    }
    std::vector<int16_t> expected(samples.begin(), samples.begin() + kLoopStart);
    for (uint32_t p = 0; p < kLoops; ++p)
        expected.insert(expected.end(), samples.begin() + kLoopStart, samples.begin() + kLoopEnd + 1);
    expected.insert(expected.end(), samples.begin() + kLoopEnd + 1, samples.end());
    for (int16_t& s : expected)
        s = static_cast<int16_t>(std::lrint(static_cast<float>(s) * kCentre));
    expected.resize(left.size(), 0);
    EXPECT_EQ(left, expected);
    // Destroyed at its end, after playing.
    EXPECT_EQ(pbi.m_pCbx, nullptr);
    EXPECT_TRUE(pbi.m_bNeedNotifyEndReached);
    EXPECT_FALSE(pbi.m_bPlayFailed);
    g_pBankManager->ReleaseMedia(kMediaID);
}

// DSP-ADPCM media of a loaded bank played by the engine's own audio thread:
// the frames the test releases carry the decoder's output of the media.
TEST_F(CSeSrcBankMediaTest, AdpcmMediaPlaysThroughTheAudioThread)
{
    constexpr uint32_t kFrames = 1120;
    std::vector<int16_t> samples(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(7000.0 * std::sin(static_cast<double>(i) * 0.09)));
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(samples.data(), samples.size());
    const std::vector<uint8_t> riff = SeRiffWriter()
                                          .FmtADPCMMedia(1, kRate, kFrames, encoding.coef, {encoding.firstHeader})
                                          .Data(encoding.bytes)
                                          .Build();
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media({{kMediaID, riff}}).Build()), SE_Success);
    CSeUsageSlot* slot = nullptr;
    const SeMediaInfo media = g_pBankManager->GetMedia(kMediaID, slot);
    ASSERT_NE(media.pInMemoryData, nullptr);
    SeTestPBIs pbis;
    SeTestPBI& pbi = *pbis.Make();
    pbi.m_pDataPtr = media.pInMemoryData;
    pbi.m_uDataSize = media.uInMemoryDataSize;
    SeTestPBIs::SetBankSource(&pbi, SE_CODECID_ADPCM);
    // The audio thread waits for its next sync: the command is in place
    // before the thread runs again.
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, &pbi), SE_Success);
    constexpr uint32_t kRenderFrames = 8;
    host::Dsp().Step(kRenderFrames);
    const std::vector<int16_t> stereo = host::Dsp().LastFrames(kRenderFrames);

    std::vector<int16_t> expected(kFrames);
    host::AdpcmHistory history = {};
    host::DecodeDspAdpcm(encoding.bytes.data(), kFrames, encoding.coef, history, expected.data());
    for (int16_t& s : expected)
        s = static_cast<int16_t>(std::lrint(static_cast<float>(s) * kCentre));
    expected.resize(kRenderFrames * nn::snd::NN_SND_SAMPLES_PER_FRAME, 0);
    std::vector<int16_t> left;
    for (size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    EXPECT_EQ(left, expected);
    // Destroyed at its end, after playing.
    EXPECT_EQ(pbi.m_pCbx, nullptr);
    EXPECT_TRUE(pbi.m_bNeedNotifyEndReached);
    EXPECT_FALSE(pbi.m_bPlayFailed);
    g_pBankManager->ReleaseMedia(kMediaID);
}

} // namespace

} // namespace CSeSrcBankMediaTest_cpp
