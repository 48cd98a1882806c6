/*
 * Checks how messages are queued, copied, cancelled and delivered. PostMessage puts a message in
 * the list of a flush phase, which ProcessPostedMessages empties; PostDelayedMessage puts it in a
 * delayed list, which ProcessPostedDelayedMessages works through with the frame's times and
 * number. The helpers fill in the arguments that most tests leave alone, and Ids turns a list into
 * the message ids in list order. Apart from the id, tests tell messages apart by payload, query
 * record or cancel mask.
 */
#include <cstdint>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "GLFakeEngine.h"

namespace GLLogicMgrPostTest_cpp {

namespace {

class GLLogicMgrPostTest : public GLFakeEngine {
protected:
    // Follows mpNext from the head and changes nothing, so a list can be read again later.
    std::vector<uint32_t> Ids(const GLPostedMessageList& list) const
    {
        std::vector<uint32_t> ids;
        for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext)
            ids.push_back(it->muiId);
        return ids;
    }

    void Post(uint32_t id, EngineStates_e phase)
    {
        mLogicMgr->PostMessage(nullptr, 0x10001, nullptr, id, nullptr, 0, phase);
    }

    // mask holds the bits by which the message can be cancelled; with the default of 0 it shares
    // none with a cancel call.
    void PostDelayed(uint32_t id, uint32_t frames, MsgTimeDelayTypes_e base, float time, uint32_t mask = 0,
                     GameObjHandle target = 0x10001)
    {
        mLogicMgr->PostDelayedMessage(nullptr, target, nullptr, id, nullptr, 0, frames, base, time, mask);
    }
};

TEST_F(GLLogicMgrPostTest, CurrentPhaseFollowsTheFlushes)
{
    // Before the first flush the current phase is 0, so message 1 goes into list 0 and leaves with
    // the flush below. That flush makes phase 1 current, which is where message 2 lands.
    Post(1, ENGINE_STATE_CURRENT_PHASE);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    Post(2, ENGINE_STATE_CURRENT_PHASE);
    Post(3, ENGINE_STATE_FLUSH_PHASE_2);
    EXPECT_TRUE(Ids(mLogicMgr->GetPhaseList(0)).empty());
    EXPECT_EQ(Ids(mLogicMgr->GetPhaseList(1)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Ids(mLogicMgr->GetPhaseList(2)), (std::vector<uint32_t>{3}));
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    // After the last of the three phases the count starts again at phase 0.
    EXPECT_EQ(mLogicMgr->GetNextPhase(), ENGINE_STATE_FLUSH_PHASE_0);
    // A phase word that is no flush point means the next flush.
    Post(4, ENGINE_STATE_GAMEOBJ);
    EXPECT_EQ(Ids(mLogicMgr->GetPhaseList(0)), (std::vector<uint32_t>{4}));
}

TEST_F(GLLogicMgrPostTest, PayloadIsCopiedUnlessItsLengthIsZero)
{
    uint32_t payload[3] = {7, 8, 9};
    mLogicMgr->PostMessage(nullptr, 0x10001, nullptr, 1, payload, sizeof(payload), ENGINE_STATE_FLUSH_PHASE_0);
    // With length 0 the pointer itself is stored, so what it points to must outlive the message.
    mLogicMgr->PostMessage(nullptr, 0x10001, nullptr, 2, payload, 0, ENGINE_STATE_FLUSH_PHASE_0);
    // Changed after posting: the copy must still read 7.
    payload[0] = 100;
    const GLPostedMessage* copied = mLogicMgr->GetPhaseList(0).GetHead();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->mpPayload, payload);
    EXPECT_EQ(static_cast<const uint32_t*>(copied->mpPayload)[0], 7u);
    EXPECT_EQ(copied->mpQuery, nullptr);
    EXPECT_EQ(copied->mpNext->mpPayload, payload);
}

TEST_F(GLLogicMgrPostTest, QueryRecordIsCopiedAndThePayloadAfterItStaysAligned)
{
    GetObjParams query;
    query.muiFlags = 0x1001;
    query.mfRadius = 10.0f;
    // The payload is made of pointers, so it has to start on an aligned address whatever the size
    // of the query record stored ahead of it.
    void* pointers[2] = {this, &query};
    mLogicMgr->PostMessage(nullptr, 0x80000002, &query, 5, pointers, sizeof(pointers), ENGINE_STATE_FLUSH_PHASE_1);
    // The stored record must keep 0x1001 although the caller reuses its own.
    query.muiFlags = 0;
    const GLPostedMessage* message = mLogicMgr->GetPhaseList(1).GetHead();
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->mpQuery, nullptr);
    EXPECT_EQ(message->mpQuery->muiFlags, 0x1001u);
    EXPECT_EQ(message->mpQuery->mfRadius, 10.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(message->mpPayload) % 16, 0u);
    EXPECT_EQ(std::memcmp(message->mpPayload, pointers, sizeof(pointers)), 0);
}

