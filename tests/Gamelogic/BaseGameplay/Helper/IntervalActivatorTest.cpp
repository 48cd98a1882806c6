/*
 * Drives interval activators through messages and frames of chosen length, and checks what they
 * post. A test builds the object from a list of times with targets, sends the activate message and
 * advances time; every interval whose time is reached posts to its targets, and the run then falls
 * back to idle. The posts collect in the fixture's mAllPosts, which the tests read and empty
 * between steps.
 */
#include <vector>

#include <gtest/gtest.h>

#include "../Manager/PeripheryFixture.h"
#include "Gamelogic/BaseGameplay/Helper/IntervalActivator.h"
#include "Gamelogic/BaseGameplay/Helper/PostFXIntervalActivator.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "support/TestLogicClasses.h"

namespace IntervalActivatorTest_cpp {

namespace {

using IA = IntervalActivator;

// Ids written into the interval records. SetUp names an object after each, so the posts can be
// compared with that object's handle.
constexpr uint32_t kA = 0xA0;
constexpr uint32_t kB = 0xB0;
constexpr uint32_t kC = 0xC0;

class IntervalActivatorTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        TestLogicClasses::Add("IntervalActivator", &GLInstanciate<IntervalActivator>);
        mhA = Named("a", GAMEOBJ_BASE, kA);
        mhB = Named("b", GAMEOBJ_3DOBJ, kB);
        mhC = Named("c", GAMEOBJ_BASE, kC);
    }

    // Intervals {time, targets}.
    static PeripheryArgs Intervals(const std::vector<std::pair<float, std::vector<uint32_t>>>& intervals)
    {
        // One record per interval, in the order given, because intervals due in the same frame
        // fire in record order. The time is stored as the bits of the float.
        std::vector<PeripheryArgs::Record> records;
        for (const auto& interval : intervals)
            records.push_back({20,
                               {{IA::kIntervalTime, PeripheryArgs::Bits(interval.first)}},
                               {{IA::kIntervalTargets, interval.second}}});
        return PeripheryArgs(16).Records(IA::kArgIntervals, records);
    }

    // The targets of the posts so far, in order, and forgets them.
    std::vector<GameObjHandle> Fired(uint32_t id = IA::kMsgActivate)
    {
        std::vector<GameObjHandle> targets;
        for (const Message& m : mAllPosts)
            if (m.id == id)
                targets.push_back(m.target);
        // Everything is dropped, posts with other ids too, so a later call sees only what was
        // posted since this one.
        mAllPosts.clear();
        mPosts.clear();
        return targets;
    }

    GameObjHandle mhA = kNoGameObjHandle;
    GameObjHandle mhB = kNoGameObjHandle;
    GameObjHandle mhC = kNoGameObjHandle;
};

