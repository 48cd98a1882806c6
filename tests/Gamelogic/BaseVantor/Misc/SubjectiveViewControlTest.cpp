/*
 * Checks the control that plays and stops one animation cue in answer to messages. The cue is
 * looked up by name when the control is placed, and the play message then hands the found resource
 * to the engine's animation family on a layer of the control's own. The fixture swaps in its own
 * animation and resource families and records plays and stops in one list, so tests can check
 * their order as well as their contents. Messages the control does not know must reach the base
 * logic.
 */
#include "Gamelogic/BaseVantor/Misc/SubjectiveViewControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"

namespace SubjectiveViewControlTest_cpp {

namespace {

// Has to differ from kNoResourceHandle, so that a cue which was found can be told from a missing
// one.
constexpr ResourceHandle kCueResource = 0x4411;

// The animation and resource families of the test: the cue resource is
// found by its name, and plays and stops are recorded.
class SubjectiveViewControlTest : public UtilityObjFixture {
protected:
    // One record for both kinds of call; a stop has no parameters and leaves params at its
    // defaults.
    struct Call {
        GameObjHandle object;
        uint32_t layer;
        bool play;
        AnimCuePlayParams params;
    };

    // The family entries are plain function pointers, so their lambdas find the running test
    // through here.
    static SubjectiveViewControlTest*& Current()
    {
        static SubjectiveViewControlTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mAnimation = {};
        mAnimation.FillNotInit();
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            // The layer arrives in the muiNameCRC field of the cue parameters. The play parameters
            // are copied, as the caller's pointer need not stay valid after the call.
            Current()->mCalls.push_back({object, cue.muiNameCRC, true, *params});
            return 1;
        };
        mAnimation.AnimCueStop = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mCalls.push_back({object, cue.muiNameCRC, false, AnimCuePlayParams()});
        };
        mResource = {};
        mResource.FillNotInit();
        // Both type and name must match, so a control that asks for another type or name ends up
        // without the cue.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_ANIMATION_CUE && crc == SubjectiveViewControl::kCueName ? kCueResource
                                                                                                 : kNoResourceHandle;
        };
        mpPreviousAnimation = gpAPIAnimation;
        mpPreviousResource = gpAPIResource;
        gpAPIAnimation = &mAnimation;
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIAnimation = mpPreviousAnimation;
        gpAPIResource = mpPreviousResource;
        UtilityObjFixture::TearDown();
        // Reset last, since the recording lambdas go through it for as long as they can be called.
        Current() = nullptr;
    }

    std::vector<Call> mCalls;
    APIAnimation mAnimation;
    APIAnimation* mpPreviousAnimation = nullptr;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
};

TEST_F(SubjectiveViewControlTest, PlayThenStopTheCueOnItsOwnLayer)
{
    GOGameObj* control = Game("SubjectiveViewControl");
    // The resource is already resolved before a message arrives; playing only passes it on.
    EXPECT_EQ(As<SubjectiveViewControl>(control)->GetCue(), kCueResource);

    EXPECT_EQ(Send(control, SubjectiveViewControl::kMsgPlay, nullptr), 1u);
    EXPECT_EQ(Send(control, SubjectiveViewControl::kMsgStop, nullptr), 1u);

    // Exactly one record for each message: the play first, then the stop.
    ASSERT_EQ(mCalls.size(), 2u);
    const Call& play = mCalls[0];
    EXPECT_TRUE(play.play);
    EXPECT_EQ(play.object, control->GetHandle());
    EXPECT_EQ(play.layer, SubjectiveViewControl::kLayer);
    EXPECT_EQ(play.params.muiCue, kCueResource);
    EXPECT_EQ(play.params.muiFlags, 0u);
    EXPECT_EQ(play.params.mucTransition, 0u);
    // Zero transition and start times with speed and weight 1 mean the cue begins at its start, at
    // full weight and without a blend.
    EXPECT_EQ(play.params.mfTransitionTime, 0.0f);
    EXPECT_EQ(play.params.mfStartTime, 0.0f);
    EXPECT_EQ(play.params.mfSpeed, 1.0f);
    EXPECT_EQ(play.params.mfWeight, 1.0f);
    EXPECT_EQ(play.params.muiTransitionFlags, 3u);
    EXPECT_EQ(play.params.muiWord, 5u);
    EXPECT_EQ(play.params.muiBone, AnimTreeHelper::kDefaultPlayValue);
    const Call& stop = mCalls[1];
    EXPECT_FALSE(stop.play);
    EXPECT_EQ(stop.object, control->GetHandle());
    EXPECT_EQ(stop.layer, SubjectiveViewControl::kLayer);
}

TEST_F(SubjectiveViewControlTest, IgnoredMessageIsTakenAndPlaysNothing)
{
    GOGameObj* control = Game("SubjectiveViewControl");
    // The answer is 1 as for a play, so only the empty call list shows that nothing was started.
    EXPECT_EQ(Send(control, SubjectiveViewControl::kMsgIgnored, nullptr), 1u);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(SubjectiveViewControlTest, OtherMessagesGoToTheBaseLogic)
{
    GOGameObj* control = Game("SubjectiveViewControl");
    // Being killed is the base logic's doing, so Killed proves that the message was passed on.
    Send(control, BaseLogic::kMsgKillSelf, nullptr);
    EXPECT_TRUE(Killed(control));
    EXPECT_TRUE(mCalls.empty());
}

} // namespace

} // namespace SubjectiveViewControlTest_cpp
