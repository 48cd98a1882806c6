// The music renderer: clip instances refused without a sound, actions
// applied to the top-level contexts of a node by game object and playing
// id, play positions reported for the playing ids that asked, contexts
// without playing id refused, and the delayed state changes: an older
// record of a group never overwrites a newer one that was applied.
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "SeMusicCtxTestSupport.h"
#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"

namespace CSeMusicRendererTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
constexpr SeUniqueID kGroup = 0x71;

class CSeMusicRendererTest : public SeMusicPlayTest {
protected:
    void TearDown() override
    {
        for (CSeRegisteredObj* obj : mObjs)
            obj->Release();
        std::vector<CSeRegisteredObj*>().swap(mObjs);
        SeMusicPlayTest::TearDown();
    }

    // A top-level context of the segment for the game object and playing
    // id, held by the test.
    CSeMatrixAwareCtx* PlayFor(CSeMusicSegment* segment, CSeRegisteredObj* obj, SePlayingID playingID)
    {
        SePBIParams params{};
        params.pGameObj = obj;
        params.userParams.PlayingID = playingID;
        EXPECT_EQ(segment->Play(params), SE_Success);
        CSeMatrixAwareCtx* context = CSeMusicRenderer::m_listCtx.m_pFirst;
        context->AddRef();
        mHeld.push_back(context);
        return context;
    }

    CSeRegisteredObj* Object(SeGameObjectID id)
    {
        g_pRegistryMgr->RegisterObject(id);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(id);
        mObjs.push_back(obj);
        return obj;
    }

    // The states applied since the last call.
    std::vector<SeUniqueID> States()
    {
        std::vector<SeUniqueID> states;
        const std::vector<CSeAudioMgrTestAccess::Record> queued = Queued();
        for (size_t i = mSeenMessages; i < queued.size(); ++i) {
            SeQueuedMsg_State state{};
            EXPECT_EQ(queued[i].type, QueuedMsgType_State);
            std::memcpy(&state, queued[i].bytes.data(), sizeof state);
            EXPECT_EQ(state.StateGroupID, kGroup);
            EXPECT_TRUE(state.bSkipExtension);
            states.push_back(state.StateID);
        }
        mSeenMessages = queued.size();
        return states;
    }

    static const CSeMusicRenderer::SeStateChangeRecord& Record(void* cookie)
    {
        return *static_cast<const CSeMusicRenderer::SeStateChangeRecord*>(cookie);
    }

    std::vector<CSeRegisteredObj*> mObjs;
    size_t mSeenMessages = 0;
};

TEST_F(CSeMusicRendererTest, PlayWithoutSoundIsRefused)
{
    CSeMatrixAwareCtx* context = Play(MakeSegment(kSegment));
    TransParams trans{0, SeCurveInterpolation_Linear};
    UserParams user{};
    SeTrackSrc clip{};
    CSeMusicPBI* pbi = reinterpret_cast<CSeMusicPBI*>(uintptr_t{1});
    EXPECT_EQ(CSeMusicRenderer::Play(context, nullptr, nullptr, nullptr, trans, user, &clip, 0, 0, pbi),
              SE_InvalidParameter);
    EXPECT_EQ(pbi, nullptr);
    EXPECT_EQ(FirstInstance(), nullptr);
}

// Without game object and playing id every context of the node stops; with
// a game object only its own; with a playing id only that one's.
TEST_F(CSeMusicRendererTest, StopMatchesGameObjectAndPlayingID)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicSegment* other = MakeSegment(kSegment + 1);
    CSeRegisteredObj* a = Object(1);
    CSeRegisteredObj* b = Object(2);
    CSeMatrixAwareCtx* aFirst = PlayFor(segment, a, 10);
    CSeMatrixAwareCtx* aSecond = PlayFor(segment, a, 11);
    CSeMatrixAwareCtx* bOnly = PlayFor(segment, b, 12);
    CSeMatrixAwareCtx* otherNode = PlayFor(other, a, 13);
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 4u);
    const auto playing = [](const CSeMatrixAwareCtx* context) { return context->Status() == SeMusicCtxStatus_Playing; };
    TransParams trans{0, SeCurveInterpolation_Linear};

    CSeMusicRenderer::Stop(segment, a, trans, 11);
    EXPECT_TRUE(playing(aFirst));
    EXPECT_FALSE(playing(aSecond));
    CSeMusicRenderer::Stop(segment, a, trans, 0);
    EXPECT_FALSE(playing(aFirst));
    EXPECT_TRUE(playing(bOnly));
    EXPECT_TRUE(playing(otherNode));
    CSeMusicRenderer::Stop(segment, nullptr, trans, 0);
    EXPECT_FALSE(playing(bOnly));
    EXPECT_TRUE(playing(otherNode));
    Frames(1);
    StopAll();
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
}

