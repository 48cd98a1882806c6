// Streamed-file sources through the real stream manager: a blocking device
// reads in-memory files through a hook whose reads wait until the test lets
// them through, so every frame sees exactly the data the test made ready.
// Streamed media play sample for sample as the same media from a bank.
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../StreamManager/SeStreamMgrFixture.h"
#include "SeTestPBIs.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeSrcFile.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "nn/snd.h"
#include "support/ThreadWait.h"

namespace CSeSrcFileTest_cpp {

namespace {

constexpr uint32_t kFrame = SE_LE_FRAMES;
constexpr float kCentre = 0.70710677f;
constexpr uint32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr uint32_t kMonoMask = 4;
constexpr uint32_t kStereoMask = 3;
// Small stream buffers, so that media span several of them.
constexpr uint32_t kStreamGranularity = 4096;
constexpr float kTargetBufferMs = 100.0f;

// Files by id and name; a read waits while the gate is shut.
class SeGatedFileHook : public ISeFileLocationResolver, public ISeIOHookBlocking {
public:
    static constexpr uint32_t kBlockSize = 512;

    void AddFile(uint32_t fileID, std::vector<uint8_t> bytes) { m_files[fileID] = std::move(bytes); }
    void AddName(const std::string& name, uint32_t fileID) { m_names[name] = fileID; }

    void SetOpen(bool open)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = open;
        m_changed.notify_all();
    }
    // Reads waiting at the gate. A blocking device holds its task list
    // while it reads: a stream made meanwhile would wait for the gate.
    uint32_t Waiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uWaiting;
    }
    uint32_t Reads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uReads;
    }

    SERESULT Open(const char* name, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen, SeFileDesc& out) override
    {
        auto found = m_names.find(name);
        return found == m_names.end() ? SE_FileNotFound : Open(found->second, mode, flags, syncOpen, out);
    }
    SERESULT Open(uint32_t fileID, SeOpenMode, SeFileSystemFlags*, bool& syncOpen, SeFileDesc& out) override
    {
        auto found = m_files.find(fileID);
        if (found == m_files.end())
            return SE_FileNotFound;
        out.iFileSize = int64_t(found->second.size());
        out.hFile = reinterpret_cast<void*>(uintptr_t(fileID));
        out.deviceID = m_uDeviceID;
        syncOpen = true;
        return SE_Success;
    }
    SERESULT Close(SeFileDesc&) override { return SE_Success; }
    uint32_t GetBlockSize(SeFileDesc&) override { return kBlockSize; }
    SERESULT Read(SeFileDesc& desc, const SeIoHeuristics&, void* buffer, SeIOTransferInfo& info) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_uWaiting;
        m_changed.wait(lock, [&] { return m_bOpen; });
        --m_uWaiting;
        const std::vector<uint8_t>& file = m_files[uint32_t(reinterpret_cast<uintptr_t>(desc.hFile))];
        std::memcpy(buffer, file.data() + info.uFilePosition, info.uRequestedSize);
        ++m_uReads;
        return SE_Success;
    }
    SERESULT Write(SeFileDesc&, const SeIoHeuristics&, void*, SeIOTransferInfo&) override { return SE_Fail; }

    uint32_t m_uDeviceID = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bOpen = false;
    uint32_t m_uWaiting = 0;
    uint32_t m_uReads = 0;
    std::map<uint32_t, std::vector<uint8_t>> m_files;
    std::map<std::string, uint32_t> m_names;
};

std::vector<int16_t> Pattern(size_t count, int32_t step = 337)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(i * step % 4001) - 2000);
    return samples;
}

// Samples no run of which repeats (a linear congruential sequence).
std::vector<int16_t> Noise(size_t count)
{
    std::vector<int16_t> samples(count);
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        samples[i] = static_cast<int16_t>(static_cast<int32_t>((state >> 16) % 16001) - 8000);
    }
    return samples;
}

std::vector<int16_t> Tone(size_t count, double period, double amplitude)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(6.283185307179586 * double(i) / period)));
    return samples;
}

struct Loop {
    uint32_t start = 0;
    uint32_t end = 0;
};

// PCM16 media of one or two channels, channels interleaved (streamed) or one
// plane after the other (bank).
std::vector<uint8_t> PCMMedia(const std::vector<std::vector<int16_t>>& channels, bool interleaved, Loop loop = {},
                              const std::vector<std::pair<uint32_t, uint32_t>>& cues = {})
{
    std::vector<int16_t> data;
    const size_t frames = channels[0].size();
    if (interleaved) {
        for (size_t f = 0; f < frames; ++f)
            for (const auto& channel : channels)
                data.push_back(channel[f]);
    } else {
        for (const auto& channel : channels)
            data.insert(data.end(), channel.begin(), channel.end());
    }
    SeRiffWriter riff;
    const auto count = static_cast<uint16_t>(channels.size());
    riff.FmtPCM16(count, kRate, count == 1 ? kMonoMask : kStereoMask);
    if (!cues.empty())
        riff.Cue(cues);
    if (loop.end > 0)
        riff.Smpl({{loop.start, loop.end}});
    return riff.DataAligned(SeSampleBytes(data), 2 * count).Build();
}

// The reference decoder's samples of encoded media, from its start.
std::vector<int16_t> Decoded(const host::DspAdpcmEncoding& encoding, uint32_t count)
{
    std::vector<int16_t> out(count);
    host::AdpcmHistory history = {};
    host::DecodeDspAdpcm(encoding.bytes.data(), count, encoding.coef, history, out.data());
    return out;
}

