/*
 * Feeds media images built in memory by SeRiffWriter to SeFileParser::Parse and checks the format,
 * markers, loop points and data location that come back. The fixture holds those outputs, and its
 * Parse helper resets all of them but the markers before a run. A test that parses repeatedly
 * therefore has to free the markers between runs. The cases go from complete PCM and ADPCM media
 * to chunks in the wrong order, counts that don't fit their chunk and buffers cut at each possible
 * length.
 */
#include "SoundEngine/SeAudiolib/SeFileParser.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"

namespace SeFileParserTest_cpp {

namespace {

constexpr uint32_t kRate = 32000;
// 64 bytes, an even size. Where this is the last chunk, the data offset is the media size less 64.
const std::vector<uint8_t> kSamples(64, 0x11);

class SeFileParserTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be asked for before pools are created on top of it.
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        g_DefaultPoolId = SE::MemoryMgr::CreatePool(nullptr, 0, 64, SeMallocDevice, 0);
        g_LEngineDefaultPoolId = SE::MemoryMgr::CreatePool(nullptr, 0, 64, SeMallocDevice, 0);
    }
    void TearDown() override
    {
        // The markers go first, while the memory they came from is still set up; the base TearDown
        // follows last.
        mMarkers.Free();
        g_LEngineDefaultPoolId = SE_INVALID_POOL_ID;
        SeMemoryTest::TearDown();
    }

    SERESULT Parse(const std::vector<uint8_t>& media)
    {
        mFormat = {};
        // A value no test expects, so an expected loop of 0 proves that the parser wrote it and
        // didn't just leave the output alone.
        mLoopStart = mLoopEnd = 0xDEAD;
        mDataSize = mDataOffset = 0;
        return SeFileParser::Parse(media.data(), static_cast<uint32_t>(media.size()), mFormat, &mMarkers, &mLoopStart,
                                   &mLoopEnd, &mDataSize, &mDataOffset, nullptr);
    }

    FormatInfo mFormat = {};
    CSeMarkers mMarkers;
    uint32_t mLoopStart = 0;
    uint32_t mLoopEnd = 0;
    uint32_t mDataSize = 0;
    uint32_t mDataOffset = 0;
};

TEST_F(SeFileParserTest, Pcm16MediaGivesFormatMarkersLabelsLoopAndData)
{
    // The label names cue 2, so it must land on the second marker and leave the first without one.
    // Two loops are given to show which of them is reported.
    const std::vector<uint8_t> media = SeRiffWriter()
                                           .FmtPCM16(2, kRate, 3)
                                           .Cue({{1, 100}, {2, 200}})
                                           .Label(2, "hit")
                                           .Smpl({{10, 50}, {20, 30}})
                                           .Data(kSamples)
                                           .Build();
    ASSERT_EQ(Parse(media), SE_Success);
    EXPECT_EQ(mFormat.uFormatSize, 24u);
    EXPECT_EQ(mFormat.format.wFormatTag, SeRiffWriter::kTagPCM);
    EXPECT_EQ(mFormat.format.nChannels, 2);
    EXPECT_EQ(mFormat.format.nSamplesPerSec, kRate);
    // 2 channels of 16 bits give 2 * 16 / 8 = 4 bytes per frame.
    EXPECT_EQ(mFormat.format.nBlockAlign, 4);
    EXPECT_EQ(mFormat.format.wBitsPerSample, 16);
    EXPECT_EQ(mFormat.format.dwChannelMask, 3u);
    ASSERT_EQ(mMarkers.m_hdrMarkers.uNumMarkers, 2u);
    EXPECT_EQ(mMarkers.m_pMarkers[0].dwPosition, 100u);
    EXPECT_EQ(mMarkers.m_pMarkers[0].strLabel, nullptr);
    ASSERT_NE(mMarkers.m_pMarkers[1].strLabel, nullptr);
    EXPECT_STREQ(mMarkers.m_pMarkers[1].strLabel, "hit");
    // The first loop record wins: 10 to 50, not 20 to 30.
    EXPECT_EQ(mLoopStart, 10u);
    EXPECT_EQ(mLoopEnd, 50u);
    EXPECT_EQ(mDataSize, kSamples.size());
    EXPECT_EQ(mDataOffset, media.size() - kSamples.size());
}

TEST_F(SeFileParserTest, AdpcmMediaKeepsItsDecoderRecordsInTheFormat)
{
    const std::vector<uint8_t> media = SeRiffWriter().FmtADPCM(2, kRate).Data(kSamples).Build();
    ASSERT_EQ(Parse(media), SE_Success);
    EXPECT_EQ(mFormat.format.wFormatTag, SeRiffWriter::kTagADPCM);
    EXPECT_EQ(mFormat.format.nChannels, 2);
    // One decoder record per channel follows the first 28 bytes. The first byte of each record, 1
    // and then 2, shows that both were kept and in channel order.
    ASSERT_EQ(mFormat.uFormatSize, 28u + 2 * SeRiffWriter::kAdpcmRecordSize);
    EXPECT_EQ(mFormat.pFormat[28], 1);
    EXPECT_EQ(mFormat.pFormat[28 + SeRiffWriter::kAdpcmRecordSize], 2);
    // Without a smpl chunk both loop points are set to 0, replacing the 0xDEAD put there by the
    // helper.
    EXPECT_EQ(mLoopStart, 0u);
    EXPECT_EQ(mLoopEnd, 0u);
    EXPECT_EQ(mDataOffset, media.size() - kSamples.size());
}

