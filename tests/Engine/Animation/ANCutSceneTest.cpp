// Cutscene playback: chunk requests at preparation and ahead of the clock,
// the stall on a missing chunk with its messages, skip, pause masks, the end
// at the duration, and a stop while preparing that still winds down.
#include <gtest/gtest.h>

#include "ANCutsceneFixture.h"

namespace ANCutSceneTest_cpp {

namespace {

// The window is 2.5 s and its end is excluded: a chunk starting at 2.49 is held, one at 2.5 is
// not. Chunk 0 is held whatever its start, as the case beginning at 3.0 shows.
TEST_F(ANCutsceneTest, PreparationHoldsChunkZeroAndEveryChunkStartingWithinTheWindow)
{
    struct Case {
        std::vector<float> starts;
        std::vector<bool> held;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 2.0f, 3.0f}, {true, true, true, false}},
        {{3.0f, 4.0f}, {true, false}},
        {{0.0f, 2.49f, 2.5f}, {true, true, false}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(LoadCutScene(c.starts), nullptr);
        CutscenePlayParams params = PlayParams();
        const CutsceneHandle handle = mMgr->Prepare(&params);
        ANCutScene* cutscene = mMgr->GetCutscene(handle);
        ASSERT_NE(cutscene, nullptr);
        EXPECT_EQ(cutscene->GetState(), ANCutScene::kStatePreparing);
        for (uint32_t j = 0; j < c.held.size(); ++j) {
            EXPECT_EQ(cutscene->HoldsChunk(j), c.held[j]) << "chunk " << j << " of " << c.starts.size();
            // A held chunk counts as one request on the resource, which is what makes the loader
            // read it.
            EXPECT_EQ(mpCutScene->GetChunks()[j].miRequests.load(), c.held[j] ? 1 : 0) << j;
        }
        mMgr->StopAll();
        // The old manager is destroyed before the new one is built, and while the global pointer
        // still names it.
        mMgr.reset();
        mMgr = std::make_unique<ANCutsceneMgr>();
        gpCutsceneMgrPtr = mMgr.get();
    }
}

// The Prepared message waits until chunks 0 to 2, those within the window, have been read. Its
// receiver can answer by setting muiFlags, and the cutscene then plays in the same frame without a
// call to PlayPrepared().
TEST_F(ANCutsceneTest, PreparedIsReportedOnceTheCurrentChunkIsInMemoryAndTheReplyStartsAtOnce)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    CutscenePlayParams params = PlayParams();
    const CutsceneHandle handle = mMgr->Prepare(&params);
    Frame(kStep, false);
    EXPECT_TRUE(mMessages.empty()) << "chunks 1 and 2 are not read yet";
    EXPECT_FALSE(mMgr->IsPrepared(handle));

    // Writes into the sender's own payload. The recorded message was copied beforehand and keeps
    // the data as it was sent.
    mAnswer = [](unsigned int id, Cutscene_MsgData& data) {
        if (id == ANCutScene::kMsgPrepared)
            data.muiFlags = 1;
    };
    Refresh();
    Frame(kStep);
    ASSERT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgPrepared});
    const Cutscene_MsgData& prepared = mMessages[0].data;
    EXPECT_EQ(prepared.mHeader.muiTag, Cutscene_MsgData::kTagPrepared);
    EXPECT_EQ(prepared.mhResource, mpCutScene->GetHandle());
    EXPECT_EQ(prepared.mhCutscene, handle);
    EXPECT_EQ(mMgr->GetCutscene(handle)->GetState(), ANCutScene::kStatePlaying);
}

// Twelve steps of 0.25 reach 3.0, where chunk 3 is missing. The thirteenth cannot move the clock
// and is carried; the fourteenth adds nothing, so the carried time stays at one step.
TEST_F(ANCutsceneTest, AMissingChunkStallsTheClockAtTheLastChunkInMemoryAndCarriesTheRest)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    // Started() leaves the Prepared message in the list, and the comparisons below want exact
    // lists.
    mMessages.clear();
    for (int i = 0; i < 14; ++i)
        Frame(kStep, false);
    EXPECT_FLOAT_EQ(cutscene->GetTime(), 3.0f) << "chunk 3 was never read";
    EXPECT_FLOAT_EQ(cutscene->GetCarriedTime(), kStep);
    EXPECT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgWaiting}) << "57 once per wait";
    EXPECT_EQ(mMessages[0].data.mHeader.muiSize, Cutscene_MsgData::kShortSize);

    Refresh();
    Frame(kStep, false);
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{ANCutScene::kMsgWaiting, ANCutScene::kMsgAllLoaded,
                                                ANCutScene::kMsgDataBack}));
    // The carried 0.25 moves the clock to 3.25, while this frame's own step is dropped. The next
    // frame runs normally and gives 3.5.
    EXPECT_FLOAT_EQ(cutscene->GetTime(), 3.0f + kStep) << "the carried time is applied, the clock still held";
    Frame(kStep);
    EXPECT_FLOAT_EQ(cutscene->GetTime(), 3.0f + 2 * kStep);
}

// At 2.5 s chunks 0 and 1, which end at 1.0 and 2.0, are behind the clock. Chunks 3 and 4 start
// within the next 2.5 s and are held in advance.
TEST_F(ANCutsceneTest, ChunksThePlayerHasPassedAreReleased)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, 5.0f), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    for (int i = 0; i < 10; ++i)
        Frame(kStep);
    ASSERT_FLOAT_EQ(cutscene->GetTime(), 2.5f);
    EXPECT_FALSE(cutscene->HoldsChunk(0));
    EXPECT_FALSE(cutscene->HoldsChunk(1));
    // Letting go of a chunk only drops the request; its memory is freed by the refresh that ends
    // each Frame() here.
    EXPECT_EQ(mpCutScene->GetChunks()[0].muiState.load(), RZCutSceneChunk::kAbsent);
    EXPECT_TRUE(cutscene->HoldsChunk(3));
    EXPECT_TRUE(cutscene->HoldsChunk(4));
}

