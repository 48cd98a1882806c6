#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameLogic/GLPostedMessageList.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "GLLogicObjFixture.h"

namespace GLPostedDelayedMessageTest_cpp {

namespace {

class GLPostedDelayedMessageTest : public GLLogicObjFixture {
protected:
    void TearDown() override
    {
        MTThreadMgr::GetThreadData()->mpDelayedMsgList = mpSavedList;
        GLFakeLogicMgr::Discard(mList);
        GLLogicObjFixture::TearDown();
    }

    // Delayed posts of this thread go to mList, which the test walks with
    // its own lock, as the manager walks its list.
    void UseOwnList()
    {
        mpSavedList = MTThreadMgr::GetThreadData()->mpDelayedMsgList;
        MTThreadMgr::GetThreadData()->mpDelayedMsgList = &mList;
    }

    void PostDelayed(GOGameObj* sender, GameObjHandle target, uint32_t id, uint32_t frames, MsgTimeDelayTypes_e base,
                     float time, uint32_t mask = 0)
    {
        mLogicMgr->PostDelayedMessage(sender != nullptr ? Instance(sender) : nullptr, target, nullptr, id, nullptr, 0,
                                      frames, base, time, mask);
    }

    // A built object whose logic counts the messages it gets by id.
    GOGameObj* Receiver(const char* name)
    {
        GOGameObj* object = Built(name);
        Logic(object)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            mReceived.push_back(id);
            return 1u;
        };
        return object;
    }

    static uint32_t Pending(GOGameObj* object) { return object->pendingPostedMessages.load(); }

    GLPostedMessageList mList;
    BUCriticalSection mLock;
    void* mpSavedList = MTThreadMgr::GetThreadData()->mpDelayedMsgList;
    std::vector<uint32_t> mReceived;
};

TEST_F(GLPostedDelayedMessageTest, WaitsForItsFramesAndItsTimeInItsTimeBase)
{
    struct Case {
        const char* name;
        MsgTimeDelayTypes_e base;
        uint32_t frames;
        float time;
        float step;
        float scaledFrameTime;
        float timeScale;
        uint32_t deliveredAt;
    };
    const Case cases[] = {
        {"3 frames, base 0", MSG_TIME_DELAY_FRAMES_ONLY, 3, 5.0f, 0.1f, 0.1f, 1.0f, 3},
        // Clamped frame time 0.25 s under time scale 0.5: one second is 4 frames.
        {"1 s unscaled step, scale 0.5", MSG_TIME_DELAY_UNSCALED_STEP, 0, 1.0f, 0.125f, 0.0625f, 0.5f, 4},
        {"1 s step, scale 0.5", MSG_TIME_DELAY_STEP, 0, 1.0f, 0.125f, 0.0625f, 0.5f, 8},
        // Measured frame time 0.125 s under time scale 2.
        {"1 s scaled frame time, scale 2", MSG_TIME_DELAY_SCALED_FRAME_TIME, 0, 1.0f, 0.2f, 0.25f, 2.0f, 4},
        {"1 s unscaled frame time, scale 2", MSG_TIME_DELAY_UNSCALED_FRAME_TIME, 0, 1.0f, 0.2f, 0.25f, 2.0f, 8},
        {"frames outlast the time", MSG_TIME_DELAY_STEP, 6, 0.1f, 0.1f, 0.1f, 1.0f, 6},
    };
    UseOwnList();
    GOGameObj* target = Receiver("B");
    for (const Case& c : cases) {
        mReceived.clear();
        PostDelayed(nullptr, target->handle, 1, c.frames, c.base, c.time);
        uint32_t deliveredAt = 0;
        for (uint32_t frame = 1; frame <= 20 && deliveredAt == 0; ++frame) {
            GLPostedDelayedMessage::ProcessList(mList, mLock, c.step, c.scaledFrameTime, c.timeScale, frame);
            if (!mReceived.empty())
                deliveredAt = frame;
        }
        EXPECT_EQ(deliveredAt, c.deliveredAt) << c.name;
        EXPECT_EQ(mList.GetCount(), 0u) << c.name;
    }
}

// A handler that re-posts a zero-frame delayed message to itself gets it
// in the next frame, not again in the same walk.
TEST_F(GLPostedDelayedMessageTest, RepostFromAHandlerWaitsForTheNextFrame)
{
    UseOwnList();
    GOGameObj* target = Built("B");
    uint32_t deliveries = 0;
    Logic(target)->mOnMessage = [&](TestLogic&, uint32_t, void*) {
        // Bounded, so that a walk that never ends fails instead of hanging.
        if (++deliveries < 50)
            PostDelayed(target, 0x80000001, 1, 0, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
        return 1u;
    };
    PostDelayed(nullptr, target->handle, 1, 0, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
    PostDelayed(nullptr, target->handle, 2, 100, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        GLPostedDelayedMessage::ProcessList(mList, mLock, 0.1f, 0.1f, 1.0f, frame);
        EXPECT_EQ(deliveries, frame + 1);
        EXPECT_EQ(mList.GetCount(), 2u);
    }
    EXPECT_EQ(Pending(target), 1u);
}

TEST_F(GLPostedDelayedMessageTest, CancelledAndTargetZeroMessagesReleaseTheirSender)
{
    GOGameObj* sender = Built("A");
    GOGameObj* target = Receiver("B");
    PostDelayed(sender, target->handle, 1, 2, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0x1);
    PostDelayed(sender, target->handle, 2, 2, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0x6);
    PostDelayed(sender, 0, 3, 2, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f);
    EXPECT_EQ(Pending(sender), 3u);
    mLogicMgr->CancelPostedDelayedMessages(0x4);

    mLogicMgr->ProcessPostedDelayedMessages(0.1f, 0.1f, 1.0f, 1);
    // The target-0 message goes at once; the cancelled one waits until due.
    EXPECT_EQ(mLogicMgr->GetDelayedList().GetCount(), 2u);
    EXPECT_EQ(Pending(sender), 2u);
    mLogicMgr->ProcessPostedDelayedMessages(0.1f, 0.1f, 1.0f, 2);
    EXPECT_EQ(mReceived, (std::vector<uint32_t>{1}));
    EXPECT_EQ(mLogicMgr->GetDelayedList().GetCount(), 0u);
    EXPECT_EQ(Pending(sender), 0u);
}

// Threads other than the main and the loading threads have no list of
// their own: their delayed messages go to the manager's.
TEST_F(GLPostedDelayedMessageTest, PostFromAnotherThreadIsNotLost)
{
    GOGameObj* target = Receiver("B");
    std::thread other([&] { PostDelayed(nullptr, target->handle, 8, 1, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f); });
    other.join();
    EXPECT_EQ(mLogicMgr->GetDelayedList().GetCount(), 1u);
    mLogicMgr->ProcessPostedDelayedMessages(0.1f, 0.1f, 1.0f, 1);
    EXPECT_EQ(mReceived, (std::vector<uint32_t>{8}));
}

} // namespace

} // namespace GLPostedDelayedMessageTest_cpp