// DSP-ADPCM media: 8-byte frames of the channels interleaved (streamed) or
// planes (bank); the data starts on a whole frame group. A loop gets each
// channel's decoder state at its start (the loop start's frame header and
// the two samples before it).
std::vector<uint8_t> ADPCMMedia(const std::vector<std::vector<int16_t>>& channels, bool interleaved, Loop loop = {})
{
    std::vector<host::DspAdpcmEncoding> encoded;
    std::vector<uint8_t> headers;
    std::vector<std::array<int16_t, 3>> loopStates;
    for (const auto& samples : channels) {
        encoded.push_back(host::EncodeDspAdpcm(samples.data(), samples.size()));
        headers.push_back(encoded.back().firstHeader);
        if (loop.end > 0 && loop.start >= 2) {
            const std::vector<int16_t> before = Decoded(encoded.back(), loop.start);
            const uint8_t header = encoded.back().bytes[loop.start / host::kAdpcmFrameSamples * host::kAdpcmFrameBytes];
            loopStates.push_back({header, before[loop.start - 1], before[loop.start - 2]});
        }
    }
    // One coefficient table for every channel (the encoder's is fixed).
    for (const auto& e : encoded)
        EXPECT_EQ(std::memcmp(e.coef, encoded[0].coef, sizeof(e.coef)), 0);
    std::vector<uint8_t> data;
    const size_t frameCount = encoded[0].bytes.size() / host::kAdpcmFrameBytes;
    if (interleaved) {
        for (size_t f = 0; f < frameCount; ++f)
            for (const auto& e : encoded)
                data.insert(data.end(), e.bytes.begin() + f * host::kAdpcmFrameBytes,
                            e.bytes.begin() + (f + 1) * host::kAdpcmFrameBytes);
    } else {
        for (const auto& e : encoded)
            data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    }
    SeRiffWriter riff;
    const auto count = static_cast<uint16_t>(channels.size());
    riff.FmtADPCMMedia(count, kRate, static_cast<uint32_t>(channels[0].size()), encoded[0].coef, headers, loopStates);
    if (loop.end > 0)
        riff.Smpl({{loop.start, loop.end}});
    return riff.DataAligned(data, host::kAdpcmFrameBytes * count).Build();
}

