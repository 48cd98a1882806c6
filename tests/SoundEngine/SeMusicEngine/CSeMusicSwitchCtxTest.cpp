// The music switch context and its transition scheduling: a played music
// switch starts from silence and moves to the value's music at the rule's
// sync point; it follows later values of its own object's switch (and of a
// state group for every object), keeps the music playing when the value
// comes back before the change happened, plays silence for values without
// music, and falls back to the direct rule when a transition segment has
// no music.
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCtx.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"

namespace CSeMusicSwitchCtxTest_cpp {

namespace {

constexpr SeUniqueID kSwitch = 0xE00;
constexpr SeUniqueID kGroup = 77;
constexpr SeUniqueID kA = 0xA0;
constexpr SeUniqueID kB = 0xB0;
constexpr SeUniqueID kValueA = 1;
constexpr SeUniqueID kValueB = 2;
// A value whose node is not loaded.
constexpr SeUniqueID kValueMissing = 3;
constexpr SeUniqueID kValueNone = 4;
constexpr SeUniqueID kMissingNode = 0xFF;
// Entry cue at 500 ms, exit cue 2 s later, 500 ms of post-exit.
constexpr int64_t kActive = 65456;
constexpr int64_t kPostExit = 16364;

using Queue = std::vector<std::pair<SeUniqueID, int64_t>>;

class CSeMusicSwitchCtxTest : public SeMusicPlayTest {
protected:
    void SetUp() override
    {
        SeMusicPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        mObj = g_pRegistryMgr->RegisterObject(5);
        mOther = g_pRegistryMgr->RegisterObject(6);
        MakeSegment(kA);
        MakeSegment(kB);
        mContainer = CSeMusicSwitchCntr::Create(kSwitch);
        mObjects.insert(mObjects.begin(), mContainer);
        mContainer->m_ulGroupID = kGroup;
        const SeMusicSwitchAssoc pairs[] = {{kValueA, kA}, {kValueB, kB}, {kValueMissing, kMissingNode}};
        ASSERT_EQ(mContainer->SetSwitchAssocs(3, pairs), SE_Success);
    }

    CSeMusicSwitchCtx* PlaySwitch()
    {
        SePBIParams params{};
        params.userParams.PlayingID = 1;
        params.pGameObj = mObj;
        EXPECT_EQ(mContainer->Play(params), SE_Success);
        auto* context = static_cast<CSeMusicSwitchCtx*>(CSeMusicRenderer::m_listCtx.m_pFirst);
        EXPECT_NE(context, nullptr);
        if (context) {
            context->AddRef();
            mHeld.push_back(context);
        }
        return context;
    }

    void Set(SeUniqueID value, CSeRegisteredObj* obj = nullptr)
    {
        ASSERT_EQ(g_pRTPCMgr->SetSwitchInternal(kGroup, value, obj ? obj : mObj), SE_Success);
    }

    // Each transition's music (0: silence) and sync time.
    static Queue QueueOf(const CSeMusicSwitchCtx* context)
    {
        Queue queue;
        for (CSeMusicSwitchTransition* t = context->Transitions().m_pFirst; t; t = t->pNextItem) {
            CSeMusicNode* node = t->m_pDestCtx->Node();
            queue.emplace_back(node ? node->ID() : 0, t->m_pDestCtx->m_iLocalTime);
        }
        return queue;
    }

    static SeUniqueID ActiveMusic(const CSeMusicSwitchCtx* context)
    {
        CSeMusicSwitchTransition* active = context->ActiveTransition();
        if (!active)
            return 0xDEAD;
        CSeMusicNode* node = active->m_pDestCtx->Node();
        return node ? node->ID() : 0;
    }

    CSeMusicSwitchCntr* mContainer = nullptr;
    CSeRegisteredObj* mObj = nullptr;
    CSeRegisteredObj* mOther = nullptr;
};

// Without rules the direct rule moves at the exit cue and plays the
// post-exit of the music left.
TEST_F(CSeMusicSwitchCtxTest, StartsFromSilenceAndFollowsItsObjectsSwitch)
{
    Set(kValueA);
    CSeMusicSwitchCtx* context = PlaySwitch();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->TargetSwitch(), kValueA);
    Queue expected = {{0, 0}, {kA, 0}};
    EXPECT_EQ(QueueOf(context), expected);
    Frames(10);
    EXPECT_EQ(ActiveMusic(context), kA);
    expected = {{kA, 0}};
    EXPECT_EQ(QueueOf(context), expected);

