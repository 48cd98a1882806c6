// Continuous chains played through the rig: a continuous sequence container
// of three bank sounds, each of constant level, in each transition mode,
// heard in the mix sample by sample (the left side of a centred voice is
// the level x 0.7071). Onsets and overlaps show when the instances started
// their successors; a stop ends the chain.
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeContinuousPBITest_cpp {

namespace {

constexpr uint32_t kBank = 830;
constexpr SeUniqueID kContainer = 0xA00;
constexpr SeUniqueID kFirstSound = 0xA10;
constexpr uint8_t kHircRanSeq = 5;
constexpr SeGameObjectID kObj = 5;
constexpr SePlayingID kPid = 7;
// Levels whose sums all differ.
constexpr int16_t kLevels[] = {1000, 2000, 4000};
constexpr uint32_t kItems = 3;
constexpr float kCentre = 0.70710677f;
// Enough audio frames for every chain of these tests to end.
constexpr uint32_t kMaxFrames = 200;

struct Chain {
    uint8_t transition = SeTransitionMode_Disabled;
    float timeMs = 0.0f;
    int16_t loop = 1;
    // Samples of each item's media.
    uint32_t samples = 1000;
};

// A sequence container playing children in the order given.
std::vector<uint8_t> ContainerPayload(const Chain& chain, SeUniqueID id, const std::vector<SeUniqueID>& children)
{
    SeTestBytes b;
    b.U32(id).Raw(SeNodeBlock().Bytes());
    b.U16(static_cast<uint16_t>(chain.loop)).F32(chain.timeMs).F32(0.0f).F32(0.0f).U16(0);
    const uint8_t sequence = CSeRanSeqCntr::ContainerMode_Sequence;
    b.U8(chain.transition).U8(0).U8(sequence).U8(0).U8(1).U8(0).U8(1).U8(1);
    b.U32(static_cast<uint32_t>(children.size()));
    for (SeUniqueID child : children)
        b.U32(child);
    b.U16(static_cast<uint16_t>(children.size()));
    for (SeUniqueID child : children)
        b.U32(child).U32(CSePlayList::kDefaultWeight);
    return b.Take();
}

std::vector<uint8_t> ContainerPayload(const Chain& chain)
{
    std::vector<SeUniqueID> children;
    for (uint32_t i = 0; i < kItems; ++i)
        children.push_back(kFirstSound + i);
    return ContainerPayload(chain, kContainer, children);
}

class CSeContinuousPBITest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        Frame();
    }

    void TearDown() override
    {
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }

    // The three sounds and the container, after the extra items given.
    void Load(const Chain& chain, std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {},
              const std::vector<uint8_t>& container = {})
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media;
        for (uint32_t i = 0; i < kItems; ++i) {
            objects.push_back({kHircSound, SeBankBuilder::Sound(kFirstSound + i, i + 1)});
            media.push_back(
                {i + 1, SeMonoPCM16Media(std::vector<int16_t>(chain.samples, kLevels[i]), SE_CORE_SAMPLERATE)});
        }
        objects.push_back({kHircRanSeq, container.empty() ? ContainerPayload(chain) : container});
        ASSERT_EQ(SeBankLoadTest::Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    }

    static SERESULT PlayContainer()
    {
        CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        SePBIParams params{};
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = kPid;
        params.bIsFirst = true;
        const SERESULT result = container ? container->Play(params) : SE_IDNotFound;
        if (obj)
            obj->Release();
        if (container)
            container->Release();
        return result;
    }

    // Plays the container as the next item of a chain that hands on the
    // fades and pause count given.
    static SERESULT PlayContinuing(ContParams& handedOn)
    {
        CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        SePathInfo noPath = {nullptr, 0};
        handedOn.pPathInfo = &noPath;
        handedOn.spContList = CSeContinuationList::Create();
        SePBIParams params{};
        params.eType = SePBIType_Continuous;
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = kPid;
        params.bIsFirst = true;
        params.pContinuousParams = &handedOn;
        const SERESULT result = container && handedOn.spContList ? container->Play(params) : SE_Fail;
        if (handedOn.spContList)
            handedOn.spContList->Release();
        if (obj)
            obj->Release();
        if (container)
            container->Release();
        return result;
    }

    // The left side of every audio frame until the chain is over.
    std::vector<int16_t> Run(uint32_t frames = kMaxFrames)
    {
        std::vector<int16_t> left;
        for (uint32_t f = 0; f < frames; ++f) {
            Frame();
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
            for (size_t i = 0; i < stereo.size(); i += 2)
                left.push_back(stereo[i]);
            if (CSeURenderer::m_listCtxs.Length() == 0 && g_pAudioMgr->NumPending() == 0 && f > 0)
                break;
        }
        return left;
    }

    static int16_t Heard(int32_t level) { return static_cast<int16_t>(std::lrint(level * kCentre)); }
    static bool Near(int16_t sample, int32_t level) { return std::abs(sample - Heard(level)) <= 1; }

    // First sample at or after from that is near level; -1 when none.
    static int64_t Find(const std::vector<int16_t>& mix, int32_t level, size_t from = 0)
    {
        for (size_t i = from; i < mix.size(); ++i) {
            if (Near(mix[i], level))
                return static_cast<int64_t>(i);
        }
        return -1;
    }

    // The levels heard, one entry per run of equal samples.
    static std::vector<int16_t> Runs(const std::vector<int16_t>& mix)
    {
        std::vector<int16_t> runs;
        for (int16_t sample : mix) {
            if (sample != 0 && (runs.empty() || runs.back() != sample))
                runs.push_back(sample);
        }
        return runs;
    }
};