// Where a RIFF file's audio data begins: after its "data" chunk's header.
uint32_t SeDataOffset(const std::vector<uint8_t>& riff)
{
    constexpr uint32_t kChunkHeader = 8;
    constexpr uint32_t kRiffHeader = 12;
    for (size_t at = kRiffHeader; at + kChunkHeader <= riff.size();) {
        uint32_t size = 0;
        std::memcpy(&size, riff.data() + at + 4, sizeof size);
        if (std::memcmp(riff.data() + at, "data", 4) == 0)
            return static_cast<uint32_t>(at + kChunkHeader);
        at += kChunkHeader + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return 0;
}

class CSeSrcFileTest : public SeStreamMgrTest {
protected:
    void SetUp() override
    {
        SeStreamMgrTest::SetUp();
        if (HasFatalFailure())
            return;
        mpFiles = std::make_unique<SeGatedFileHook>();
        SE::StreamMgr::SetFileLocationResolver(mpFiles.get());
        SeDeviceSettings settings = DeviceSettings(16 * kStreamGranularity);
        settings.uGranularity = kStreamGranularity;
        settings.uSchedulerTypeFlags = SE_SCHEDULER_BLOCKING;
        // Streams keep about two buffers ahead.
        settings.fTargetAutoStmBufferLength = kTargetBufferMs;
        const int32_t device = SE::StreamMgr::CreateDevice(settings, mpFiles.get());
        ASSERT_EQ(device, 0);
        mpFiles->m_uDeviceID = uint32_t(device);
        host::Dsp().Reset();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        CSeLEngine::Term();
        host::Dsp().Reset();
        if (mpFiles)
            mpFiles->SetOpen(true);
        DestroyManager();
        mpFiles.reset();
        // Their memory too is counted.
        mPBIs.Clear();
        std::vector<std::vector<uint8_t>>().swap(mMedia);
        SeStreamMgrTest::TearDown();
    }

    SeTestPBI* NewInstance(uint32_t loops)
    {
        SeTestPBI* pbi = mPBIs.Make();
        pbi->m_LoopCount = loops;
        return pbi;
    }

    // An instance streaming the media as file id.
    SeTestPBI* Streamed(std::vector<uint8_t> media, uint32_t fileID, uint32_t loops, uint32_t codec = SE_CODECID_PCM)
    {
        mpFiles->AddFile(fileID, std::move(media));
        SeTestPBI* pbi = NewInstance(loops);
        SeTestPBIs::SetFileSource(pbi, codec, fileID);
        return pbi;
    }

    // An instance playing the media from a bank.
    SeTestPBI* Bank(std::vector<uint8_t> media, uint32_t loops, uint32_t codec = SE_CODECID_PCM)
    {
        mMedia.push_back(std::move(media));
        SeTestPBI* pbi = NewInstance(loops);
        pbi->m_pDataPtr = mMedia.back().data();
        pbi->m_uDataSize = static_cast<uint32_t>(mMedia.back().size());
        SeTestPBIs::SetBankSource(pbi, codec);
        return pbi;
    }

    // The instance's own source, playing or queued in its context.
    static CSeSrcFileBase* FileSource(CSePBI* pbi)
    {
        if (pbi->m_pSource->GetSrcTypeInfo().mediaInfo.Type != SrcTypeFile || !pbi->m_pCbx)
            return nullptr;
        for (CSeVPLSrcNode* node : pbi->m_pCbx->m_pSources)
            if (node && node->m_pCtx == pbi)
                return static_cast<CSeSrcFileBase*>(node);
        return nullptr;
    }

    // Lets the streams of the instances read until each has everything it
    // asked for, then shuts the gate again.
    void Pump()
    {
        mpFiles->SetOpen(true);
        for (const auto& pbi : mPBIs.All()) {
            CSeSrcFileBase* source = FileSource(pbi.get());
            if (!source || !source->m_pStream)
                continue;
            EXPECT_TRUE(YieldUntil([&] {
                uint32_t bytes = 0;
                const SERESULT status = source->m_pStream->QueryBufferingStatus(bytes);
                return status == SE_NoMoreData || status == SE_Fail;
            }));
        }
        // Reads of streams already destroyed go through too.
        EXPECT_TRUE(YieldUntil([&] { return mpFiles->Waiting() == 0; }));
        mpFiles->SetOpen(false);
    }

    // Frames of mixing (the streams pumped before each when asked),
    // interleaved stereo.
    std::vector<int16_t> Render(uint32_t frames, bool pump = true)
    {
        std::vector<int16_t> stereo;
        for (uint32_t f = 0; f < frames; ++f) {
            if (pump)
                Pump();
            CSeLEngine::Perform();
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> frame = host::Dsp().LastFrames(1);
            stereo.insert(stereo.end(), frame.begin(), frame.end());
        }
        return stereo;
    }

    static std::vector<int16_t> Side(const std::vector<int16_t>& stereo, size_t side, size_t from = 0)
    {
        std::vector<int16_t> out;
        for (size_t i = 2 * from + side; i < stereo.size(); i += 2)
            out.push_back(stereo[i]);
        return out;
    }

    // Plays the instance alone from a clean DSP for frames; the output.
    std::vector<int16_t> Play(SeTestPBI* pbi, uint32_t frames)
    {
        host::Dsp().Reset();
        ++CSeLEngineCmds::m_ulPlayEventID;
        EXPECT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        return Render(frames);
    }

    std::unique_ptr<SeGatedFileHook> mpFiles;
    SeTestPBIs mPBIs;
    std::vector<std::vector<uint8_t>> mMedia;
};

// The first frame finds no stream data (the start answers not ready and the
// play waits); from the next the streamed media sound exactly as the same
// media from a bank: loops by re-positioning the stream (the loop end inside
// a stream buffer), stereo de-interleaved into planes, DSP-ADPCM decoded by
// the voices. The instance ends as finished, its voices and stream gone.
TEST_F(CSeSrcFileTest, StreamedMediaSoundAsTheSameMediaFromABank)
{
    struct Case {
        const char* name;
        uint32_t codec;
        uint32_t channels;
        uint32_t frames;
        Loop loop;
        uint32_t loops;
    };
    const Case cases[] = {
        {"mono PCM once", SE_CODECID_PCM, 1, 5000, {}, 1},
        {"mono PCM, loop end inside a stream buffer", SE_CODECID_PCM, 1, 6000, {1024, 3327}, 3},
        {"mono PCM looping the whole file", SE_CODECID_PCM, 1, 2500, {}, 2},
        {"stereo PCM with a loop", SE_CODECID_PCM, 2, 6000, {2048, 4991}, 2},
        {"mono ADPCM", SE_CODECID_ADPCM, 1, 5600, {}, 1},
        {"stereo ADPCM", SE_CODECID_ADPCM, 2, 5600, {}, 1},
    };
    uint32_t fileID = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int16_t>> channels = {Tone(c.frames, 91.0, 9000.0)};
        if (c.channels == 2)
            channels.push_back(Pattern(c.frames, 211));
        const bool adpcm = c.codec == SE_CODECID_ADPCM;
        const uint32_t passes = c.loops == 1 ? 1 : c.loops;
        const uint32_t loopLength = c.loop.end > 0 ? c.loop.end - c.loop.start + 1 : c.frames;
        const uint32_t length = c.frames + (passes - 1) * loopLength;
        const uint32_t frames = length / kFrame + 4;
        SeTestPBI* bank = Bank(adpcm ? ADPCMMedia(channels, false) : PCMMedia(channels, false, c.loop), c.loops, c.codec);
        const std::vector<int16_t> expected = Play(bank, frames);
        ASSERT_TRUE(SeTestPBIs::Destroyed(bank));
        SeTestPBI* streamed =
            Streamed(adpcm ? ADPCMMedia(channels, true) : PCMMedia(channels, true, c.loop), ++fileID, c.loops, c.codec);
        const std::vector<int16_t> heard = Play(streamed, frames + 1);
        // The media's start waited one frame for the stream.
        for (size_t i = 0; i < 2 * kFrame; ++i)
            ASSERT_EQ(heard[i], 0) << i;
        bool sounds = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(heard[2 * kFrame + i], expected[i]) << i;
            sounds = sounds || expected[i] != 0;
        }
        EXPECT_TRUE(sounds);
        EXPECT_TRUE(SeTestPBIs::Destroyed(streamed));
        EXPECT_EQ(SeTestPBIs::DestroyReason(streamed), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A prefetched sound plays the bank's copy of its file start on the frame it
// starts, while its stream has read nothing yet, and the stream's first
// buffer continues exactly after that copy (the copy cut to whole sample
// frames, the stream started from the block at or before its end): the
// whole sound is the same media from a bank, with no frame of waiting.
// Stereo media reach the voices in wave buffers of 896 frames, so their
// copies hold at least that many.
TEST_F(CSeSrcFileTest, PrefetchedStartPlaysTheBanksCopyWithoutWaitingForTheStream)
{
    constexpr uint32_t kLength = 5000;
    struct Case {
        const char* name;
        uint32_t codec;
        uint32_t channels;
        uint32_t prefetchBytes; // after the header
    };
    const Case cases[] = {
        {"mono PCM, a block-aligned copy", SE_CODECID_PCM, 1, 1024},
        {"mono PCM, a copy ending inside a sample", SE_CODECID_PCM, 1, 1001},
        {"stereo PCM", SE_CODECID_PCM, 2, 4002},
        {"mono ADPCM", SE_CODECID_ADPCM, 1, 600},
        {"stereo ADPCM", SE_CODECID_ADPCM, 2, 1200},
    };
    uint32_t fileID = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int16_t>> channels = {Tone(kLength, 63.0, 8000.0)};
        if (c.channels == 2)
            channels.push_back(Pattern(kLength, 149));
        const bool adpcm = c.codec == SE_CODECID_ADPCM;
        const uint32_t frames = kLength / kFrame + 3;
        const std::vector<int16_t> expected =
            Play(Bank(adpcm ? ADPCMMedia(channels, false) : PCMMedia(channels, false), 1, c.codec), frames);
        std::vector<uint8_t> file = adpcm ? ADPCMMedia(channels, true) : PCMMedia(channels, true);
        const uint32_t dataOffset = SeDataOffset(file);
        ASSERT_LT(dataOffset + c.prefetchBytes, file.size());
        mMedia.emplace_back(file.begin(), file.begin() + dataOffset + c.prefetchBytes);
        SeTestPBI* streamed = Streamed(std::move(file), ++fileID, 1, c.codec);
        SeTestPBIs::SetPrefetchedFileSource(streamed, c.codec, fileID, mMedia.back());
        const std::vector<int16_t> heard = Play(streamed, frames);
        bool sounds = false;
        for (size_t i = 0; i < 2 * kFrame; ++i)
            sounds = sounds || heard[i] != 0;
        EXPECT_TRUE(sounds) << "the first frame sounds";
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[i], expected[i]) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(streamed));
        EXPECT_EQ(SeTestPBIs::DestroyReason(streamed), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A start inside the frame waits in silence up to its sample, streamed as
// from a bank, on PCM16 and DSP-ADPCM voices (the streamed start also
// waits the frame its stream needs to read, which counts against its
// offset).
TEST_F(CSeSrcFileTest, StartInsideTheFrameBeginsOnItsSample)
{
    constexpr int32_t kOnset = 40;
    constexpr uint32_t kLength = 3000;
    struct Case {
        const char* name;
        uint32_t codec;
        uint32_t channels;
    };
    const Case cases[] = {
        {"mono PCM", SE_CODECID_PCM, 1},
        {"mono ADPCM", SE_CODECID_ADPCM, 1},
        {"stereo ADPCM", SE_CODECID_ADPCM, 2},
    };
    uint32_t fileID = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int16_t>> channels = {Tone(kLength, 77.0, 8000.0)};
        if (c.channels == 2)
            channels.push_back(Tone(kLength, 31.0, 5000.0));
        const bool adpcm = c.codec == SE_CODECID_ADPCM;
        const uint32_t frames = kLength / kFrame + 3;
        SeTestPBI* bank = Bank(adpcm ? ADPCMMedia(channels, false) : PCMMedia(channels, false), 1, c.codec);
        bank->m_iFrameOffset = kOnset;
        const std::vector<int16_t> expected = Play(bank, frames);
        SeTestPBI* streamed =
            Streamed(adpcm ? ADPCMMedia(channels, true) : PCMMedia(channels, true), ++fileID, 1, c.codec);
        streamed->m_iFrameOffset = kFrame + kOnset;
        const std::vector<int16_t> heard = Play(streamed, frames + 1);
        for (size_t i = 0; i < 2 * kOnset; ++i)
            ASSERT_EQ(expected[i], 0) << i;
        ASSERT_NE(expected[2 * (kOnset + 2)], 0);
        for (size_t i = 0; i < 2 * kFrame; ++i)
            ASSERT_EQ(heard[i], 0) << i;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[2 * kFrame + i], expected[i]) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(streamed));
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// Two sounds of one sample-accurate sequence, the second streamed: once the
// first has queued its last data, the second queues its stream's data
// behind it on the same voices, so it follows the first one's last sample
// with no gap, as the two media played one after the other from a bank.
TEST_F(CSeSrcFileTest, StreamedSuccessorContinuesOnTheSameVoices)
{
    constexpr uint32_t kSequence = 17;
    constexpr uint32_t kHeadLength = 2000;
    constexpr uint32_t kTailLength = 1500;
    struct Case {
        const char* name;
        bool headStreamed;
        uint32_t codec;
        uint32_t channels;
    };
    const Case cases[] = {
        {"mono PCM after a bank sound", false, SE_CODECID_PCM, 1},
        {"mono PCM after a streamed sound", true, SE_CODECID_PCM, 1},
        {"stereo PCM after a streamed sound", true, SE_CODECID_PCM, 2},
        {"mono ADPCM after a streamed sound", true, SE_CODECID_ADPCM, 1},
        {"stereo ADPCM after a bank sound", false, SE_CODECID_ADPCM, 2},
    };
    uint32_t fileID = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool adpcm = c.codec == SE_CODECID_ADPCM;
        std::vector<std::vector<int16_t>> head = {Tone(kHeadLength, 53.0, 7000.0)};
        std::vector<std::vector<int16_t>> tail = {Pattern(kTailLength, 173)};
        if (c.channels == 2) {
            head.push_back(Tone(kHeadLength, 23.0, 4000.0));
            tail.push_back(Tone(kTailLength, 41.0, 6000.0));
        }
        auto media = [&](const std::vector<std::vector<int16_t>>& channels, bool interleaved) {
            return adpcm ? ADPCMMedia(channels, interleaved) : PCMMedia(channels, interleaved);
        };
        // The reference: each media alone from a bank, one after the other.
        std::vector<int16_t> expected = Play(Bank(media(head, false), 1, c.codec), kHeadLength / kFrame + 2);
        expected.resize(2 * kHeadLength);
        const std::vector<int16_t> after = Play(Bank(media(tail, false), 1, c.codec), kTailLength / kFrame + 2);
        expected.insert(expected.end(), after.begin(), after.end());

        SeTestPBI* first = c.headStreamed ? Streamed(media(head, true), ++fileID, 1, c.codec)
                                       : Bank(media(head, false), 1, c.codec);
        first->m_SeqID = kSequence;
        SeTestPBI* second = Streamed(media(tail, true), ++fileID, 1, c.codec);
        second->m_SeqID = kSequence;
        std::vector<int16_t> heard = Play(first, 2);
        // The new stream may wait for a read in flight: the gate opens.
        mpFiles->SetOpen(true);
        SeLECmd join = {second, LEStatePlay, CSeLEngineCmds::m_ulPlayEventID, false};
        ASSERT_EQ(CSeLEngine::AddSound(join), SE_AlreadyConnected);
        mpFiles->SetOpen(false);
        const std::vector<int16_t> more = Render(static_cast<uint32_t>(expected.size() / (2 * kFrame)) + 2);
        heard.insert(heard.end(), more.begin(), more.end());
        // A streamed first sound waited a frame for its stream.
        const size_t onset = c.headStreamed ? 2 * kFrame : 0;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[onset + i], expected[i]) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(first));
        EXPECT_EQ(SeTestPBIs::DestroyReason(first), CtxDestroyReasonFinished);
        EXPECT_TRUE(SeTestPBIs::Destroyed(second));
        EXPECT_EQ(SeTestPBIs::DestroyReason(second), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A successor queued on the first sound's voices, streamed or from a bank,
// lets go of them when the first one gives them up before the successor
// takes over: the context stopped (the voices are freed once, not once per
// source), or the first sound stopped sample-accurately (the successor
// starts on voices of its own from its first sample, not on stopped voices).
TEST_F(CSeSrcFileTest, SuccessorLetsGoOfSharedVoicesTheFirstSoundGivesUp)
{
    constexpr uint32_t kSequence = 23;
    const std::vector<int16_t> head = Pattern(2000);
    const std::vector<int16_t> tail = Pattern(1500, 173);
    struct Case {
        const char* name;
        bool stopAll;
        bool streamed;
    };
    const Case cases[] = {
        {"context stopped, streamed successor", true, true},
        {"context stopped, bank successor", true, false},
        {"first stopped sample-accurately, streamed successor", false, true},
        {"first stopped sample-accurately, bank successor", false, false},
    };
    uint32_t fileID = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeTestPBI* first = Bank(PCMMedia({head}, false), 1);
        first->m_SeqID = kSequence;
        SeTestPBI* second = c.streamed ? Streamed(PCMMedia({tail}, true), ++fileID, 1) : Bank(PCMMedia({tail}, false), 1);
        second->m_SeqID = kSequence;
        Play(first, 1);
        // The new stream may wait for a read in flight: the gate opens.
        mpFiles->SetOpen(true);
        SeLECmd join = {second, LEStatePlay, CSeLEngineCmds::m_ulPlayEventID, false};
        ASSERT_EQ(CSeLEngine::AddSound(join), SE_AlreadyConnected);
        mpFiles->SetOpen(false);
        Render(2);
        const CSeVPLSrcNode* successor = first->m_pCbx->m_pSources[1];
        ASSERT_NE(successor, nullptr);
        ASSERT_TRUE(successor->m_bSharesVoices);
        ASSERT_EQ(CSeLEngine::m_uNumHWVoices, 1u);
        if (c.stopAll) {
            ++CSeLEngineCmds::m_ulPlayEventID;
            ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateStop, first), SE_Success);
            Render(1);
            EXPECT_TRUE(SeTestPBIs::Destroyed(first));
            EXPECT_TRUE(SeTestPBIs::Destroyed(second));
            EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
            continue;
        }
        first->m_iStopOffset = 0;
        const std::vector<int16_t> left = Side(Render(14), 0);
        EXPECT_TRUE(SeTestPBIs::Destroyed(first));
        EXPECT_TRUE(SeTestPBIs::Destroyed(second));
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
        // The successor's media whole, from its first sample, after the stop.
        size_t onset = 0;
        while (onset < left.size() && left[onset] == 0)
            ++onset;
        ASSERT_LT(onset + tail.size(), left.size());
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_EQ(left[onset + i], std::lrint(static_cast<float>(tail[i]) * kCentre)) << i;
    }
}