    // Another object's switch, and the value already targeted: nothing.
    Set(kValueB, mOther);
    Set(kValueA);
    EXPECT_EQ(QueueOf(context), expected);

    Set(kValueB);
    expected = {{kA, 0}, {kB, kActive}};
    EXPECT_EQ(QueueOf(context), expected);
    const CSeMusicSwitchTransition* left = context->Transitions().m_pFirst;
    EXPECT_TRUE(left->m_bCmdStopPending);
    EXPECT_EQ(left->m_cmdStop.iRelativeTime, kActive + kPostExit);
    EXPECT_TRUE(left->m_cutoffInfo.bCutoff);
    EXPECT_EQ(left->m_cutoffInfo.iCutoffTime, kActive);
    EXPECT_TRUE(left->pNextItem->m_bCmdPlayPending);
    EXPECT_EQ(left->pNextItem->m_cmdPlay.iRelativeTime, kActive);

    // B becomes active in the frame of its sync time; A goes once stopped.
    Frames(static_cast<uint32_t>(kActive / kFrame) - 10);
    EXPECT_EQ(ActiveMusic(context), kA);
    Frames(1);
    EXPECT_EQ(ActiveMusic(context), kB);
    EXPECT_EQ(QueueOf(context).size(), 2u);
    Frames(static_cast<uint32_t>(kPostExit / kFrame) + 1);
    expected = {{kB, kActive}};
    EXPECT_EQ(QueueOf(context), expected);
}

// A to B and back to A before B starts: with continue playback A goes on
// untouched; without, A is scheduled again at B's sync point.
TEST_F(CSeMusicSwitchCtxTest, ValueBackBeforeTheChange)
{
    struct Case {
        bool continuePlayback;
        Queue expected;
    };
    const Case cases[] = {
        {true, {{kA, 0}}},
        {false, {{kA, 0}, {kA, kActive}}},
    };
    for (const Case& c : cases) {
        mContainer->m_bIsContinuePlayback = c.continuePlayback;
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        Set(kValueB);
        Set(kValueA);
        EXPECT_EQ(QueueOf(context), c.expected) << c.continuePlayback;
        if (c.continuePlayback) {
            const CSeMusicSwitchTransition* kept = context->Transitions().m_pFirst;
            EXPECT_FALSE(kept->m_bCmdStopPending);
            EXPECT_FALSE(kept->m_bWasScheduledToStop);
            EXPECT_FALSE(kept->m_cutoffInfo.bCutoff);
        }
        StopAll();
        Frames(1);
        Set(kValueNone);
    }
}

// A value without music, or whose music is not loaded, leads to silence,
// which starts without the rule's fade-in; music keeps its fade-in.
TEST_F(CSeMusicSwitchCtxTest, SilenceForValuesWithoutMusic)
{
    SeSndMusicTransitionRule rule{};
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.eSrcSyncType = SyncTypeExitMarker;
    rule.destFade = {1000, SeCurveInterpolation_Linear, 0};
    ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
    struct Case {
        SeUniqueID value;
        SeUniqueID music;
        SeTimeMs fadeIn;
    };
    const Case cases[] = {{kValueNone, 0, 0}, {kValueMissing, 0, 0}, {kValueB, kB, 1000}};
    for (const Case& c : cases) {
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        Set(c.value);
        const Queue expected = {{kA, 0}, {c.music, kActive}};
        EXPECT_EQ(QueueOf(context), expected) << c.value;
        const CSeMusicSwitchTransition* next = context->Transitions().m_pLast;
        EXPECT_EQ(next->m_cmdPlay.fadeParams.transitionTime, c.fadeIn) << c.value;
        Frames(static_cast<uint32_t>(kActive / kFrame));
        EXPECT_EQ(ActiveMusic(context), c.music);
        // The silence follows later values.
        Set(kValueA);
        EXPECT_EQ(QueueOf(context).back().first, kA);
        StopAll();
        Frames(1);
    }
}

// A transition segment without music behaves as the same rule without one;
// with music it plays between the two, from the source's exit cue to its
// own exit cue.
TEST_F(CSeMusicSwitchCtxTest, TransitionSegment)
{
    constexpr SeUniqueID kBridge = 0xC0;
    MakeSegment(kBridge);
    struct Case {
        SeUniqueID segment;
        Queue expected;
    };
    const Case cases[] = {
        {kMissingNode, {{kA, 0}, {kB, kActive}}},
        {kBridge, {{kA, 0}, {kBridge, kActive}, {kB, 2 * kActive}}},
    };
    for (const Case& c : cases) {
        SeSndMusicTransitionRule rule{};
        rule.srcID = SE_MUSIC_ANY_NODE;
        rule.destID = SE_MUSIC_ANY_NODE;
        rule.eSrcSyncType = SyncTypeExitMarker;
        rule.bIsTransObjectEnabled = true;
        rule.transSegmentID = c.segment;
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        // Set once A plays, so that A starts as without rules.
        ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
        Set(kValueB);
        EXPECT_EQ(QueueOf(context), c.expected) << std::hex << c.segment;
        Frames(static_cast<uint32_t>(3 * kActive / kFrame));
        EXPECT_EQ(ActiveMusic(context), kB);
        StopAll();
        Frames(1);
        Set(kValueNone);
        ASSERT_EQ(mContainer->SetRules(0, nullptr), SE_Fail);
    }
}

// A source fade longer than the time left to the exit cue moves the sync
// point later: the fade must start after the request.
TEST_F(CSeMusicSwitchCtxTest, SourceFadeLeadMovesTheSyncPoint)
{
    SeSndMusicTransitionRule rule{};
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.eSrcSyncType = SyncTypeExitMarker;
    rule.srcFade = {1000, SeCurveInterpolation_Linear, 0};
    constexpr int64_t kFadeLead = 32728;
    Set(kValueA);
    CSeMusicSwitchCtx* context = PlaySwitch();
    ASSERT_NE(context, nullptr);
    // Early: the exit cue is far enough; the stop starts the fade before it.
    Frames(10);
    ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
    Set(kValueB);
    ASSERT_EQ(QueueOf(context).back(), std::make_pair(kB, kActive));
    EXPECT_EQ(context->Transitions().m_pFirst->m_cmdStop.iRelativeTime, kActive - kFadeLead);
    EXPECT_EQ(context->Transitions().m_pFirst->m_cmdStop.transParams.TransitionTime, 1000);
    Set(kValueA);
    // Late: less than the fade is left before the exit cue.
    Frames(static_cast<uint32_t>((kActive - kFadeLead) / kFrame));
    const int64_t now = static_cast<int64_t>(mFrame) * kFrame;
    Set(kValueB);
    const Queue queue = QueueOf(context);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_GE(queue.back().second, now + kFadeLead);
    EXPECT_GE(context->Transitions().m_pFirst->m_cmdStop.iRelativeTime, now);
}

// Back to A after A's fade-out started: the executed stop is revoked (no
// longer marked, no cutoff) and B never comes.
TEST_F(CSeMusicSwitchCtxTest, ValueBackDuringTheFadeOutRestoresTheMusic)
{
    SeSndMusicTransitionRule rule{};
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.eSrcSyncType = SyncTypeExitMarker;
    rule.srcFade = {1000, SeCurveInterpolation_Linear, 0};
    constexpr int64_t kFadeLead = 32728;
    Set(kValueA);
    CSeMusicSwitchCtx* context = PlaySwitch();
    ASSERT_NE(context, nullptr);
    Frames(10);
    ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
    Set(kValueB);
    Frames(static_cast<uint32_t>((kActive - kFadeLead) / kFrame));
    const CSeMusicSwitchTransition* left = context->Transitions().m_pFirst;
    ASSERT_FALSE(left->m_bCmdStopPending);
    ASSERT_TRUE(left->m_bWasScheduledToStop);
    Set(kValueA);
    const Queue expected = {{kA, 0}};
    EXPECT_EQ(QueueOf(context), expected);
    EXPECT_FALSE(left->m_bWasScheduledToStop);
    EXPECT_FALSE(left->m_cutoffInfo.bCutoff);
    Frames(static_cast<uint32_t>(kFadeLead / kFrame) + 10);
    EXPECT_EQ(QueueOf(context), expected);
}

// With the fades running: the music left fades out over the rule's second
// unless its value comes back halfway, when it fades back in over the time
// it had faded and keeps playing. One play per test: the rule set for the
// first play would shape the start of a second.
class CSeMusicSwitchFadeBackTest : public CSeMusicSwitchCtxTest {
protected:
    static constexpr int64_t kFadeLead = 32728;
    static constexpr uint32_t kFadeFrames = static_cast<uint32_t>(kFadeLead / kFrame);

