// A dynamic sequence of bank sounds played through the rig: each item's
// chain hands over to the next playlist item when it ends (after the item's
// delay, or at the exact sample for a sample-accurate sequence), the playing
// item follows, each item is reported ended once, and a stop or a break
// ends the chain.
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeDynamicSequenceChainTest_cpp {

namespace {

constexpr uint32_t kBank = 845;
constexpr SeUniqueID kFirstSound = 0xB10;
constexpr SeGameObjectID kObj = 5;
constexpr SePlayingID kPid = 31;
// Levels whose sums all differ.
constexpr int16_t kLevels[] = {1000, 2000, 4000};
constexpr uint32_t kItems = 3;
constexpr uint32_t kSamples = 1000;
constexpr float kCentre = 0.70710677f;
constexpr uint32_t kMaxFrames = 400;
// 101 ms is 3305.528 samples: truncated, not rounded.
constexpr SeTimeMs kDelayMs = 101;
constexpr int32_t kDelaySamples = 3305;

std::vector<SeUniqueID> gEnded;

void RecordEnded(SeCallbackType type, SeCallbackInfo* info)
{
    if (type == SE_EndOfDynamicSequenceItem)
        gEnded.push_back(static_cast<SeDynamicSequenceItemCallbackInfo*>(info)->audioNodeID);
}

SeUniqueID Sound(uint32_t item)
{
    return kFirstSound + item;
}

class CSeDynamicSequenceChainTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        Frame();
        SeQueuedMsg_EventBase base{};
        base.GameObjID = kObj;
        base.PlayingID = kPid;
        ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, RecordEnded, nullptr, SE_EndOfDynamicSequenceItem, 1), SE_Success);
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media;
        for (uint32_t i = 0; i < kItems; ++i) {
            objects.push_back({kHircSound, SeBankBuilder::Sound(Sound(i), i + 1)});
            media.push_back({i + 1, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevels[i]), SE_CORE_SAMPLERATE)});
        }
        ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
        gEnded.clear();
    }

    void TearDown() override
    {
        if (mSequence)
            mSequence->Release();
        // Test vectors live in the engine heap, which must be empty at the end.
        std::vector<SeUniqueID>().swap(gEnded);
        std::vector<int16_t>().swap(mMix);
        std::vector<SeUniqueID>().swap(mPlaying);
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }

    void Open(CSeDynamicSequence::DynamicSequenceType type)
    {
        mSequence = CSeDynamicSequence::Create(kPid, type);
        ASSERT_NE(mSequence, nullptr);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        mSequence->SetGameObject(obj);
        obj->Release();
    }

    void Add(SeUniqueID node, SeTimeMs delay = 0)
    {
        EXPECT_NE(mSequence->m_playList.AddLast({node, delay, nullptr, nullptr}), nullptr);
    }

    // One audio frame: its left side is added to the mix, and the playing
    // item is noted whenever it changes.
    void Step()
    {
        Frame();
        nn::snd::SendParameterToDsp();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        for (size_t i = 0; i < stereo.size(); i += 2)
            mMix.push_back(stereo[i]);
        const SeUniqueID playing = mSequence->m_playingItem.audioNodeID;
        if (mPlaying.empty() || mPlaying.back() != playing)
            mPlaying.push_back(playing);
    }

    // Frames until nothing plays or waits.
    void Run(uint32_t frames = kMaxFrames)
    {
        for (uint32_t f = 0; f < frames; ++f) {
            Step();
            if (CSeURenderer::m_listCtxs.Length() == 0 && g_pAudioMgr->NumPending() == 0 && f > 0)
                break;
        }
    }

    static int16_t Heard(int32_t level) { return static_cast<int16_t>(std::lrint(level * kCentre)); }
    static bool Near(int16_t sample, int32_t level) { return std::abs(sample - Heard(level)) <= 1; }

    // First sample at or after from that is near level; -1 when none.
    int64_t Find(int32_t level, size_t from = 0) const
    {
        for (size_t i = from; i < mMix.size(); ++i) {
            if (Near(mMix[i], level))
                return static_cast<int64_t>(i);
        }
        return -1;
    }

    void ExpectDone()
    {
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
        EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
        EXPECT_EQ(mSequence->m_playingItem.audioNodeID, 0u);
        EXPECT_EQ(mSequence->m_queuedItem.audioNodeID, 0u);
    }

    CSeDynamicSequence* mSequence = nullptr;
    std::vector<int16_t> mMix;
    // The playing item, one entry per change.
    std::vector<SeUniqueID> mPlaying;
};