// Streamed DSP-ADPCM loops whose end + 1 is not a multiple of 14 samples:
// every pass ends on the loop end's sample (inside its 8-byte frame) and the
// next starts at the loop start from the decoder state there, so the sound
// is the reference decoder's media with the loop region repeated, as the
// bank's hardware loop plays it through the last pass (the bank's tail
// starts on the 56-frame boundary before the loop end + 1, and its loop from
// the media's start goes on from the lead-in's decoder state).
TEST_F(CSeSrcFileTest, StreamedADPCMLoopsEndOnTheirSample)
{
    struct Case {
        const char* name;
        uint32_t channels;
        uint32_t total;
        Loop loop;
        uint32_t loops;
    };
    const Case cases[] = {
        {"mono, loop end inside a frame", 1, 5600, {1120, 2000}, 3},
        {"mono, loop over several stream buffers", 1, 16800, {560, 12000}, 2},
        {"stereo, loop end inside a frame", 2, 5600, {1120, 2000}, 3},
        {"stereo, loop over several stream buffers", 2, 16800, {560, 12000}, 2},
        {"stereo, loops shorter than a wave buffer", 2, 5600, {2240, 2400}, 6},
        {"stereo, loop from the start", 2, 5600, {0, 1004}, 3},
    };
    uint32_t fileID = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int16_t>> channels = {Tone(c.total, 87.0, 9000.0)};
        if (c.channels == 2)
            channels.push_back(Tone(c.total, 29.0, 5000.0));
        const uint32_t loopLength = c.loop.end - c.loop.start + 1;
        const uint32_t passesEnd = c.loop.end + 1 + (c.loops - 1) * loopLength;
        const uint32_t length = c.total + (c.loops - 1) * loopLength;
        const uint32_t frames = length / kFrame + 3;
        // The reference: the media once, straight through, from a bank.
        const std::vector<int16_t> once = Play(Bank(ADPCMMedia(channels, false), 1, SE_CODECID_ADPCM), frames);
        std::vector<int16_t> expected(once.begin(), once.begin() + 2 * c.loop.start);
        for (uint32_t p = 0; p < c.loops; ++p)
            expected.insert(expected.end(), once.begin() + 2 * c.loop.start, once.begin() + 2 * (c.loop.end + 1));
        expected.insert(expected.end(), once.begin() + 2 * (c.loop.end + 1), once.begin() + 2 * c.total);
        expected.resize(2 * size_t{frames} * kFrame, 0);
        const std::vector<int16_t> looped =
            Play(Bank(ADPCMMedia(channels, false, c.loop), c.loops, SE_CODECID_ADPCM), frames);
        SeTestPBI* streamed = Streamed(ADPCMMedia(channels, true, c.loop), ++fileID, c.loops, SE_CODECID_ADPCM);
        std::vector<int16_t> heard = Play(streamed, frames + 1);
        // The stream's start waited a frame.
        heard.erase(heard.begin(), heard.begin() + 2 * kFrame);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[i], expected[i]) << i;
        if (c.loop.start > 0) {
            for (size_t i = 0; i < 2 * size_t{passesEnd}; ++i)
                ASSERT_EQ(heard[i], looped[i]) << i;
        }
        EXPECT_TRUE(SeTestPBIs::Destroyed(streamed));
        EXPECT_EQ(SeTestPBIs::DestroyReason(streamed), CtxDestroyReasonFinished);
    }
}

