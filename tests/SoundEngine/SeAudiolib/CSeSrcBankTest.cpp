// Bank sources playing in-memory media through the lower engine into the
// host DSP's mix: lead-in, hardware loop repeated its count of times, tail;
// the mix at pitch 0 equals the media's frames in that order.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SeTestBytes.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSrcBank.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "host/dsp.h"
#include "nn/snd.h"
#include "support/writer/AudioMediaWriter.h"

namespace CSeSrcBankTest_cpp {

namespace {

constexpr uint32_t kFrame = SE_LE_FRAMES;
// A centred mono 2D sound reaches each side at -3 dB.
constexpr float kCentre = 0.70710677f;
constexpr uint32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr uint32_t kMonoMask = 4;

std::vector<int16_t> Pattern(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(i * 337 % 4001) - 2000);
    return samples;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

// Mono PCM16 media at the output rate; a loop {start, end} when end > 0.
std::vector<uint8_t> Media(const std::vector<int16_t>& samples, uint32_t loopStart, uint32_t loopEnd)
{
    SeRiffWriter riff;
    riff.FmtPCM16(1, kRate, kMonoMask);
    if (loopEnd > 0)
        riff.Smpl({{loopStart, loopEnd}});
    return riff.Data(Bytes(samples)).Build();
}

class CSeSrcBankTest : public SeMemoryTest {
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
        pbi->m_sMediaFormat.uSampleRate = 0;
        pbi->m_LoopCount = loops;
        return pbi;
    }

    // Frames of mixing; the left side of each, one after the other.
    static std::vector<int16_t> Render(uint32_t frames)
    {
        std::vector<int16_t> left;
        for (uint32_t f = 0; f < frames; ++f) {
            CSeLEngine::Perform();
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
            for (size_t i = 0; i < stereo.size(); i += 2)
                left.push_back(stereo[i]);
        }
        return left;
    }

    SeTestPBIs mPBIs;
};

// The media frames in the order the DSP plays them: lead-in, the loop
// region passes times, then the tail; silence afterwards.
std::vector<int16_t> Expected(const std::vector<int16_t>& samples, uint32_t loopStart, uint32_t loopEnd,
                              uint32_t passes, size_t length)
{
    std::vector<int16_t> out(samples.begin(), samples.begin() + loopStart);
    for (uint32_t p = 0; p < passes; ++p)
        out.insert(out.end(), samples.begin() + loopStart, samples.begin() + loopEnd + 1);
    out.insert(out.end(), samples.begin() + loopEnd + 1, samples.end());
    for (int16_t& s : out)
        s = static_cast<int16_t>(std::lrint(static_cast<float>(s) * kCentre));
    out.resize(length, 0);
    return out;
}

// Lead-in, loop and tail reach the mix sample for sample at pitch 0; a
// loop ending on the last frame has no tail; once plays straight through;
// the instance ends as finished and gives its voice back.
TEST_F(CSeSrcBankTest, LoopedMediaPlaysLeadInLoopPassesAndTail)
{
    struct Case {
        const char* name;
        uint32_t frames;
        uint32_t loopStart;
        uint32_t loopEnd;
        uint32_t loops;
        // Loop passes heard.
        uint32_t passes;
    };
    const Case cases[] = {
        {"three loops with tail", 1000, 320, 799, 3, 3},
        {"two loops with tail", 1000, 320, 799, 2, 2},
        {"loop ends on the last frame", 800, 320, 799, 3, 3},
        {"plays once: loop ignored", 1000, 320, 799, 1, 1},
        {"no loop in the file", 1000, 0, 0, 2, 2},
        // Each update finds the DSP back where it was: still a pass.
        {"loop exactly one DSP frame long", 3 * kFrame, kFrame, 2 * kFrame - 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        const std::vector<int16_t> samples = Pattern(c.frames);
        const std::vector<uint8_t> media = Media(samples, c.loopStart, c.loopEnd);
        SeTestPBI* pbi = Instance(media, c.loops);
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        constexpr uint32_t kRenderFrames = 24;
        const std::vector<int16_t> left = Render(kRenderFrames);
        // Without a loop point the whole media is the loop.
        const uint32_t loopEnd = c.loopEnd == 0 ? c.frames - 1 : c.loopEnd;
        const std::vector<int16_t> expected = Expected(samples, c.loopStart, loopEnd, c.passes, left.size());
        ASSERT_EQ(left.size(), size_t{kRenderFrames} * kFrame);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], expected[i]) << i;
        EXPECT_EQ(pbi->m_sMediaFormat.uSampleRate, kRate);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A start or seek inside the media begins on the 16-frame boundary at or
// before it (the DSP takes 32-byte aligned addresses); inside the loop the
// rest of the loop counts as its first pass; past the loop end of a looping
// sound it lands in the pass the time reaches, past every pass in the tail.
TEST_F(CSeSrcBankTest, StartOffsetAlignsDownToSixteenFrames)
{
    struct Case {
        uint32_t offset;
        uint32_t loopEnd;
        uint32_t loops;
        // Media ranges [from, to) heard one after the other.
        std::vector<std::pair<uint32_t, uint32_t>> heard;
    };
    const Case cases[] = {
        {1000, 0, 1, {{992, 1500}}},
        {992, 0, 1, {{992, 1500}}},
        {15, 0, 1, {{0, 1500}}},
        {1499, 0, 1, {{1488, 1500}}},
        {100, 799, 3, {{96, 320}, {320, 800}, {320, 800}, {320, 800}, {800, 1500}}},
        {330, 799, 3, {{320, 800}, {320, 800}, {320, 800}, {800, 1500}}},
        // Past the loop end of a looping sound: the second pass.
        {900, 799, 3, {{416, 800}, {320, 800}, {800, 1500}}},
        // Past every pass: the tail.
        {900 + 2 * 480, 799, 3, {{896, 1500}}},
    };
    const std::vector<int16_t> samples = Pattern(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        host::Dsp().Reset();
        const std::vector<uint8_t> media = Media(samples, c.loopEnd == 0 ? 0 : 320, c.loopEnd);
        SeTestPBI* pbi = Instance(media, c.loops);
        pbi->m_bSeekDirty = true;
        pbi->m_uSeekPosition = c.offset;
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        const std::vector<int16_t> left = Render(24);
        std::vector<int16_t> heard;
        for (const auto& [from, to] : c.heard)
            heard.insert(heard.end(), samples.begin() + from, samples.begin() + to);
        const std::vector<int16_t> expected =
            Expected(heard, 0, static_cast<uint32_t>(heard.size()) - 1, 1, left.size());
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], expected[i]) << i;
        EXPECT_FALSE(pbi->m_bSeekDirty);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    }
}