    // Plays A, moves to B with a one-second fade of A, runs to the middle
    // of that fade; A's context, held.
    CSeMatrixAwareCtx* FadeHalfway()
    {
        mbRunFades = true;
        SeSndMusicTransitionRule rule{};
        rule.srcID = SE_MUSIC_ANY_NODE;
        rule.destID = SE_MUSIC_ANY_NODE;
        rule.eSrcSyncType = SyncTypeExitMarker;
        rule.srcFade = {1000, SeCurveInterpolation_Linear, 0};
        Set(kValueA);
        mContext = PlaySwitch();
        if (mContext == nullptr)
            return nullptr;
        Frames(10);
        EXPECT_EQ(mContainer->SetRules(1, &rule), SE_Success);
        Set(kValueB);
        Frames(static_cast<uint32_t>((kActive - kFadeLead) / kFrame) + kFadeFrames / 2);
        CSeMatrixAwareCtx* music = mContext->Transitions().m_pFirst->m_pDestCtx;
        music->AddRef();
        mMusic = music;
        return music;
    }

    void TearDown() override
    {
        if (mMusic)
            mMusic->Release();
        CSeMusicSwitchCtxTest::TearDown();
    }

    CSeMusicSwitchCtx* mContext = nullptr;
    CSeMatrixAwareCtx* mMusic = nullptr;
};

TEST_F(CSeMusicSwitchFadeBackTest, TheMusicLeftFadesOutToItsEnd)
{
    CSeMatrixAwareCtx* music = FadeHalfway();
    ASSERT_NE(music, nullptr);
    const float halfway = music->PlayStopFadeRatio();
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    Frames(kFadeFrames);
    EXPECT_NEAR(music->PlayStopFadeRatio(), 0.0f, 1e-5f);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(ActiveMusic(mContext), kB);
}

TEST_F(CSeMusicSwitchFadeBackTest, ValueBackHalfwayFadesTheMusicBackIn)
{
    CSeMatrixAwareCtx* music = FadeHalfway();
    ASSERT_NE(music, nullptr);
    const float halfway = music->PlayStopFadeRatio();
    Set(kValueA);
    Frames(kFadeFrames / 4);
    EXPECT_GT(music->PlayStopFadeRatio(), halfway);
    EXPECT_LT(music->PlayStopFadeRatio(), 1.0f);
    Frames(kFadeFrames);
    EXPECT_FLOAT_EQ(music->PlayStopFadeRatio(), 1.0f);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(ActiveMusic(mContext), kA);
}

// A state group is global: a change is followed whatever the object; a
// switch group's change for another object is not.
TEST_F(CSeMusicSwitchCtxTest, StateGroupsAreFollowedForEveryObject)
{
    struct Case {
        SeGroupType type;
        SeUniqueID music;
    };
    const Case cases[] = {{SeGroupType_Switch, 0}, {SeGroupType_State, kA}};
    for (const Case& c : cases) {
        mContainer->m_eGroupType = c.type;
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        EXPECT_EQ(ActiveMusic(context), 0u);
        context->SetSwitch(kValueA, mOther);
        EXPECT_EQ(QueueOf(context).back().first, c.music) << int{c.type};
        StopAll();
        Frames(1);
    }
}

// A new value while the last one waits for its sync point: a sync point in
// the music still playing comes before the waiting music, which is
// cancelled; one that only the waiting music holds keeps it, and the new
// music follows it there.
TEST_F(CSeMusicSwitchCtxTest, NewValueWhileAnotherWaitsForItsSyncPoint)
{
    constexpr SeUniqueID kC = 0xC0;
    constexpr SeUniqueID kValueC = 5;
    constexpr int64_t kFadeLead = 32728;
    MakeSegment(kC);
    const SeMusicSwitchAssoc pairs[] = {{kValueA, kA}, {kValueB, kB}, {kValueC, kC}};
    ASSERT_EQ(mContainer->SetSwitchAssocs(3, pairs), SE_Success);
    SeSndMusicTransitionRule rule{};
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.eSrcSyncType = SyncTypeExitMarker;
    rule.srcFade = {1000, SeCurveInterpolation_Linear, 0};
    struct Case {
        const char* name;
        // Less than the rule's fade is left before the playing music's exit cue.
        bool late;
        Queue expected;
    };
    const Case cases[] = {
        {"in the playing music", false, {{kA, 0}, {kC, kActive}}},
        {"only in the waiting music", true, {{kA, 0}, {kB, kActive}, {kC, 2 * kActive}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        const uint32_t played = mFrame;
        Frames(10);
        Set(kValueB);
        ASSERT_EQ(QueueOf(context).back(), std::make_pair(kB, kActive));
        const CSeMusicSwitchTransition* waiting = context->Transitions().m_pLast;
        if (c.late) {
            ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
            Frames(static_cast<uint32_t>((kActive - kFadeLead) / kFrame));
        }
        Set(kValueC);
        EXPECT_EQ(QueueOf(context), c.expected);
        if (c.late) {
            EXPECT_EQ(context->Transitions().m_pFirst->pNextItem, waiting);
        }
        // The new music becomes active in the frame of its sync time.
        Frames(static_cast<uint32_t>(c.expected.back().second / kFrame) + 1 - (mFrame - played));
        EXPECT_EQ(ActiveMusic(context), kC);
        StopAll();
        Frames(1);
        Set(kValueNone);
        mContainer->SetRules(0, nullptr);
    }
}

// An entry at the same time starts the new music where the music left was
// at the sync point (its position taken again once the sync point is
// known); an entry at the entry cue starts it from its entry cue.
TEST_F(CSeMusicSwitchCtxTest, SameTimeEntryFollowsTheSourcesPosition)
{
    struct Case {
        uint8_t entry;
        bool followsSource;
    };
    const Case cases[] = {{EntryAtEntryCue, false}, {EntryAtSameTime, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.entry));
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        const uint32_t played = mFrame;
        Frames(100);
        SeSndMusicTransitionRule rule{};
        rule.srcID = SE_MUSIC_ANY_NODE;
        rule.destID = SE_MUSIC_ANY_NODE;
        rule.eSrcSyncType = SyncTypeImmediate;
        rule.eDestEntryType = c.entry;
        ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
        Set(kValueB);
        const int64_t sync = QueueOf(context).back().second;
        Frames(static_cast<uint32_t>(sync / kFrame) + 20 - (mFrame - played));
        ASSERT_EQ(ActiveMusic(context), kB);
        SeSegmentInfo info{};
        ASSERT_EQ(context->ActiveTransition()->m_pDestCtx->GetPlayingSegmentInfo(info), SE_Success);
        const int64_t now = int64_t{mFrame - played} * kFrame;
        // The music left started at its entry cue when the switch played.
        EXPECT_EQ(info.iCurrentPosition, SeMusicSamplesToMs(c.followsSource ? now : now - sync));
        StopAll();
        Frames(1);
        Set(kValueNone);
        mContainer->SetRules(0, nullptr);
    }
}

// The play/stop fade of a music context.
struct FadeOf : CSeMusicCtx {
    static const CSeTransition* Of(const CSeMusicCtx* context)
    {
        static constexpr PlaybackTransition CSeMusicCtx::*kTransitions = &FadeOf::m_PBTrans;
        return (context->*kTransitions).pvPSTrans;
    }
};

// A playing switch cancelled ahead of its local time fades out over that
// time rounded to the nearest millisecond: 16377 samples are 500.4 ms and
// 16384 samples 500.6 ms, so 500 and 501 ms, which the fade takes in 125
// and 126 steps of 4 ms (a step begun counts); truncated or rounded up,
// both would take the same.
TEST_F(CSeMusicSwitchCtxTest, CancelledPlaybackFadesOverItsTimeRoundedToTheMillisecond)
{
    const struct {
        int64_t ahead;
        float steps;
    } cases[] = {{16377, 125.0f}, {16384, 126.0f}};
    mbRunFades = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        ASSERT_EQ(context->Status(), SeMusicCtxStatus_Playing);
        ASSERT_EQ(FadeOf::Of(context), nullptr);
        context->CancelPlayback(context->m_iLocalTime - c.ahead);
        const CSeTransition* fade = FadeOf::Of(context);
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->m_fDurationInBufferTick, c.steps);
        // The fade runs out, and the music with it.
        Frames(static_cast<uint32_t>(c.steps) + 2);
        StopAll();

        Frames(1);
        Set(kValueNone);
    }
}