// A stream that runs dry (its next data held back) starves the voice: the
// instance lives on, the next frame computes the volumes again, and once
// data comes the voice goes on with the very next sample at the same gain.
TEST_F(CSeSrcFileTest, StarvationKeepsTheInstanceAndGoesOnWhereItStopped)
{
    const std::vector<int16_t> samples = Pattern(12000);
    SeTestPBI* pbi = Streamed(PCMMedia({samples}, true), 5, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    std::vector<int16_t> left = Side(Render(2), 0);
    // No more reads: what is buffered plays out, then the voice starves.
    std::vector<int16_t> starving;
    uint32_t computed = 0;
    for (uint32_t f = 0; f < 60 && starving.empty(); ++f) {
        const std::vector<int16_t> frame = Side(Render(1, false), 0);
        left.insert(left.end(), frame.begin(), frame.end());
        if (frame.back() == 0 && frame.front() == 0) {
            starving = frame;
            computed = pbi->m_uNumCalcEffectiveParams;
        }
    }
    ASSERT_FALSE(starving.empty());
    Render(1, false);
    EXPECT_EQ(pbi->m_uNumCalcEffectiveParams, computed + 1);
    EXPECT_FALSE(SeTestPBIs::Destroyed(pbi));
    const std::vector<int16_t> resumed = Side(Render(2), 0);
    // Everything heard is the media in order at the centre gain, gaps aside.
    left.insert(left.end(), resumed.begin(), resumed.end());
    size_t next = 0;
    for (size_t i = kFrame; i < left.size(); ++i) {
        if (left[i] == 0 && std::lrint(samples[next] * kCentre) != 0)
            continue;
        ASSERT_EQ(left[i], std::lrint(static_cast<float>(samples[next]) * kCentre)) << i;
        ++next;
    }
    // More than the first stream buffer held.
    EXPECT_GT(next, size_t{kStreamGranularity / 2});
}

// Two sounds of one event, the second streamed with its data not read yet:
// neither starts while its start answers not ready; then both start on the
// same sample.
TEST_F(CSeSrcFileTest, SoundsOfOneEventWaitForTheStreamAndStartTogether)
{
    const std::vector<int16_t> level(8 * kFrame, 8000);
    SeTestPBI* left = Bank(PCMMedia({level}, false), 1);
    left->m_BasePosParams.bIsPannerEnabled = true;
    left->m_BasePosParams.m_fPAN_RL = -100.0f;
    SeTestPBI* right = Streamed(PCMMedia({level}, true), 7, 1);
    right->m_BasePosParams.bIsPannerEnabled = true;
    right->m_BasePosParams.m_fPAN_RL = 100.0f;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, left);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, right);
    ++CSeLEngineCmds::m_ulPlayEventID;
    std::vector<int16_t> stereo = Render(3, false);
    EXPECT_FALSE(SeTestPBIs::Played(left));
    EXPECT_FALSE(SeTestPBIs::Played(right));
    EXPECT_EQ(CSeLEngineCmds::m_listSrcsNotConnected.count, 1u);
    const std::vector<int16_t> more = Render(2);
    stereo.insert(stereo.end(), more.begin(), more.end());
    EXPECT_TRUE(SeTestPBIs::Played(left));
    EXPECT_TRUE(SeTestPBIs::Played(right));
    const std::vector<int16_t> l = Side(stereo, 0);
    const std::vector<int16_t> r = Side(stereo, 1);
    size_t onsetLeft = 0;
    while (onsetLeft < l.size() && l[onsetLeft] == 0)
        ++onsetLeft;
    size_t onsetRight = 0;
    while (onsetRight < r.size() && r[onsetRight] == 0)
        ++onsetRight;
    EXPECT_EQ(onsetLeft, 3u * kFrame);
    EXPECT_EQ(onsetLeft, onsetRight);
    EXPECT_EQ(CSeLEngineCmds::NumCommands(), 0u);
}

