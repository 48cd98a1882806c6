// Audio samples: the resident description, the discardable data (extra
// header, media image shared by name and handed to the sound engine), and
// the media's RIFF header, read from built records the way the discardable
// loader hands them over.
#include "Engine/Resources/RZAudioSample.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/AudioMediaWriter.h"
#include "support/writer/ChunkWriter.h"

namespace RZAudioSampleTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::ChunkWriter;
using romwriter::PutU16;
using romwriter::PutU32;

void PutId(Bytes& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

// A WAVE image: "RIFF" or another fourth letter, then the chunks given.
Bytes Wave(const char* riff, const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes out;
    PutId(out, riff);
    PutU32(out, 0);
    PutId(out, "WAVE");
    for (const auto& [id, payload] : chunks) {
        PutId(out, id);
        PutU32(out, uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t size = 20)
{
    Bytes out;
    PutU16(out, tag);
    PutU16(out, channels);
    PutU32(out, rate);
    out.resize(size, 0);
    return out;
}

Bytes PcmImage(uint8_t fill = 0x11)
{
    return Wave("RIFF", {{"fmt ", Format(1, 1, 32728)}, {"data", Bytes(16, fill)}});
}

struct HeaderCase {
    const char* name;
    Bytes image;
    bool ok;
    unsigned int codec, channels, rate;
};

class RZAudioSampleHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RZAudioSampleHeaderTest, FormatChunkGivesCodecChannelsAndRate)
{
    const HeaderCase& c = GetParam();
    unsigned int codec = 0, channels = 0, rate = 0;
    EXPECT_EQ(RZAudioSample::ParseHeader(c.image.data(), uint32_t(c.image.size()), codec, channels, rate), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(codec, c.codec);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(rate, c.rate);
}

INSTANTIATE_TEST_SUITE_P(
    RZAudioSampleHeaders, RZAudioSampleHeaderTest,
    ::testing::Values(
        HeaderCase{"Pcm", PcmImage(), true, 1, 1, 32728},
        HeaderCase{"RifxAccepted", Wave("RIFX", {{"fmt ", Format(2, 2, 48000)}}), true, 5, 2, 48000},
        HeaderCase{"TagsToCodecs", Wave("RIFF", {{"fmt ", Format(0x166, 6, 100)}}), true, 3, 6, 100},
        HeaderCase{"Extensible", Wave("RIFF", {{"fmt ", Format(0xFFFE, 2, 8000)}}), true, 1, 2, 8000},
        HeaderCase{"Vendor", Wave("RIFF", {{"fmt ", Format(0xFFFF, 1, 8000)}}), true, 4, 1, 8000},
        HeaderCase{"ReversedFormatId", Wave("RIFF", {{" tmf", Format(1, 1, 8000)}}), true, 1, 1, 8000},
        HeaderCase{"FormatAfterOtherChunks", Wave("RIFF", {{"LIST", Bytes(6)}, {"fmt ", Format(1, 2, 22050)}}), true, 1,
                   2, 22050},
        HeaderCase{"UnknownTag", Wave("RIFF", {{"fmt ", Format(0x55, 2, 44100)}}), false, 0, 0, 0},
        HeaderCase{"ShortFormatPassedOver", Wave("RIFF", {{"fmt ", Format(1, 1, 8000, 16)}}), false, 0, 0, 0},
        HeaderCase{"NotWave", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0, 0, 0}, false, 0, 0, 0},
        HeaderCase{"OnlyTheRiffHeader", Wave("RIFF", {}), false, 0, 0, 0},
        // The package writer's media (the sample ROM's) as the loader reads them.
        HeaderCase{"WrittenPcm", romwriter::PcmWave(32728, {1, -1, 2}, {true, {{1, "mark"}}}), true, 1, 1, 32728},
        HeaderCase{"WrittenAdpcm", romwriter::AdpcmWave(16000, romwriter::AdpcmFrames{{}, Bytes(8, 0), 14}), true, 5, 1,
                   16000}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// A chunk other than the data chunk that runs past the image stops the walk.
TEST(RZAudioSampleHeaderTest2, AChunkPastTheEndFailsUnlessItIsTheDataChunk)
{
    Bytes overrun = Wave("RIFF", {{"LIST", Bytes(4)}, {"fmt ", Format(1, 1, 8000)}});
    PutU32(overrun, 0);
    overrun[16] = 200; // LIST claims 200 bytes
    unsigned int codec = 0, channels = 0, rate = 0;
    EXPECT_FALSE(RZAudioSample::ParseHeader(overrun.data(), uint32_t(overrun.size()), codec, channels, rate));
}

class RZAudioSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool sbPool = (RZAudioSample::StaticInit(), true);
        (void)sbPool;
        mpBankMgr = std::make_unique<ADAudioBankMgr>();
        gpAudioBankMgrPtr = mpBankMgr.get();
        SoundEngineRecorder::Reset();
    }

    void TearDown() override
    {
        for (RZAudioSample* sample : mSamples)
            delete sample;
        SoundEngineRecorder::Reset();
        gpAudioBankMgrPtr = nullptr;
        mpBankMgr.reset();
    }

    // A sample with its class data {file id, flags, media size}.
    RZAudioSample* Sample(uint32_t nameCRC, uint32_t flags, uint32_t mediaSize)
    {
        auto* sample = new RZAudioSample(nameCRC);
        mSamples.push_back(sample);
        ChunkWriter data(CM_SUBCHUNK_AUDIO_SAMPLE_DATA);
        data.U32(0xF11E).U32(flags).U32(mediaSize);
        const Bytes bytes = data.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        sample->Load(chunk, stream);
        return sample;
    }

    // The discardable record: an optional extra header (id, its data), then
    // the media sub-chunk; loaded as the discardable loader does.
    static bool LoadData(RZAudioSample& sample, const Bytes& media, uint32_t extraId = 0)
    {
        ChunkWriter record(CM_SUBCHUNK_AUDIO_SAMPLE_DATA);
        if (extraId != 0) {
            ChunkWriter extra(CM_SUBCHUNK_AUDIO_EXTRA_HEADER, 1);
            extra.U32(extraId).U32(0).U32(8).U32(0).U32(0).U32(1).U32(2);
            record.Sub(extra);
        }
        ChunkWriter mediaChunk(CM_SUBCHUNK_AUDIO_MEDIA);
        mediaChunk.Raw(media);
        record.Sub(mediaChunk);
        const Bytes bytes = record.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
        LDChunk chunk, first;
        EXPECT_TRUE(chunk.Read(stream));
        EXPECT_TRUE(chunk.ReadSub(first, stream));
        return sample.LoadDiscardableData(chunk, stream, 0);
    }

    std::unique_ptr<ADAudioBankMgr> mpBankMgr;
    std::vector<RZAudioSample*> mSamples;
};

TEST_F(RZAudioSampleTest, TwoSamplesOfOneNameShareTheMediaUntilTheLastUnloads)
{
    const Bytes image = PcmImage();
    RZAudioSample* first = Sample(0x77, 0, uint32_t(image.size()));
    RZAudioSample* second = Sample(0x77, 0, uint32_t(image.size()));
    ASSERT_TRUE(LoadData(*first, image));
    ASSERT_TRUE(LoadData(*second, PcmImage(0x22)));
    ASSERT_NE(first->GetImage(), nullptr);
    EXPECT_EQ(second->GetImage(), first->GetImage());
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMediaCount(), 1u);
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMedia(0x77), first->GetImage());

    first->UnloadDiscardableData();
    EXPECT_EQ(first->GetImage(), nullptr);
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMediaCount(), 1u);
    second->UnloadDiscardableData();
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMediaCount(), 0u);
}