// Normal transitions: each item starts once the one before has ended and
// its own delay (truncated to samples) has passed; the playing item
// follows and each item is reported ended once, as it ends.
TEST_F(CSeDynamicSequenceChainTest, ItemsPlayInOrderWithTheirDelays)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    Add(Sound(0));
    Add(Sound(1), kDelayMs);
    Add(Sound(2), kDelayMs);
    ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    EXPECT_EQ(mSequence->m_playingItem.audioNodeID, Sound(0));
    // The first item ends: reported, and the second waits for its delay.
    for (uint32_t f = 0; f < kMaxFrames && g_pAudioMgr->NumPending() == 0; ++f)
        Step();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);
    EXPECT_EQ(CSeAudioMgrTestAccess::FirstPendingDelay(*g_pAudioMgr), kDelaySamples);
    EXPECT_EQ(gEnded, std::vector<SeUniqueID>{Sound(0)});
    EXPECT_EQ(mSequence->m_playingItem.audioNodeID, 0u);
    EXPECT_EQ(mSequence->m_queuedItem.audioNodeID, Sound(1));
    Run();

    int64_t from = 0;
    for (uint32_t item = 0; item < kItems; ++item) {
        SCOPED_TRACE(item);
        const int64_t start = Find(kLevels[item], static_cast<size_t>(from));
        ASSERT_GE(start, 0);
        if (item > 0) {
            // Silence of at least the delay lies between the items.
            EXPECT_GE(start - from, kDelaySamples);
            EXPECT_EQ(mMix[static_cast<size_t>(from + kDelaySamples / 2)], 0);
        }
        from = start + kSamples;
    }
    EXPECT_EQ(gEnded, (std::vector<SeUniqueID>{Sound(0), Sound(1), Sound(2)}));
    // Between the items, during their delays, none plays.
    EXPECT_EQ(mPlaying, (std::vector<SeUniqueID>{Sound(0), 0, Sound(1), 0, Sound(2), 0}));
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    ExpectDone();
}

// Sample-accurate: the items join with no sample between them, under the
// sequence's one sequence id.
TEST_F(CSeDynamicSequenceChainTest, SampleAccurateItemsJoinAtTheExactSample)
{
    Open(CSeDynamicSequence::DynamicSequenceType_SampleAccurate);
    for (uint32_t item = 0; item < kItems; ++item)
        Add(Sound(item));
    ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    const uint32_t sequenceID = mSequence->m_uSequenceID;
    EXPECT_NE(sequenceID, 0u);
    Run();
    const int64_t start = Find(kLevels[0]);
    ASSERT_GE(start, 0);
    for (uint32_t item = 0; item < kItems; ++item) {
        for (uint32_t s = 0; s < kSamples; ++s) {
            const size_t at = static_cast<size_t>(start) + item * kSamples + s;
            ASSERT_LT(at, mMix.size());
            ASSERT_TRUE(Near(mMix[at], kLevels[item])) << "item " << item << " sample " << s << ": " << mMix[at];
        }
    }
    const size_t end = static_cast<size_t>(start) + kItems * kSamples;
    ASSERT_LT(end, mMix.size());
    EXPECT_EQ(mMix[end], 0);
    EXPECT_EQ(mSequence->m_uSequenceID, sequenceID);
    EXPECT_EQ(gEnded, (std::vector<SeUniqueID>{Sound(0), Sound(1), Sound(2)}));
    EXPECT_EQ(mPlaying, (std::vector<SeUniqueID>{Sound(0), Sound(1), Sound(2), 0}));
    ExpectDone();
}