// An infinite loop told to stop looping finishes the pass it is in and
// plays the tail: the mix is the lead-in, whole loop passes, the tail.
TEST_F(CSeSrcBankTest, StopLoopingFinishesThePassThenPlaysTheTail)
{
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 320, 799);
    SeTestPBI* pbi = Instance(media, 0);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    std::vector<int16_t> left = Render(20);
    EXPECT_FALSE(SeTestPBIs::Destroyed(pbi));
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateStopLooping, pbi), SE_Success);
    const std::vector<int16_t> after = Render(10);
    left.insert(left.end(), after.begin(), after.end());
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    uint32_t matches = 0;
    for (uint32_t passes = 1; passes < 12; ++passes)
        if (left == Expected(samples, 320, 799, passes, left.size()))
            ++matches;
    EXPECT_EQ(matches, 1u);
}

// Media the source cannot play ends the instance as play failed before a
// voice is taken.
TEST_F(CSeSrcBankTest, UnplayableMediaFailsThePlay)
{
    const std::vector<int16_t> samples = Pattern(400);
    const std::vector<uint8_t> pcm = Bytes(samples);
    struct Case {
        const char* name;
        std::vector<uint8_t> media;
        uint32_t loops;
        // Bytes added to the size the instance gives.
        uint32_t extraSize;
        // A pending seek to this frame (0 none).
        uint32_t seek;
    };
    const std::vector<uint8_t> loopPastEnd =
        SeRiffWriter().FmtPCM16(1, kRate, kMonoMask).Smpl({{0, 400}}).Data(pcm).Build();
    const std::vector<uint8_t> loopBackwards =
        SeRiffWriter().FmtPCM16(1, kRate, kMonoMask).Smpl({{300, 200}}).Data(pcm).Build();
    const Case cases[] = {
        {"not a media file", std::vector<uint8_t>(64, 0x41), 1, 0, 0},
        {"DSP-ADPCM media", SeRiffWriter().FmtADPCM(1, kRate).Data(pcm).Build(), 1, 0, 0},
        {"three channels", SeRiffWriter().FmtPCM16(3, kRate, 7).Data(pcm).Build(), 1, 0, 0},
        {"mask of two channels on mono", SeRiffWriter().FmtPCM16(1, kRate, 3).Data(pcm).Build(), 1, 0, 0},
        {"rate 0", SeRiffWriter().FmtPCM16(1, 0, kMonoMask).Data(pcm).Build(), 1, 0, 0},
        {"no data", SeRiffWriter().FmtPCM16(1, kRate, kMonoMask).Data({}).Build(), 1, 0, 0},
        {"loop end past the media", loopPastEnd, 2, 0, 0},
        {"loop end before its start", loopBackwards, 2, 0, 0},
        {"size beyond the media", Media(samples, 0, 0), 1, 2, 0},
        {"seek past the end", Media(samples, 0, 0), 1, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        SeTestPBI* pbi = Instance(c.media, c.loops);
        pbi->m_uDataSize += c.extraSize;
        pbi->m_bSeekDirty = c.seek != 0;
        pbi->m_uSeekPosition = c.seek;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        const std::vector<int16_t> left = Render(2);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonPlayFailed);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
        for (int16_t s : left)
            ASSERT_EQ(s, 0);
    }
}