// With pre-buffering asked for, the start answers not ready until the
// stream holds its nominal buffering (or the whole file).
TEST_F(CSeSrcFileTest, PreBufferingHoldsTheStartUntilTheStreamIsFull)
{
    const std::vector<int16_t> samples = Pattern(20000);
    SeTestPBI* pbi = Streamed(PCMMedia({samples}, true), 9, 1);
    pbi->m_bRequiresPreBuffering = true;
    CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
    ASSERT_NE(node, nullptr);
    auto* source = static_cast<CSeSrcFilePCM*>(node);
    EXPECT_EQ(source->StartStream(), SE_FormatNotReady);
    EXPECT_TRUE(source->m_bIsFirstBufferPending);
    // One buffer: the header is read, the stream is still filling.
    mpFiles->SetOpen(true);
    ASSERT_TRUE(YieldUntil([&] { return mpFiles->Reads() >= 1; }));
    mpFiles->SetOpen(false);
    ASSERT_TRUE(YieldUntil([&] {
        source->StartStream();
        return source->m_bFormatReady;
    }));
    EXPECT_EQ(source->StartStream(), SE_FormatNotReady);
    mpFiles->SetOpen(true);
    ASSERT_TRUE(YieldUntil([&] { return source->StartStream() == SE_Success; }));
    source->StopStream();
    CSeVPLSrcNode::Destroy(node);
}