// A switch inside a switch: the inner one's change waits while the outer
// one has a pending transition, and is performed once that happened.
TEST_F(CSeMusicSwitchCtxTest, NestedChangeWaitsForTheParentsTransition)
{
    constexpr SeUniqueID kInner = 0xE01;
    constexpr SeUniqueID kInnerGroup = 88;
    constexpr SeUniqueID kValueInner = 5;
    CSeMusicSwitchCntr* inner = CSeMusicSwitchCntr::Create(kInner);
    mObjects.insert(mObjects.begin(), inner);
    inner->m_ulGroupID = kInnerGroup;
    const SeMusicSwitchAssoc innerPairs[] = {{kValueA, kA}, {kValueB, kB}};
    ASSERT_EQ(inner->SetSwitchAssocs(2, innerPairs), SE_Success);
    const SeMusicSwitchAssoc pairs[] = {{kValueA, kA}, {kValueInner, kInner}};
    ASSERT_EQ(mContainer->SetSwitchAssocs(2, pairs), SE_Success);

    ASSERT_EQ(g_pRTPCMgr->SetSwitchInternal(kInnerGroup, kValueA, mObj), SE_Success);
    Set(kValueA);
    CSeMusicSwitchCtx* context = PlaySwitch();
    ASSERT_NE(context, nullptr);
    Frames(10);
    Set(kValueInner);
    ASSERT_EQ(QueueOf(context).back(), std::make_pair(kInner, kActive));
    auto* innerCtx = static_cast<CSeMusicSwitchCtx*>(context->Transitions().m_pLast->m_pDestCtx);
    ASSERT_EQ(QueueOf(innerCtx).size(), 1u);
    EXPECT_EQ(QueueOf(innerCtx)[0].first, kA);

    ASSERT_EQ(g_pRTPCMgr->SetSwitchInternal(kInnerGroup, kValueB, mObj), SE_Success);
    EXPECT_EQ(innerCtx->DelayedSwitch(), kValueB);
    EXPECT_EQ(QueueOf(innerCtx).size(), 1u);

    Frames(static_cast<uint32_t>(kActive / kFrame));
    EXPECT_EQ(ActiveMusic(context), kInner);
    EXPECT_EQ(innerCtx->DelayedSwitch(), 0u);
    // Started with its parent's transition, then moved on by its own rules.
    const Queue innerLater = {{kA, 0}, {kB, kActive}};
    EXPECT_EQ(QueueOf(innerCtx), innerLater);
}