// A stop or a break while the first item plays ends the chain: the next
// items are never heard; the first is reported ended once. A sample-accurate
// sequence has already queued the second item as the first started: a stop
// forgets it, a break leaves it to the playlist, unplayed.
TEST_F(CSeDynamicSequenceChainTest, StopOrBreakMidItemEndsTheChain)
{
    struct Case {
        const char* name;
        CSeDynamicSequence::DynamicSequenceType type;
        bool isBreak;
        uint32_t leftOnPlaylist;
    };
    const Case cases[] = {
        {"stop", CSeDynamicSequence::DynamicSequenceType_NormalTransition, false, 2},
        {"break", CSeDynamicSequence::DynamicSequenceType_NormalTransition, true, 2},
        {"stop, sample-accurate", CSeDynamicSequence::DynamicSequenceType_SampleAccurate, false, 1},
        {"break, sample-accurate", CSeDynamicSequence::DynamicSequenceType_SampleAccurate, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (mSequence)
            mSequence->Release();
        mSequence = nullptr;
        Open(c.type);
        gEnded.clear();
        mMix.clear();
        mPlaying.clear();
        Add(Sound(0));
        Add(Sound(1), kDelayMs);
        Add(Sound(2), kDelayMs);
        ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
        Step();
        Step();
        ASSERT_GE(Find(kLevels[0]), 0);
        if (c.isBreak)
            mSequence->Break();
        else
            mSequence->Stop(0, SeCurveInterpolation_Linear);
        Run();
        EXPECT_EQ(Find(kLevels[1]), -1);
        EXPECT_EQ(Find(kLevels[2]), -1);
        EXPECT_EQ(mSequence->m_playList.Length(), c.leftOnPlaylist);
        EXPECT_EQ(gEnded, std::vector<SeUniqueID>{Sound(0)});
        EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Stopped);
        ExpectDone();
        // A break lets the item finish; a stop cuts it.
        const int64_t start = Find(kLevels[0]);
        int64_t heard = 0;
        for (size_t i = static_cast<size_t>(start); i < mMix.size() && mMix[i] != 0; ++i)
            ++heard;
        if (c.isBreak) {
            EXPECT_EQ(heard, kSamples);
        } else {
            EXPECT_LT(heard, kSamples);
        }
    }
}

// The next item is started with its own external sources, not those of the
// item before; every reference is given back by the end.
TEST_F(CSeDynamicSequenceChainTest, TheNextItemPlaysWithItsOwnExternalSources)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    char name[] = "line.wav";
    const SeExternalSourceInfo info{1, 2, name, nullptr, 0, 0};
    SeExternalSourceArray* sources = SeExternalSourceArray::Create(1, &info);
    ASSERT_NE(sources, nullptr);
    Add(Sound(0));
    // The playlist takes over the array's reference.
    EXPECT_NE(mSequence->m_playList.AddLast({Sound(1), kDelayMs, nullptr, sources}), nullptr);
    ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    for (uint32_t f = 0; f < kMaxFrames && g_pAudioMgr->NumPending() == 0; ++f)
        Step();
    const SePendingAction* next = CSeAudioMgrTestAccess::FirstPending(*g_pAudioMgr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->UserParam.CustomParam.pExternalSrcs, sources);
    EXPECT_EQ(next->UserParam.PlayingID, kPid);
    Run();
    EXPECT_EQ(gEnded, (std::vector<SeUniqueID>{Sound(0), Sound(1)}));
    ExpectDone();
}

// Between two items, a missing node and an empty item are reported ended
// in playlist order and skipped; the chain goes on with the next item.
TEST_F(CSeDynamicSequenceChainTest, ItemsThatCannotStartAreSkippedOnTheWay)
{
    constexpr SeUniqueID kMissing = 0xBFF;
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    Add(Sound(0));
    Add(kMissing);
    Add(0);
    Add(Sound(1));
    ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    Run();
    const int64_t first = Find(kLevels[0]);
    ASSERT_GE(first, 0);
    EXPECT_GE(Find(kLevels[1], static_cast<size_t>(first + kSamples)), 0);
    EXPECT_EQ(gEnded, (std::vector<SeUniqueID>{Sound(0), kMissing, 0, Sound(1)}));
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    ExpectDone();
}

// An empty playlist ends cleanly: the sequence waits with nothing playing
// or reported; an item added later plays, is reported, and the sequence
// waits again, an empty item after it reported on the way.
TEST_F(CSeDynamicSequenceChainTest, AnEmptyPlaylistEndsCleanly)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    ASSERT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    Run();
    EXPECT_TRUE(gEnded.empty());
    ExpectDone();

    Add(Sound(2));
    Add(0);
    mSequence->ResumeWaiting();
    EXPECT_EQ(mSequence->m_playingItem.audioNodeID, Sound(2));
    Run();
    EXPECT_GE(Find(kLevels[2]), 0);
    EXPECT_EQ(gEnded, (std::vector<SeUniqueID>{Sound(2), 0}));
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    EXPECT_TRUE(mSequence->m_playList.IsEmpty());
    ExpectDone();
}

} // namespace

} // namespace CSeDynamicSequenceChainTest_cpp