// Markers inside the loop are reported on every pass over them, in order.
std::vector<std::pair<uint32_t, uint32_t>>* gMarkers = nullptr;
void RecordMarker(SeCallbackType, SeCallbackInfo* info)
{
    auto* marker = static_cast<SeMarkerCallbackInfo*>(info);
    gMarkers->emplace_back(marker->uIdentifier, marker->uPosition);
}

TEST_F(CSeSrcFileTest, MarkersAreReportedOnEveryPassOverThem)
{
    constexpr SePlayingID kPlayingID = 41;
    struct Installed {
        CSePlayingMgr mgr;
        std::vector<std::pair<uint32_t, uint32_t>> markers;
        Installed()
        {
            g_pPlayingMgr = &mgr;
            gMarkers = &markers;
        }
        ~Installed()
        {
            gMarkers = nullptr;
            g_pPlayingMgr = nullptr;
            mgr.Term();
        }
    } installed;
    ASSERT_EQ(installed.mgr.Init(), SE_Success);
    SeQueuedMsg_EventBase event{};
    event.PlayingID = kPlayingID;
    ASSERT_EQ(installed.mgr.AddPlayingID(event, RecordMarker, nullptr, SE_Marker, 1), SE_Success);
    const std::vector<int16_t> samples = Pattern(6000);
    SeTestPBI* pbi = Streamed(PCMMedia({samples}, true, {1024, 3299}, {{1, 100}, {2, 2000}, {3, 3290}, {4, 5000}}), 3, 3);
    pbi->m_UserParams.PlayingID = kPlayingID;
    // As the playing-id table registers it.
    pbi->m_uRegisteredNotif = SE_Marker;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(90);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {1, 100}, {2, 2000}, {3, 3290}, {2, 2000}, {3, 3290}, {2, 2000}, {3, 3290}, {4, 5000}};
    EXPECT_EQ(installed.markers, expected);
    installed.mgr.RemoveItemActiveCount(kPlayingID);
}