// A context with no playing id cannot be followed: it is refused, and
// nothing of it stays.
TEST_F(CSeMusicRendererTest, ContextWithoutPlayingIDIsRefused)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    SePBIParams params{};
    EXPECT_EQ(segment->Play(params), SE_Fail);
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
    EXPECT_EQ(segment->m_pActivityChunk, nullptr);
}

// The playing id asked for play positions: its entry follows the segment
// every frame, and goes with the context.
TEST_F(CSeMusicRendererTest, PlayPositionsOfThePlayingIDsThatAsked)
{
    constexpr SePlayingID kAsked = 21;
    constexpr SePlayingID kNotAsked = 22;
    SeMusicCallbackRecorder recorder;
    recorder.Register(kAsked, SE_EnableGetMusicPlayPosition);
    recorder.Register(kNotAsked, 0);
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMatrixAwareCtx* asked = PlayFor(segment, nullptr, kAsked);
    PlayFor(segment, nullptr, kNotAsked);
    EXPECT_NE(asked->m_uRegisteredNotif & SE_EnableGetMusicPlayPosition, 0u);
    SeSegmentInfoRecord record{};
    ASSERT_TRUE(CSeMusicRenderer::m_segmentInfoRepository.GetSegmentInfo(kAsked, record));
    EXPECT_EQ(record.segmentInfo.iCurrentPosition, 0);
    EXPECT_FALSE(CSeMusicRenderer::m_segmentInfoRepository.GetSegmentInfo(kNotAsked, record));
    // 205 frames: 32800 samples, 1002 ms; the entry cue is 500 ms in.
    Frames(206);
    ASSERT_TRUE(CSeMusicRenderer::m_segmentInfoRepository.GetSegmentInfo(kAsked, record));
    EXPECT_EQ(record.segmentInfo.iCurrentPosition, 502);
    EXPECT_EQ(record.segmentInfo.iPreEntryDuration, 500);
    EXPECT_EQ(record.segmentInfo.iActiveDuration, 2000);
    EXPECT_EQ(record.segmentInfo.iPostExitDuration, 500);
    StopAll();
    EXPECT_FALSE(CSeMusicRenderer::m_segmentInfoRepository.GetSegmentInfo(kAsked, record));
}

// Without a playing context nothing waits: the state manager applies the
// change itself.
TEST_F(CSeMusicRendererTest, StateChangeWithoutMusicIsNotTaken)
{
    EXPECT_FALSE(CSeMusicRenderer::SetState(kGroup, 5));
    Play(MakeSegment(kSegment));
    Frames(1);
    EXPECT_FALSE(CSeMusicRenderer::SetState(kGroup, 5));
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
    EXPECT_TRUE(States().empty());
}

// Two changes of one group wait for different sync points; the newer
// lands first: the older is then dropped without setting its state.
TEST_F(CSeMusicRendererTest, NewerStateChangeSupersedesTheOlder)
{
    void* older = SeAddPendingStateChange(kGroup, 1);
    void* newer = SeAddPendingStateChange(kGroup, 2);
    void* otherGroup = SeAddPendingStateChange(kGroup + 1, 3);
    CSeMusicRenderer::PerformDelayedStateChange(newer);
    EXPECT_EQ(States(), std::vector<SeUniqueID>{2});
    EXPECT_TRUE(Record(older).bWasPosted);
    EXPECT_FALSE(Record(otherGroup).bWasPosted);
    CSeMusicRenderer::PerformDelayedStateChange(older);
    EXPECT_TRUE(States().empty());
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_ulNumListItems, 1u);
    CSeMusicRenderer::RescheduleDelayedStateChange(otherGroup);
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_ulNumListItems, 0u);
}

// A cancelled change finds no context to wait for: it is applied at once,
// and no older record of the group may apply later.
TEST_F(CSeMusicRendererTest, CancelledStateChangeWithoutContextIsAppliedNow)
{
    void* older = SeAddPendingStateChange(kGroup, 1);
    void* newer = SeAddPendingStateChange(kGroup, 2);
    CSeMusicRenderer::RescheduleDelayedStateChange(newer);
    EXPECT_EQ(States(), std::vector<SeUniqueID>{2});
    EXPECT_TRUE(Record(older).bWasPosted);
    CSeMusicRenderer::RescheduleDelayedStateChange(older);
    EXPECT_TRUE(States().empty());
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
}

} // namespace

} // namespace CSeMusicRendererTest_cpp
