/*
 * Drives InteractiveLookAt frame by frame against replaced engine tables and checks its states,
 * prompt messages, exclusive point of interest, override camera and fired actions. A test makes
 * the object with LookAt, sends it start and stop records through Fire, sets the button with
 * Interact, and reads one state digit per frame from Run. Records and button input have to be set
 * before the Run that should see them. In the digits, 0 is waiting, 1 is showing the prompt and 2
 * is applying the look.
 */
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Camera/InteractiveLookAt.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "MomentRig.h"

namespace InteractiveLookAtTest_cpp {

namespace {

constexpr uint32_t kTargetName = 0x7A26E701;

// The start action: the point-of-interest fields, then duration and the
// override camera.
struct StartAction {
    BaseArgs header;
    uint32_t muiObject;
    uint32_t muiBone;
    float mfFov;
    float mfFovBlendIn;
    float mfFovBlendOut;
    float mfPanSpeed;
    float mfLockTime;
    uint32_t muiExclusive;
    float mfMaxDistance;
    uint32_t muiInstant;
    float mfVerticalFraming;
    uint32_t muiAdapt;
    uint32_t muiCurve;
    uint32_t muiKeepSelector;
    uint32_t muiKeepHeroStates;
    float mfDuration;
    uint32_t muiOverrideCamera;
};
// Holds the record to the layout the game code reads. It checks the offset of the last field, so
// inserting or removing a field fails to compile, while swapping two earlier fields of equal size
// does not.
static_assert(offsetof(StartAction, muiOverrideCamera) == InteractiveLookAt::kActionFieldOverrideCamera);

struct StopAction {
    BaseArgs header;
    uint32_t muiStopNow;
};

class InteractiveLookAtTest : public MomentRig {
protected:
    // The base rig goes first, because the objects and the hero's logic used below come from it.
    // The two smhMyHandle values are statics that outlive a fixture, so they are set here instead
    // of being taken as they were left.
    void SetUp() override
    {
        MomentRig::SetUp();
        InteractiveLookAt::smhMyHandle = kNoGameObjHandle;
        gpAPIInput->GetInputMask = [] { return 0u; };
        mPrompt = Traced("Prompt", GAMEOBJ_BASE, InteractiveLookAt::kPromptObjectName);
        mButtons = Traced("Buttons", GAMEOBJ_3DOBJ, 0);
        HUDButtonPrompts::smhMyHandle = mButtons->GetHandle();
        mTarget = Point(BXVector3(0, 0, 10), kTargetName);
        // A copy of the rig's own hero handler, captured by value because this local is gone when
        // SetUp returns. The replacement calls it for every message, so the hero keeps its normal
        // answers.
        auto previous = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [this, previous](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            // The answer is read from the fixture when the message arrives, so a test can change
            // mHeroAllowsCamera between two frames and the next question gets the new value.
            if (id == InteractiveLookAt::kMsgHeroAllowsCamera && data != nullptr)
                *static_cast<uint8_t*>(data) = mHeroAllowsCamera;
            return previous(logic, id, data);
        };
    }

    // Clears the static handles before the rig takes its objects down, so that no later test finds
    // a handle to an object of this one.
    void TearDown() override
    {
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        InteractiveLookAt::smhMyHandle = kNoGameObjHandle;
        MomentRig::TearDown();
    }

