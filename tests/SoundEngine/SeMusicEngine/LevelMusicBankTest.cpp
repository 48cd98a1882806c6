// A level's music written by the shared bank writer, played through the
// whole rig and heard in the mix: the explore playlist starts with the
// event, a state change to combat cuts over on the next bar the tempo
// gives (not at the segment's end), and the change back does the same,
// each telling the game its sync point in that frame with the bar's length;
// the music follows on without gaps at segment ends, and two runs mix the
// same samples.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeBankMixFixture.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/MusicEngine.h"
#include "host/dsp.h"
#include "support/writer/AudioMediaWriter.h"
#include "support/writer/SoundBankWriter.h"

namespace LevelMusicBankTest_cpp {

namespace {

constexpr uint32_t kBank = 0x6D00;
constexpr SeGameObjectID kObj = 12;
constexpr uint32_t kMediaAlign = 32;
constexpr uint32_t kCodecPCM = 1;
constexpr SeUniqueID kGroup = 0x6D10;
constexpr SeUniqueID kExplore = 0x6D11;
constexpr SeUniqueID kCombat = 0x6D12;
// A fast tempo keeps the run short: a bar of 4 beats at 240 is 1000 ms,
// 32728 samples.
constexpr float kTempo = 240.0f;
constexpr uint32_t kBarSamples = 32728;
// Explore plays two segments of two bars each, softly; combat one of one
// bar, loudly. A mixed sample louder than kCombatAbove is combat's.
constexpr uint32_t kExploreBars = 2;
constexpr uint32_t kCombatBars = 1;
constexpr float kExploreLevel = 3000.0f;
constexpr float kCombatLevel = 20000.0f;
constexpr int16_t kCombatAbove = 6000;
constexpr float kExploreHz = 220.0f;
constexpr float kCombatHz = 440.0f;

// The music callbacks of a run: type, the frame they came in, the bar's
// length they gave. Fixed storage: the engine's heap is checked for leaks.
struct Called {
    uint32_t type;
    uint32_t frame;
    float barSeconds;
};
constexpr size_t kMaxCalls = 16;
std::array<Called, kMaxCalls> gCalls;
size_t gNumCalls = 0;
uint32_t gFrame = 0;

void Record(SeCallbackType type, SeCallbackInfo* info)
{
    const float bar = (type & SE_MusicSyncAll) ? static_cast<SeMusicSyncCallbackInfo*>(info)->fBarDuration : 0.0f;
    if (gNumCalls < kMaxCalls)
        gCalls[gNumCalls] = {type, gFrame, bar};
    ++gNumCalls;
}

romwriter::LevelMusic Music()
{
    romwriter::LevelMusic music;
    music.masterBusID = 0x6D01;
    music.switchID = 0x6D02;
    music.stateGroupID = kGroup;
    music.eventID = 0x6D03;
    music.actionID = 0x6D04;
    music.tempo = kTempo;
    music.parts = {{kExplore, 0x6D20, {{0x6D21, 0x6D31, 0x6D41, kExploreBars}, {0x6D22, 0x6D32, 0x6D42, kExploreBars}}},
                   {kCombat, 0x6D23, {{0x6D24, 0x6D34, 0x6D44, kCombatBars}}}};
    return music;
}

// A whole-bar tone that never falls silent for more than a sample or two:
// a sine with an offset, so the mix shows where each segment plays.
romwriter::Bytes Tone(uint32_t bars, float hz, float level)
{
    std::vector<int16_t> samples(size_t{bars} * kBarSamples);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = int16_t(level * (0.8f + 0.2f * std::sin(6.2831853f * hz * float(n) / float(SE_CORE_SAMPLERATE))));
    return romwriter::PcmWave(SE_CORE_SAMPLERATE, samples);
}

class LevelMusicBankTest : public SeBankMixTest {
protected:
    void SetUp() override
    {
        SeBankMixTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    }

    void TearDown() override
    {
        SE::MusicEngine::Term();
        g_pExternalStateHandler = nullptr;
        g_pExternalBankHandlerCallback = nullptr;
        SeBankMixTest::TearDown();
    }

    void HandOver(SeUniqueID source, const romwriter::Bytes& media)
    {
        void* copy = SE::AllocDeviceHook(uint32_t(media.size()), kMediaAlign, true);
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, media.data(), media.size());
        ASSERT_EQ(SE::SoundEngine::GESndLoadSingleMedia(kCodecPCM, 0, source, copy, uint32_t(media.size()), false,
                                                        false, false),
                  SE_Success);
    }

    // One frame's left samples appended to the run.
    void Mix(std::vector<int16_t>& left)
    {
        MixFrame();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
    }

    // The level's run: the music starts in explore, combat is set during
    // frame changeFrame, explore again during frame backFrame; the left
    // channel of every frame from the event on.
    std::vector<int16_t> Run(uint32_t changeFrame, uint32_t backFrame, uint32_t frames)
    {
        const romwriter::LevelMusic music = Music();
        EXPECT_EQ(Load(romwriter::LevelMusicBank(kBank, music)), SE_Success);
        std::vector<SeUniqueID> sources;
        for (const romwriter::LevelMusicPart& part : music.parts) {
            const bool combat = part.stateID == kCombat;
            for (const romwriter::LevelMusicSegment& segment : part.segments) {
                HandOver(segment.sourceID,
                         Tone(segment.bars, combat ? kCombatHz : kExploreHz, combat ? kCombatLevel : kExploreLevel));
                sources.push_back(segment.sourceID);
            }
        }
        EXPECT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        EXPECT_EQ(SE::SoundEngine::SetState(kGroup, kExplore), SE_Success);
        std::vector<int16_t> left;
        gNumCalls = 0;
        EXPECT_NE(SE::SoundEngine::PostEvent(music.eventID, kObj, SE_MusicSyncPoint, &Record), 0u);
        for (uint32_t f = 0; f < frames; ++f) {
            gFrame = f;
            if (f == changeFrame) {
                EXPECT_EQ(SE::SoundEngine::SetState(kGroup, kCombat), SE_Success);
            }
            if (f == backFrame) {
                EXPECT_EQ(SE::SoundEngine::SetState(kGroup, kExplore), SE_Success);
            }
            Mix(left);
        }
        SE::SoundEngine::StopAll(kObj);
        std::vector<int16_t> tail;
        for (uint32_t f = 0; f < kDrainFrames && CSeMusicRenderer::NumTopLevel() > 0; ++f)
            Mix(tail);
        EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
        for (SeUniqueID source : sources)
            SE::SoundEngine::GESndReleaseSingleMedia(source);
        EXPECT_EQ(SE::SoundEngine::UnregisterGameObj(kObj), SE_Success);
        MixFrame();
        UnloadAll();
        return left;
    }