// The delay is counted in cutscene time. At speed 2 a step of 0.25 is worth 0.5 s, so three frames
// make 1.5 s and the fourth reaches the delay of 2.0.
TEST_F(ANCutsceneTest, ASkipTakesEffectOnceItsDelayOfCutsceneTimeHasPassed)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    mMgr->SetSpeed(handle, 2.0f);
    CutsceneSkipParams skip{{CutsceneSkipParams::kTag, 16}, handle, 2.0f};
    mMgr->Skip(&skip);
    for (int i = 0; i < 3; ++i)
        Frame(kStep);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStatePlaying) << "1.5 s of cutscene time";
    mMessages.clear();
    // Update() is called without PostUpdate() so that the skipped state can be seen before the
    // cutscene is stopped.
    mMgr->Update(kStep);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStateSkipped);
    EXPECT_FLOAT_EQ(cutscene->GetTime(), kDuration);
    // The clock stood at 2.0 when the skip took effect, so the step is the remaining 2.0 s plus
    // the overshoot. The overshoot appears in the delta only; the time itself stops at the
    // duration.
    EXPECT_FLOAT_EQ(cutscene->GetDeltaTime(), kDuration - 2.0f + ANCutScene::kSkipOvershoot);
    mMgr->PostUpdate();
    EXPECT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgEnd}) << "a skipped cutscene stops";
}

// Each pauser owns a bit. After 0x1 and 0x2 are set and 0x1 is cleared, 0x2 still holds the
// cutscene; it resumes where it stood, without making up for the paused time.
TEST_F(ANCutsceneTest, PauseHoldsWhileAnyMaskBitIsSet)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    mMgr->Pause(handle, true, 0x1);
    mMgr->Pause(handle, true, 0x2);
    mMgr->Pause(handle, false, 0x1);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStatePaused);
    const float time = cutscene->GetTime();
    Frame(kStep);
    EXPECT_FLOAT_EQ(cutscene->GetTime(), time);
    mMgr->Pause(handle, false, 0x2);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStatePlaying);
    Frame(kStep);
    EXPECT_FLOAT_EQ(cutscene->GetTime(), time + kStep);
}

// The end takes two stages: the End message is sent when the clock reaches 4.0 on the sixteenth
// step, but the handle and the resource are kept until the loader has freed the chunks.
TEST_F(ANCutsceneTest, TheCutsceneEndsAtItsDurationThenReleasesItsResourceAndHandle)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    const int32_t references = mpCutScene->GetRefCount();
    mMessages.clear();
    for (int i = 0; i < 15; ++i)
        Frame(kStep);
    EXPECT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgAllLoaded}) << "3.75 s";
    // Without the refresh the chunks stay in memory, which holds the cutscene in its stopping
    // state.
    Frame(kStep, false);
    ASSERT_EQ(Ids(), (std::vector<unsigned int>{ANCutScene::kMsgAllLoaded, ANCutScene::kMsgEnd}));
    EXPECT_EQ(mMessages[1].data.mHeader.muiTag, Cutscene_MsgData::kTagEnd);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStateStopping) << "chunk 3 is still in memory";
    EXPECT_TRUE(mLogic->PostedIds().empty());
    // The sum is checked because a stopping cutscene may sit in either list, but must be in just
    // one.
    EXPECT_EQ(mMgr->GetActiveCount() + mMgr->GetEndingCount(), 1u);

    Refresh();
    Frame(kStep);
    // The Released message is posted through the logic manager and not sent, so it shows up here
    // and not in Ids().
    EXPECT_EQ(mLogic->PostedIds(), std::vector<uint32_t>{ANCutScene::kMsgReleased});
    EXPECT_EQ(mMgr->GetCutscene(handle), nullptr);
    EXPECT_EQ(mMgr->GetEndingCount(), 0u);
    EXPECT_EQ(mpCutScene->GetRefCount(), references - 1);
    EXPECT_EQ(mpCutScene->GetOwner(), nullptr);
    for (uint32_t j = 0; j < mpCutScene->GetChunkCount(); ++j)
        EXPECT_EQ(mpCutScene->GetChunks()[j].miRequests.load(), 0) << j;
}

TEST_F(ANCutsceneTest, AStopWhilePreparingStillReleasesEverything)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    // Without this flag the cutscene stays in preparation, even though the refresh in Frame()
    // reads its chunks.
    mpCutScene->ClearFlags(RZResource::kFlagDataInMemory);
    CutscenePlayParams params = PlayParams();
    const CutsceneHandle handle = mMgr->Prepare(&params);
    Frame(kStep);
    ASSERT_EQ(mMgr->GetCutscene(handle)->GetState(), ANCutScene::kStatePreparing);
    mMgr->Stop(StopParams(handle, false));
    // The refresh closing the first frame frees the chunks that were let go, so the second frame
    // can complete the release.
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(mMgr->GetCutscene(handle), nullptr);
    EXPECT_EQ(mMgr->GetActiveCount() + mMgr->GetEndingCount(), 0u);
    // The End message comes although playback never started, and no Prepared message came before
    // it.
    EXPECT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgEnd});
    EXPECT_EQ(mLogic->PostedIds(), std::vector<uint32_t>{ANCutScene::kMsgReleased});
    for (uint32_t j = 0; j < mpCutScene->GetChunkCount(); ++j)
        EXPECT_EQ(mpCutScene->GetChunks()[j].miRequests.load(), 0) << j;
}

} // namespace

} // namespace ANCutSceneTest_cpp
