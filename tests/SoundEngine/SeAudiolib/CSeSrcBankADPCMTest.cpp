// Bank sources playing DSP-ADPCM media held in memory: the host's voices
// decode the planes from the media's decoder records, so the mix at pitch 0
// equals the reference decoder's output over the lead-in, the loop passes
// and the tail; starts align down to 56 frames; media whose header does not
// describe what the data holds are refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SeTestBytes.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeSrcBank.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "nn/snd.h"
#include "support/writer/AudioMediaWriter.h"

namespace CSeSrcBankADPCMTest_cpp {

namespace {

constexpr uint32_t kFrame = SE_LE_FRAMES;
constexpr float kCentre = 0.70710677f;
constexpr uint32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr double kTwoPi = 6.283185307179586;

std::vector<int16_t> Tone(size_t count, double period, double amplitude)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(kTwoPi * static_cast<double>(i) / period)));
    return samples;
}

// Encoded media of one or two channels (planar), the loop {start, end} when
// end > 0.
struct AdpcmMedia {
    std::vector<host::DspAdpcmEncoding> channels;
    std::vector<uint8_t> file;
};

AdpcmMedia MakeMedia(const std::vector<std::vector<int16_t>>& channels, uint32_t loopStart, uint32_t loopEnd)
{
    AdpcmMedia media;
    std::vector<uint8_t> planes;
    std::vector<uint8_t> headers;
    for (const std::vector<int16_t>& samples : channels) {
        media.channels.push_back(host::EncodeDspAdpcm(samples.data(), samples.size()));
        planes.insert(planes.end(), media.channels.back().bytes.begin(), media.channels.back().bytes.end());
        headers.push_back(media.channels.back().firstHeader);
    }
    SeRiffWriter riff;
    riff.FmtADPCMMedia(static_cast<uint16_t>(channels.size()), kRate, static_cast<uint32_t>(channels[0].size()),
                       media.channels[0].coef, headers);
    if (loopEnd > 0)
        riff.Smpl({{loopStart, loopEnd}});
    media.file = riff.Data(planes).Build();
    return media;
}

// The reference decoder's samples [from, from + count) of a channel, started
// at from's frame with a zero history (the decoder record's).
std::vector<int16_t> Decoded(const host::DspAdpcmEncoding& encoding, uint32_t from, uint32_t count)
{
    std::vector<int16_t> out(count);
    host::AdpcmHistory history = {};
    host::DecodeDspAdpcm(encoding.bytes.data() + from / host::kAdpcmFrameSamples * host::kAdpcmFrameBytes, count,
                         encoding.coef, history, out.data());
    return out;
}

std::vector<int16_t> Centred(std::vector<int16_t> samples, size_t length)
{
    for (int16_t& s : samples)
        s = static_cast<int16_t>(std::lrint(static_cast<float>(s) * kCentre));
    samples.resize(length, 0);
    return samples;
}

class CSeSrcBankADPCMTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        host::Dsp().Reset();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        CSeLEngine::Term();
        host::Dsp().Reset();
        mPBIs.Clear();
        SeMemoryTest::TearDown();
    }

    SeTestPBI* Instance(const std::vector<uint8_t>& media, uint32_t loops)
    {
        SeTestPBI* pbi = mPBIs.Make();
        pbi->m_pDataPtr = media.data();
        pbi->m_uDataSize = static_cast<uint32_t>(media.size());
        SeTestPBIs::SetBankSource(pbi, SE_CODECID_ADPCM);
        pbi->m_sMediaFormat.uSampleRate = 0;
        pbi->m_LoopCount = loops;
        return pbi;
    }

    // Frames of mixing, interleaved stereo.
    static std::vector<int16_t> Render(uint32_t frames)
    {
        std::vector<int16_t> stereo;
        for (uint32_t f = 0; f < frames; ++f) {
            CSeLEngine::Perform();
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> frame = host::Dsp().LastFrames(1);
            stereo.insert(stereo.end(), frame.begin(), frame.end());
        }
        return stereo;
    }

    static std::vector<int16_t> Left(const std::vector<int16_t>& stereo)
    {
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }

    SeTestPBIs mPBIs;
};