TEST_F(GLLogicMgrPostTest, PostingFromOtherThreadsLosesNothing)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Holds the threads until all four are ready, so that their posts really overlap.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kEach; ++i) {
                // Gives 2000 different values, 0 to 1999: thread 2 at i = 3 posts 1003. The
                // variable is gone after the round, so the message needs its own copy.
                const uint32_t value = static_cast<uint32_t>(t * kEach + i);
                mLogicMgr->PostMessage(nullptr, 0x10001, nullptr, 161, const_cast<uint32_t*>(&value), sizeof(value),
                                       ENGINE_STATE_CURRENT_PHASE);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const GLPostedMessageList& list = mLogicMgr->GetPhaseList(0);
    EXPECT_EQ(list.GetCount(), static_cast<uint32_t>(kThreads * kEach));
    // A count of 2000 together with 2000 values seen means that no message was lost or posted
    // twice.
    std::vector<bool> seen(kThreads * kEach, false);
    for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext)
        seen[*static_cast<uint32_t*>(it->mpPayload)] = true;
    for (bool s : seen)
        EXPECT_TRUE(s);
    // Flushed after the payloads have been read, because this empties the list.
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GLLogicMgrPostTest, DelayedMessagesGoToTheCallingThreadsList)
{
    PostDelayed(1, 3, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
    GLPostedMessageList packageList;
    std::thread loader([&] {
        // The thread's own data names the list for its delayed messages; where it is not set, as
        // in the test's thread, they go to the manager's list.
        MTThreadMgr::GetThreadData()->mpDelayedMsgList = &packageList;
        PostDelayed(2, 1, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
        // packageList belongs to the test, so the thread's data must not keep pointing at it.
        MTThreadMgr::GetThreadData()->mpDelayedMsgList = nullptr;
    });
    loader.join();
    EXPECT_EQ(Ids(mLogicMgr->GetDelayedList()), (std::vector<uint32_t>{1}));
    ASSERT_EQ(Ids(packageList), (std::vector<uint32_t>{2}));

    // The package hands its message over once it is post-initialised.
    auto* handed = static_cast<GLPostedDelayedMessage*>(packageList.PopFront());
    EXPECT_EQ(handed->muiDueFrame, 1u);
    EXPECT_EQ(handed->muiPostFrame, 0u);
    mLogicMgr->PostDelayedMessage(handed);
    EXPECT_EQ(Ids(mLogicMgr->GetDelayedList()), (std::vector<uint32_t>{1, 2}));
    GLFakeLogicMgr::Discard(packageList);
}

TEST_F(GLLogicMgrPostTest, DelayedMessageWaitsForItsFramesAndItsTime)
{
    // Clamped frame time 0.25 s and measured frame time 0.125 s under time
    // scale 0.5: step 0.125, scaled frame time 0.0625.
    const float step = 0.125f;
    const float scaledFrameTime = 0.0625f;
    const float timeScale = 0.5f;
    struct Case {
        MsgTimeDelayTypes_e base;
        uint32_t frames;
        uint32_t deliveredAt;
    };
    // The delay is 1 second. Step: 1 / 0.125 = 8 frames. Scaled frame time: 1 / 0.0625 = 16. The
    // unscaled bases divide by 0.5 first, giving 0.25 (4 frames) and 0.125 (8 frames). In the last
    // case the time is up at frame 4, but the 6 frames are not, so both conditions must hold. The
    // frames-only case ignores the second.
    const Case cases[] = {
        {MSG_TIME_DELAY_FRAMES_ONLY, 3, 3},         {MSG_TIME_DELAY_STEP, 0, 8},
        {MSG_TIME_DELAY_SCALED_FRAME_TIME, 0, 16},  {MSG_TIME_DELAY_UNSCALED_STEP, 0, 4},
        {MSG_TIME_DELAY_UNSCALED_FRAME_TIME, 0, 8}, {MSG_TIME_DELAY_UNSCALED_STEP, 6, 6},
    };
    for (const Case& c : cases) {
        PostDelayed(1, c.frames, c.base, 1.0f);
        uint32_t deliveredAt = 0;
        // The limit of 20 lies above the longest case, 16; a message that stays longer leaves
        // deliveredAt at 0 and the check fails.
        for (uint32_t frame = 1; frame <= 20 && deliveredAt == 0; ++frame) {
            mLogicMgr->ProcessPostedDelayedMessages(step, scaledFrameTime, timeScale, frame);
            if (mLogicMgr->GetDelayedList().GetCount() == 0)
                deliveredAt = frame;
        }
        EXPECT_EQ(deliveredAt, c.deliveredAt) << "time base " << c.base << ", " << c.frames << " frames";
    }
}

TEST_F(GLLogicMgrPostTest, CancelMarksOnlySharedBitsAndTargetZeroIsDropped)
{
    PostDelayed(1, 5, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0x1);
    PostDelayed(2, 5, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0x6);
    PostDelayed(3, 5, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0x0, 0);
    // 0x1 & 0x4 is 0, so message 1 stays valid; 0x6 & 0x4 is 0x4, so message 2 is marked. Marking
    // does not unlink it.
    mLogicMgr->CancelPostedDelayedMessages(0x4);
    const GLPostedMessage* first = mLogicMgr->GetDelayedList().GetHead();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsCancelled());
    EXPECT_TRUE(first->mpNext->IsCancelled());
    mLogicMgr->ProcessPostedDelayedMessages(0.1f, 0.1f, 1.0f, 1);
    // The target-0 message goes at once; the cancelled one waits until due.
    EXPECT_EQ(Ids(mLogicMgr->GetDelayedList()), (std::vector<uint32_t>{1, 2}));
    // Frame 5 is when both remaining messages are due, so the marked one leaves the list too.
    mLogicMgr->ProcessPostedDelayedMessages(0.1f, 0.1f, 1.0f, 5);
    EXPECT_TRUE(Ids(mLogicMgr->GetDelayedList()).empty());
}

} // namespace

} // namespace GLLogicMgrPostTest_cpp
