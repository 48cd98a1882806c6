/*
 * Drives the cooldown manager through messages and frames and checks its state, the static
 * cooldown record it publishes, and the question it puts to the cooldown's owner. The fixture
 * builds the manager and an owner object whose message handler records each question and answers
 * from a scripted list of durations. Expiry takes two steps: a frame that uses up the time posts a
 * message, and only a flush delivers it. Tests therefore choose between frame, flush and direct
 * send to decide what the manager has seen.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Manager/CooldownManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "PeripheryFixture.h"

namespace CooldownManagerTest_cpp {

namespace {

using CM = CooldownManager;

class CooldownManagerTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        mpManager = Manager("CooldownManager");
        mpOwner = Built("owner");
        Logic(mpOwner)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != CM::kMsgAskRepeat)
                return 0;
            auto* question = static_cast<CM::AskRepeat_MsgData*>(data);
            // The question is copied before the answer is written into it, so the recorded entry
            // keeps the values the manager sent.
            mQuestions.push_back(*question);
            // Each scripted duration answers one question. Once the list is empty the repeat flag
            // stays untouched and the cooldown ends.
            if (!mRepeats.empty()) {
                question->mbRepeat = 1;
                question->mfDuration = mRepeats.front();
                mRepeats.erase(mRepeats.begin());
            }
            return 1;
        };
    }

    void TearDown() override
    {
        PeripheryFixture::TearDown();
        // The record and the handle are static and would carry over into the next test, so they
        // are reset after the base teardown.
        CM::smCooldownData = CooldownData();
        CM::smhMyHandle = kNoGameObjHandle;
    }

    void Start(uint32_t id, float duration, uint32_t flags = 0)
    {
        CM::Start_MsgData start{id, duration, mpOwner->GetHandle(), flags};
        Send(mpManager, CM::kMsgStart, &start);
    }

    // Frames of the step until the cooldown has ended: the number run.
    int RunUntilIdle(float step, int limit = 100)
    {
        int frames = 0;
        while (frames < limit) {
            Frame(mpManager, step);
            Flush();
            ++frames;
            if (As<CM>(mpManager)->GetRunningCount() == 0)
                break;
        }
        // This extra frame lets the state machine act on the ended cooldown. It is left out of the
        // returned count.
        Frame(mpManager, step);
        return frames;
    }

    GOGameObj* mpManager = nullptr;
    GOGameObj* mpOwner = nullptr;
    std::vector<float> mRepeats;
    std::vector<CM::AskRepeat_MsgData> mQuestions;
};

TEST_F(CooldownManagerTest, OneCooldownAtATimeAndOnlyItsIdCancelsIt)
{
    EXPECT_EQ(CM::smhMyHandle, mpManager->GetHandle());
    EXPECT_NE(GLAPIGameObj::GetGroupMask(mpManager->GetHandle(), nullptr) & GameManager::kGroupRespawnPreparation, 0u);
    EXPECT_EQ(CurrentState(mpManager), CM::STATE_IDLE);
    Start(7, 1.0f);
    // Sent while 7 is running, so it is dropped: the record keeps id 7, and the time left is 1.0 -
    // 0.25 = 0.75 rather than a part of 5.
    Start(8, 5.0f);
    Frame(mpManager, 0.25f);
    EXPECT_EQ(CurrentState(mpManager), CM::STATE_ACTIVE);
    EXPECT_EQ(CM::smCooldownData.muiId, 7u);
    EXPECT_FLOAT_EQ(CM::smCooldownData.mfTimeLeft, 0.75f);
    // Entering the active state marks the window that nothing ever set.
    ASSERT_EQ(mWindowFlags.size(), 1u);
    EXPECT_TRUE(mWindowFlags[0].added);
    EXPECT_EQ(mWindowFlags[0].window, 0u);
    EXPECT_EQ(mWindowFlags[0].flags, CM::kWindowFlag);

    uint32_t other = 8;
    Send(mpManager, CM::kMsgCancel, &other);
    EXPECT_EQ(CM::smCooldownData.muiId, 7u);
    uint32_t own = 7;
    Send(mpManager, CM::kMsgCancel, &own);
    Frame(mpManager, 0.25f);
    EXPECT_EQ(CurrentState(mpManager), CM::STATE_IDLE);
    EXPECT_EQ(CM::smCooldownData.muiId, CooldownData::kNoCooldown);
    EXPECT_EQ(CM::smCooldownData.mhOwner, kNoGameObjHandle);
    ASSERT_EQ(mWindowFlags.size(), 2u);
    EXPECT_FALSE(mWindowFlags[1].added);
}

TEST_F(CooldownManagerTest, TheOwnerMayRunTheCooldownAgainWithAnotherDuration)
{
    struct Case {
        uint32_t flags;
        std::vector<float> repeats;
        int frames;
        size_t questions;
    };
    // At 0.25 a frame, 1.0 lasts 4 frames. A repeat of 2.0 adds 8, giving 12 and a second question
    // when the repeat runs out. Without the flag the owner is not asked, so its scripted repeat
    // has no effect.
    const Case cases[] = {
        {CooldownData::kFlagAskOwner, {2.0f}, 12, 2},
        {CooldownData::kFlagAskOwner, {}, 4, 1},
        {0, {2.0f}, 4, 0},
    };
    for (const Case& c : cases) {
        mRepeats = c.repeats;
        mQuestions.clear();
        Start(3, 1.0f, c.flags);
        EXPECT_EQ(RunUntilIdle(0.25f), c.frames) << c.flags << " " << c.repeats.size();
        EXPECT_EQ(CurrentState(mpManager), CM::STATE_IDLE);
        ASSERT_EQ(mQuestions.size(), c.questions);
        if (c.questions != 0) {
            EXPECT_EQ(mQuestions[0].muiId, 3u);
            EXPECT_EQ(mQuestions[0].mbRepeat, 0u);
            EXPECT_FLOAT_EQ(mQuestions[0].mfDuration, 1.0f);
            EXPECT_FLOAT_EQ(mQuestions.back().mfDuration, c.repeats.empty() ? 1.0f : c.repeats[0]);
        }
    }
}

TEST_F(CooldownManagerTest, AResetClearsItAndALateExpiryEndsNothing)
{
    Start(3, 0.25f);
    Frame(mpManager, 0.25f);
    // The time is used up and the expiry is posted, but it stays undelivered until the flush
    // below.
    ASSERT_EQ(PostedTo(mpManager->GetHandle(), CM::kMsgExpired).size(), 1u);
    // Cancelled before the expiry arrives: the expiry finds nothing to end.
    uint32_t id = 3;
    Send(mpManager, CM::kMsgCancel, &id);
    Flush();
    EXPECT_EQ(As<CM>(mpManager)->GetRunningCount(), 0u);
    uint32_t otherIndex = 1;
    Start(4, 1.0f);
    // The expiry names index 1, which is not the running cooldown's, so cooldown 4 must survive
    // it.
    Send(mpManager, CM::kMsgExpired, &otherIndex);
    EXPECT_EQ(CM::smCooldownData.muiId, 4u);

    Send(mpManager, GameManager::kMsgRespawnPreparation, nullptr);
    Frame(mpManager, 0.25f);
    EXPECT_EQ(CurrentState(mpManager), CM::STATE_IDLE);
    EXPECT_EQ(As<CM>(mpManager)->GetRunningCount(), 0u);
    EXPECT_EQ(CM::smCooldownData.muiId, CooldownData::kNoCooldown);
    // A start after the reset must be accepted, which shows that the reset left nothing occupied.
    Start(5, 1.0f);
    EXPECT_EQ(CM::smCooldownData.muiId, 5u);
}

} // namespace

} // namespace CooldownManagerTest_cpp
