// Transitions: the blend from the pose left to the new animation over the
// transition time, the new animation taking the cue over at the end, an
// interrupted transition frozen as the next one's source, which cues play
// or hold for each kind (an anchored source is frozen and held), and a
// destination that ends first shortening the transition.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/GameObj/GO3dObj.h"
#include "ANMessageRecorder.h"
#include "ANPlacedObjectChecks.h"
#include "ANSlotTreeFixture.h"

namespace ANAnimationTransTest_cpp {

namespace {

constexpr uint32_t kFrom = 0xF0;
constexpr uint32_t kTo = 0xF1;
constexpr uint32_t kThird = 0xF2;
constexpr uint32_t kShort = 0xF3;
constexpr uint32_t kBent = 0xF4;
constexpr float kTolerance = 1e-4f;
constexpr float kBlendTime = 1.0f;

class ANAnimationTransTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // Each entry names a bone and gives its x twice with the same value, so every one of these
        // poses stands still. Whatever X(0) does between frames in the tests therefore comes from
        // the blend, not from the animation. The short motion has the pose of kTo but lasts 1
        // second instead of 2.
        mpFrom = LoadMotion(kFrom, {{0, 0.0f, 0.0f}}, 2.0f);
        mpTo = LoadMotion(kTo, {{0, 4.0f, 4.0f}}, 2.0f);
        mpThird = LoadMotion(kThird, {{0, -4.0f, -4.0f}}, 2.0f);
        mpShort = LoadMotion(kShort, {{0, 4.0f, 4.0f}}, 1.0f);
        mpBent = LoadMotion(kBent, {{0, 4.0f, 4.0f}, {1, 2.0f, 2.0f}}, 2.0f);
        BuildOwnTree(1);
    }

    // The slot's type is checked before the cast, so the result is null both for an idle cue and
    // for one that plays anything else. Tests also use that to see whether a transition began.
    ANAnimationTrans* Transition() const
    {
        ANAnimSlot* slot = Cue(0)->mpSlot;
        return slot != nullptr && slot->GetType() == ANIMTYPE_TRANSITION ? static_cast<ANAnimationTrans*>(slot)
                                                                          : nullptr;
    }

    // Cue 0 of the transition's own tree is the destination and cue 1 the source. Transition() is
    // not checked here, so a test must first assert that one is running.
    ANAnimCue* Inner(unsigned int i) const { return Transition()->GetTree()->AnimCueGet(i); }

    // The cue starts over on the first animation, with that anchor bone, for a frame.
    void PlayFromAfresh(uint32_t anchor)
    {
        // Stopping first keeps the transition of an earlier case from becoming the source of the
        // next one.
        Cue(0)->Stop(mHandler, true);
        AnimCuePlayParams from = Request(mpFrom);
        from.muiBone = anchor;
        PlayOn(0, from);
        // The frame gives the first animation a pose to be left before a transition starts.
        UpdateFrame(0.1f);
    }

    RZAnimationCue* mpFrom = nullptr;
    RZAnimationCue* mpTo = nullptr;
    RZAnimationCue* mpThird = nullptr;
    RZAnimationCue* mpShort = nullptr;
    RZAnimationCue* mpBent = nullptr;
};

// The handler's object, turned a quarter about y and moved off the origin.
class ANAnchoredTransTest : public ANAnimationTransTest {
protected:
    void SetUp() override
    {
        ANAnimationTransTest::SetUp();
        static const bool pools = (GO3dObj::StaticInit(), true);
        (void)pools;
        mpObject.reset(new GO3dObj(0));
        BUMatrix placement;
        placement.SetIdentity();
        // The object's x axis now points along world -z and its z axis along world x, with y
        // unchanged. A shift along its own x thus shows up in world z: from (10, 2, 5), a shift of
        // -4 leads to (10, 2, 9). Code that confused object and world axes would be caught.
        placement.SetRow(0, BUVector3(0.0f, 0.0f, -1.0f));
        placement.SetRow(2, BUVector3(1.0f, 0.0f, 0.0f));
        placement.SetRow(3, BUVector3(10.0f, 2.0f, 5.0f));
        mpObject->SetPos(placement, true, true, false);
        mHandler.SetObject(mpObject.get());
    }