// A rule that names a playlist as its destination (an ancestor of the
// destination's first segment) makes the playlist jump to the rule's item
// before it starts; item 0 leaves it where it starts, and an item the
// playlist does not have cancels the new music.
TEST_F(CSeMusicSwitchCtxTest, RuleNamingAPlaylistMakesItJumpToTheRulesItem)
{
    constexpr SeUniqueID kList = 0xD00;
    constexpr SeUniqueID kValueList = 6;
    constexpr uint32_t kItemA = 2;
    constexpr uint32_t kItemB = 3;
    constexpr SeUniqueID kC = 0xC0;
    MakeSegment(kC);
    CSeMusicRanSeqCntr* playlist = CSeMusicRanSeqCntr::Create(kList);
    mObjects.push_back(playlist);
    CSeRSSub& root = playlist->m_playListRoot;
    root.m_eRSType = RSType_ContinuousSequence;
    root.m_Loop = 0;
    for (const auto& [segment, item] : {std::make_pair(kC, kItemA), std::make_pair(kB, kItemB)}) {
        ASSERT_EQ(playlist->AddChild(segment), SE_Success);
        auto* entry = SeNew<CSeRSSegment>(g_DefaultPoolId, &root);
        ASSERT_NE(entry, nullptr);
        entry->m_SegmentID = segment;
        entry->m_Loop = 1;
        entry->m_ID = item;
        ASSERT_NE(root.m_listChildren.AddLast(entry), nullptr);
    }
    root.WasSegmentLeafFound();
    const SeMusicSwitchAssoc pairs[] = {{kValueA, kA}, {kValueList, kList}};
    ASSERT_EQ(mContainer->SetSwitchAssocs(2, pairs), SE_Success);
    struct Case {
        uint32_t jumpTo;
        // The playlist's first segment; 0: no new music.
        SeUniqueID first;
    };
    const Case cases[] = {{kItemB, kB}, {0, kC}, {99, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jumpTo);
        Set(kValueA);
        CSeMusicSwitchCtx* context = PlaySwitch();
        ASSERT_NE(context, nullptr);
        Frames(10);
        SeSndMusicTransitionRule rule{};
        rule.srcID = SE_MUSIC_ANY_NODE;
        rule.destID = kList;
        rule.eSrcSyncType = SyncTypeExitMarker;
        rule.uDestJumpToID = c.jumpTo;
        ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
        Set(kValueList);
        if (c.first == 0) {
            EXPECT_EQ(QueueOf(context), (Queue{{kA, 0}}));
        } else {
            ASSERT_EQ(QueueOf(context), (Queue{{kA, 0}, {kList, kActive}}));
            CSeScheduleWindow window(context->Transitions().m_pLast->m_pDestCtx, true);
            CSeMusicSegment* first = window.GetNode(nullptr);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->ID(), c.first);
        }
        StopAll();
        Frames(1);
        Set(kValueNone);
        mContainer->SetRules(0, nullptr);
    }
}

