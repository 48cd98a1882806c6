// The cutscene manager: the handle table, requests made during the
// animation update queued and replayed at its end, queries that do not wait
// during the update, and list bookkeeping across repeated stops.
#include <thread>

#include <gtest/gtest.h>

#include "ANCutsceneFixture.h"
#include "support/ThreadWait.h"

namespace ANCutsceneMgrTest_cpp {

namespace {

// Each test loads one cutscene from a list of chunk start times, fills play parameters for it and
// follows the handle that Prepare or Play returns. Most tests let Frame advance the manager; those
// about the update call Update and PostUpdate separately and put their requests or queries between
// the two, so PostUpdate has to follow before queued work shows. Outcomes are read from the active
// and ending counts, the cutscene behind a handle, and the recorded messages.
TEST_F(ANCutsceneTest, TheThirtyThirdCutsceneIsRefusedAndAFreedHandleGoesStale)
{
    ASSERT_NE(LoadCutScene({0.0f}), nullptr);
    // Prepare still gives out handles below with this flag cleared, so preparing does not depend
    // on the data being in memory.
    mpCutScene->ClearFlags(RZResource::kFlagDataInMemory);
    CutscenePlayParams params = PlayParams();
    std::vector<CutsceneHandle> handles;
    for (unsigned int i = 0; i < ANCutsceneMgr::kMaxCutscenes; ++i) {
        handles.push_back(mMgr->Prepare(&params));
        ASSERT_NE(handles.back(), kNoCutsceneHandle) << i;
    }
    EXPECT_EQ(mMgr->Prepare(&params), kNoCutsceneHandle);
    EXPECT_EQ(mMgr->GetActiveCount(), ANCutsceneMgr::kMaxCutscenes);

    // A stopped cutscene can pass through the ending list before its slot is free, so frames are
    // run before the handle is looked up again.
    mMgr->Stop(StopParams(handles[5], true));
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(mMgr->GetCutscene(handles[5]), nullptr);
    EXPECT_FALSE(mMgr->IsPrepared(handles[5]));
    EXPECT_FLOAT_EQ(mMgr->GetSpeed(handles[5]), 1.0f) << "an unknown handle has the default speed";
    // The table was full, so the slot freed above is the only one this call can receive.
    const CutsceneHandle again = mMgr->Prepare(&params);
    ASSERT_NE(again, kNoCutsceneHandle);
    EXPECT_NE(again, handles[5]) << "the slot is reused with a new serial";
    EXPECT_EQ(mMgr->GetCutscene(handles[5]), nullptr);
    mMgr->Stop(StopParams(handles[5], true));
    EXPECT_NE(mMgr->GetCutscene(again), nullptr) << "the stale handle stopped nothing";
}

TEST_F(ANCutsceneTest, ResourcesOtherThanCutscenesAreRefused)
{
    ASSERT_NE(LoadCutScene({0.0f}), nullptr);
    CutscenePlayParams params = PlayParams();
    // The other parameters stay valid, so the refusal can only come from the resource handle.
    params.mhResource = kNoResourceHandle;
    EXPECT_EQ(mMgr->Prepare(&params), kNoCutsceneHandle);
    EXPECT_EQ(mMgr->Play(nullptr), kNoCutsceneHandle);
    EXPECT_EQ(mMgr->ExecuteSkipData(&params), 0);
    EXPECT_EQ(mMgr->GetActiveCount(), 0u);
}

TEST_F(ANCutsceneTest, PlayStartsAtOnceOnlyWhenTheFirstChunksAreInMemory)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f}), nullptr);
    CutscenePlayParams params = PlayParams();
    EXPECT_EQ(mMgr->Play(&params), kNoCutsceneHandle) << "chunk 1 starts within the window and is not read";
    Frame(kStep);
    EXPECT_EQ(mMgr->GetActiveCount() + mMgr->GetEndingCount(), 0u);
    // A refused Play must not leave a read request behind on the chunk it lacked.
    EXPECT_EQ(mpCutScene->GetChunks()[1].miRequests.load(), 0);

    // The test asks for chunk 1 itself. The same parameters then succeed, which shows that the
    // missing chunk was the only obstacle.
    mpCutScene->RequestChunk(1);
    Refresh();
    const CutsceneHandle handle = mMgr->Play(&params);
    ASSERT_NE(handle, kNoCutsceneHandle);
    EXPECT_EQ(mMgr->GetCutscene(handle)->GetState(), ANCutScene::kStatePlaying);
    mpCutScene->RemoveChunk(1);
}

TEST_F(ANCutsceneTest, AStopDuringTheUpdateTakesEffectWhenTheUpdateEnds)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle handle = Started();
    ANCutScene* cutscene = mMgr->GetCutscene(handle);
    // Messages sent while starting are dropped, so the comparison at the end sees only what the
    // stop sends.
    mMessages.clear();
    mMgr->Update(kStep);
    mMgr->Stop(StopParams(handle, false));
    mMgr->SetSpeed(handle, 3.0f);
    EXPECT_EQ(cutscene->GetState(), ANCutScene::kStatePlaying);
    EXPECT_FLOAT_EQ(cutscene->GetSpeed(), 1.0f);
    EXPECT_TRUE(mMessages.empty());
    mMgr->PostUpdate();
    EXPECT_EQ(Ids(), std::vector<unsigned int>{ANCutScene::kMsgEnd});
    EXPECT_EQ(mMgr->GetActiveCount(), 0u);
}