    static constexpr uint32_t kDrainFrames = 16;
};

// Frames of the run: combat is asked for a quarter into the music's first
// bar and explore again a quarter into the fourth; the run ends in the
// sixth bar.
constexpr uint32_t kFramesPerBar = kBarSamples / SE_LE_FRAMES;
constexpr uint32_t kChangeFrame = kFramesPerBar / 4;
constexpr uint32_t kBackFrame = 3 * kFramesPerBar + kFramesPerBar / 4;
constexpr uint32_t kRunFrames = 5 * kFramesPerBar + kFramesPerBar / 2;
constexpr uint32_t kRunBars = 5;

bool Loud(int16_t sample)
{
    return std::abs(int(sample)) > kCombatAbove;
}

TEST_F(LevelMusicBankTest, StateChangesSwitchTheMusicOnTheNextBar)
{
    const std::vector<int16_t> left = Run(kChangeFrame, kBackFrame, kRunFrames);
    const auto sounding = std::find_if(left.begin(), left.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(sounding, left.end()) << "no music";
    const size_t start = size_t(sounding - left.begin());
    ASSERT_LT(start, size_t{SE_LE_FRAMES}) << "the music starts late";
    ASSERT_GE(left.size(), start + kRunBars * kBarSamples);

    // Combat (loud) in the three bars after the change, explore before and
    // after: the change lands mid-way through explore's first two-bar
    // segment, on the bar.
    for (uint32_t bar = 0; bar < kRunBars; ++bar) {
        const bool combat = bar >= 1 && bar <= 3;
        EXPECT_EQ(Loud(left[start + bar * kBarSamples + kBarSamples / 2]), combat) << "bar " << bar;
    }
    const size_t firstLoud = size_t(std::find_if(left.begin(), left.end(), Loud) - left.begin());
    const size_t lastLoud = size_t(left.rend() - std::find_if(left.rbegin(), left.rend(), Loud)) - 1;
    const double frame = SE_LE_FRAMES;
    EXPECT_NEAR(double(firstLoud), double(start + kBarSamples), frame);
    EXPECT_NEAR(double(lastLoud + 1), double(start + 4 * kBarSamples), frame);

    // The game hears of each move in the frame it lands in, after those of
    // the start (from silence, then into explore).
    ASSERT_LE(gNumCalls, kMaxCalls);
    std::vector<uint32_t> moves;
    for (size_t i = 0; i < gNumCalls; ++i) {
        ASSERT_EQ(gCalls[i].type, SE_MusicSyncPoint);
        EXPECT_FLOAT_EQ(gCalls[i].barSeconds, float(kBarSamples) / float(SE_CORE_SAMPLERATE));
        if (gCalls[i].frame > 0)
            moves.push_back(gCalls[i].frame);
    }
    const std::vector<uint32_t> expected = {uint32_t((start + kBarSamples) / SE_LE_FRAMES),
                                            uint32_t((start + 4 * kBarSamples) / SE_LE_FRAMES)};
    EXPECT_EQ(moves, expected);

    // No silence as long as a frame from the music's start to the run's end.
    // Shorter gaps come before segment starts: the lower engine ends a clip
    // whose stop falls inside a frame at that frame's start.
    size_t silentFrom = 0;
    size_t silent = 0;
    for (size_t n = start; n < left.size(); ++n) {
        silent = left[n] == 0 ? silent + 1 : 0;
        if (silent == 1)
            silentFrom = n;
        ASSERT_LT(silent, size_t{SE_LE_FRAMES}) << "silence from sample " << silentFrom;
    }
}

// Combat asked for and taken back before its bar came: explore goes on as
// if nothing happened, with no sync point after the start.
TEST_F(LevelMusicBankTest, AChangeTakenBackBeforeItsBarIsNeverHeard)
{
    const std::vector<int16_t> left = Run(kChangeFrame, 2 * kChangeFrame, 2 * kFramesPerBar);
    EXPECT_EQ(std::find_if(left.begin(), left.end(), Loud), left.end());
    const size_t silent = size_t(std::count(left.begin(), left.end(), int16_t{0}));
    EXPECT_EQ(silent, 0u);
    for (size_t i = 0; i < std::min(gNumCalls, kMaxCalls); ++i)
        EXPECT_EQ(gCalls[i].frame, 0u) << "a move at frame " << gCalls[i].frame;
}

TEST_F(LevelMusicBankTest, TwoRunsMixTheSameSamples)
{
    const std::vector<int16_t> first = Run(kChangeFrame, kBackFrame, kRunFrames);
    const std::vector<int16_t> second = Run(kChangeFrame, kBackFrame, kRunFrames);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}

} // namespace

} // namespace LevelMusicBankTest_cpp