// Stands for the owners of the fades handed on.
class FadeOwner : public ITransitionable {
public:
    void TransUpdateValue(int32_t, float, bool) override {}
};

// The fades' owners outlive the fades, which end with the engine.
FadeOwner gOwners[CSeTransition::kMaxUsers];

// An item takes over the fades the chain hands on as it starts: a running
// fade stays with it (it becomes one of the fade's users); one that has
// already ended is let go, and when it was fading (out, or into a pause)
// the item starts stopped or paused; a fade it cannot join (no room for
// another user) is let go as well, the item starting as it would; with no
// pause fade, a pause count handed on starts it paused.
TEST_F(CSeContinuousPBITest, AnItemTakesOverTheFadesHandedOnAsItStarts)
{
    struct Case {
        const char* name;
        bool withFade;
        bool pauseFade; // the fade is the pause/resume one, else the play/stop one
        bool ended;
        bool fading;
        bool full;
        uint32_t pauseCount;
        bool kept;
        uint8_t initialState;
    };
    const Case cases[] = {
        {"a running fade-out", true, false, false, true, false, 0, true, PBIInitialState_Normal},
        {"an ended fade-out", true, false, true, true, false, 0, false, PBIInitialState_Stop},
        {"an ended fade-in", true, false, true, false, false, 0, false, PBIInitialState_Normal},
        {"a fade-out with no room for a user", true, false, false, true, true, 0, false, PBIInitialState_Normal},
        {"a running fade into a pause", true, true, false, true, false, 1, true, PBIInitialState_Normal},
        {"an ended fade into a pause", true, true, true, true, false, 1, false, PBIInitialState_Paused},
        {"a pause with no fade", false, false, false, false, false, 1, false, PBIInitialState_Paused},
    };
    Load(Chain{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionTargets target = c.pauseFade ? TransTarget_Pause : TransTarget_Stop;
        const TransitionParameters fade{&gOwners[0], target, 1.0f, 0.0f, 1000, SeCurveInterpolation_Linear, false, false};
        CSeTransition* transition = nullptr;
        if (c.withFade) {
            transition = g_pTransitionManager->AddTransitionToList(fade, true, TC_Fade);
            ASSERT_NE(transition, nullptr);
            for (uint32_t user = 1; c.full && user < CSeTransition::kMaxUsers; ++user)
                ASSERT_EQ(g_pTransitionManager->AddTransitionUser(transition, &gOwners[user]), SE_Success);
            if (c.ended)
                transition->m_eState = CSeTransition::Done;
        }
        const uint32_t usersBefore = transition ? transition->m_iNumUsers : 0;
        ContParams handedOn{};
        (c.pauseFade ? handedOn.pPauseResumeTransition : handedOn.pPlayStopTransition) = transition;
        (c.pauseFade ? handedOn.bIsPauseResumeTransitionFading : handedOn.bIsPlayStopTransitionFading) = c.fading;
        handedOn.ulPauseCount = c.pauseCount;
        ASSERT_EQ(PlayContinuing(handedOn), SE_Success);
        ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 1u);
        auto* item = static_cast<CSeContinuousPBI*>(CSeURenderer::m_listCtxs.First());
        const CSeTransition* held = c.pauseFade ? item->m_PBTrans.pvPRTrans : item->m_PBTrans.pvPSTrans;
        EXPECT_EQ(held, c.kept ? transition : nullptr);
        EXPECT_EQ(item->m_eInitialState, c.initialState);
        if (transition) {
            EXPECT_EQ(transition->m_iNumUsers, usersBefore + (c.kept ? 1u : 0u))
                << "the item is a user of kept fades only";
        }
        if (!c.kept) {
            EXPECT_FALSE(c.pauseFade ? item->m_PBTrans.bIsPRTransFading : item->m_PBTrans.bIsPSTransFading);
        }
        item->_Stop(SePBIStopMode_Normal, false, false);
        Run();
        ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    }
}