// Each header is refused or read without going past its chunks.
TEST_F(SeFileParserTest, MalformedHeadersTable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> media;
        SERESULT result;
        // This and the marker count are compared only for cases that succeed; after a refusal the
        // outputs are not looked at.
        uint32_t loopEnd;
        uint32_t markers;
    };
    // Nine 32-bit values make 36 bytes, so the chunk ends just where its one promised loop record
    // would start. Added to a 32-bit offset, 0xFFFFFFF0 wraps and moves it back by 16. The file is
    // still accepted, with a loop end of 0.
    const std::vector<uint8_t> noLoopRecord = [] {
        // Loop count 1 and sampler data pointing past the chunk.
        SeTestBytes s;
        s.U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0).U32(1).U32(0xFFFFFFF0u);
        return s.Take();
    }();
    // The labl chunk holds 2 bytes, less than the 4-byte cue id that a label starts with. It is
    // skipped and the marker itself stays.
    const std::vector<uint8_t> shortLabel = [] {
        SeTestBytes list;
        list.Tag("adtl").Tag("labl").U32(2).U16(1);
        return list.Take();
    }();
    // Order and bounds both matter here: data or cue before fmt is refused, while an unknown chunk
    // is stepped over with its pad byte. In the huge count case, 0x0AAAAAAB cue points of 24 bytes
    // take 4294967304 bytes, which is 8 in 32-bit arithmetic, so a size check done after wrapping
    // would let it through.
    const std::vector<Case> cases = {
        {"data before fmt", SeRiffWriter().Data(kSamples).FmtPCM16(1, kRate, 4).Build(), SE_InvalidFile, 0, 0},
        {"cue before fmt", SeRiffWriter().Cue({{1, 1}}).FmtPCM16(1, kRate, 4).Data(kSamples).Build(), SE_InvalidFile, 0,
         0},
        {"no data", SeRiffWriter().FmtPCM16(1, kRate, 4).Build(), SE_InvalidFile, 0, 0},
        {"not RIFF", SeRiffWriter().FmtPCM16(1, kRate, 4).Data(kSamples).Build("AVI "), SE_InvalidFile, 0, 0},
        {"XWMA form", SeRiffWriter().FmtPCM16(1, kRate, 4).Data(kSamples).Build("XWMA"), SE_Success, 0, 0},
        {"smpl without loops", SeRiffWriter().FmtPCM16(1, kRate, 4).Smpl({}).Data(kSamples).Build(), SE_Success, 0, 0},
        {"loop record after sampler data",
         SeRiffWriter().FmtPCM16(1, kRate, 4).Smpl({{5, 9}}, 6).Data(kSamples).Build(), SE_Success, 9, 0},
        {"loop record outside smpl",
         SeRiffWriter().FmtPCM16(1, kRate, 4).Chunk("smpl", noLoopRecord).Data(kSamples).Build(), SE_Success, 0, 0},
        {"odd chunk then pad byte",
         SeRiffWriter().FmtPCM16(1, kRate, 4).Chunk("junk", std::vector<uint8_t>(3, 7)).Data(kSamples).Build(),
         SE_Success, 0, 0},
        {"cue count larger than its chunk",
         SeRiffWriter().FmtPCM16(1, kRate, 4).Cue({{1, 1}}, 2).Data(kSamples).Build(), SE_InvalidFile, 0, 0},
        {"huge cue count", SeRiffWriter().FmtPCM16(1, kRate, 4).Cue({{1, 1}}, 0x0AAAAAABu).Data(kSamples).Build(),
         SE_InvalidFile, 0, 0},
        {"labl of 2 bytes ignored",
         SeRiffWriter().FmtPCM16(1, kRate, 4).Cue({{1, 1}}).Chunk("LIST", shortLabel).Data(kSamples).Build(),
         SE_Success, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.media), c.result) << c.name;
        if (c.result == SE_Success) {
            EXPECT_EQ(mLoopEnd, c.loopEnd) << c.name;
            EXPECT_EQ(mMarkers.m_hdrMarkers.uNumMarkers, c.markers) << c.name;
        }
        // Done after refused cases too, since the helper hands the same marker object to the next
        // run.
        mMarkers.Free();
    }
}

TEST_F(SeFileParserTest, BufferEndingInsideAChunkOtherThanDataIsRefused)
{
    const std::vector<uint8_t> media = SeRiffWriter().FmtPCM16(1, kRate, 4).Smpl({{1, 2}}).Data(kSamples).Build();
    // Only the data chunk's header needs to be in the buffer.
    const uint32_t dataHeaderEnd = static_cast<uint32_t>(media.size() - kSamples.size());
    // The size passed ends right after the data chunk's header, so success here means that the
    // samples need not be present. The null arguments show that those outputs are optional.
    EXPECT_EQ(
        SeFileParser::Parse(media.data(), dataHeaderEnd, mFormat, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        SE_Success);
    // Every shorter buffer ends inside a chunk or a header.
    for (uint32_t size = 1; size < dataHeaderEnd; ++size) {
        // A copy of exactly this size makes a read past the end leave the vector's contents, where
        // in media it would find the real bytes that follow.
        std::vector<uint8_t> cut(media.begin(), media.begin() + size);
        EXPECT_EQ(Parse(cut), SE_InvalidFile) << size;
        mMarkers.Free();
    }
    // A null buffer is a wrong argument, not a bad file, and has its own result even when the size
    // is not 0.
    EXPECT_EQ(SeFileParser::Parse(nullptr, 10, mFormat, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              SE_InvalidParameter);
}

} // namespace

} // namespace SeFileParserTest_cpp