    void TearDown() override
    {
        // The handler is terminated while its object is alive, then made to forget it, and only
        // then is the object deleted, so the handler never keeps a pointer to a deleted object.
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject.reset();
        ANAnimationTransTest::TearDown();
    }

    // Combines the frames of the last update with the object's present placement, so it is
    // meaningful only after a frame has run.
    BUVector3 World(unsigned int bone) const { return PlacedBoneWorld(mFrames, *mpObject, bone); }

    static void ExpectNear(const BUVector3& a, const BUVector3& b, const char* what)
    {
        ExpectNearVector(a, b, kTolerance, what);
    }

    std::unique_ptr<GO3dObj> mpObject;
};

TEST_F(ANAnimationTransTest, ATransitionBlendsFromTheOldPoseToTheNewAndEndsOnTheNewAnimation)
{
    PlayOn(0, Request(mpFrom));
    UpdateFrame(0.1f);
    EXPECT_NEAR(X(0), 0.0f, kTolerance);
    PlayOn(0, Request(mpTo, ANAnimationTrans::kBothPlay, kBlendTime));
    ASSERT_NE(Transition(), nullptr);
    // Transitions come from a pool, and its live count shows whether one is still held: 1 here, 0
    // once the transition has ended.
    EXPECT_EQ(ANAnimationTrans::sPool.GetLive(), 1u);
    EXPECT_EQ(Cue(0)->GetPlayingAnim(), Find<RZResource>(CM_RESOURCE_HANIM, kTo)->GetHandle());
    EXPECT_EQ(Cue(0)->GetResource(), mpTo) << "queries look through to the destination";
    EXPECT_EQ(Inner(1)->GetPlayingAnim(), Find<RZResource>(CM_RESOURCE_HANIM, kFrom)->GetHandle())
        << "the slot left keeps playing as the source";
    AnimCueParams params;
    Cue(0)->GetParams(params);
    EXPECT_EQ(params.mucTransition, ANAnimationTrans::kBothPlay);
    EXPECT_EQ(params.mfTransitionTime, kBlendTime);
    EXPECT_EQ(params.muiCue, mpTo->GetHandle());

    // A smooth fade: the new pose carries (3 - 2p) p^2 of the blend.
    struct Step {
        float x;
        float inTransition;
    };
    // At p = 0.25 the weight is 2.5 * 0.0625 = 0.15625, at 0.5 it is 2 * 0.25 = 0.5, and at 0.75
    // it is 1.5 * 0.5625 = 0.84375. Blending from 0 to 4 gives x = 0.625, 2 and 3.375.
    const Step steps[] = {{4.0f * 0.15625f, 0.25f}, {4.0f * 0.5f, 0.5f}, {4.0f * 0.84375f, 0.75f}};
    for (const Step& step : steps) {
        UpdateFrame(0.25f);
        EXPECT_NEAR(X(0), step.x, kTolerance) << step.inTransition;
        EXPECT_FLOAT_EQ(Cue(0)->InTransitionGetTime(), step.inTransition);
    }
    // The fourth quarter second brings the time to kBlendTime, and the handover happens within
    // this same update.
    UpdateFrame(0.25f);
    EXPECT_NEAR(X(0), 4.0f, kTolerance);
    ASSERT_NE(Cue(0)->mpSlot, nullptr);
    EXPECT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_KF) << "the new animation took the cue over";
    EXPECT_EQ(Cue(0)->GetResource(), mpTo);
    EXPECT_EQ(Cue(0)->mpSlot->mucState, ANAnimSlot::kStatePlaying);
    EXPECT_EQ(ANAnimationTrans::sPool.GetLive(), 0u) << "the transition went at the end of the update";
    UpdateFrame(0.25f);
    EXPECT_NEAR(X(0), 4.0f, kTolerance);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANAnimationTransTest, InterruptingATransitionFreezesItsBlendAsTheNextSource)
{
    PlayOn(0, Request(mpFrom));
    UpdateFrame(0.1f);
    PlayOn(0, Request(mpTo, ANAnimationTrans::kBothPlay, kBlendTime));
    // Two quarter seconds put the first transition at p = 0.5, so x is 2, half way from 0 to 4.
    // That is the pose the interruption has to freeze.
    UpdateFrame(0.25f);
    UpdateFrame(0.25f);
    ASSERT_NEAR(X(0), 2.0f, kTolerance);
    ANAnimationTrans* first = Transition();
    PlayOn(0, Request(mpThird, ANAnimationTrans::kBothPlay, kBlendTime));
    ASSERT_EQ(Transition(), first) << "the running transition is reused";
    ASSERT_NE(Inner(1)->mpSlot, nullptr);
    // A static slot now holds the blended pose as the source, so neither of the two earlier
    // animations has to go on playing.
    EXPECT_EQ(Inner(1)->mpSlot->GetType(), ANIMTYPE_STATIC);
    UpdateFrame(0.5f);
    // Half of -4 plus half of the frozen 2 gives -1. Had the source gone on towards 4, or started
    // over from 0, x would differ.
    EXPECT_NEAR(X(0), 0.5f * -4.0f + 0.5f * 2.0f, kTolerance) << "half way from the frozen blend";
    UpdateFrame(0.5f);
    EXPECT_NEAR(X(0), -4.0f, kTolerance);
    EXPECT_EQ(Cue(0)->GetResource(), mpThird);
}

