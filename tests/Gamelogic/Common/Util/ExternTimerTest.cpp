/*
 * Drives a timer object through the messages it handles: a start request that hands over a heap
 * payload, the firing of its timer, and a cancel. Start builds and sends the request, and each
 * test then fires the timer, kills the target or cancels. Delivery shows in two separate places,
 * the messages the target received and the queue of posted messages, so a test can tell a direct
 * send from a post. In the firing and cancel tests the timer must also end up killed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Gamelogic/Common/Util/ExternTimer.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "UtilityObjFixture.h"

namespace ExternTimerTest_cpp {

namespace {

constexpr uint32_t kDelivered = 0x1234;
constexpr uint32_t kPayloadBytes = 12;

class ExternTimerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mTarget = Built("Target");
        mTimer = Game("ExternTimer");
    }

    // Starts the timer with a payload of kPayloadBytes bytes "abc...".
    ExternTimer::Request Start(uint32_t flags, uint32_t size)
    {
        // Allocated from the heap under the timer's own tag, because the timer takes the block
        // over; the test does not free it.
        void* payload = AllocUtil::MemAlloc(kPayloadBytes, ExternTimer::kPayloadTag, MEMALLOCTYPE_OBJECT);
        // Eleven letters and the terminating zero make exactly 12 bytes, so the copy stays inside
        // the literal.
        std::memcpy(payload, "abcdefghijk", kPayloadBytes);
        // Returned after the send, so the caller sees what the timer wrote back into the request.
        ExternTimer::Request request{flags, kDelivered, 0.5f, mTarget->GetHandle(), payload, size};
        EXPECT_EQ(Send(mTimer, ExternTimer::kMsgStart, &request), 1u);
        return request;
    }

    GOGameObj* mTarget = nullptr;
    GOGameObj* mTimer = nullptr;
};

TEST_F(ExternTimerTest, StartTakesThePayloadAndAppliesItsFlags)
{
    const ExternTimer::Request request =
        Start(ExternTimer::kFlagClearPausable | ExternTimer::kFlagAddGroupMask, kPayloadBytes);
    EXPECT_EQ(request.mpPayload, nullptr);
    EXPECT_EQ(mTimer->pausableMask, 0u);
    EXPECT_EQ(mTimer->groupMask & ExternTimer::kGroupMaskBit, ExternTimer::kGroupMaskBit);
    EXPECT_TRUE(mTimer->IsActive());
}

TEST_F(ExternTimerTest, SendsAtOnceOrPostsACopy)
{
    struct Case {
        uint32_t flags;
        uint32_t size;
        bool posted;
    };
    const Case cases[] = {{0, kPayloadBytes, false},
                          {ExternTimer::kFlagPost, kPayloadBytes, true},
                          {ExternTimer::kFlagPost, 0, true}}; // size 0: the block's own size
    // Posted messages pile up over the cases, so the expected count runs 1, then 2, and only the
    // newest entry is checked.
    size_t postedCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + c.size);
        LogicLog().clear();
        // Each case needs a new timer, since the one before it has killed itself.
        mTimer = Game("ExternTimer");
        Start(c.flags, c.size);
        EXPECT_EQ(FireTimer(mTimer, 0), GOTimer::kReplyDelete);
        EXPECT_TRUE(Killed(mTimer));
        EXPECT_EQ(Received("Target", kDelivered), c.posted ? 0u : 1u);
        if (!c.posted)
            continue;
        const std::vector<GLPostedMessage*> posted = Posted();
        ASSERT_EQ(posted.size(), ++postedCount);
        EXPECT_EQ(posted.back()->muiId, kDelivered);
        EXPECT_EQ(posted.back()->mhTarget, mTarget->GetHandle());
        EXPECT_EQ(posted.back()->muiLength, kPayloadBytes);
        // The timer and its payload go; the posted copy stays readable.
        Instance(mTimer)->Terminate();
        EXPECT_EQ(std::memcmp(posted.back()->mpPayload, "abcdefghijk", kPayloadBytes), 0);
    }
}

TEST_F(ExternTimerTest, TargetGoneDeliversNothingAndRemovesItself)
{
    Start(0, kPayloadBytes);
    // The handle is good when the timer starts and stale when it fires.
    mTarget->Kill();
    FireTimer(mTimer, 0);
    EXPECT_TRUE(Killed(mTimer));
    EXPECT_EQ(Received("Target", kDelivered), 0u);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(ExternTimerTest, CancelRemovesIt)
{
    Start(0, kPayloadBytes);
    EXPECT_EQ(Send(mTimer, ExternTimer::kMsgCancel, nullptr), 1u);
    EXPECT_TRUE(Killed(mTimer));
}

} // namespace

} // namespace ExternTimerTest_cpp