// Markers the game registered for, in the order the callbacks came; the
// list lives in the test that installs it.
std::vector<std::pair<uint32_t, uint32_t>>* gMarkers = nullptr;
void RecordMarker(SeCallbackType type, SeCallbackInfo* info)
{
    if (type != SE_Marker)
        return;
    const auto* marker = static_cast<SeMarkerCallbackInfo*>(info);
    if (gMarkers)
        gMarkers->emplace_back(marker->uIdentifier, marker->uPosition);
}

// Each marker is reported as the DSP passes it: those in the loop once per
// pass (at the wrap for the part of the pass after the last update), those
// in the lead-in and tail once.
TEST_F(CSeSrcBankTest, MarkersAreReportedOnEveryPassOverThem)
{
    constexpr SePlayingID kPlayingID = 31;
    // Installed for this test only, removed however it ends.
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
    CSePlayingMgr& playing = installed.mgr;
    ASSERT_EQ(playing.Init(), SE_Success);
    SeQueuedMsg_EventBase event{};
    event.PlayingID = kPlayingID;
    ASSERT_EQ(playing.AddPlayingID(event, RecordMarker, nullptr, SE_Marker, 1), SE_Success);

    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = SeRiffWriter()
                                           .FmtPCM16(1, kRate, kMonoMask)
                                           .Cue({{1, 100}, {2, 400}, {3, 795}, {4, 900}})
                                           .Smpl({{320, 799}})
                                           .Data(Bytes(samples))
                                           .Build();
    SeTestPBI* pbi = Instance(media, 3);
    pbi->m_UserParams.PlayingID = kPlayingID;
    // As the playing-id table registers it.
    pbi->m_uRegisteredNotif = SE_Marker;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(24);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 100}, {2, 400}, {3, 795}, {2, 400},
                                                                 {3, 795}, {2, 400}, {3, 795}, {4, 900}};
    EXPECT_EQ(installed.markers, expected);

    playing.RemoveItemActiveCount(kPlayingID);
}