// A sample whose media failed holds no reference: unloading it leaves the
// media another sample of its name loaded; a refused one leaves none behind.
TEST_F(RZAudioSampleTest, ASampleWhoseMediaFailedReleasesNothingOnUnload)
{
    const Bytes image = PcmImage();
    const Bytes broken = Wave("RIFF", {{"fmt ", Format(0x55, 1, 8000)}, {"data", Bytes(16)}});
    RZAudioSample* good = Sample(0x88, 0, uint32_t(image.size()));
    RZAudioSample* bad = Sample(0x88, 0, uint32_t(broken.size()));
    ASSERT_TRUE(LoadData(*good, image));
    EXPECT_TRUE(LoadData(*bad, broken));
    EXPECT_EQ(bad->GetImage(), nullptr);
    bad->UnloadDiscardableData();
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMedia(0x88), good->GetImage());

    SoundEngineRecorder::RefuseSingleMedia(true);
    RZAudioSample* refused = Sample(0x99, 0, uint32_t(image.size()));
    EXPECT_TRUE(LoadData(*refused, image));
    EXPECT_EQ(refused->GetImage(), nullptr);
    refused->UnloadDiscardableData();
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMediaCount(), 1u);
    // Nothing of the refused name is left to share.
    unsigned char mine[4];
    EXPECT_EQ(mpBankMgr->GetAudioSampleMemoryRef(0x99, mine), mine);
}

// Size 0 is streamed: the discardable data is the extra header only. A
// prefetched sample is streamed too and still loads its media head.
TEST_F(RZAudioSampleTest, StreamedSamplesReadTheExtraHeaderAndPrefetchedOnesTheirMedia)
{
    RZAudioSample* streamed = Sample(0xAA, 0, 0);
    EXPECT_EQ(streamed->GetSampleFlags() & RZAudioSample::kFlagStreamed, RZAudioSample::kFlagStreamed);
    ASSERT_TRUE(LoadData(*streamed, PcmImage(), 0xE0));
    EXPECT_EQ(streamed->GetImage(), nullptr);
    EXPECT_EQ(streamed->GetExtraHeaderId(), 0xE0u);
    EXPECT_NE(mpBankMgr->FindExtraHeaderInfos(0xE0), nullptr);
    streamed->UnloadDiscardableData();
    EXPECT_EQ(mpBankMgr->FindExtraHeaderInfos(0xE0), nullptr);

    const Bytes image = PcmImage();
    RZAudioSample* prefetched = Sample(0xAB, RZAudioSample::kFlagPrefetch, uint32_t(image.size()));
    EXPECT_NE(prefetched->GetSampleFlags() & RZAudioSample::kFlagStreamed, 0u);
    ASSERT_TRUE(LoadData(*prefetched, image, 0xE1));
    EXPECT_NE(prefetched->GetImage(), nullptr);
    EXPECT_NE(mpBankMgr->FindExtraHeaderInfos(0xE1), nullptr);
}

// Media larger than its sub-chunk is refused before anything is read.
TEST_F(RZAudioSampleTest, MediaLargerThanItsSubChunkIsRefused)
{
    const Bytes image = PcmImage();
    RZAudioSample* sample = Sample(0xBB, 0, uint32_t(image.size()) + 100);
    EXPECT_FALSE(LoadData(*sample, image));
    EXPECT_EQ(sample->GetImage(), nullptr);
    EXPECT_EQ(SoundEngineRecorder::HeldSingleMediaCount(), 0u);
}

} // namespace

} // namespace RZAudioSampleTest_cpp