// A rule whose sync point no segment has: after 64 windows tried in vain
// the panic rule moves at the exit cue of the window then reached.
TEST_F(CSeMusicSwitchCtxTest, PanicRuleAfterSixtyFourAttempts)
{
    constexpr SeUniqueID kList = 0xD00;
    constexpr SeUniqueID kValueList = 6;
    constexpr uint32_t kAttempts = CSeMusicSwitchCtx::kMaxRuleAttempts;
    CSeMusicRanSeqCntr* playlist = CSeMusicRanSeqCntr::Create(kList);
    mObjects.push_back(playlist);
    CSeRSSub& root = playlist->m_playListRoot;
    root.m_eRSType = RSType_ContinuousSequence;
    root.m_Loop = 0;
    auto* entry = SeNew<CSeRSSegment>(g_DefaultPoolId, &root);
    entry->m_SegmentID = kA;
    entry->m_Loop = 1;
    entry->m_ID = 2;
    ASSERT_NE(root.m_listChildren.AddLast(entry), nullptr);
    root.WasSegmentLeafFound();
    const SeMusicSwitchAssoc pairs[] = {{kValueList, kList}, {kValueB, kB}};
    ASSERT_EQ(mContainer->SetSwitchAssocs(2, pairs), SE_Success);

    Set(kValueList);
    CSeMusicSwitchCtx* context = PlaySwitch();
    ASSERT_NE(context, nullptr);
    Frames(10);
    ASSERT_EQ(ActiveMusic(context), kList);
    SeSndMusicTransitionRule rule{};
    rule.srcID = SE_MUSIC_ANY_NODE;
    rule.destID = SE_MUSIC_ANY_NODE;
    rule.eSrcSyncType = SyncTypeNextUserMarker;
    rule.uSrcCueFilterHash = 0x1234;
    rule.destFade = {1000, SeCurveInterpolation_Linear, 0};
    ASSERT_EQ(mContainer->SetRules(1, &rule), SE_Success);
    Set(kValueB);
    const Queue expected = {{kList, 0}, {kB, (kAttempts + 1) * kActive}};
    EXPECT_EQ(QueueOf(context), expected);
    // The panic rule has no fade.
    EXPECT_EQ(context->Transitions().m_pLast->m_cmdPlay.fadeParams.transitionTime, 0);
    EXPECT_EQ(context->Transitions().m_pFirst->m_cmdStop.iRelativeTime, (kAttempts + 1) * kActive + kPostExit);
}

} // namespace

} // namespace CSeMusicSwitchCtxTest_cpp
