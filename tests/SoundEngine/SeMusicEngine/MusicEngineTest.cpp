// The music engine's switch and its bank items: Init plugs the hooks in
// (again on every call), termination returns at once without music and,
// with a segment still playing, once the audio thread has stopped it;
// music items of a bank are made once and shared by later banks, a track
// taking a later bank's sources only while it has none from a bank.
#include "SoundEngine/SeMusicEngine/MusicEngine.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeBankLoadFixture.h"
#include "../SeAudiolib/SeBusBodyWriter.h"
#include "../SeTestDeadline.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/SeMusicBank.h"
#include "host/host.h"

namespace MusicEngineTest_cpp {

namespace {

constexpr SeUniqueID kBus = 0x80;
constexpr SeUniqueID kSegment = 0xF00;
constexpr SeUniqueID kTrack = 0xC00;
constexpr uint8_t kHircBus = 8;

class MusicEngineTest : public SeBankLoadTest {
protected:
    void TearDown() override
    {
        SE::MusicEngine::Term();
        // The sound engine keeps its handlers across a restart.
        g_pExternalStateHandler = nullptr;
        g_pExternalBankHandlerCallback = nullptr;
        SeBankLoadTest::TearDown();
    }

    static std::vector<uint8_t> SegmentBytes(double durationMs)
    {
        SeSegmentPayload payload;
        payload.id = kSegment;
        payload.durationMs = durationMs;
        payload.markers = {{1, 0.0, ""}, {2, durationMs, ""}};
        return payload.Bytes();
    }

    static std::vector<uint8_t> TrackBytes(std::vector<SeUniqueID> sources)
    {
        SeTrackPayload payload;
        payload.id = kTrack;
        payload.codecSources = std::move(sources);
        payload.generated = false;
        return payload.Bytes();
    }

    template <class T>
    static T* Find(SeUniqueID id)
    {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
        if (node)
            node->Release();
        return static_cast<T*>(node);
    }
};

TEST_F(MusicEngineTest, InitPlugsTheHooksInEveryTime)
{
    SeMusicSettings settings{};
    SE::MusicEngine::GetDefaultInitSettings(settings);
    EXPECT_EQ(settings.fStreamingLookAheadRatio, 1.0f);
    settings.fStreamingLookAheadRatio = 2.0f;
    const uint32_t extensions = g_uNumBehavioralExtensions;
    ASSERT_EQ(SE::MusicEngine::Init(&settings), SE_Success);
    EXPECT_TRUE(CSeMusicRenderer::IsRunning());
    EXPECT_EQ(CSeMusicRenderer::StreamingLookAheadRatio(), 2.0f);
    EXPECT_EQ(g_uNumBehavioralExtensions, extensions + 1);
    EXPECT_EQ(g_aBehavioralExtensions[extensions], &CSeMusicRenderer::PerformNextFrameBehavior);
    EXPECT_EQ(g_pExternalStateHandler, &CSeMusicRenderer::SetState);
    EXPECT_EQ(g_pExternalBankHandlerCallback, &SeMusicBank::LoadBankItem);
    // Running already: the settings stay, the hooks are plugged in again.
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    EXPECT_EQ(CSeMusicRenderer::StreamingLookAheadRatio(), 2.0f);
    EXPECT_EQ(g_uNumBehavioralExtensions, extensions + 2);
    SE::MusicEngine::Term();
    EXPECT_FALSE(CSeMusicRenderer::IsRunning());
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    EXPECT_EQ(CSeMusicRenderer::StreamingLookAheadRatio(), 1.0f);
}

// The stop-all that termination queues is released by the termination
// itself; the test thread plays the audio thread meanwhile.
TEST_F(MusicEngineTest, TermStopsAPlayingSegment)
{
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(1).Hirc({{kHircBus, SeBusBody{kBus}.Bytes()}}).Build()), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(2).Hirc({{SeMusicBank::kHircMusicSegment, SegmentBytes(4000.0)}}).Build()),
              SE_Success);
    CSeBus* bus = CSeBus::GetMasterBusAndAddRef();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(bus->AddChild(kSegment), SE_Success);
    CSeMusicSegment* segment = Find<CSeMusicSegment>(kSegment);
    ASSERT_NE(segment, nullptr);
    SePBIParams params{};
    params.userParams.PlayingID = 1;
    ASSERT_EQ(segment->Play(params), SE_Success);
    Frame();
    ASSERT_EQ(CSeMusicRenderer::NumTopLevel(), 1u);

    // Frames run only once the termination has released the stop-all, and
    // only while music plays: the test stays on the audio thread's pace.
    // The termination's waits go to a clock of the test's own, which
    // records them without sleeping.
    auto clock = std::make_shared<host::ManualClock>();
    host::SetClock(clock);
    const uint32_t released = g_pAudioMgr->WriterFlag();
    std::atomic<bool> done{false};
    std::thread term([&] {
        SE::MusicEngine::Term();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kSeWaitLimit;
    const auto waitFor = [&](auto&& condition, const char* what) {
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                SeWaitFailed(what);
            std::this_thread::yield();
        }
    };
    waitFor([&] { return g_pAudioMgr->WriterFlag() != released; }, "the release of the stop-all");
    constexpr uint32_t kMaxFrames = 4;
    for (uint32_t frame = 0; frame < kMaxFrames && CSeMusicRenderer::NumTopLevel() > 0; ++frame)
        g_pAudioMgr->Perform();
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
    waitFor([&] { return done.load(); }, "the music engine's termination");
    term.join();
    {
        // The test's clock goes back; the clock slot keeps its handle.
        host::SystemAllocationScope system;
        host::SetClock(std::shared_ptr<host::Clock>(&host::TestClock(), [](host::Clock*) {}));
    }
    for (int64_t sleep : clock->Sleeps())
        EXPECT_EQ(sleep, CSeMusicRenderer::kTermWaitSliceMs * 1000000);
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
    EXPECT_FALSE(CSeMusicRenderer::IsRunning());
    bus->RemoveChild(segment);
    bus->Release();
}