TEST_F(ANAnimationTransTest, TheKindDecidesWhichCuesPlayAndAnAnchoredSourceIsFrozen)
{
    struct Case {
        uint8_t kind;
        uint32_t anchor;
        uint8_t type;
        uint8_t destination;
        uint8_t source;
        bool frozen;
    };
    constexpr uint8_t kPlaying = ANAnimSlot::kStatePlaying;
    constexpr uint8_t kHeld = ANAnimSlot::kStateHeld;
    // An anchor of 255 stands for none, and the kind is then kept as asked. With anchor bone 1 the
    // source can no longer play, so kind 1 turns into 2 and kind 3 into 4, while the destination's
    // part stays the same.
    const Case cases[] = {
        {1, 255, 1, kPlaying, kPlaying, false}, {2, 255, 2, kPlaying, kHeld, false},
        {3, 255, 3, kHeld, kPlaying, false},    {4, 255, 4, kHeld, kHeld, false},
        {1, 1, 2, kPlaying, kHeld, true},       {3, 1, 4, kHeld, kHeld, true},
    };
    for (const Case& c : cases) {
        PlayFromAfresh(c.anchor);
        PlayOn(0, Request(mpTo, c.kind, kBlendTime));
        ASSERT_NE(Transition(), nullptr) << int(c.kind);
        EXPECT_EQ(Transition()->GetTransitionType(), c.type) << int(c.kind) << " " << c.anchor;
        ASSERT_NE(Inner(0)->mpSlot, nullptr);
        ASSERT_NE(Inner(1)->mpSlot, nullptr);
        EXPECT_EQ(Inner(0)->mpSlot->mucState, c.destination) << int(c.kind) << " " << c.anchor;
        EXPECT_EQ(Inner(1)->mpSlot->mucState, c.source) << int(c.kind) << " " << c.anchor;
        // Held and frozen are different things: kinds 2 and 4 without an anchor hold the source in
        // its original slot, whereas an anchor replaces that slot with a static pose.
        EXPECT_EQ(Inner(1)->mpSlot->GetType() == ANIMTYPE_STATIC, c.frozen) << int(c.kind) << " " << c.anchor;
        EXPECT_NE(Inner(0)->muiCueFlags & ANAnimCue::kFlagNotify, 0u) << "the destination tells of its end";
        EXPECT_EQ(Inner(1)->muiCueFlags & ANAnimCue::kFlagNotify, 0u) << "the source does not";
    }
}

