/*
 * Drives a StreamingCheckTrigger frame by frame against recording objects that play the streaming
 * manager, the loading screen and the listener of its action list. Start() delivers the start
 * action, Frame() then steps the trigger, and the trigger's questions to the manager are answered
 * from mbReady. What comes back is read from three places: muiFired for the list, mActivated for
 * the activation request, and the message log for the loading screen. The manager is reached
 * through a static handle, so SetUp sets it and TearDown clears it.
 */
#include "Gamelogic/BaseGameplay/Streaming/StreamingCheckTrigger.h"

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "StreamingObjFixture.h"

namespace StreamingCheckTriggerTest_cpp {

namespace {

using SCT = StreamingCheckTrigger;
using LSM = LevelStreamingManager;

constexpr uint32_t kListenerName = 0x104;
constexpr uint32_t kReadyAction = 0xFEED;
constexpr uint32_t kSection = 60;

// The trigger against a streaming manager that answers the current section
// and whether it is streamed in as the test says.
class StreamingCheckTriggerTest : public StreamingObjFixture {
protected:
    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        GOGameObj* streaming = Recorder("streaming", 0x1F0);
        LSM::smhLevelStreamingManager = streaming->GetHandle();
        Logic(streaming)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == LSM::kMsgGetCurrentSection)
                *static_cast<uint32_t*>(data) = kSection;
            // The answer travels back in the message data, not in the return value, which is 1 for
            // whatever message arrives.
            if (id == LSM::kMsgIsSectionPrepared) {
                auto* query = static_cast<LSM::SectionAnswer_MsgData*>(data);
                mAsked.push_back(query->muiSection);
                query->mucAnswer = mbReady ? 1 : 0;
            }
            if (id == LSM::kMsgActivateOnRequest)
                mActivated.push_back(*static_cast<uint32_t*>(data));
            return 1u;
        };
        // LogMessage skips objects without a name, so the loading screen has to be a named
        // recorder for Count() to find its messages.
        Recorder("loading", SCT::kLoadingScreenName);
        GOGameObj* listener = Recorder("listener", kListenerName);
        Logic(listener)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            if (id == TriggerUtil::kMsgDoAction)
                ++muiFired;
            return 1u;
        };
    }

    void TearDown() override
    {
        LSM::smhLevelStreamingManager = kNoGameObjHandle;
        StreamingObjFixture::TearDown();
    }

    GOGameObj* Trigger(uint32_t showLoading)
    {
        // 20 bytes are five words: three of header and two for the flag and the link to the list,
        // whose elements are appended behind them.
        ArgsRecord record(0x5C7, 20);
        record.U32(SCT::kLoadingScreenOffset, showLoading)
            .Actions(SCT::kReadyListOffset, {{kListenerName, kReadyAction}});
        // Make hands on a raw pointer into the record's words, so the record is kept in a member
        // that outlives this call.
        mRecord = record;
        GOGameObj* trigger = Make("StreamingCheckTrigger", mRecord, 0x5C7, "trigger");
        // Drops what construction logged, and the log of an earlier pass, so that counts start at
        // zero for this trigger.
        mLog.clear();
        return trigger;
    }

    static void Start(GOGameObj* trigger)
    {
        // A bare action record of one header: its size of 12 bytes, the action type and a 1, as
        // ArgsRecord::Actions writes them. The context merely points at this local array.
        uint32_t action[3] = {12, SCT::kActionStart, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(action);
        Send(trigger, TriggerUtil::kMsgDoAction, &context);
    }

    static bool IsOn(GOGameObj* object) { return GLAPIGameObj::IsActive(object->GetHandle(), nullptr); }

    ArgsRecord mRecord{0, 12};
    bool mbReady = false;
    uint32_t muiFired = 0;
    std::vector<uint32_t> mAsked;
    std::vector<uint32_t> mActivated;
};

TEST_F(StreamingCheckTriggerTest, InitLeavesItIdleNeverPausedAndInTheRespawnGroup)
{
    GOGameObj* trigger = Trigger(1);
    EXPECT_FALSE(IsOn(trigger));
    EXPECT_EQ(GLAPIGameObj::GetPackagePausableMask(trigger->GetHandle(), nullptr), SCT::kNeverPaused);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(trigger->GetHandle(), nullptr) & SCT::kGroupRespawnPreparation, 0u);
    Frame(trigger, 0.1f);
    EXPECT_EQ(CurrentState(trigger), SCT::kNoState);
    EXPECT_TRUE(mAsked.empty());
}

TEST_F(StreamingCheckTriggerTest, StreamedSectionFiresInTheSameFrameWithoutTheLoadingScreen)
{
    GOGameObj* trigger = Trigger(1);
    mbReady = true;
    Start(trigger);
    EXPECT_TRUE(IsOn(trigger));
    Frame(trigger, 0.1f);
    EXPECT_EQ(muiFired, 1u);
    EXPECT_EQ(mActivated, std::vector<uint32_t>{kSection});
    // The flag is set here, so a count of zero shows that a section already streamed in skips the
    // screen.
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgActivate)), 0u);
    EXPECT_EQ(CurrentState(trigger), SCT::kNoState);
    EXPECT_FALSE(IsOn(trigger));
    Frame(trigger, 0.1f);
    EXPECT_EQ(muiFired, 1u);
}

// The loading screen shows only with the flag; the list fires in the frame
// the section becomes ready, and the screen goes when the state is left.
TEST_F(StreamingCheckTriggerTest, WaitsForTheSectionBehindTheLoadingScreen)
{
    // The flag doubles as the expected message count: 1 means one activate and one deactivate, 0
    // means neither.
    for (uint32_t flag : {1u, 0u}) {
        mbReady = false;
        muiFired = 0;
        mActivated.clear();
        GOGameObj* trigger = Trigger(flag);
        Start(trigger);
        Frame(trigger, 0.1f);
        // A second waiting frame shows that the screen is requested on entering the wait and not
        // again per frame.
        Frame(trigger, 0.1f);
        EXPECT_EQ(muiFired, 0u);
        EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgActivate)), flag);
        EXPECT_EQ(mAsked.back(), kSection);
        mbReady = true;
        Frame(trigger, 0.1f);
        EXPECT_EQ(muiFired, 1u) << flag;
        EXPECT_EQ(mActivated, std::vector<uint32_t>{kSection});
        Frame(trigger, 0.1f);
        EXPECT_EQ(muiFired, 1u);
        EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgDeActivate)), flag);
        EXPECT_EQ(CurrentState(trigger), SCT::kNoState);
    }
}

TEST_F(StreamingCheckTriggerTest, RespawnCancelsTheWaitWithoutFiring)
{
    GOGameObj* trigger = Trigger(1);
    Start(trigger);
    Frame(trigger, 0.1f);
    Send(trigger, SCT::kMsgRespawnPreparation, nullptr);
    EXPECT_FALSE(IsOn(trigger));
    // Were the trigger still waiting, a ready section would now make it fire.
    mbReady = true;
    Frame(trigger, 0.1f);
    Frame(trigger, 0.1f);
    EXPECT_EQ(muiFired, 0u);
    EXPECT_TRUE(mActivated.empty());
    EXPECT_EQ(CurrentState(trigger), SCT::kNoState);
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgDeActivate)), 1u);
}

} // namespace

} // namespace StreamingCheckTriggerTest_cpp