// With the loop on 56-frame boundaries each buffer continues the decoder
// state of the one before, so the mix is the straight decode of the lead-in,
// the loop region once per pass, then the tail.
TEST_F(CSeSrcBankADPCMTest, LoopedMediaPlaysLeadInLoopPassesAndTail)
{
    constexpr uint32_t kTotal = 1120;
    constexpr uint32_t kLoopStart = 280;
    constexpr uint32_t kLoopEnd = 839;
    const AdpcmMedia media = MakeMedia({Tone(kTotal, 61.0, 9000.0)}, kLoopStart, kLoopEnd);
    const std::vector<int16_t> all = Decoded(media.channels[0], 0, kTotal);
    struct Case {
        uint32_t loops;
        uint32_t passes;
    };
    for (const Case& c : {Case{3, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.loops);
        host::Dsp().Reset();
        SeTestPBI* pbi = Instance(media.file, c.loops);
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        const std::vector<int16_t> left = Left(Render(16));
        std::vector<int16_t> expected(all.begin(), all.begin() + kLoopStart);
        for (uint32_t p = 0; p < c.passes; ++p)
            expected.insert(expected.end(), all.begin() + kLoopStart, all.begin() + kLoopEnd + 1);
        expected.insert(expected.end(), all.begin() + kLoopEnd + 1, all.end());
        expected = Centred(expected, left.size());
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], expected[i]) << i;
        EXPECT_EQ(pbi->m_sMediaFormat.uSampleRate, kRate);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A loop over the whole media starts every pass from the loop record's
// state, not from where the pass before ended: each pass decodes alike.
TEST_F(CSeSrcBankADPCMTest, WholeMediaLoopStartsEachPassFromTheLoopState)
{
    constexpr uint32_t kTotal = 560;
    constexpr uint32_t kPasses = 3;
    const AdpcmMedia media = MakeMedia({Tone(kTotal, 61.0, 9000.0)}, 0, kTotal - 1);
    const std::vector<int16_t> pass = Decoded(media.channels[0], 0, kTotal);
    SeTestPBI* pbi = Instance(media.file, kPasses);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Left(Render(16));
    std::vector<int16_t> expected;
    for (uint32_t p = 0; p < kPasses; ++p)
        expected.insert(expected.end(), pass.begin(), pass.end());
    expected = Centred(expected, left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
}

// A start at frame 1000 begins at 952, the 56-frame boundary before it,
// decoded from the decoder record's start state.
TEST_F(CSeSrcBankADPCMTest, StartOffsetAlignsDownToFiftySixFrames)
{
    constexpr uint32_t kTotal = 1400;
    const AdpcmMedia media = MakeMedia({Tone(kTotal, 37.0, 6000.0)}, 0, 0);
    SeTestPBI* pbi = Instance(media.file, 1);
    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = 1000;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Left(Render(4));
    const std::vector<int16_t> expected = Centred(Decoded(media.channels[0], 952, kTotal - 952), left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
}

// A start inside the frame waits in silence up to its sample on the
// ADPCM voice too, then the decoder starts from the record's state: the
// media played once, with its loop ending the media, or with lead-in, loop
// passes and a tail (queued once the silence has left the ring).
TEST_F(CSeSrcBankADPCMTest, StartInsideTheFrameBeginsOnItsSample)
{
    constexpr uint32_t kTotal = 1120;
    constexpr size_t kOnset = 40;
    struct Case {
        const char* name;
        uint32_t loopStart;
        uint32_t loopEnd;
        uint32_t loops;
    };
    const Case cases[] = {
        {"plays once", 0, 0, 1},
        {"loop ends the media", 280, kTotal - 1, 2},
        {"lead-in, loop and tail", 280, 839, 3},
    };
    const std::vector<int16_t> tone = Tone(kTotal, 47.0, 7000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        const AdpcmMedia media = MakeMedia({tone}, c.loopStart, c.loopEnd);
        const std::vector<int16_t> all = Decoded(media.channels[0], 0, kTotal);
        SeTestPBI* pbi = Instance(media.file, c.loops);
        pbi->m_iFrameOffset = kOnset;
        ++CSeLEngineCmds::m_ulPlayEventID;
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        const std::vector<int16_t> left = Left(Render(24));
        const uint32_t loopEnd = c.loopEnd == 0 ? kTotal - 1 : c.loopEnd;
        std::vector<int16_t> expected(all.begin(), all.begin() + c.loopStart);
        for (uint32_t p = 0; p < c.loops; ++p)
            expected.insert(expected.end(), all.begin() + c.loopStart, all.begin() + loopEnd + 1);
        expected.insert(expected.end(), all.begin() + loopEnd + 1, all.end());
        expected = Centred(expected, left.size() - kOnset);
        expected.insert(expected.begin(), kOnset, 0);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], expected[i]) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// Planar stereo: each channel's plane is decoded with its own record and
// reaches its own side.
TEST_F(CSeSrcBankADPCMTest, StereoMediaDecodesEachPlaneOnItsSide)
{
    constexpr uint32_t kTotal = 560;
    const AdpcmMedia media = MakeMedia({Tone(kTotal, 29.0, 8000.0), Tone(kTotal, 83.0, 3000.0)}, 0, 0);
    SeTestPBI* pbi = Instance(media.file, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> stereo = Render(5);
    const std::vector<int16_t> left = Decoded(media.channels[0], 0, kTotal);
    const std::vector<int16_t> right = Decoded(media.channels[1], 0, kTotal);
    for (uint32_t i = 0; i < 5 * kFrame; ++i) {
        ASSERT_EQ(stereo[2 * i], i < kTotal ? left[i] : 0) << i;
        ASSERT_EQ(stereo[2 * i + 1], i < kTotal ? right[i] : 0) << i;
    }
}

// Headers that do not describe what the media holds end the instance as
// play failed before any voice is taken.
TEST_F(CSeSrcBankADPCMTest, MediaTheHeaderDoesNotDescribeIsRefused)
{
    constexpr uint32_t kTotal = 560;
    const std::vector<int16_t> tone = Tone(kTotal, 29.0, 8000.0);
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(tone.data(), tone.size());
    const std::vector<uint8_t> header = {encoding.firstHeader};
    auto make = [&](uint32_t total, std::vector<uint8_t> data, uint32_t loopEnd) {
        SeRiffWriter riff;
        riff.FmtADPCMMedia(1, kRate, total, encoding.coef, header);
        if (loopEnd > 0)
            riff.Smpl({{0, loopEnd}});
        return riff.Data(data).Build();
    };
    std::vector<uint8_t> shortData(encoding.bytes.begin(), encoding.bytes.end() - host::kAdpcmFrameBytes);
    // An ADPCM "fmt " chunk one byte short of its decoder record.
    SeTestBytes cut;
    cut.U16(SeRiffWriter::kTagADPCM).U16(1).U32(kRate).U32(kRate * 8 / 14).U16(8).U16(4).U16(52).U16(14).U32(4);
    cut.U32(kTotal).Raw(std::vector<uint8_t>(SeRiffWriter::kAdpcmRecordSize - 1, 0));
    const std::vector<uint8_t> cutRecords = SeRiffWriter().Chunk("fmt ", cut.Take()).Data(encoding.bytes).Build();
    struct Case {
        const char* name;
        std::vector<uint8_t> media;
        uint32_t loops;
    };
    const Case cases[] = {
        {"loop end at the total", make(kTotal, encoding.bytes, kTotal), 2},
        {"total beyond the data", make(kTotal, shortData, 0), 1},
        {"no frames", make(0, {}, 0), 1},
        {"records cut short", cutRecords, 1},
        {"three channels", SeRiffWriter().FmtADPCM(3, kRate).Data(encoding.bytes).Build(), 1},
        {"16-bit PCM under the ADPCM codec", SeRiffWriter().FmtPCM16(1, kRate, 4).Data(encoding.bytes).Build(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        SeTestPBI* pbi = Instance(c.media, c.loops);
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        const std::vector<int16_t> out = Render(2);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonPlayFailed);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
        for (int16_t s : out)
            ASSERT_EQ(s, 0);
    }
}

} // namespace

// The package writer's DSP-ADPCM media, as the sample ROM holds them, play
// as the reference decoder decodes them; the same media without their
// channel mask are refused.
TEST_F(CSeSrcBankADPCMTest, WrittenMediaPlayAndUnmaskedOnesAreRefused)
{
    constexpr uint32_t kTotal = 560;
    // The channel mask of the "fmt " chunk, after the RIFF and chunk headers.
    constexpr size_t kMaskAt = 12 + 8 + 20;
    const std::vector<int16_t> tone = Tone(kTotal, 29.0, 8000.0);
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(tone.data(), tone.size());
    romwriter::AdpcmFrames frames;
    std::copy(std::begin(encoding.coef), std::end(encoding.coef), frames.coef.begin());
    frames.frames = encoding.bytes;
    frames.samples = kTotal;
    const std::vector<uint8_t> written = romwriter::AdpcmWave(kRate, frames);
    std::vector<uint8_t> unmasked = written;
    std::fill_n(unmasked.begin() + kMaskAt, 4, 0);

    SeTestPBI* pbi = Instance(written, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Left(Render(8));
    const std::vector<int16_t> expected = Centred(Decoded(encoding, 0, kTotal), left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);

    host::Dsp().Reset();
    SeTestPBI* refused = Instance(unmasked, 1);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, refused);
    Render(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(refused));
    EXPECT_EQ(SeTestPBIs::DestroyReason(refused), CtxDestroyReasonPlayFailed);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

} // namespace CSeSrcBankADPCMTest_cpp