// Sample-accurate: the three items follow one another in one voice, each
// exactly its length, with no sample between them.
TEST_F(CSeContinuousPBITest, SampleAccurateItemsJoinAtTheExactSample)
{
    Chain chain;
    chain.transition = SeTransitionMode_SampleAccurate;
    chain.samples = 1000;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    const std::vector<int16_t> mix = Run();
    const int64_t start = Find(mix, kLevels[0]);
    ASSERT_GE(start, 0);
    for (uint32_t item = 0; item < kItems; ++item) {
        for (uint32_t s = 0; s < chain.samples; ++s) {
            const size_t at = static_cast<size_t>(start) + item * chain.samples + s;
            ASSERT_LT(at, mix.size());
            ASSERT_TRUE(Near(mix[at], kLevels[item])) << "item " << item << " sample " << s << ": " << mix[at];
        }
    }
    const size_t end = static_cast<size_t>(start) + kItems * chain.samples;
    ASSERT_LT(end, mix.size());
    EXPECT_EQ(mix[end], 0);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
}

// Loop 3: the playlist is heard three times over, in order.
TEST_F(CSeContinuousPBITest, LoopThreePlaysThePlaylistThreeTimes)
{
    Chain chain;
    chain.transition = SeTransitionMode_SampleAccurate;
    chain.loop = 3;
    chain.samples = 480;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    const std::vector<int16_t> mix = Run();
    std::vector<int16_t> expected;
    for (uint32_t loop = 0; loop < 3; ++loop) {
        for (int16_t level : kLevels)
            expected.push_back(Heard(level));
    }
    EXPECT_EQ(Runs(mix), expected);
    // Nine items of 480 samples, gapless.
    const int64_t start = Find(mix, kLevels[0]);
    ASSERT_GE(start, 0);
    size_t heard = 0;
    for (size_t i = static_cast<size_t>(start); i < mix.size() && mix[i] != 0; ++i)
        ++heard;
    EXPECT_EQ(heard, 9u * chain.samples);
}

