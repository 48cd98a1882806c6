// The hero's animation-tree helper against a recording world: which plays
// it remembers as the tree its modules play into, and when a play-and-move
// hands the new start frame to the cameras following the hero.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../PC/FakeHeroWorld.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace HeroAnimTreeHelperTest_cpp {

namespace {

// The tests script a fake world first and then drive the helper against it. A play ends in the
// fixture's AnimCuePlayProc hook, which records the cue and answers muiPlayAnswer, and that answer
// is what the helper may keep as its last played tree. Camera handles and anchors come from the
// scripts in mAnswers, keyed by the object asked, and the messages sent are read back with Of.
// Answers and cameras therefore have to be in place before the play under test.
constexpr GameObjHandle kHero = 0x4E01;
constexpr GameObjHandle kCameraManager = 0xCA00;
constexpr GameObjHandle kActiveCamera = 0xCA01;
constexpr GameObjHandle kSecondCamera = 0xCA02;
constexpr uint32_t kMain = HeroAnimTreeHelper::kMainBlender;
constexpr uint32_t kOtherLayer = 0x0123ABCD;
constexpr uint32_t kSectionCue = 0xCE7E7019;
constexpr ResourceHandle kTreeCue = 0x5101;
constexpr ResourceHandle kRun = 0x5102;
constexpr AnimTreeHandle kCombatTree = 0x41;
// The value -1 as an unsigned handle. It serves both as the answer of a play that starts no tree
// and as what GetLastPlayed reports when no tree is kept.
constexpr uint32_t kNo = 0xFFFFFFFFu;

class HeroAnimTreeHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        // Payload size of the hand-off message, which the test later reads back as this struct,
        // after the helper's call has returned.
        mWorld.mSendSizes[CameraMsg::kApplyPlayAndMove] = sizeof(ApplyPlayAndMove_MsgData);
        // The hook captures nothing and reaches the running test's world through Current().
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                             const AnimCuePlayParams* params, unsigned int) -> unsigned int {
            FakeHeroWorld::Current()->mPlays.push_back({cue.muiNameCRC, params->muiCue, params->muiFlags, cue.muiTree});
            // The cue counts as playing whatever the answer is, so a play answered with kNo still
            // replaces what was on that blender.
            FakeHeroWorld::Current()->mPlaying[cue.muiNameCRC] = params->muiCue;
            return FakeHeroWorld::Current()->muiPlayAnswer;
        };
    }
    // The camera manager handle is static and outlives the fixture, so it is reset here to keep it
    // from reaching the next test.
    void TearDown() override { PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle; }

    // The manager names an active camera anchored on `anchor` and a second
    // camera.
    void ActiveCameraFollows(GameObjHandle anchor)
    {
        // Both handles come from the manager, the second one as the transition source. Other ids
        // are answered with 1 and leave the data untouched.
        mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = kActiveCamera;
            if (id == CameraMsg::kGetTransitionSource)
                *static_cast<GameObjHandle*>(data) = kSecondCamera;
            return 1;
        };
        // The anchor is captured by value because the script runs long after this call has
        // returned. The second camera gets no script, so whether the pair is told depends on the
        // active camera's anchor alone.
        mWorld.mAnswers[kActiveCamera] = [anchor](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetAnchor)
                *static_cast<GameObjHandle*>(data) = anchor;
            return 1;
        };
    }

    // A frame whose rows are not unit length.
    static BXMatrix3 StretchedFrame()
    {
        // Row lengths are 2, 3 and 0.5 along the plain axes, so a frame passed on without
        // normalising shows up in every row.
        BXMatrix3 frame;
        frame.SetRow(BXMatrix3::kRightRow, BXVector3(2.0f, 0.0f, 0.0f));
        frame.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 3.0f, 0.0f));
        frame.SetRow(BXMatrix3::kAtRow, BXVector3(0.0f, 0.0f, 0.5f));
        return frame;
    }

    FakeHeroWorld mWorld;
    HeroAnimTreeHelper mTree{AnimTreeHelper::kOwnTree, kHero};
};

