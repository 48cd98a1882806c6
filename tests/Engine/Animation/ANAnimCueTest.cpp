// Cues playing keyframe animations from cue resources: play requests
// validated into play values, a looping cue crossing its end within one
// update, the end notification and the cue it chains, holding and stopping,
// and sync followers let go.
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "ANKFSlotFixture.h"
#include "ANMessageRecorder.h"
#include "KFStreamWriter.h"

namespace ANAnimCueTest_cpp {

namespace {

using namespace romwriter;

// Animations take ids from 0xB1 and cues from 0xC1. The transition test adds 0xB3 and 0xC4 of its
// own, so a new shared id must keep clear of those two as well.
constexpr uint32_t kRun = 0xB1;
constexpr uint32_t kJump = 0xB2;
constexpr uint32_t kRunCue = 0xC1;
constexpr uint32_t kBothCue = 0xC2;
constexpr uint32_t kJumpCue = 0xC3;
constexpr uint32_t kTree = 0x7E;
// NaN compares false with every bound, so a plain clamp could let it through. The tables use it to
// show that the validators fall back to a default instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bone 0 moves along x at one unit a second for two seconds.
std::vector<uint8_t> Linear()
{
    // Since x equals the time in seconds, a test can read the sampled time off bone 0: a pose
    // taken at 0.2 s has x = 0.2.
    KFStreamWriter w;
    w.Frame(0.0f, 1).Bone0(0, 0x1 | 0x2 | 0x4).F32x({0, 0, 0}).F32x({2, 0, 0}).U8(20);
    w.Align(4).EndRecord(2.0f);
    return w.Bytes();
}

class ANAnimCueTest : public ANKFSlotTest {
protected:
    void SetUp() override
    {
        ANKFSlotTest::SetUp();
        // Both animations share one stream and one duration, so poses cannot tell them apart.
        // Tests that care which one plays compare the resource pointers.
        mpRun = LoadAnim(kRun, Linear(), 2.0f);
        mpJump = LoadAnim(kJump, Linear(), 2.0f);
        mpRunCue = LoadCue(kRunCue, {{kRun, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
        // With two entries that both refuse to play twice running, ruling out the one just played
        // leaves a single candidate. That makes the choice at each loop predictable.
        mpBothCue = LoadCue(kBothCue, {{kRun, RZAnimationCue::kKindSkeletal, 0.5f, RZAnimationCue::kFlagNotTwice},
                                       {kJump, RZAnimationCue::kKindSkeletal, 0.5f, RZAnimationCue::kFlagNotTwice}});
        mpJumpCue = LoadCue(kJumpCue, {{kJump, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
    }

    void TearDown() override
    {
        mCue.Stop(mHandler, true);
        // mCue is a fixture member and outlives TearDown, so the pointer is cleared once its
        // reference is released and cannot refer to a resource that has gone.
        if (mCue.mpCueResource != nullptr)
            mCue.mpCueResource->Release();
        mCue.mpCueResource = nullptr;
        // Resolved entries go back while their animations are still there.
        for (RZAnimationCue* cue : {mpRunCue, mpBothCue, mpJumpCue})
            cue->UnresolveCRC();
        ANKFSlotTest::TearDown();
    }

    AnimCuePlayParams Request(const RZResource* cue, uint32_t flags = 0)
    {
        AnimCuePlayParams params;
        params.muiCue = cue->GetHandle();
        params.muiFlags = flags;
        return params;
    }

    // Hands back the result of Play, which the tests expect to be 1 when a cue started and 0 when
    // the request was refused.
    int PlayRequest(const AnimCuePlayParams& params) { return mCue.Play(mHandler, nullptr, &params, 1, true); }

    // One update of the cue by dt; the node's state after it.
    uint8_t Step(float dt)
    {
        // The node is rebuilt for each step so that no state, job or time from the previous update
        // can satisfy a check by accident. mPose is shared between steps and holds what was
        // sampled last.
        mNode = ANUpdateNode();
        mNode.mfTimeStep = dt;
        mNode.mfWeight = 1.0f;
        mNode.mfMoveWeight = 1.0f;
        mNode.muiUpdateFlags = ANUpdateNode::kUpdateEvents;
        mNode.mpBuffer = mPose.Get();
        mCue.Update(mHandler, mUpdate, mNode, ANUpdateNode::kStateNeeded, true);
        return mNode.mucState;
    }

    RZHAnim* mpRun = nullptr;
    RZHAnim* mpJump = nullptr;
    RZAnimationCue* mpRunCue = nullptr;
    RZAnimationCue* mpBothCue = nullptr;
    RZAnimationCue* mpJumpCue = nullptr;
    ANAnimCue mCue;
    WorkBufferScope mWork{256 * 1024};
    ANTreeUpdate mUpdate{0.0f, nullptr};
    ANUpdateNode mNode;
};

TEST(ANValidationTest, ValuesAreCheckedAndClamped)
{
    // The fallback passed below is 7, outside the factor's range of 0 to 1, so a result of 7 can
    // only come from the fallback and not from clamping.
    struct Case {
        float x;
        float speed;
        float factor;
    };
    // Speed is bounded only from below, so 1.5 stays 1.5, while a factor of 1.5 becomes 1.
    // Infinity counts as invalid like NaN: it yields the fallback, not the upper bound.
    const Case cases[] = {{1.5f, 1.5f, 1.0f},  {-0.2f, 0.0f, 0.0f}, {kNaN, 7.0f, 7.0f},
                          {0.0f, 0.0f, 0.0f},  {0.5f, 0.5f, 0.5f},  {std::numeric_limits<float>::infinity(), 7.0f, 7.0f},
                          {-1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(ANValidation::ValidateSpeed(c.x, 7.0f), c.speed) << c.x;
        EXPECT_EQ(ANValidation::ValidateAdditiveFactor(c.x, 7.0f), c.factor) << c.x;
    }
    // Looping and holding exclude each other at the end of an animation. When both are asked for,
    // the loop wins and the hold bit is dropped.
    EXPECT_EQ(ANValidation::ValidateAnimFlags(AnimCueParams::kLoop | AnimCueParams::kHold), AnimCueParams::kLoop);
    EXPECT_EQ(ANValidation::ValidateAnimFlags(AnimCueParams::kHold), AnimCueParams::kHold);
}

TEST_F(ANAnimCueTest, PlayRequestsAreValidatedIntoPlayValues)
{
    struct Case {
        float weight;
        float speed;
        float start;
        uint32_t flags;
        float wantWeight;
        float wantSpeed;
        float wantStart;
    };
    // Start times are worked out against the 2 s animation: a ratio of 0.5 becomes 1.0 s, 3.0 s is
    // capped at 2.0 and a negative ratio becomes 0. NaN in all three fields gives weight 1, speed
    // 1 and start 0.
    const Case cases[] = {
        {1.5f, 1.0f, 0.0f, 0, 1.0f, 1.0f, 0.0f},
        {-0.2f, -1.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f},
        {kNaN, kNaN, kNaN, 0, 1.0f, 1.0f, 0.0f},
        {1.0f, 2.0f, 0.5f, AnimCueParams::kStartRatio, 1.0f, 2.0f, 1.0f},
        {1.0f, 1.0f, 3.0f, 0, 1.0f, 1.0f, 2.0f},
        {1.0f, 1.0f, -1.0f, AnimCueParams::kStartRatio, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        AnimCuePlayParams params = Request(mpRunCue, c.flags);
        params.mfWeight = c.weight;
        params.mfSpeed = c.speed;
        params.mfStartTime = c.start;
        AnimPlayInfo info;
        ASSERT_TRUE(info.ValidateAnimCue(mHandler, &mCue, &params));
        EXPECT_EQ(info.mfWeight, c.wantWeight);
        EXPECT_EQ(info.mfSpeed, c.wantSpeed);
        EXPECT_EQ(info.mfStartTime, c.wantStart);
        EXPECT_EQ(info.mpAnimation, mpRun);
        EXPECT_FLOAT_EQ(info.mfDuration, 2.0f);
        EXPECT_FALSE(info.mbOwns);
        EXPECT_EQ(info.muiBone, 255u);
        // Validation leaves mbOwns false although the info refers to resources. Setting it makes
        // the info let its references go when it is destroyed at the end of the iteration.
        info.mbOwns = true;
    }
}

TEST_F(ANAnimCueTest, TransitionsAreSetUpAgainstTheSlotLeft)
{
    constexpr uint32_t kAdditive = 0xB3;
    constexpr uint32_t kAdditiveCue = 0xC4;
    LoadAnim(kAdditive, Linear(), 2.0f, {}, ANAnimationKF::kAnimAdditive);
    RZAnimationCue* additiveCue = LoadCue(kAdditiveCue, {{kAdditive, RZAnimationCue::kKindSkeletal, 1.0f, 0}});
    // A transition needs something to leave, so the run cue has to be playing before any case is
    // validated.
    ASSERT_EQ(PlayRequest(Request(mpRunCue)), 1);
    struct Case {
        const char* name;
        const RZResource* cue;
        float slotTime;
        uint8_t kind;
        float time;
        uint32_t flags;
        uint8_t wantKind;
        float wantTime;
    };
    // The ratio case gives 0.25 * 2.0 = 0.5 s, a quarter of a full animation and not of the 1.5 s
    // left in the slot, which would give 0.375. Once the slot has reached its end at 2.0, kind 1
    // turns into 2 and kind 3 into 4, and the 5 s asked for by kind 3 is not capped.
    const Case cases[] = {
        {"time 0 is no transition", mpJumpCue, 0.5f, 1, 0.0f, 0, 0, 0.0f},
        {"capped short of the end", mpJumpCue, 0.5f, 1, 5.0f, 0, 1, 2.0f * 0.99f},
        {"a ratio of the time left", mpJumpCue, 0.5f, 1, 0.25f, AnimCueParams::kTransitionRatio, 1, 0.5f},
        {"leaving an ended animation", mpJumpCue, 2.0f, 1, 0.5f, 0, 2, 0.5f},
        {"freezing an ended animation", mpJumpCue, 2.0f, 3, 5.0f, 0, 4, 5.0f},
        {"additivity differs: none", additiveCue, 0.5f, 1, 0.5f, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // The slot's time is set by hand instead of through updates. Validation alone does not
        // start the new cue, so the same slot serves all the cases.
        mCue.mpSlot->mfTime = c.slotTime;
        AnimCuePlayParams params = Request(c.cue);
        params.mucTransition = c.kind;
        params.mfTransitionTime = c.time;
        params.muiTransitionFlags = c.flags;
        AnimPlayInfo info;
        // A transition that cannot be made does not fail the request; it only comes out as kind 0
        // with no time.
        EXPECT_TRUE(info.ValidateAnimCue(mHandler, &mCue, &params)) << c.name;
        EXPECT_EQ(info.mucTransition, c.wantKind) << c.name;
        EXPECT_NEAR(info.mfTransitionTime, c.wantTime, 1e-6f) << c.name;
        info.mbOwns = true;
    }
}

TEST_F(ANAnimCueTest, SetupTransitionHandsTheRequestToTheDestination)
{
    AnimCuePlayParams params = Request(mpRunCue, AnimCueParams::kLoop);
    params.mfSpeed = 2.0f;
    AnimPlayInfo from;
    ASSERT_TRUE(from.ValidateAnimCue(mHandler, &mCue, &params));
    from.mbOwns = true;
    // Get adds a reference and returns the new count, so subtracting one gives the count before
    // the call. Each such reading must be paired with a Release, or the later counts are off by
    // one.
    const int32_t runRefs = mpRun->Get() - 1;
    mpRun->Release();
    {
        AnimPlayInfo to;
        from.SetupTransition(to);
        EXPECT_EQ(to.mpAnimation, mpRun);
        EXPECT_TRUE(to.mbOwns);
        EXPECT_FLOAT_EQ(to.mfSpeed, 2.0f);
        EXPECT_EQ(to.muiFlags, AnimCueParams::kLoop);
        // The destination takes a reference of its own while the source's stays counted, hence one
        // more until the inner scope ends.
        EXPECT_EQ(mpRun->Get() - 1, runRefs + 1);
        mpRun->Release();
    }
    EXPECT_EQ(mpRun->Get() - 1, runRefs) << "the destination let its reference go";
    mpRun->Release();
    // Ownership has passed on and the play values are back at their defaults, yet the resource
    // pointers remain.
    EXPECT_FALSE(from.mbOwns);
    EXPECT_FLOAT_EQ(from.mfSpeed, 1.0f);
    EXPECT_EQ(from.muiFlags, 0u);
    EXPECT_EQ(from.mpAnimation, mpRun) << "the request keeps its resources";
    // The source's own reference is still counted, so ownership is given back for its destructor
    // to release it.
    from.mbOwns = true;
}

TEST_F(ANAnimCueTest, AFailedRequestLeavesTheCueAndTheReferencesAsTheyWere)
{
    ASSERT_EQ(PlayRequest(Request(mpRunCue)), 1);
    // The baseline is taken while the run cue plays, so it includes the references held by that
    // play.
    const int32_t cueRefs = mpRunCue->Get() - 1;
    const int32_t runRefs = mpRun->Get() - 1;
    mpRunCue->Release();
    mpRun->Release();
    // One request names an animation where a cue is expected; the other declares a record four
    // bytes smaller than AnimCueParams. Both must be refused before the playing cue is touched.
    AnimCuePlayParams bad = Request(mpRunCue);
    bad.muiCue = mpRun->GetHandle();
    AnimCuePlayParams shortRecord = Request(mpJumpCue);
    shortRecord.mHeader.muiSize = sizeof(AnimCueParams) - 4;
    for (const AnimCuePlayParams* params : {&bad, &shortRecord}) {
        EXPECT_EQ(mCue.Play(mHandler, nullptr, params, 1, true), 0);
        EXPECT_EQ(mCue.GetPlayingAnimRes(), mpRun);
        EXPECT_EQ(mpRunCue->Get() - 1, cueRefs);
        EXPECT_EQ(mpRun->Get() - 1, runRefs);
        mpRunCue->Release();
        mpRun->Release();
    }
    // The play of another cue drops the first cue's references.
    ASSERT_EQ(PlayRequest(Request(mpJumpCue)), 1);
    EXPECT_EQ(mpRunCue->Get() - 1, cueRefs - 1);
    EXPECT_EQ(mpRun->Get() - 1, runRefs - 1);
    mpRunCue->Release();
    mpRun->Release();
}

TEST_F(ANAnimCueTest, ALoopCrossingItsEndRestartsWithTheRemainder)
{
    ASSERT_EQ(PlayRequest(Request(mpRunCue, AnimCueParams::kLoop)), 1);
    Step(1.9f);
    EXPECT_NEAR(mCue.mpSlot->mfTime, 1.9f, 1e-6f);
    EXPECT_EQ(Step(0.3f), ANUpdateNode::kStateNeeded);
    ASSERT_NE(mCue.mpSlot, nullptr);
    EXPECT_NEAR(mCue.mpSlot->mfTime, 0.2f, 1e-5f) << "0.1 s to the end, 0.2 s into the next loop";
    EXPECT_NEAR(mNode.mfNewTime, 0.2f, 1e-5f);
    // The pose has to come from the restarted loop: a pose sampled at the old end would have x =
    // 2.
    EXPECT_NEAR(mPose->mpTransforms[0].mafTranslation[0], 0.2f, 1e-5f);
    EXPECT_EQ(mNode.muiJob & ANUpdateNode::kJobKindMask, ANUpdateNode::kJobCue);
    EXPECT_EQ(mCue.GetPlayingCue(), mpRunCue->GetHandle());
}

TEST_F(ANAnimCueTest, ALoopChoosesAgainAvoidingWhatJustPlayedUnlessAskedToReplay)
{
    for (const uint32_t replay : {0u, AnimCueParams::kLoopSame}) {
        ASSERT_EQ(PlayRequest(Request(mpBothCue, AnimCueParams::kLoop | replay)), 1);
        // A single loop could come out right by luck. With even picks between two entries, six in
        // a row would do so only once in 64.
        for (int loop = 0; loop < 6; ++loop) {
            const RZResource* before = mCue.GetPlayingAnimRes();
            // The step equals the full duration, so reaching the end exactly already counts as
            // crossing it, and the next loop starts again from 0.
            Step(2.0f);
            ASSERT_NE(mCue.mpSlot, nullptr);
            if (replay != 0)
                EXPECT_EQ(mCue.GetPlayingAnimRes(), before) << loop;
            else
                EXPECT_NE(mCue.GetPlayingAnimRes(), before) << loop;
        }
    }
}

TEST_F(ANAnimCueTest, TheEndIsNotifiedOnce)
{
    ANMessageRecorder recorder(mHandler);
    recorder.Expect(ANAnimCue::kMsgCueEnd, sizeof(AnimCueEnd_MsgData));
    ASSERT_EQ(PlayRequest(Request(mpRunCue, AnimCueParams::kLoop | AnimCueParams::kNotifyEnd)), 1);
    // Four steps of 1.5 s make 6 s, which reaches the end of the 2 s animation three times: the
    // slot goes 1.5, 1.0, 0.5, 0. Only the first end may send a message.
    for (int update = 0; update < 4; ++update)
        Step(1.5f);
    ASSERT_EQ(recorder.Of(ANAnimCue::kMsgCueEnd).size(), 1u) << "no next cue named: the loop goes on, silent";
    const auto message = recorder.Of(ANAnimCue::kMsgCueEnd)[0].As<AnimCueEnd_MsgData>();
    EXPECT_EQ(message.mHeader.muiTag, ANRecordTag::kCueEnd);
    EXPECT_EQ(message.mHeader.muiSize, sizeof(AnimCueEnd_MsgData));
    EXPECT_EQ(message.muiCue, mpRunCue->GetHandle());
    EXPECT_EQ(message.muiEndedAnim, mpRun->GetHandle());
    EXPECT_EQ(message.muiNextCue, kNoResourceHandle);
    ASSERT_NE(mCue.mpSlot, nullptr);
    // The notify bit is cleared on the slot itself, which is what keeps the later ends silent.
    EXPECT_EQ(mCue.mpSlot->muiFlags & AnimCueParams::kNotifyEnd, 0u);
}

TEST_F(ANAnimCueTest, TheCueNamedByTheReceiverChains)
{
    ANMessageRecorder recorder(mHandler);
    recorder.Expect(ANAnimCue::kMsgCueEnd, sizeof(AnimCueEnd_MsgData));
    // The receiver answers by writing into the payload in place, and the cue reads muiNextCue back
    // once the message has been handled.
    recorder.mAnswer = [this](unsigned int id, void* payload) {
        if (id == ANAnimCue::kMsgCueEnd)
            static_cast<AnimCueEnd_MsgData*>(payload)->muiNextCue = mpJumpCue->GetHandle();
    };
    AnimCuePlayParams params = Request(mpRunCue, AnimCueParams::kNotifyEnd);
    // Speed and weight differ from 1 so that values inherited by the chained cue can be told from
    // defaults.
    params.mfSpeed = 0.5f;
    params.mfWeight = 0.75f;
    ASSERT_EQ(PlayRequest(params), 1);
    // At half speed 3 s advances the animation by 1.5 s and the next 1 s by 0.5 s. It ends exactly
    // at 2.0, leaving no remainder to carry into the chained cue.
    Step(3.0f);
    Step(1.0f);
    ASSERT_EQ(recorder.Of(ANAnimCue::kMsgCueEnd).size(), 1u);
    EXPECT_FLOAT_EQ(recorder.Of(ANAnimCue::kMsgCueEnd)[0].As<AnimCueEnd_MsgData>().mfSpeed, 0.5f);
    // The chained cue starts from 0 with the same speed and weight.
    ASSERT_NE(mCue.mpSlot, nullptr);
    EXPECT_EQ(mCue.GetPlayingAnimRes(), mpJump);
    EXPECT_EQ(mCue.GetResource(), mpJumpCue);
    EXPECT_FLOAT_EQ(mCue.mpSlot->mfSpeed, 0.5f);
    EXPECT_FLOAT_EQ(mCue.mpSlot->mfWeight, 0.75f);
    EXPECT_FLOAT_EQ(mCue.mpSlot->mfTime, 0.0f);
}

TEST_F(ANAnimCueTest, AtTheEndACueHoldsOrStops)
{
    ASSERT_EQ(PlayRequest(Request(mpRunCue, AnimCueParams::kHold)), 1);
    Step(2.5f);
    ASSERT_NE(mCue.mpSlot, nullptr);
    EXPECT_EQ(mCue.mpSlot->mucState, ANAnimSlot::kStateHeld);
    EXPECT_NEAR(mPose->mpTransforms[0].mafTranslation[0], 2.0f, 1e-5f);
    Step(0.5f);
    EXPECT_NEAR(mCue.mpSlot->mfTime, 2.0f, 1e-6f) << "held time does not move";

    // Without the hold flag the same overshoot ends the play and the slot is given up, so mpSlot
    // must be checked after any update that may reach the end.
    ASSERT_EQ(PlayRequest(Request(mpRunCue)), 1);
    Step(2.5f);
    EXPECT_EQ(mCue.mpSlot, nullptr) << "idle";
    EXPECT_EQ(mCue.GetResource(), nullptr);
    EXPECT_EQ(Step(0.1f), ANUpdateNode::kStateIgnored);
}

TEST_F(ANAnimCueTest, ProceduralRequestsPlayNothingOnAnIdleCue)
{
    AnimCuePlayParams params = Request(mpRunCue);
    // Only the tag changes and the rest stays a valid cue request, so the refusal is down to the
    // tag.
    params.mHeader.muiTag = ANRecordTag::kProcTransitionBone;
    EXPECT_EQ(mCue.Play(mHandler, nullptr, &params, 1, true), 0);
    EXPECT_EQ(mCue.mpSlot, nullptr);
    EXPECT_TRUE(AnimPlayInfo::CheckAnimProc(&params));
    // kProcUserMsg is not treated as a procedural animation either, despite its name.
    for (const uint32_t tag : {ANRecordTag::kFade, ANRecordTag::kProcUserMsg, ANRecordTag::kSyncPlay,
                               ANRecordTag::kCuePlay}) {
        params.mHeader.muiTag = tag;
        EXPECT_FALSE(AnimPlayInfo::CheckAnimProc(&params)) << std::hex << tag;
    }
}

TEST_F(ANAnimCueTest, StoppingASourceLetsItsFollowersGo)
{
    ANAnimCue first;
    ANAnimCue second;
    // Followers are linked as a synchronised play links them.
    first.mpSyncSource = &mCue;
    second.mpSyncSource = &mCue;
    first.muiCueFlags |= ANAnimCue::kFlagFollower;
    second.muiCueFlags |= ANAnimCue::kFlagFollower;
    // The source heads a singly linked list, here mCue, then second, then first. Each follower
    // also points back at the source.
    mCue.mpNextFollower = &second;
    second.mpNextFollower = &first;
    mCue.muiCueFlags |= ANAnimCue::kFlagSyncSource;

    // Removing the head must relink the source to the follower behind it, and the source flag
    // stays while one is left.
    second.Stop(mHandler, false);
    EXPECT_EQ(mCue.mpNextFollower, &first);
    EXPECT_NE(mCue.muiCueFlags & ANAnimCue::kFlagSyncSource, 0u);
    first.Stop(mHandler, false);
    EXPECT_EQ(mCue.muiCueFlags & ANAnimCue::kFlagSyncSource, 0u) << "the last follower left";

    // The link is made again by hand to try the other direction, where the source stops first and
    // must clear the follower's pointer back to it.
    first.mpSyncSource = &mCue;
    mCue.mpNextFollower = &first;
    mCue.muiCueFlags |= ANAnimCue::kFlagSyncSource;
    mCue.Stop(mHandler, true);
    EXPECT_EQ(first.mpSyncSource, nullptr);
    EXPECT_EQ(first.muiCueFlags & ANAnimCue::kFlagFollower, 0u);
    EXPECT_EQ(mCue.mpNextFollower, nullptr);
}

TEST_F(ANAnimCueTest, ATreeLastsAsItsCuesDo)
{
    AnimTree shape;
    shape.cueNames = {{0x1, 0}, {0x2, 1}};
    shape.blenderNames = {{0x3, 0}};
    shape.cues = {{0, 0, kRunCue, 0}, {0, 1, kJumpCue, RZAnimTree::kCueLoop}};
    shape.blenders = {AnimTree::Blender{0, 2, 0, 0, 1.0f}};
    // Both links lead to cues, so the one blender mixes the run cue, played once, with the looping
    // jump cue.
    shape.links = {{0, RZAnimTree::kLinkCue}, {1, RZAnimTree::kLinkCue}};
    ASSERT_TRUE(LoadLibrary(kChunkAnimTreeLibrary, {AnimTreeRecord(kTree, shape)}));
    auto* tree = Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, kTree);
    ASSERT_NE(tree, nullptr);
    tree->ResolveCRC(kPackage);
    // The outputs start at values the checks below would reject, which proves that validation
    // writes them.
    float duration = -1.0f;
    bool additive = true;
    EXPECT_TRUE(ANValidation::ValidateAnimTreeResource(mHandler, tree, duration, additive));
    // 100 * 365 * 86400 s = 3153600000 s. The looping cue outlasts the 2 s of the other one and
    // sets the length of the tree.
    EXPECT_FLOAT_EQ(duration, 3153600000.0f) << "a looping cue lasts a hundred years";
    EXPECT_FALSE(additive);
    // Unresolving cuts the tree off from its cues. Validation still succeeds, so a caller has to
    // look at the duration to notice that nothing can play.
    tree->UnresolveCRC();
    EXPECT_TRUE(ANValidation::ValidateAnimTreeResource(mHandler, tree, duration, additive));
    EXPECT_FLOAT_EQ(duration, 0.0f) << "no valid cue";
    EXPECT_FALSE(additive);
}

} // namespace

} // namespace ANAnimCueTest_cpp