// A destination that ends within the transition cuts it short, in real
// time whatever its speed.
TEST_F(ANAnimationTransTest, ADestinationThatEndsFirstShortensTheTransition)
{
    struct Case {
        float speed;
        uint32_t flags;
        float requested;
        float expected;
    };
    // The short motion lasts 1 second, so at speed 2 it is over after 0.5 seconds, and the 1.5
    // asked for shrinks to just under that. Looping or holding animations do not run out and keep
    // the full 1.5, and a request of 0.5 already fits within the second.
    const Case cases[] = {
        {2.0f, 0, 1.5f, 0.5f - 0.0002f},
        {1.0f, AnimCueParams::kLoop, 1.5f, 1.5f},
        {2.0f, AnimCueParams::kHold, 1.5f, 1.5f},
        {1.0f, 0, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Cue(0)->Stop(mHandler, true);
        PlayOn(0, Request(mpFrom));
        UpdateFrame(0.1f);
        AnimCuePlayParams to = Request(mpShort, ANAnimationTrans::kBothPlay, c.requested, c.flags);
        to.mfSpeed = c.speed;
        PlayOn(0, to);
        ASSERT_NE(Transition(), nullptr);
        EXPECT_NEAR(Transition()->GetDuration(), c.expected, 1e-5f) << c.speed << " " << c.flags;
    }
}

TEST_F(ANAnimationTransTest, TheEndOfATransitionIsToldWhenTheNewAnimationAsksForIt)
{
    ANMessageRecorder recorder(mHandler);
    recorder.Expect(ANAnimCue::kMsgStopTransition, sizeof(AnimCueStopTransition_MsgData));
    PlayOn(0, Request(mpFrom));
    UpdateFrame(0.1f);
    // Looping keeps the destination going past the blend, so the message looked for is that of the
    // transition alone. The second flag is what asks for it.
    PlayOn(0, Request(mpTo, ANAnimationTrans::kBothPlay, kBlendTime,
                      AnimCueParams::kLoop | AnimCueParams::kStopTransitionMsg));
    UpdateFrame(0.5f);
    EXPECT_TRUE(recorder.Of(ANAnimCue::kMsgStopTransition).empty());
    // The two half seconds add up to kBlendTime, so the message must come in this frame and not in
    // the one before.
    UpdateFrame(0.5f);
    const auto messages = recorder.Of(ANAnimCue::kMsgStopTransition);
    ASSERT_EQ(messages.size(), 1u);
    const auto message = messages[0].As<AnimCueStopTransition_MsgData>();
    EXPECT_EQ(message.muiCueName, kCueName);
    EXPECT_EQ(message.muiCue, mpTo->GetHandle());
    EXPECT_NE(message.muiFlags & AnimCueParams::kStopTransitionMsg, 0u);
    // The recorder is a local tied to mHandler, so the handler is terminated and its object
    // cleared while the recorder still exists.
    mHandler.Terminate();
    mHandler.SetObject(nullptr);
}

TEST_F(ANAnimationTransTest, ATransitionOnAnIdleCueIsAPlainPlay)
{
    PlayOn(0, Request(mpTo, ANAnimationTrans::kBothPlay, kBlendTime));
    ASSERT_NE(Cue(0)->mpSlot, nullptr);
    EXPECT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_KF);
    UpdateFrame(0.1f);
    // A blend at p = 0.1 would have a weight of 2.8 * 0.01 = 0.028 and give about 0.11. The full 4
    // shows that nothing was blended.
    EXPECT_NEAR(X(0), 4.0f, kTolerance);
}