TEST_F(HeroAnimTreeHelperTest, KeepsTheTreeTheLastPlayOnTheMainBlenderStarted)
{
    enum Kind { PLAY, PLAY_VALUES, PLAY_AND_MOVE };
    // The steps run in order on one helper, so the kept value of a row can come from an earlier
    // row: step 1 keeps the 0x41 that step 0 started.
    struct Step {
        Kind kind;
        uint32_t blender;
        unsigned int answer;
        AnimTreeHandle kept;
    };
    // A tree played on the main blender is kept; a play on another layer
    // leaves it; the next play on the main blender replaces it, whether it
    // starts a tree or an animation (answer -1).
    const Step steps[] = {
        {PLAY, kMain, kCombatTree, kCombatTree},
        {PLAY, kOtherLayer, 0x77, kCombatTree},
        {PLAY_VALUES, kMain, kNo, kNo},
        {PLAY_VALUES, kMain, kCombatTree + 1, kCombatTree + 1},
        {PLAY_VALUES, kOtherLayer, kNo, kCombatTree + 1},
        {PLAY_AND_MOVE, kMain, kCombatTree + 2, kCombatTree + 2},
        {PLAY_AND_MOVE, kOtherLayer, 0x78, kCombatTree + 2},
        {PLAY_AND_MOVE, kMain, kNo, kNo},
    };
    EXPECT_EQ(mTree.GetLastPlayed(), kNo) << "nothing played yet";
    mWorld.mPlaying[kMain] = kRun;
    mWorld.mPlaying[kOtherLayer] = kRun;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        mWorld.muiPlayAnswer = step.answer;
        const AnimCuePlay play(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f);
        unsigned int returned = 0;
        // The three ways to play must follow the same rule for keeping a tree, so the table mixes
        // them.
        if (step.kind == PLAY)
            returned = mTree.Play(step.blender, play);
        else if (step.kind == PLAY_VALUES)
            returned = mTree.Play(step.blender, kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f, 1.0f, 1);
        else
            returned =
                mTree.PlayAndMove(step.blender, play, BXVector3(1.0f, 0.0f, 2.0f), StretchedFrame(), false, nullptr, 0);
        // The caller gets the play's own answer even when it is not kept: step 1 returns 0x77
        // while the kept tree stays 0x41.
        EXPECT_EQ(returned, step.answer) << i;
        EXPECT_EQ(mTree.GetLastPlayed(), step.kept) << i;
    }
}

TEST_F(HeroAnimTreeHelperTest, ThePlayedTreeAddressesTheKeptTreeOrTheOwnTreeWhenNoneWasStarted)
{
    // Recognisable values, to show further down that the helper returned for the played tree
    // carries these settings over.
    mTree.muiMoveBone = 7;
    mTree.muiPlayValue = 9;
    // Nothing is kept yet, and the missing tree has to become the own tree instead of kNo being
    // used as a tree number.
    EXPECT_EQ(mTree.GetPlayedTree().GetTree(), AnimTreeHelper::kOwnTree);

    mWorld.muiPlayAnswer = kCombatTree;
    mTree.Play(kMain, AnimCuePlay(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f));
    AnimTreeHelper played = mTree.GetPlayedTree();
    EXPECT_EQ(played.GetTree(), kCombatTree);
    EXPECT_EQ(played.GetObject(), kHero);
    EXPECT_EQ(played.muiMoveBone, 7u);
    EXPECT_EQ(played.muiPlayValue, 9u);
    played.Play(kSectionCue, AnimCuePlay(kRun, 24, 2, 0.15f, 0.0f, 1.0f));
    // Calling back() on an empty vector is undefined, so the test stops here if no play was
    // recorded.
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().cue, kSectionCue);
    EXPECT_EQ(mWorld.mPlays.back().tree, kCombatTree) << "the section plays inside the tree";
}

TEST_F(HeroAnimTreeHelperTest, FollowingAnotherObjectForgetsTheTreePlayedOnTheFirst)
{
    mWorld.muiPlayAnswer = kCombatTree;
    mTree.Play(kMain, AnimCuePlay(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f));
    // Follow compares the objects: the same hero keeps the tree, while a different object drops
    // it, since the handle came from a play on the first one.
    mTree.Follow(AnimTreeHelper(AnimTreeHelper::kOwnTree, kHero));
    EXPECT_EQ(mTree.GetLastPlayed(), kCombatTree) << "same hero";
    mTree.Follow(AnimTreeHelper(AnimTreeHelper::kOwnTree, kHero + 1));
    EXPECT_EQ(mTree.GetLastPlayed(), kNo);
    EXPECT_EQ(mTree.GetObject(), kHero + 1);
}