// Media the header does not describe as playable fail the play.
TEST_F(CSeSrcFileTest, UnplayableFilesFailThePlay)
{
    const std::vector<int16_t> samples = Pattern(1000);
    std::vector<uint8_t> adpcmAsPCM = ADPCMMedia({samples}, true);
    // Data not on a whole frame from the file's start.
    std::vector<uint8_t> misaligned =
        SeRiffWriter().FmtPCM16(2, kRate, kStereoMask).Chunk("JUNK", {0, 0}).Data(SeSampleBytes(samples)).Build();
    struct Case {
        const char* name;
        std::vector<uint8_t> media;
        uint32_t fileID;
        uint32_t loops;
        uint32_t codec = SE_CODECID_PCM;
    };
    // A loop end is the last looped sample: one equal to the length is past the media.
    const std::vector<Case> cases = {
        {"wrong format tag", adpcmAsPCM, 20, 1},
        {"data off the frame grid", misaligned, 21, 1},
        {"loop end past the media", PCMMedia({samples}, true, {10, 1000}), 22, 2},
        {"DSP-ADPCM loop end past the media", ADPCMMedia({samples}, true, {10, 1000}), 23, 2, SE_CODECID_ADPCM},
        {"no such file", PCMMedia({samples}, true), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeTestPBI* pbi = NewInstance(c.loops);
        SeTestPBIs::SetFileSource(pbi, c.codec, c.fileID == 0 ? 99 : c.fileID);
        if (c.fileID != 0)
            mpFiles->AddFile(c.fileID, c.media);
        ++CSeLEngineCmds::m_ulPlayEventID;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        Render(3);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonPlayFailed);
    }
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// A file that holds less than its header says, with the loop in the part
// that is missing: the stream's loop lies outside the file, so it is none,
// and the sound ends with what the file holds instead of starving for ever.
TEST_F(CSeSrcFileTest, LoopInTheMissingPartOfAShortFileEndsTheSound)
{
    constexpr uint32_t kHeld = 2000;
    const std::vector<int16_t> samples = Pattern(6000);
    const std::vector<uint8_t> whole = PCMMedia({samples}, true, {4000, 5000});
    const size_t dataOffset = whole.size() - samples.size() * sizeof(int16_t);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(dataOffset + 2 * kHeld));
    SeTestPBI* pbi = Streamed(cut, 30, 2);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Side(Render(kHeld / kFrame + 4), 0);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    // What the file holds is heard, once.
    ASSERT_GE(left.size(), kFrame + kHeld);
    for (uint32_t i = 0; i < kHeld; ++i)
        ASSERT_EQ(left[kFrame + i], std::lrint(static_cast<float>(samples[i]) * kCentre)) << i;
}

// Where the heard samples sit in the media: the first index at which
// count heard values (from at) follow the media at the centre gain.
size_t FindInMedia(const std::vector<int16_t>& heard, size_t at, const std::vector<int16_t>& samples, size_t count)
{
    for (size_t p = 0; p + count <= samples.size(); ++p) {
        bool same = true;
        for (size_t k = 0; k < count && same; ++k)
            same = heard[at + k] == std::lrint(static_cast<float>(samples[p + k]) * kCentre);
        if (same)
            return p;
    }
    return SIZE_MAX;
}

// Silent with the virtual behaviour from elapsed time, the source gives its
// voice up and stops its stream; the time goes on; heard again, it comes
// back at the sample the time reached (a whole number of frames later).
TEST_F(CSeSrcFileTest, VirtualFromElapsedTimeComesBackWhereTheTimeIs)
{
    const std::vector<int16_t> samples = Noise(40000);
    SeTestPBI* pbi = Streamed(PCMMedia({samples}, true), 12, 1);
    pbi->SetVirtualBehavior(SeBelowThresholdBehavior_SetAsVirtualVoice, SeVirtualQueueBehavior_FromElapsedTime);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(9);
    CSeSrcFileBase* source = FileSource(pbi);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->HasVoice());
    pbi->m_EffectiveParams.Volume = -100.0f;
    Render(16);
    ASSERT_FALSE(source->HasVoice());
    EXPECT_TRUE(pbi->m_bIsVirtual);
    const uint32_t virtualAt = source->m_uCurSample;
    Render(20);
    // The time went on without a voice: 160 media frames a frame.
    EXPECT_EQ(source->m_uCurSample, virtualAt + 20 * kFrame);
    pbi->m_EffectiveParams.Volume = 0.0f;
    const std::vector<int16_t> left = Side(Render(14), 0);
    ASSERT_TRUE(source->HasVoice());
    size_t onset = 0;
    while (onset < left.size() && left[onset] == 0)
        ++onset;
    ASSERT_LT(onset + 3 * kFrame, left.size());
    // Past the ramp of the first frame: the media where the time is.
    const size_t at = onset + kFrame;
    const size_t found = FindInMedia(left, at, samples, 64);
    ASSERT_NE(found, SIZE_MAX);
    EXPECT_GE(found, virtualAt + 20 * kFrame);
    EXPECT_EQ((found - (virtualAt + 20 * kFrame)) % kFrame, 0u);
    for (size_t i = at; i < left.size(); ++i)
        ASSERT_EQ(left[i], std::lrint(static_cast<float>(samples[found + i - at]) * kCentre)) << i;
}

// A seek while playing re-positions the stream at the target: after a
// frame without data the voice plays on from there.
TEST_F(CSeSrcFileTest, SeekWhilePlayingGoesOnFromTheTarget)
{
    const std::vector<int16_t> samples = Noise(40000);
    SeTestPBI* pbi = Streamed(PCMMedia({samples}, true), 13, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(4);
    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = 20000;
    ++CSeLEngineCmds::m_ulPlayEventID;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateSeek, pbi), SE_Success);
    const std::vector<int16_t> left = Side(Render(4), 0);
    EXPECT_FALSE(pbi->m_bSeekDirty);
    size_t onset = 0;
    while (onset < left.size() && left[onset] == 0)
        ++onset;
    ASSERT_LT(onset + kFrame + 64, left.size());
    // The new voice fades in over its first frame; then the target on.
    const size_t at = onset + kFrame - onset % kFrame;
    const size_t found = FindInMedia(left, at, samples, 64);
    ASSERT_NE(found, SIZE_MAX);
    EXPECT_EQ(found - (at - (onset - onset % kFrame)), 20000u);
    const uint32_t pastEnd = 40000 * 2;
    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = pastEnd;
    ++CSeLEngineCmds::m_ulPlayEventID;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateSeek, pbi), SE_Success);
    Render(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
}

} // namespace

} // namespace CSeSrcFileTest_cpp