TEST_F(ANCutsceneTest, QueriesDuringTheUpdateAnswerZeroWhileAnotherThreadHoldsTheLock)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    CutscenePlayParams params = PlayParams();
    const CutsceneHandle handle = mMgr->Prepare(&params);
    Refresh();
    Frame(kStep);
    ASSERT_TRUE(mMgr->IsPrepared(handle));

    mMgr->Update(kStep);
    // The first gate proves that the other thread has the lock before the queries run; the second
    // keeps it there until they are done. Without the first, a query could get in early and give
    // its normal answer.
    Gate held;
    Gate release;
    std::thread holder([&] {
        BUScopedLock lock(mMgr->GetLock());
        held.Open();
        release.Wait();
    });
    held.Wait();
    // The cutscene was prepared a moment ago, so during the update false can also mean that the
    // lock was busy. Likewise a speed of 0 differs from the 1.0 given for an unknown handle.
    EXPECT_FALSE(mMgr->IsPrepared(handle));
    EXPECT_FLOAT_EQ(mMgr->GetTime(handle), 0.0f);
    EXPECT_FLOAT_EQ(mMgr->GetSpeed(handle), 0.0f);
    release.Open();
    // Joining guarantees that the lock has been released before the next query tries it.
    holder.join();
    EXPECT_TRUE(mMgr->IsPrepared(handle)) << "a free lock is taken";
    mMgr->PostUpdate();
}

TEST_F(ANCutsceneTest, RepeatedStopsKeepTheListsConsistent)
{
    ASSERT_NE(LoadCutScene({0.0f, 1.0f, 2.0f, 3.0f}), nullptr);
    const CutsceneHandle first = Started();
    CutscenePlayParams params = PlayParams();
    const CutsceneHandle second = mMgr->Prepare(&params);
    ASSERT_EQ(mMgr->GetActiveCount(), 2u);
    mMessages.clear();

    mMgr->Stop(StopParams(first, false));
    mMgr->Stop(StopParams(first, false));
    // The sum counts the cutscene wherever the stop put it: a second stop must neither lose it nor
    // list it twice.
    EXPECT_EQ(mMgr->GetActiveCount() + mMgr->GetEndingCount(), 2u);
    mMgr->StopAll();
    mMgr->Stop(StopParams(second, true));
    EXPECT_EQ(mMgr->GetActiveCount(), 0u);
    // Four stop calls reach two cutscenes, yet each reports its end once.
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{ANCutScene::kMsgEnd, ANCutScene::kMsgEnd})) << "one 22 each";
    for (int i = 0; i < 3; ++i)
        Frame(kStep);
    EXPECT_EQ(mMgr->GetEndingCount(), 0u);
    EXPECT_EQ(mLogic->PostedIds().size(), 2u);
}

TEST_F(ANCutsceneTest, SkipDataDuringTheUpdateIsAcceptedAndAppliedAtTheEnd)
{
    ASSERT_NE(LoadCutScene({0.0f}), nullptr);
    CutscenePlayParams params = PlayParams();
    const int32_t references = mpCutScene->GetRefCount();
    mMgr->Update(kStep);
    // The 1 means accepted, not done: the request is still waiting for PostUpdate.
    EXPECT_EQ(mMgr->ExecuteSkipData(&params), 1);
    EXPECT_EQ(mpCutScene->GetRefCount(), references) << "the check's reference is not kept";
    mMgr->PostUpdate();
    EXPECT_EQ(mpCutScene->GetRefCount(), references);
    EXPECT_EQ(mMgr->GetActiveCount(), 0u);
}

TEST_F(ANCutsceneTest, RequestsBeyondTheQueueAreDroppedAndAPreparedOneIsFreed)
{
    ASSERT_NE(LoadCutScene({0.0f}), nullptr);
    mpCutScene->ClearFlags(RZResource::kFlagDataInMemory);
    CutscenePlayParams params = PlayParams();
    mMgr->Update(kStep);
    // Each SetSpeed takes one queue entry, so the loop fills the queue and the Prepare that
    // follows finds no room.
    for (uint32_t i = 0; i < ANCutsceneMgr::kOperations; ++i)
        mMgr->SetSpeed(0, 1.0f);
    EXPECT_EQ(mMgr->Prepare(&params), kNoCutsceneHandle);
    mMgr->PostUpdate();
    EXPECT_EQ(mMgr->GetActiveCount() + mMgr->GetEndingCount(), 0u);
    EXPECT_NE(mMgr->Prepare(&params), kNoCutsceneHandle) << "its handle was given back";
}

} // namespace

} // namespace ANCutsceneMgrTest_cpp