// Without a voice the source moves on by the media frames the output frames
// stand for: inside the loop it wraps to the loop start; on the last pass
// the end of the media ends it.
TEST_F(CSeSrcBankTest, VirtualTimeAdvancesWrapsAndEnds)
{
    struct Case {
        const char* name;
        uint32_t loops;
        uint32_t from;
        SERESULT result;
        // The position it lands on (UINT32_MAX: from + advance).
        uint32_t to;
        uint32_t loopsAfter;
    };
    const Case cases[] = {
        {"lead-in moves on", 3, 0, SE_DataReady, UINT32_MAX, 3},
        {"past the loop end wraps", 3, 700, SE_DataReady, 320, 2},
        {"forever wraps without counting", 0, 700, SE_DataReady, 320, 0},
        {"last pass moves into the tail", 1, 700, SE_DataReady, UINT32_MAX, 1},
        {"last pass ends at the media end", 1, 900, SE_NoMoreData, 0, 1},
    };
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 320, 799);
    // Half the output rate: 320 output frames are about 160 media frames.
    constexpr uint32_t kHalfRate = kRate / 2;
    constexpr uint32_t kSkip = 2 * kFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> halfRate = media;
        // The "fmt " rate field: RIFF header 12 bytes, chunk header 8, tag and channels 4.
        constexpr size_t kRateOffset = 12 + 8 + 4;
        for (size_t b = 0; b < 4; ++b)
            halfRate[kRateOffset + b] = static_cast<uint8_t>(kHalfRate >> (8 * b));
        SeTestPBI* pbi = Instance(halfRate, c.loops);
        CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
        ASSERT_NE(node, nullptr);
        auto* source = static_cast<CSeSrcBankPCM*>(node);
        ASSERT_EQ(source->StartStream(), SE_Success);
        ASSERT_EQ(pbi->m_sMediaFormat.uSampleRate, kHalfRate);
        source->m_uCurSample = c.from;
        const uint32_t advance = static_cast<uint32_t>(source->GetPitchSRRatio(kHalfRate) * kSkip);
        EXPECT_NEAR(advance, kFrame, 1u);
        EXPECT_EQ(source->TimeSkip(kSkip), c.result);
        const uint32_t to = c.to == UINT32_MAX ? c.from + advance : c.to;
        // Ended, the position stays where the last update left it.
        if (c.result != SE_NoMoreData) {
            EXPECT_EQ(source->m_uCurSample, to);
        } else {
            EXPECT_EQ(source->m_uCurSample, c.from);
        }
        EXPECT_EQ(source->m_uLoopCnt, c.loopsAfter);
        source->StopStream();
        CSeVPLSrcNode::Destroy(node);
    }
}

// Duration: the media once plus the extra loop passes, 0 when looping
// forever.
TEST_F(CSeSrcBankTest, DurationCountsTheExtraLoopPasses)
{
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 320, 799);
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 1000u * 1000 / kRate}, {3, (1000u + 2 * 480) * 1000 / kRate}, {0, 0}};
    for (const auto& [loops, ms] : cases) {
        SCOPED_TRACE(loops);
        SeTestPBI* pbi = Instance(media, loops);
        CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->StartStream(), SE_Success);
        EXPECT_EQ(node->GetDuration(), ms);
        EXPECT_EQ(node->GetDurationNoLoop(), 1000u * 1000 / kRate);
        node->StopStream();
        CSeVPLSrcNode::Destroy(node);
    }
}

// Durations of long sounds do not wrap at 32 bits: 100 passes over 50,000
// frames (5,000,000 frames, 153 s) count in 64 bits.
TEST_F(CSeSrcBankTest, LongMediaDurationsDoNotWrap)
{
    constexpr uint32_t kFrames = 50000;
    constexpr uint32_t kLoops = 100;
    const std::vector<uint8_t> media = Media(std::vector<int16_t>(kFrames, 0), 0, kFrames - 1);
    SeTestPBI* pbi = Instance(media, kLoops);
    CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->StartStream(), SE_Success);
    EXPECT_EQ(node->GetDuration(), static_cast<uint32_t>(uint64_t{kLoops} * kFrames * 1000 / kRate));
    EXPECT_EQ(node->GetDurationNoLoop(), static_cast<uint32_t>(uint64_t{kFrames} * 1000 / kRate));
    node->StopStream();
    CSeVPLSrcNode::Destroy(node);
}

// Durations the playing manager passes on, in the order they came.
std::vector<std::pair<float, float>>* gDurations = nullptr;
void RecordDuration(SeCallbackType type, SeCallbackInfo* info)
{
    if (type != SE_Duration || !gDurations)
        return;
    const auto* duration = static_cast<SeDurationCallbackInfo*>(info);
    gDurations->emplace_back(duration->fDuration, duration->fEstimatedDuration);
}