TEST_F(IntervalActivatorTest, IntervalsFireOnceInRecordOrderWhenTheirTimeIsReached)
{
    GOGameObj* activator = BuiltManager("IntervalActivator", Intervals({{0.5f, {kB, kA}}, {0.0f, {kC}}, {0.5f, {kC}}}));
    EXPECT_EQ(As<IA>(activator)->GetIntervalCount(), 3u);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(activator->GetHandle(), nullptr) & GameManager::kGroupRespawnPreparation, 0u);
    // Before activation time doesn't count: even the interval at 0 stays silent.
    Frame(activator, 0.5f);
    EXPECT_TRUE(Fired().empty());

    // Switched off first, to show that the activate message also makes the object active again.
    GLAPIGameObj::Activate(activator->GetHandle(), nullptr, 0);
    Send(activator, IA::kMsgActivate, nullptr);
    EXPECT_TRUE(activator->IsActive());
    Frame(activator, 0.25f);
    EXPECT_EQ(Fired(), std::vector<GameObjHandle>{mhC});
    // The running time reaches 0.5, so the first and third records fire together: B and A in their
    // listed order, then C. The second, fired at 0.25, doesn't repeat.
    Frame(activator, 0.25f);
    EXPECT_EQ(Fired(), (std::vector<GameObjHandle>{mhB, mhA, mhC}));
    // The frame that fires the last interval still ends in the running state; the next one goes
    // idle.
    EXPECT_EQ(CurrentState(activator), IA::STATE_RUNNING);
    Frame(activator, 1.0f);
    EXPECT_EQ(CurrentState(activator), IA::STATE_IDLE);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(IntervalActivatorTest, ActivateRestartsAndResetsStopWithEveryIntervalArmed)
{
    GOGameObj* activator = BuiltManager("IntervalActivator", Intervals({{0.0f, {kA}}, {1.0f, {kB}}}));
    Send(activator, IA::kMsgActivate, nullptr);
    Frame(activator, 0.5f);
    EXPECT_EQ(Fired(), std::vector<GameObjHandle>{mhA});
    // Restarts a run already at 0.5. Without the restart the next frame would reach 1.0 and fire
    // B; instead the time is 0.5 again and A fires a second time.
    Send(activator, IA::kMsgActivate, nullptr);
    Frame(activator, 0.5f);
    EXPECT_FLOAT_EQ(As<IA>(activator)->GetRunningTime(), 0.5f);
    EXPECT_EQ(Fired(), std::vector<GameObjHandle>{mhA});

    for (const uint32_t reset : {IA::kMsgDeActivate, GameManager::kMsgRespawnPreparation}) {
        Send(activator, IA::kMsgActivate, nullptr);
        Frame(activator, 0.1f);
        // Discards A's post from the 0.1 frame, so the check after the reset sees only later ones.
        Fired();
        Send(activator, reset, nullptr);
        Frame(activator, 5.0f);
        EXPECT_EQ(CurrentState(activator), IA::STATE_IDLE) << reset;
        EXPECT_TRUE(Fired().empty()) << reset;
        Send(activator, IA::kMsgActivate, nullptr);
        // One long frame passes both times, so A and B fire together, A first. B missing here
        // would mean the reset had left an interval disarmed.
        Frame(activator, 5.0f);
        EXPECT_EQ(Fired(), (std::vector<GameObjHandle>{mhA, mhB})) << reset;
    }
}

TEST_F(IntervalActivatorTest, TheOverrideMessageReplacesActivateAndWithoutIntervalsTheRunEndsAtOnce)
{
    // No object is named 0x1234, yet its post is still made, with kNoGameObjHandle as the target.
    GOGameObj* activator = BuiltManager("IntervalActivator", Intervals({{0.0f, {kA, 0x1234}}}));
    uint32_t message = 0x55;
    // Without data the message changes nothing: the next run still posts kMsgActivate.
    Send(activator, IA::kMsgSetMessage, nullptr);
    Send(activator, IA::kMsgActivate, nullptr);
    Frame(activator, 0.1f);
    EXPECT_EQ(Fired(), (std::vector<GameObjHandle>{mhA, kNoGameObjHandle}));
    Send(activator, IA::kMsgSetMessage, &message);
    Send(activator, IA::kMsgActivate, nullptr);
    Frame(activator, 0.1f);
    EXPECT_EQ(Fired(message), (std::vector<GameObjHandle>{mhA, kNoGameObjHandle}));

    GOGameObj* empty = BuiltManager("IntervalActivator", PeripheryArgs(16));
    Send(empty, IA::kMsgActivate, nullptr);
    Frame(empty, 0.0f);
    Frame(empty, 0.0f);
    EXPECT_EQ(CurrentState(empty), IA::STATE_IDLE);
}

TEST_F(IntervalActivatorTest, PostEffectsHearOfTheSecondCameraOrTheCurrentOne)
{
    GOGameObj* activator = BuiltManager("PostFXIntervalActivator", Intervals({{0.0f, {kA}}, {1.0f, {kB}}}));
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = 0x111;
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = 0x222;
    Send(activator, IA::kMsgActivate, nullptr);
    Frame(activator, 0.5f);
    // Cleared between the two intervals: the first fired at 0.5 with 0x222, the second fires at
    // 1.0 and must carry 0x111. The camera is therefore chosen when an interval fires, not when
    // the run starts.
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kNoGameObjHandle;
    Frame(activator, 0.5f);
    std::vector<PostFXIntervalActivator::InitPostFx_MsgData> payloads;
    // Reads mAllPosts directly, since Fired keeps the targets alone and would lose the payloads.
    for (const Message& m : mAllPosts)
        if (m.id == PostFXIntervalActivator::kMsgInitPostFx)
            payloads.push_back(Payload<PostFXIntervalActivator::InitPostFx_MsgData>(m));
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0].mhCamera, 0x222u);
    EXPECT_EQ(payloads[1].mhCamera, 0x111u);
    EXPECT_EQ(payloads[1].mfValue, -1.0f);
}

} // namespace

} // namespace IntervalActivatorTest_cpp