TEST_F(HeroAnimTreeHelperTest, PlayAndMoveHandsTheFrameToTheCamerasFollowingTheHero)
{
    ActiveCameraFollows(kHero);
    mWorld.mPlaying[kMain] = kRun;
    const BXVector3 target(1.0f, 0.5f, -2.0f);
    mTree.PlayAndMove(kMain, AnimCuePlay(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f), target, StretchedFrame(), false, nullptr,
                      0);
    const auto told = mWorld.Of(CameraMsg::kApplyPlayAndMove);
    // Two messages are required before indexing; the active camera is told first, then the second
    // one.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].to, kActiveCamera);
    EXPECT_EQ(told[1].to, kSecondCamera);
    for (const auto& message : told) {
        const auto move = FakeHeroWorld::PayloadAs<ApplyPlayAndMove_MsgData>(message);
        // Unit rows prove the normalising: the stretched frame would give 2, 3 and 0.5 here.
        for (int row = 0; row < 3; ++row)
            EXPECT_FLOAT_EQ(std::sqrt(move.mOri.GetRow(row).SquaredLength()), 1.0f) << row;
        // Compared exactly, because the target is handed on without any arithmetic.
        EXPECT_EQ(move.mTarget.x, target.x);
        EXPECT_EQ(move.mTarget.y, target.y);
        EXPECT_EQ(move.mTarget.z, target.z);
    }
    // The hand-off comes on top of the play and neither replaces nor repeats it.
    ASSERT_EQ(mWorld.mPlays.size(), 1u);
    EXPECT_EQ(mWorld.mPlays[0].cue, kMain);
    EXPECT_EQ(mWorld.mPlays[0].resource, kTreeCue);
}

TEST_F(HeroAnimTreeHelperTest, NoHandOffToACameraFollowingSomethingElse)
{
    // The second camera is still named by the manager, yet it must not be told either once the
    // active one is anchored elsewhere.
    ActiveCameraFollows(kHero + 1);
    mWorld.mPlaying[kMain] = kRun;
    mTree.PlayAndMove(kMain, AnimCuePlay(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f), BXVector3(), StretchedFrame(), false,
                      nullptr, 0);
    EXPECT_TRUE(mWorld.Of(CameraMsg::kApplyPlayAndMove).empty());
    // The animation plays even though no camera takes the frame.
    EXPECT_EQ(mWorld.mPlays.size(), 1u);
}

// The hand-off for an object given: a camera answers the object it
// follows, so only the object's own handle matches (not a tree's number).
TEST_F(HeroAnimTreeHelperTest, TheObjectGivenIsMatchedByItsOwnHandle)
{
    struct Case {
        GameObjHandle followed;
        GameObjHandle anchor;
        bool told;
    };
    // The last row has equal handles and still expects no message: a match on the null handle does
    // not count as following.
    const Case cases[] = {
        {kHero, kHero, true},
        {kHero, AnimTreeHelper::kOwnTree, false},
        {kHero, kHero + 1, false},
        {kNoGameObjHandle, kNoGameObjHandle, false},
    };
    for (const Case& c : cases) {
        ActiveCameraFollows(c.anchor);
        // Messages pile up across the rows; without clearing, the two from the first row would be
        // counted again in the second.
        mWorld.mMessages.clear();
        // Called on the class without a helper instance, so the object passed in is the only one
        // the anchor can be matched with.
        HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(c.followed, BXVector3(), StretchedFrame());
        EXPECT_EQ(mWorld.Of(CameraMsg::kApplyPlayAndMove).size(), c.told ? 2u : 0u)
            << std::hex << c.followed << " " << c.anchor;
    }
}

TEST_F(HeroAnimTreeHelperTest, NoActiveCameraNoHandOff)
{
    // ActiveCameraFollows is not called, so the manager has no script that would name a camera.
    mWorld.mPlaying[kMain] = kRun;
    mTree.PlayAndMove(kMain, AnimCuePlay(kTreeCue, 1, 2, 0.2f, 0.0f, 1.0f), BXVector3(), StretchedFrame(), false,
                      nullptr, 0);
    EXPECT_TRUE(mWorld.Of(CameraMsg::kApplyPlayAndMove).empty());
    // The helper has to stop before the anchor query, which an empty hand-off list alone would not
    // show.
    EXPECT_TRUE(mWorld.Of(CameraMsg::kGetAnchor).empty()) << "no camera to ask";
}

} // namespace

} // namespace HeroAnimTreeHelperTest_cpp