// The successor's delay in samples as each mode queues it, the start of
// the first item's voice reported by hand (its length in ms): trigger rate
// max(160, T x 32.728) + 160 at frame offset 0; a cross-fade of 2000 ms on
// a 1000 ms item uses 500 ms and starts the next item 500 ms in. Left to
// the end of the first item (its voice reports its 1600 samples, 48.9 ms):
// an item under 50 ms starts its successor at once, a delay waits
// T x 32.728, and after a failed start the successor waits
// (look-ahead 1 + 80) x 160 samples.
struct DelayCase {
    const char* name;
    uint8_t transition;
    float timeMs;
    float lengthMs;
    bool failed;
    int32_t atStart;
    int32_t atEnd;
};
constexpr int32_t kNone = -1;
const DelayCase kDelayCases[] = {
    {"TriggerRate10ms", SeTransitionMode_TriggerRate, 10.0f, 50.0f, false, 487, kNone},
    {"TriggerRate1ms", SeTransitionMode_TriggerRate, 1.0f, 50.0f, false, 320, kNone},
    {"CrossFadeClamped", SeTransitionMode_CrossFadeAmp, 2000.0f, 1000.0f, false, 16364, kNone},
    {"CrossFadeShortItem", SeTransitionMode_CrossFadePower, 20.0f, 0.0f, false, kNone, kNone},
    {"Delay", SeTransitionMode_Delay, 500.0f, 0.0f, false, kNone, 16364},
    {"FailedStart", SeTransitionMode_Disabled, 0.0f, 0.0f, true, kNone, 12960},
};