// When the sound starts the game hears its duration (and the duration at
// its pitch); a source registered for play positions leaves the repository
// when it ends.
TEST_F(CSeSrcBankTest, StartTellsTheDurationAndEndDropsThePlayPosition)
{
    constexpr SePlayingID kPlayingID = 41;
    struct Installed {
        CSePlayingMgr mgr;
        CSePositionRepository repository;
        std::vector<std::pair<float, float>> durations;
        Installed()
        {
            g_pPlayingMgr = &mgr;
            g_pPositionRepository = &repository;
            gDurations = &durations;
        }
        ~Installed()
        {
            gDurations = nullptr;
            g_pPositionRepository = nullptr;
            g_pPlayingMgr = nullptr;
            repository.Term();
            mgr.Term();
        }
    } installed;
    ASSERT_EQ(installed.mgr.Init(), SE_Success);
    ASSERT_EQ(installed.repository.Init(), SE_Success);
    SeQueuedMsg_EventBase event{};
    event.PlayingID = kPlayingID;
    ASSERT_EQ(installed.mgr.AddPlayingID(event, RecordDuration, nullptr, SE_Duration, 1), SE_Success);

    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 320, 799);
    SeTestPBI* pbi = Instance(media, 2);
    pbi->m_UserParams.PlayingID = kPlayingID;
    pbi->m_uRegisteredNotif = SE_EnableGetSourcePlayPosition;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(2);
    const float ms = static_cast<float>((1000u + 480) * 1000 / kRate);
    ASSERT_EQ(installed.durations.size(), 1u);
    EXPECT_FLOAT_EQ(installed.durations[0].first, ms);
    EXPECT_FLOAT_EQ(installed.durations[0].second, ms);
    SeTimeMs position = 0;
    EXPECT_EQ(installed.repository.GetCurrPosition(kPlayingID, &position, false), SE_Success);
    Render(12);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(installed.repository.GetCurrPosition(kPlayingID, &position, false), SE_Fail);
    installed.mgr.RemoveItemActiveCount(kPlayingID);
}

// Two bank sounds of one sample-accurate sequence: the second queues its
// media on the first one's voices behind its last data, so its first frame
// follows the first one's last frame in the mix with no gap.
TEST_F(CSeSrcBankTest, SampleAccurateSuccessorFollowsOnTheSameVoices)
{
    const std::vector<int16_t> head = Pattern(500);
    std::vector<int16_t> tail(400);
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<int16_t>(3000 - 7 * static_cast<int32_t>(i));
    const std::vector<uint8_t> headMedia = Media(head, 0, 0);
    const std::vector<uint8_t> tailMedia = Media(tail, 0, 0);
    SeTestPBI* first = Instance(headMedia, 1);
    first->m_SeqID = 9;
    SeTestPBI* second = Instance(tailMedia, 1);
    second->m_SeqID = 9;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, first), SE_Success);
    std::vector<int16_t> left = Render(1);
    SeLECmd join = {second, LEStatePlay, CSeLEngineCmds::m_ulPlayEventID, false};
    ASSERT_EQ(CSeLEngine::AddSound(join), SE_AlreadyConnected);
    const std::vector<int16_t> more = Render(7);
    left.insert(left.end(), more.begin(), more.end());
    std::vector<int16_t> heard = head;
    heard.insert(heard.end(), tail.begin(), tail.end());
    const std::vector<int16_t> expected = Expected(heard, 0, static_cast<uint32_t>(heard.size()) - 1, 1, left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(first));
    EXPECT_EQ(SeTestPBIs::DestroyReason(first), CtxDestroyReasonFinished);
    EXPECT_TRUE(SeTestPBIs::Destroyed(second));
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// An instance registered for play-position callbacks reports the DSP's
// position in the media each frame, back at the loop start after a wrap.
TEST_F(CSeSrcBankTest, PlayPositionFollowsTheDspThroughLoopWraps)
{
    struct Installed {
        CSePositionRepository repository;
        Installed() { g_pPositionRepository = &repository; }
        ~Installed()
        {
            g_pPositionRepository = nullptr;
            repository.Term();
        }
    } installed;
    ASSERT_EQ(installed.repository.Init(), SE_Success);
    struct Case {
        const char* name;
        uint32_t loopEnd;
        uint32_t loops;
        uint32_t frames;
        // Media frame the last update saw: frames - 1 output frames played.
        uint32_t position;
    };
    const Case cases[] = {
        {"straight", 0, 1, 7, 6 * kFrame},
        // 7 x 160 = 1120 frames played: lead-in 320, one pass of 480, then
        // 320 into the second pass.
        {"second loop pass", 799, 2, 8, 320 + 320},
    };
    const std::vector<int16_t> samples = Pattern(2000);
    SePlayingID playingID = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        const std::vector<uint8_t> media = Media(samples, c.loopEnd == 0 ? 0 : 320, c.loopEnd);
        SeTestPBI* pbi = Instance(media, c.loops);
        pbi->m_UserParams.PlayingID = ++playingID;
        pbi->m_uRegisteredNotif = SE_EnableGetSourcePlayPosition;
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        Render(c.frames);
        SeTimeMs ms = 0;
        ASSERT_EQ(installed.repository.GetCurrPosition(playingID, &ms, false), SE_Success);
        EXPECT_EQ(ms, static_cast<SeTimeMs>(uint64_t{c.position} * 1000 / kRate));
        CSeLEngine::Stop();
        installed.repository.RemovePlayingID(playingID);
    }
}