TEST_F(MusicEngineTest, TermWithoutMusicReturnsAtOnce)
{
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    SE::MusicEngine::Term();
    EXPECT_FALSE(CSeMusicRenderer::IsRunning());
}

// A segment a later bank lists again is that bank's item too, and is not
// read again; types the music engine does not know are left to the core.
TEST_F(MusicEngineTest, SegmentOfTwoBanksIsMadeOnce)
{
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(1).Hirc({{SeMusicBank::kHircMusicSegment, SegmentBytes(4000.0)}}).Build()),
              SE_Success);
    CSeMusicSegment* segment = Find<CSeMusicSegment>(kSegment);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->NodeCategory(), SeNodeCategory_MusicSegment);
    const int32_t refs = segment->m_lRef;
    const uint32_t duration = segment->m_uDuration;
    ASSERT_EQ(Load(SeBankBuilder(2).Hirc({{SeMusicBank::kHircMusicSegment, SegmentBytes(8000.0)}}).Build()),
              SE_Success);
    EXPECT_EQ(Find<CSeMusicSegment>(kSegment), segment);
    EXPECT_EQ(segment->m_lRef, refs + 1);
    EXPECT_EQ(segment->m_uDuration, duration);
    const uint8_t unknown[5] = {14, 4, 0, 0, 0};
    EXPECT_EQ(SeMusicBank::LoadBankItem(unknown, nullptr, 0), SE_PartialSuccess);
}

// A music switch item becomes a music switch container; one whose pair
// count runs past the item is refused and not kept.
TEST_F(MusicEngineTest, MusicSwitchItemsLoad)
{
    constexpr SeUniqueID kSwitch = 0xF10;
    constexpr SeUniqueID kBroken = 0xF11;
    const auto bytes = [](SeUniqueID id, uint32_t count) {
        SeTestBytes b;
        b.U32(id);
        SeMusicNodePart{}.Write(b);
        b.U32(0);
        b.U32(SeGroupType_State).U32(77).U32(1).U8(0).U32(count).U32(1).U32(kSegment);
        return b.Take();
    };
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(1).Hirc({{SeMusicBank::kHircMusicSwitch, bytes(kSwitch, 1)}}).Build()), SE_Success);
    CSeMusicSwitchCntr* container = Find<CSeMusicSwitchCntr>(kSwitch);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->NodeCategory(), SeNodeCategory_MusicSwitchCntr);
    EXPECT_EQ(container->m_eGroupType, SeGroupType_State);
    EXPECT_FALSE(container->m_bIsContinuePlayback);
    SeUniqueID node = 0;
    EXPECT_EQ(container->GetSwitchNode(2, node), SE_Success);
    EXPECT_EQ(node, kSegment);
    EXPECT_NE(Load(SeBankBuilder(2).Hirc({{SeMusicBank::kHircMusicSwitch, bytes(kBroken, 2)}}).Build()), SE_Success);
    EXPECT_EQ(Find<CSeMusicSwitchCntr>(kBroken), nullptr);
}

// A track without sources from a bank takes those of the next bank that
// lists it; once it has some, later banks leave it as it is.
TEST_F(MusicEngineTest, TrackTakesSourcesUntilItHasSomeFromABank)
{
    constexpr SeUniqueID kFirst = 0x91;
    constexpr SeUniqueID kSecond = 0x92;
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(1).Hirc({{SeMusicBank::kHircMusicTrack, TrackBytes({})}}).Build()), SE_Success);
    CSeMusicTrack* track = Find<CSeMusicTrack>(kTrack);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->NumSources(), 0u);
    ASSERT_EQ(Load(SeBankBuilder(2).Hirc({{SeMusicBank::kHircMusicTrack, TrackBytes({kFirst})}}).Build()), SE_Success);
    EXPECT_EQ(track->NumSources(), 1u);
    EXPECT_TRUE(track->HasBankSource());
    ASSERT_EQ(Load(SeBankBuilder(3).Hirc({{SeMusicBank::kHircMusicTrack, TrackBytes({kSecond})}}).Build()), SE_Success);
    EXPECT_EQ(track->NumSources(), 1u);
    EXPECT_EQ(track->Source(kSecond), nullptr);
}

// A payload too short to hold its id is refused, and nothing is made.
TEST_F(MusicEngineTest, ItemWithoutIdIsRefused)
{
    ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    EXPECT_NE(Load(SeBankBuilder(1).Hirc({{SeMusicBank::kHircMusicSegment, {0x00, 0x0F}}}).Build()), SE_Success);
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
}

} // namespace

} // namespace MusicEngineTest_cpp