class CSeContinuousPBIDelayTest : public CSeContinuousPBITest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(CSeContinuousPBIDelayTest, SuccessorDelay)
{
    const DelayCase& c = GetParam();
    Chain chain;
    chain.transition = c.transition;
    chain.timeMs = c.timeMs;
    chain.samples = 1600;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    auto* first = static_cast<CSeContinuousPBI*>(CSeURenderer::m_listCtxs.First());
    ASSERT_NE(first, nullptr);
    first->m_bPlayFailed = c.failed;
    if (c.atStart != kNone)
        first->SetEstimatedLength(c.lengthMs);
    EXPECT_EQ(CSeAudioMgrTestAccess::FirstPendingDelay(*g_pAudioMgr), c.atStart);
    if (c.atStart == kNone) {
        const std::string firstEnds = "pbi node=0xa10 pid=7 end";
        auto ended = [&] {
            for (const std::string& line : Trace()) {
                if (line.find(firstEnds) != std::string::npos)
                    return true;
            }
            return false;
        };
        uint32_t frames = 0;
        while (!ended() && frames++ < kMaxFrames)
            Run(1);
        ASSERT_TRUE(ended());
        EXPECT_EQ(CSeAudioMgrTestAccess::FirstPendingDelay(*g_pAudioMgr), c.atEnd);
        // With nothing waiting, the successor already plays.
        if (c.atEnd == kNone) {
            EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 1u);
        }
    }
    Run(kMaxFrames * 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, CSeContinuousPBIDelayTest, ::testing::ValuesIn(kDelayCases),
                         [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

// Trigger rate heard: at 10 ms the items overlap and start exactly 327
// samples (10 ms) apart; the extra frame of the queued delay is the one in
// which the start is reported.
TEST_F(CSeContinuousPBITest, TriggerRateStartsTheItemsAtItsRate)
{
    constexpr int64_t kTenMs = 327;
    Chain chain;
    chain.transition = SeTransitionMode_TriggerRate;
    chain.timeMs = 10.0f;
    chain.samples = 1600;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    const std::vector<int16_t> mix = Run();
    const int64_t first = Find(mix, kLevels[0]);
    ASSERT_GE(first, 0);
    const int64_t second = Find(mix, kLevels[0] + kLevels[1], static_cast<size_t>(first));
    const int64_t third = Find(mix, kLevels[0] + kLevels[1] + kLevels[2], static_cast<size_t>(first));
    EXPECT_EQ(second - first, kTenMs);
    EXPECT_EQ(third - second, kTenMs);
}

// Cross-fade: 2000 ms on items of 1000 ms uses 500 ms; the next item starts
// 500 ms before the current one ends, rising while the current one falls,
// and the two overlap for those 500 ms (the lower engine applies the last
// gains and the stop a few frames late).
TEST_F(CSeContinuousPBITest, CrossFadeOverlapsByTheClampedTransition)
{
    constexpr uint32_t kItemMs = 1000;
    constexpr uint32_t kOverlap = 16364; // 500 ms
    Chain chain;
    chain.transition = SeTransitionMode_CrossFadeAmp;
    chain.timeMs = 2000.0f;
    chain.samples = kItemMs * SE_CORE_SAMPLERATE / 1000;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    const std::vector<int16_t> mix = Run(kMaxFrames * 4);
    const int64_t first = Find(mix, kLevels[0]);
    ASSERT_GE(first, 0);
    // The first item alone until the second one starts.
    int64_t mixed = -1;
    for (size_t i = static_cast<size_t>(first); i < mix.size(); ++i) {
        if (!Near(mix[i], kLevels[0])) {
            mixed = static_cast<int64_t>(i);
            break;
        }
    }
    ASSERT_GE(mixed, 0);
    EXPECT_NEAR(static_cast<double>(mixed - first), kOverlap, SE_NUM_SAMPLES_PER_FRAME);
    // Then the second alone once the first has faded out.
    const int64_t secondAlone = Find(mix, kLevels[1], static_cast<size_t>(mixed));
    ASSERT_GE(secondAlone, 0);
    constexpr int64_t kSettle = 16 * SE_NUM_SAMPLES_PER_FRAME;
    EXPECT_GE(secondAlone - mixed, kOverlap);
    EXPECT_LE(secondAlone - mixed, kOverlap + kSettle);
    // The third follows the same way.
    EXPECT_GE(Find(mix, kLevels[2], static_cast<size_t>(secondAlone)), 0);
}

// A stop of the playing item ends the chain: no successor is heard.
TEST_F(CSeContinuousPBITest, StopEndsTheChain)
{
    Chain chain;
    chain.transition = SeTransitionMode_Delay;
    chain.timeMs = 10.0f;
    chain.samples = 1600;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    Run(3);
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    container->Stop(nullptr, 0, 0, SeCurveInterpolation_Linear);
    container->Release();
    const std::vector<int16_t> mix = Run();
    EXPECT_EQ(Find(mix, kLevels[1]), -1);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
}

// Seeks reach an item unless its chain joins items by time: cross-fades
// and the trigger rate always, sample-accurate chains past the first item.
TEST_F(CSeContinuousPBITest, SeeksAreIgnoredWhereTheChainRulesTheTime)
{
    struct Case {
        uint8_t transition;
        bool laterItem;
        bool ignored;
    };
    const Case cases[] = {
        {SeTransitionMode_Disabled, false, false},     {SeTransitionMode_Delay, false, false},
        {SeTransitionMode_CrossFadeAmp, false, true},  {SeTransitionMode_CrossFadePower, false, true},
        {SeTransitionMode_TriggerRate, false, true},   {SeTransitionMode_SampleAccurate, false, false},
        {SeTransitionMode_SampleAccurate, true, true},
    };
    constexpr uint32_t kSeekMs = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.transition} << (c.laterItem ? " later" : " first"));
        Chain chain;
        chain.transition = c.transition;
        chain.timeMs = 10.0f;
        chain.samples = 1600;
        Load(chain);
        ASSERT_EQ(PlayContainer(), SE_Success);
        Run(1);
        auto* item = static_cast<CSeContinuousPBI*>(CSeURenderer::m_listCtxs.First());
        for (uint32_t f = 0; c.laterItem && f < kMaxFrames && item && item->m_bIsFirstPlay; ++f) {
            Run(1);
            item = static_cast<CSeContinuousPBI*>(CSeURenderer::m_listCtxs.First());
        }
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->m_bIsFirstPlay, !c.laterItem);
        item->m_bSeekDirty = false;
        item->SeekTimeAbsolute(kSeekMs, false);
        EXPECT_EQ(item->m_bSeekDirty, !c.ignored);
        item->m_bSeekDirty = false;
        item->SeekPercent(0.5f, false);
        EXPECT_EQ(item->m_bSeekDirty, !c.ignored);
        SE::SoundEngine::StopAll(kObj);
        Run();
        ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
        UnloadAll();
    }
}