// Stereo media holds its channels one plane after the other; each voice
// reads its own plane, so the left and right outputs of a 2D stereo sound
// are the two planes.
TEST_F(CSeSrcBankTest, StereoMediaPlaysEachPlaneOnItsSide)
{
    constexpr uint32_t kFrames = 500;
    const std::vector<int16_t> left = Pattern(kFrames);
    std::vector<int16_t> right(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        right[i] = static_cast<int16_t>(1000 - 3 * static_cast<int32_t>(i));
    std::vector<uint8_t> planes = Bytes(left);
    const std::vector<uint8_t> rightBytes = Bytes(right);
    planes.insert(planes.end(), rightBytes.begin(), rightBytes.end());
    constexpr uint32_t kStereoMask = 3;
    const std::vector<uint8_t> media = SeRiffWriter().FmtPCM16(2, kRate, kStereoMask).Data(planes).Build();
    SeTestPBI* pbi = Instance(media, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    std::vector<int16_t> stereo;
    constexpr uint32_t kRenderFrames = 6;
    for (uint32_t f = 0; f < kRenderFrames; ++f) {
        CSeLEngine::Perform();
        nn::snd::SendParameterToDsp();
        const std::vector<int16_t> frame = host::Dsp().LastFrames(1);
        stereo.insert(stereo.end(), frame.begin(), frame.end());
    }
    for (uint32_t i = 0; i < kRenderFrames * kFrame; ++i) {
        ASSERT_EQ(stereo[2 * i], i < kFrames ? left[i] : 0) << i;
        ASSERT_EQ(stereo[2 * i + 1], i < kFrames ? right[i] : 0) << i;
    }
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
}

// A seek while playing takes new voices at the aligned frame before the
// target: the mix goes on from there at the next frame. A target past the
// end stops the instance.
TEST_F(CSeSrcBankTest, SeekWhilePlayingRestartsAtTheAlignedTarget)
{
    const std::vector<int16_t> samples = Pattern(1500);
    const std::vector<uint8_t> media = Media(samples, 0, 0);
    SeTestPBI* pbi = Instance(media, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    std::vector<int16_t> left = Render(2);
    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = 1000;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateSeek, pbi), SE_Success);
    const std::vector<int16_t> after = Render(6);
    left.insert(left.end(), after.begin(), after.end());
    std::vector<int16_t> heard(samples.begin(), samples.begin() + 2 * kFrame);
    heard.insert(heard.end(), samples.begin() + 992, samples.end());
    const std::vector<int16_t> expected = Expected(heard, 0, static_cast<uint32_t>(heard.size()) - 1, 1, left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_FALSE(pbi->m_bSeekDirty);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);

    host::Dsp().Reset();
    SeTestPBI* past = Instance(media, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, past), SE_Success);
    Render(2);
    past->m_bSeekDirty = true;
    past->m_uSeekPosition = 1500;
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateSeek, past), SE_Success);
    Render(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(past));
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// Going virtual from the beginning rewinds the source and its loop count;
// coming back from elapsed time with the source offset moves it to the
// instance's offset, refused past the end.
TEST_F(CSeSrcBankTest, VirtualTransitionsRewindOrTakeTheOffset)
{
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 320, 799);
    SeTestPBI* pbi = Instance(media, 3);
    CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
    ASSERT_NE(node, nullptr);
    auto* source = static_cast<CSeSrcBankPCM*>(node);
    ASSERT_EQ(source->StartStream(), SE_Success);
    source->m_uCurSample = 500;
    source->m_uLoopCnt = 1;
    EXPECT_EQ(source->VirtualOn(SeVirtualQueueBehavior_Resume), SE_Success);
    EXPECT_EQ(source->m_uCurSample, 500u);
    EXPECT_EQ(source->VirtualOn(SeVirtualQueueBehavior_FromBeginning), SE_Success);
    EXPECT_EQ(source->m_uCurSample, 0u);
    EXPECT_EQ(source->m_uLoopCnt, 3u);

    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = 600;
    EXPECT_EQ(source->VirtualOff(SeVirtualQueueBehavior_FromElapsedTime, false), SE_Success);
    EXPECT_EQ(source->m_uCurSample, 0u);
    EXPECT_EQ(source->VirtualOff(SeVirtualQueueBehavior_FromElapsedTime, true), SE_Success);
    EXPECT_EQ(source->m_uCurSample, 600u);
    EXPECT_FALSE(pbi->m_bSeekDirty);
    // Past the media even after the two extra passes.
    pbi->m_bSeekDirty = true;
    pbi->m_uSeekPosition = 2500;
    EXPECT_EQ(source->VirtualOff(SeVirtualQueueBehavior_FromElapsedTime, true), SE_Fail);
    EXPECT_EQ(source->m_uCurSample, 600u);
    source->StopStream();
    CSeVPLSrcNode::Destroy(node);
}