// The object moves so that the anchor bone of the new animation's first
// pose stands where the anchor stood; the frozen source takes the new
// pose on the anchor's chain, so the anchor stays put through the blend.
TEST_F(ANAnchoredTransTest, AnAnchoredTransitionKeepsTheAnchorBoneWhereItIsInTheWorld)
{
    struct Case {
        uint32_t anchor;
        bool bent;
        float shift;          // along the object's own x
        float heldRoot;       // the held pose's root x
        float heldParent;     // the held pose's bone 1 x, when on the chain
    };
    // The shift undoes what the new pose does to the anchor. For bone 1 the root goes from 0 to 4,
    // hence -4. For bone 2 the bent motion also takes bone 1 from its rest x of 1 to 2, one more
    // unit, hence -5.
    const Case cases[] = {{1, false, -4.0f, 4.0f, 0.0f}, {2, true, -5.0f, 4.0f, 2.0f}};
    for (const Case& c : cases) {
        PlayFromAfresh(c.anchor);
        // All three are read before the play, which moves the object at once. They are read again
        // for each case because the second starts from where the first left the object.
        const BUVector3 anchor = World(c.anchor);
        const BUVector3 position = mpObject->worldMatrix.GetRow(3);
        const BUVector3 axisX = mpObject->worldMatrix.GetRow(0);
        PlayOn(0, Request(c.bent ? mpBent : mpTo, ANAnimationTrans::kBothPlay, kBlendTime));
        ASSERT_NE(Transition(), nullptr) << c.anchor;
        // Both were asked to play, but the anchor turns the kind into a held source.
        EXPECT_EQ(Transition()->GetTransitionType(), ANAnimationTrans::kSourceHeld);
        ExpectNear(mpObject->worldMatrix.GetRow(3), position + axisX * c.shift, "the object moved back");
        ExpectNear(mpObject->worldMatrix.GetRow(0), axisX, "and kept its orientation");

        ASSERT_NE(Inner(1)->mpSlot, nullptr);
        ASSERT_EQ(Inner(1)->mpSlot->GetType(), ANIMTYPE_STATIC);
        const ANAnimBuffer* held = static_cast<ANAnimStatic*>(Inner(1)->mpSlot)->GetBuffer();
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->IsWritten());
        EXPECT_FALSE(held->IsAdditive());
        EXPECT_TRUE(held->IsPresent(0)) << "the root is written back";
        // The source animation had its root at 0. Reading 4 shows that the frozen pose took the
        // root of the new one, so the blend has no difference left to move along the chain.
        EXPECT_NEAR(held->mpTransforms[0].mafTranslation[0], c.heldRoot, kTolerance) << c.anchor;
        if (c.anchor == 2) {
            EXPECT_NEAR(held->mpTransforms[1].mafTranslation[0], c.heldParent, kTolerance) << "the chain too";
        }

        // Five quarter seconds make 1.25, past the blend time of 1, so the anchor is also checked
        // across the handover and after it.
        for (int frame = 0; frame < 5; ++frame) {
            UpdateFrame(0.25f);
            ExpectNear(World(c.anchor), anchor, "the anchor stays");
        }
        EXPECT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_KF) << "the new animation took over";
    }
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

// Outside the manager's update a slot that ends in the walk is deleted at
// once: the walk must not be left writing or reading its buffer.
TEST_F(ANAnimationTransTest, ATransitionEndingOutsideTheUpdateLeavesTheWalkNoFreedBuffer)
{
    PlayOn(0, Request(mpFrom));
    // Frame is used here in place of UpdateFrame, so the manager never enters its update and
    // nothing defers a deletion.
    Frame(0.1f);
    PlayOn(0, Request(mpTo, ANAnimationTrans::kBothPlay, kBlendTime));
    ASSERT_FALSE(mpMgr->IsInUpdate());
    Frame(0.5f);
    EXPECT_NEAR(X(0), 2.0f, kTolerance);
    // Together with the 0.5 before, this reaches 1.25: the transition ends a quarter second before
    // the frame does, and the new animation has to fill the rest.
    Frame(0.75f);
    EXPECT_EQ(ANAnimationTrans::sPool.GetLive(), 0u);
    ASSERT_NE(Cue(0)->mpSlot, nullptr);
    EXPECT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_KF);
    EXPECT_NEAR(X(0), 4.0f, kTolerance) << "the time left over played on the new animation";
    Frame(0.1f);
    EXPECT_NEAR(X(0), 4.0f, kTolerance);
}

} // namespace

} // namespace ANAnimationTransTest_cpp