// A pause between two items (as a pause action does it: the node, then
// its pending actions) holds the queued successor: nothing is heard while
// paused, and after the resume the chain goes on with it.
TEST_F(CSeContinuousPBITest, APauseBetweenItemsHoldsTheQueuedSuccessor)
{
    Chain chain;
    chain.transition = SeTransitionMode_Delay;
    chain.timeMs = 100.0f;
    chain.samples = 1600;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    // The first item (10 frames) is over; its successor waits its 100 ms.
    constexpr uint32_t kFirstOver = 13;
    Run(kFirstOver);
    ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);

    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    container->Pause(nullptr, 0, 0, SeCurveInterpolation_Linear);
    g_pAudioMgr->PausePendingAction(kContainer, nullptr, false, 0);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    constexpr uint32_t kPausedFrames = 60;
    // Frame by frame: with nothing playing or pending, a run ends at once.
    std::vector<int16_t> paused;
    for (uint32_t f = 0; f < kPausedFrames; ++f) {
        const std::vector<int16_t> frame = Run(1);
        paused.insert(paused.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    EXPECT_EQ(Find(paused, kLevels[1]), -1);

    container->Resume(nullptr, 0, 0, SeCurveInterpolation_Linear);
    g_pAudioMgr->ResumePausedPendingAction(kContainer, nullptr, false, 0);
    container->Release();
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    const std::vector<int16_t> resumed = Run();
    EXPECT_GE(Find(resumed, kLevels[1]), 0);
    EXPECT_GE(Find(resumed, kLevels[2]), 0);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
}

// Playing to the end of the container lets the playing item finish and
// drops what the chain would have played after it in that container.
TEST_F(CSeContinuousPBITest, PlayToEndFinishesTheItemAndEndsTheChain)
{
    Chain chain;
    chain.transition = SeTransitionMode_Delay;
    chain.timeMs = 10.0f;
    chain.samples = 1600;
    Load(chain);
    ASSERT_EQ(PlayContainer(), SE_Success);
    std::vector<int16_t> mix = Run(3);
    auto* item = static_cast<CSeContinuousPBI*>(CSeURenderer::m_listCtxs.First());
    ASSERT_NE(item, nullptr);
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    item->PlayToEnd(container);
    container->Release();
    const std::vector<int16_t> rest = Run();
    mix.insert(mix.end(), rest.begin(), rest.end());
    EXPECT_EQ(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return Near(s, kLevels[0]); }),
              int64_t{chain.samples});
    EXPECT_EQ(Find(mix, kLevels[1]), -1);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
}

// A child container that has nothing to play: the chain passes over it to
// the next item, queued after the parent's delay when the parent waits by
// delay, else after a fixed 12800 samples; that item is then heard.
struct SkipCase {
    const char* name;
    uint8_t transition;
    float timeMs;
    int32_t delay;
};
const SkipCase kSkipCases[] = {
    {"Delay", SeTransitionMode_Delay, 500.0f, 16364},
    {"DelayRoundsToNearest", SeTransitionMode_Delay, 100.0f, 3273},
    {"TriggerRate", SeTransitionMode_TriggerRate, 500.0f, 12800},
    {"Disabled", SeTransitionMode_Disabled, 0.0f, 12800},
};

class CSeContinuousPBISkipTest : public CSeContinuousPBITest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CSeContinuousPBISkipTest, AnEmptyChildContainerIsPassedOver)
{
    constexpr SeUniqueID kEmpty = 0xA20;
    constexpr uint32_t kFrame = 160;
    const SkipCase& c = GetParam();
    Chain chain;
    chain.transition = c.transition;
    chain.timeMs = c.timeMs;
    Chain empty;
    Load(chain, {{kHircRanSeq, ContainerPayload(empty, kEmpty, {})}},
         ContainerPayload(chain, kContainer, {kEmpty, kFirstSound}));
    ASSERT_EQ(PlayContainer(), SE_Success);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    EXPECT_EQ(CSeAudioMgrTestAccess::FirstPendingDelay(*g_pAudioMgr), c.delay);
    const std::vector<int16_t> mix = Run();
    const int64_t onset = Find(mix, kLevels[0]);
    EXPECT_GE(onset, c.delay);
    EXPECT_LT(onset, c.delay + 2 * int64_t{kFrame});
    EXPECT_EQ(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return Near(s, kLevels[0]); }),
              int64_t{chain.samples});
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, CSeContinuousPBISkipTest, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace CSeContinuousPBITest_cpp