// The seek target: output-rate frames scaled to the media's rate, or a
// fraction of the duration (of one pass when looping forever); reduced into
// the loop with the passes then left; snapped to the closest marker.
TEST_F(CSeSrcBankTest, SeekTargetsReduceIntoTheLoopAndSnapToMarkers)
{
    // 1,000 frames at 10 kHz with the loop 200..599 (400 frames).
    constexpr uint32_t kMediaRate = 10000;
    const std::vector<int16_t> samples = Pattern(1000);
    SeRiffWriter riff;
    riff.FmtPCM16(1, kMediaRate, kMonoMask).Cue({{1, 150}, {2, 420}}).Smpl({{200, 599}});
    const std::vector<uint8_t> media = riff.Data(Bytes(samples)).Build();
    struct Case {
        const char* name;
        uint32_t loops;
        bool relative;
        float percent;
        uint32_t position;
        bool snap;
        uint32_t target;
        uint32_t loopsLeft;
    };
    const Case cases[] = {
        // 1,800 frames (180 ms) in all: half is frame 900, the second pass's 300.
        {"half of two passes", 2, true, 0.5f, 0, false, 300, 1},
        {"half of three passes", 3, true, 0.5f, 0, false, 500, 2},
        // Looping forever: a fraction of one pass.
        {"forever: half a pass", 0, true, 0.5f, 0, false, 500, 0},
        // 6,546 output frames = 2,000 media frames: past both passes.
        {"past every pass", 2, false, 0.0f, 6546, false, 1600, 1},
        // 1,000 media frames: two passes used up, the first frame of the tail.
        {"into the tail", 2, false, 0.0f, 3273, false, 600, 1},
        {"snapped to the closest marker", 1, false, 0.0f, 1000, true, 420, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeTestPBI* pbi = Instance(media, c.loops);
        CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
        ASSERT_NE(node, nullptr);
        auto* source = static_cast<CSeSrcBankPCM*>(node);
        ASSERT_EQ(source->StartStream(), SE_Success);
        pbi->m_bSeekRelativeToDuration = c.relative;
        // One seek field: a fraction or a position.
        if (c.relative)
            pbi->m_fSeekPercent = c.percent;
        else
            pbi->m_uSeekPosition = c.position;
        pbi->m_bSnapSeekToMarker = c.snap;
        EXPECT_EQ(source->GetSourceOffset(), c.target);
        EXPECT_EQ(source->m_uLoopCnt, c.loopsLeft);
        source->StopStream();
        CSeVPLSrcNode::Destroy(node);
    }
}

// A sample-accurate stop offset of 0 stops the voice in the next update:
// the instance of a sound looping forever ends as finished, silent from then.
TEST_F(CSeSrcBankTest, SampleAccurateStopEndsALoopingSound)
{
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 0, 0);
    SeTestPBI* pbi = Instance(media, 0);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(3);
    EXPECT_FALSE(SeTestPBIs::Destroyed(pbi));
    pbi->m_iStopOffset = 0;
    Render(1);
    EXPECT_EQ(pbi->m_iStopOffset, -1);
    const std::vector<int16_t> after = Render(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0) << i;
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// A stop offset inside the frame: the next frame renders exactly that many
// samples of the sound, then silence; the instance ends as finished once
// the voice has stopped.
TEST_F(CSeSrcBankTest, SampleAccurateStopRendersExactlyTheSamplesOfTheLastFrame)
{
    constexpr uint32_t kPlayedFrames = 3;
    const std::vector<int16_t> samples = Pattern(1000);
    const std::vector<uint8_t> media = Media(samples, 0, 0);
    for (const int32_t offset : {1, 100, static_cast<int32_t>(kFrame) - 1}) {
        SCOPED_TRACE(offset);
        host::Dsp().Reset();
        SeTestPBI* pbi = Instance(media, 0);
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        Render(kPlayedFrames);
        pbi->m_iStopOffset = offset;
        const std::vector<int16_t> last = Render(1);
        EXPECT_EQ(pbi->m_iStopOffset, -1);
        for (uint32_t i = 0; i < kFrame; ++i) {
            const size_t at = (kPlayedFrames * kFrame + i) % samples.size();
            const int16_t heard = static_cast<int16_t>(std::lrint(static_cast<float>(samples[at]) * kCentre));
            ASSERT_EQ(last[i], i < static_cast<uint32_t>(offset) ? heard : 0) << i;
        }
        const std::vector<int16_t> after = Render(2);
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], 0) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// A start inside the frame (a sample offset below a frame) waits in silence
// up to its sample; with lead-in, loop and tail the ring has no room for
// the tail behind the silence, which follows once the silence is played.
TEST_F(CSeSrcBankTest, StartInsideTheFrameBeginsOnItsSample)
{
    struct Case {
        const char* name;
        uint32_t loopStart;
        uint32_t loopEnd;
        uint32_t loops;
    };
    const Case cases[] = {
        {"plays once", 0, 0, 1},
        {"loop ends the media", 320, 999, 2},
        {"lead-in, loop and tail", 320, 799, 2},
        {"lead-in, three loops and tail", 320, 559, 3},
    };
    constexpr size_t kOnset = 40;
    const std::vector<int16_t> samples = Pattern(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Dsp().Reset();
        const std::vector<uint8_t> media = Media(samples, c.loopStart, c.loopEnd);
        SeTestPBI* pbi = Instance(media, c.loops);
        pbi->m_iFrameOffset = kOnset;
        ++CSeLEngineCmds::m_ulPlayEventID;
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        const std::vector<int16_t> left = Render(16);
        const uint32_t loopEnd = c.loopEnd == 0 ? 999 : c.loopEnd;
        const std::vector<int16_t> expected = Expected(samples, c.loopStart, loopEnd, c.loops, left.size() - kOnset);
        for (size_t i = 0; i < kOnset; ++i)
            ASSERT_EQ(left[i], 0) << i;
        for (size_t i = kOnset; i < left.size(); ++i)
            ASSERT_EQ(left[i], expected[i - kOnset]) << i;
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

} // namespace

// The package writer's PCM media, as the sample ROM holds them (the
// extensible format naming its one channel), play sample for sample; the
// same media under the plain PCM tag are refused.
TEST_F(CSeSrcBankTest, WrittenMediaPlayAndPlainPcmTagIsRefused)
{
    // The format tag of the "fmt " chunk, after the RIFF and chunk headers.
    constexpr size_t kTagAt = 12 + 8;
    constexpr uint8_t kPlainPcmTag = 1;
    const std::vector<int16_t> samples = Pattern(400);
    const std::vector<uint8_t> written = romwriter::PcmWave(kRate, samples);
    std::vector<uint8_t> plain = written;
    plain[kTagAt] = kPlainPcmTag;
    plain[kTagAt + 1] = 0;

    SeTestPBI* pbi = Instance(written, 1);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Render(4);
    const std::vector<int16_t> expected = Expected(samples, 0, 0, 1, left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);

    host::Dsp().Reset();
    SeTestPBI* refused = Instance(plain, 1);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, refused);
    Render(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(refused));
    EXPECT_EQ(SeTestPBIs::DestroyReason(refused), CtxDestroyReasonPlayFailed);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

} // namespace CSeSrcBankTest_cpp