    // Runs the construction steps but no frame, which is why the tests call Run once before they
    // send a start. A second call within one test makes a rival instance, as
    // SecondInstanceKillsItselfAndKeepsTheFirstsHandle needs.
    GOGameObj* LookAt()
    {
        GOGameObj* object = Object("InteractiveLookAt");
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    // Sends the record with the target as the firing object. The context and the caller's record
    // are locals, so they are valid for the receiver only while Send runs.
    void Fire(GOGameObj* lookAt, const BaseArgs& action)
    {
        ActionContext context(mTarget->GetHandle(), 0);
        context.mpAction = &action;
        Send(lookAt, BaseLogic::kMsgDoAction, &context);
    }

    // The look is exclusive (the 1 after the lock time), which is what lets the tests see it
    // through GetExclusiveObject. A duration of 0 means no time limit, and 0xFFFFFFFF as the bone,
    // curve or camera names none.
    void Start(GOGameObj* lookAt, float duration, uint32_t overrideCamera = 0xFFFFFFFFu)
    {
        StartAction action{{sizeof(StartAction), InteractiveLookAt::kActionStart, 1},
                           kTargetName, 0xFFFFFFFFu, 30.0f, 0.25f, 0.25f, 90.0f, 0.0f, 1, 50.0f, 0, 0.0f, 0,
                           0xFFFFFFFFu, 0, 1, duration, overrideCamera};
        Fire(lookAt, action.header);
    }

    void Stop(GOGameObj* lookAt, uint32_t now)
    {
        StopAction action{{sizeof(StopAction), InteractiveLookAt::kActionStop, 1}, now};
        Fire(lookAt, action.header);
    }

    // Interact held (pressed this frame when press is set) or let go.
    void Interact(bool held, bool press)
    {
        mInputs[InteractiveLookAt::kInputInteract] = held ? 1.0f : 0.0f;
        // Emptied on every call, so a press from an earlier call does not linger while the button
        // is merely held.
        mButtonsDown.clear();
        if (press)
            mButtonsDown.push_back(InteractiveLookAt::kInputInteract);
    }

    // Frames of 0.25 s; one state digit per frame.
    std::string Run(GOGameObj* lookAt, int frames)
    {
        std::string states;
        for (int i = 0; i < frames; ++i) {
            // The look-at is updated first and the manager after it, so the digit is read when
            // both have finished the frame.
            StepWith(lookAt);
            // Gives one character per state as long as the state numbers stay between 0 and 9.
            states += char('0' + CurrentState(lookAt));
        }
        return states;
    }

    GOGameObj* mPrompt = nullptr;
    GOGameObj* mButtons = nullptr;
    GOGameObj* mTarget = nullptr;
    uint8_t mHeroAllowsCamera = 1;
};

// Walks one look with a 10 s limit from start to timeout. The time runs on through the prompt and
// applying states: 2 + 2 + 8 frames are 3 s, 28 more prompt frames are 7 s, and the frame after
// that enters state 0.
TEST_F(InteractiveLookAtTest, StateMachineTrace)
{
    GOGameObj* lookAt = LookAt();
    EXPECT_EQ(Run(lookAt, 1), "0");
    Start(lookAt, 10.0f);
    // The start arrives between frames, so the very next frame is already in state 1. The second
    // frame shows that staying there does not send the prompt messages again.
    EXPECT_EQ(Run(lookAt, 2), "11");
    EXPECT_EQ(Received("Prompt", InteractiveLookAt::kMsgPromptShow), 1u);
    EXPECT_EQ(Received("Buttons", HUDButtonPrompts::kMsgSetPrompt), 1u);
    uint8_t answer = 0;
    Send(lookAt, InteractiveLookAt::kMsgIsShowingPrompt, &answer);
    EXPECT_EQ(answer, 1);

    // A state asked for in a frame's update is entered in the next frame.
    Interact(true, true);
    EXPECT_EQ(Run(lookAt, 2), "12");
    EXPECT_EQ(Received("Prompt", InteractiveLookAt::kMsgPromptHide), 1u);
    EXPECT_EQ(Received("Buttons", HUDButtonPrompts::kMsgRemovePrompt), 1u);
    EXPECT_EQ(POI().GetExclusiveObject(), mTarget->GetHandle());
    Send(lookAt, InteractiveLookAt::kMsgIsApplying, &answer);
    EXPECT_EQ(answer, 1);

    // Let go at once: read only once applying has lasted 2 s (8 frames).
    Interact(false, false);
    // The last frame of the previous Run was the first applying one. With the seven here that
    // makes 8 frames of 0.25 s, so the release counts at 2 s and the following frame is back in
    // state 1.
    EXPECT_EQ(Run(lookAt, 8), "22222221");
    EXPECT_EQ(POI().GetExclusiveObject(), kNoGameObjHandle);
    // Returning to the prompt enters state 1 anew, so the show message is sent a second time.
    EXPECT_EQ(Received("Prompt", InteractiveLookAt::kMsgPromptShow), 2u);

    // The total time (10 s, 3 s gone) runs out while the prompt shows.
    EXPECT_EQ(Run(lookAt, 29), std::string(28, '1') + "0");
    // The look-at's own copy of the point is emptied as well, not just the manager's exclusive
    // entry.
    EXPECT_EQ(As<InteractiveLookAt>(lookAt)->GetPOI().mhObject, kNoGameObjHandle);
}

TEST_F(InteractiveLookAtTest, StartOutsideWaitingIsAnsweredAndIgnored)
{
    GOGameObj* lookAt = LookAt();
    Run(lookAt, 1);
    Start(lookAt, 10.0f);
    Run(lookAt, 1);
    // The duration differs from the first start on purpose: had this record been taken over, the
    // 10 s below would have become 0.
    Start(lookAt, 0.0f);
    Run(lookAt, 1);
    EXPECT_FLOAT_EQ(As<InteractiveLookAt>(lookAt)->GetDuration(), 10.0f);
    EXPECT_EQ(Received("Prompt", InteractiveLookAt::kMsgPromptShow), 1u);
}

TEST_F(InteractiveLookAtTest, UnlimitedLookNeverTimesOutAndStopEndsItAtOnce)
{
    GOGameObj* lookAt = LookAt();
    Run(lookAt, 1);
    Start(lookAt, 0.0f);
    // Set before the first frame of the look, so that frame enters state 1 and sees the press in
    // its update, and the second enters state 2.
    Interact(true, true);
    Run(lookAt, 2);
    Interact(true, false);
    // 80 frames are 20 s, far beyond the 2 s after which a release would count. The held button
    // and the missing limit keep the look applied.
    EXPECT_EQ(Run(lookAt, 80), std::string(80, '2'));
    // Without a time limit a stop takes effect in the next frame, although the button is still
    // held and the record does not ask for an immediate stop.
    Stop(lookAt, 0);
    EXPECT_EQ(Run(lookAt, 1), "0");
    EXPECT_EQ(POI().GetExclusiveObject(), kNoGameObjHandle);
}

TEST_F(InteractiveLookAtTest, StopOfLimitedLookWaitsForRelease)
{
    GOGameObj* lookAt = LookAt();
    Run(lookAt, 1);
    Start(lookAt, 60.0f);
    Interact(true, true);
    Run(lookAt, 2);
    Interact(true, false);
    // With a limit of 60 s the same stop is only noted. The 10 frames below bring applying to 2.75
    // s, past the 2 s minimum, so it is the held button that keeps state 2.
    Stop(lookAt, 0);
    EXPECT_TRUE(As<InteractiveLookAt>(lookAt)->IsStopRequested());
    EXPECT_EQ(Run(lookAt, 10), std::string(10, '2'));
    Interact(false, false);
    // The first frame sees the release, and the second enters state 0 instead of the prompt
    // because the stop is pending.
    EXPECT_EQ(Run(lookAt, 2), "20");
}

TEST_F(InteractiveLookAtTest, OverrideCameraFollowsWhatTheHeroAllows)
{
    GOGameObj* lookAt = LookAt();
    Run(lookAt, 1);
    Start(lookAt, 0.0f, kMomentCameraName);
    Interact(true, true);
    Run(lookAt, 2);
    EXPECT_EQ(TheManager(mManager)->GetSlot(10, 0), mMomentCamera->GetHandle());
    // The hero's answer is taken again while the look is applied: a 0 removes the camera from its
    // slot in the next frame, and a 1 puts it back one frame later.
    mHeroAllowsCamera = 0;
    Interact(true, false);
    Run(lookAt, 1);
    EXPECT_EQ(TheManager(mManager)->GetSlot(10, 0), kNoGameObjHandle);
    mHeroAllowsCamera = 1;
    Run(lookAt, 1);
    EXPECT_EQ(TheManager(mManager)->GetSlot(10, 0), mMomentCamera->GetHandle());
    Stop(lookAt, 1);
    Run(lookAt, 1);
    EXPECT_EQ(TheManager(mManager)->GetSlot(10, 0), kNoGameObjHandle);
}

TEST_F(InteractiveLookAtTest, SecondInstanceKillsItselfAndKeepsTheFirstsHandle)
{
    GOGameObj* first = LookAt();
    GOGameObj* second = LookAt();
    EXPECT_EQ(InteractiveLookAt::smhMyHandle, first->GetHandle());
    EXPECT_TRUE(Killed(second));
    // Terminating the rejected instance must leave the static handle alone, since it belongs to
    // the first one. Only the owner's Terminate, further down, clears it.
    Instance(second)->Terminate();
    EXPECT_EQ(InteractiveLookAt::smhMyHandle, first->GetHandle());
    // Starts at 1 so that the 0 expected below has to be written by the handler.
    uint8_t answer = 1;
    Run(first, 1);
    Send(first, InteractiveLookAt::kMsgIsApplying, &answer);
    EXPECT_EQ(answer, 0);
    Instance(first)->Terminate();
    EXPECT_EQ(InteractiveLookAt::smhMyHandle, kNoGameObjHandle);
}

// The look-at block of the object looked at: one action fired when the
// look starts being applied and one when it stops, both at a receiver.
struct LookAtBlock {
    BaseArgs header;
    // Each offset counts from the address of the offset field itself, not from the start of the
    // block, so the block can be copied elsewhere and still be read.
    uint16_t muiStartOffset;
    uint16_t muiStartCount;
    uint16_t muiStopOffset;
    uint16_t muiStopCount;
    GLActionArgs mStart;
    GLActionArgs mStop;
    BaseArgs mStartRecord;
    BaseArgs mStopRecord;
};

TEST_F(InteractiveLookAtTest, FiresTheLookAtBlockActionsWhenApplyingStartsAndStops)
{
    constexpr uint32_t kReceiverName = 0xBEEF0001;
    constexpr uint32_t kStartActionId = 0xAAAA0001;
    constexpr uint32_t kStopActionId = 0xAAAA0002;
    GOGameObj* receiver = Traced("Receiver", GAMEOBJ_3DOBJ, kReceiverName);
    LookAtBlock block{};
    block.header = {sizeof(LookAtBlock), InteractiveLookAt::kLookAtBlockType, 1};
    // The field lies behind the 12-byte header, so an mStart at byte 20 would give 20 - 12 = 8.
    block.muiStartOffset = offsetof(LookAtBlock, mStart) - offsetof(LookAtBlock, muiStartOffset);
    block.muiStartCount = 1;
    block.muiStopOffset = offsetof(LookAtBlock, mStop) - offsetof(LookAtBlock, muiStopOffset);
    block.muiStopCount = 1;
    block.mStart.mHeader = {sizeof(GLActionArgs), 0x5, 1};
    block.mStart.muiTarget = kReceiverName;
    block.mStart.mAction.muiOffset = offsetof(LookAtBlock, mStartRecord) - offsetof(LookAtBlock, mStart.mAction);
    block.mStop = block.mStart;
    // The copied offset was measured from mStart.mAction. It has to be worked out again because
    // mStop.mAction lies at another address and leads to another record.
    block.mStop.mAction.muiOffset = offsetof(LookAtBlock, mStopRecord) - offsetof(LookAtBlock, mStop.mAction);
    block.mStartRecord = {sizeof(BaseArgs), kStartActionId, 1};
    block.mStopRecord = {sizeof(BaseArgs), kStopActionId, 1};
    // The block's copy lives in the parameter block; the tables reach it
    // through these while the test runs.
    GLParamBlock param;
    param.SetParamBlock(&block.header);
    // Static because the table functions below are lambdas without captures and cannot reach the
    // test's locals.
    static const GLParamBlock* sParam;
    static GameObjHandle sTarget;
    sParam = &param;
    sTarget = mTarget->GetHandle();
    // Replaces slots of the table the rig has already installed, so the change applies at once.
    // Only the target reports a parameter block.
    mGameObjTable.GetParamBlockCount = [](GameObjHandle object, GetObjParams*) -> unsigned int {
        return object == sTarget ? 1u : 0u;
    };
    mGameObjTable.GetParamBlock = [](GameObjHandle object, GetObjParams*, unsigned int index) -> const void* {
        return object == sTarget && index == 0 ? sParam : nullptr;
    };
    std::vector<uint32_t> actions;
    Logic(receiver)->mOnMessage = [&actions](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == TriggerUtil::kMsgDoAction && data != nullptr)
            actions.push_back(static_cast<const ActionContext*>(data)->mpAction->muiTypeId);
        return 1;
    };

    GOGameObj* lookAt = LookAt();
    Run(lookAt, 1);
    Start(lookAt, 0.0f);
    Interact(true, true);
    Run(lookAt, 2);
    // Two frames have run since the start, and the action is there once: it belongs to entering
    // the applying state, not to each frame of it.
    EXPECT_EQ(actions, std::vector<uint32_t>{kStartActionId});
    Stop(lookAt, 1);
    Run(lookAt, 1);
    EXPECT_EQ(actions, (std::vector<uint32_t>{kStartActionId, kStopActionId}));
    // param is destroyed at the end of this function while the replaced table functions stay
    // installed until TearDown, so the static must not keep pointing at it.
    sParam = nullptr;
}

} // namespace

} // namespace InteractiveLookAtTest_cpp
