// The hero's animation-tree helper on an animated object of the real
// engine: a move's tree played on the main layer with a held section
// inside it, and the next play on the main layer taking the held section
// away with the tree; a held layer beside the main layer stays over the
// next play.
#include <memory>

#include <gtest/gtest.h>

#include "Engine/Animation/ANSlotTreeFixture.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace HeroAnimTreeHelperEngineTest_cpp {

namespace {

constexpr uint32_t kMain = HeroAnimTreeHelper::kMainBlender;
constexpr uint32_t kGuard = 0xE0;
constexpr uint32_t kPunch = 0xE1;
constexpr uint32_t kRun = 0xE2;
constexpr uint32_t kMoveTree = 0x5B0;
// Bone 2 as each animation leaves it.
constexpr float kGuardX = 5.0f;
constexpr float kPunchEndX = 9.0f;
constexpr float kRunX = 3.0f;
constexpr float kTolerance = 1e-3f;
constexpr float kFrame = 0.1f;

class HeroAnimTreeHelperEngineTest : public ANSlotTreeFixture, public GOLogicStandIn::Hooks {
protected:
    // The own tree's layer beside the main layer, and the move tree's
    // section layer over its guard.
    static constexpr uint32_t kBeside = kCueName + 5;
    static constexpr uint32_t kSection = kCueName + 1;

    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
        (void)pools;
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        mpGuard = LoadMotion(kGuard, {{2, kGuardX, kGuardX}}, 2.0f);
        mpPunch = LoadMotion(kPunch, {{2, 6.0f, kPunchEndX}}, 0.5f);
        mpRun = LoadMotion(kRun, {{2, kRunX, kRunX}}, 2.0f);
        mpMoveTree = LoadSubTree(kMoveTree, Shape(2, 0, 1.0f, {kGuard ^ kCueSalt}, {RZAnimTree::kCueLoop}));
        ASSERT_NE(mpMoveTree, nullptr);
        romwriter::AnimTree own = Shape(2, 0, 1.0f);
        own.cueNames = {{kBeside, 1}, {kMain, 0}};
        RZAnimTree* tree = LoadTree(own, kOwnTree);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpSkeleton;
        mpObject.reset(new GO3dObj(0));
        mpObject->sourceInfo = mpObject->ownSourceInfo = &mInfo;
        mpObject->AddLogicInstance(new GLLogicInstance);
        mHandler.SetObject(mpObject.get());
        mhObject = mpObject->GetHandle();
        GOLogicStandIn::SetHooks(this);
        mAnimation.Init();
        mResource.Init();
        mpPrevious = {gpAPIAnimation, gpAPIResource};
        gpAPIAnimation = mAnimation.GetAPI();
        gpAPIResource = mResource.GetAPI();
    }

    void TearDown() override
    {
        gpAPIAnimation = mpPrevious.first;
        gpAPIResource = mpPrevious.second;
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mpObject.reset();
        GOLogicStandIn::SetHooks(nullptr);
        gpGameObjMgrPtr = nullptr;
        mpObjects.reset();
        ANSlotTreeFixture::TearDown();
    }

    int SendMessage(GLLogicInstance*, unsigned, void*, bool) override { return 0; }

    // The hero helper remembers what it plays only when called as one.
    // Called on the helper's own type: the hero helper's plays hide the
    // base helper's, they do not override them.
    template <class Tree>
    static unsigned int PlayLooping(Tree& tree, uint32_t cue, const RZResource* resource)
    {
        return tree.Play(cue, resource->GetHandle(), AnimCueParams::kLoop, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                         AnimCueParams::kDefaultTransitionFlags);
    }
    template <class Tree>
    static unsigned int PlayHeld(Tree& tree, uint32_t cue, const RZResource* resource)
    {
        return tree.Play(cue, resource->GetHandle(), AnimCueParams::kHold, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                         AnimCueParams::kDefaultTransitionFlags);
    }
    // Past the punch's end.
    void RunOneSecond()
    {
        for (int i = 0; i < 10; ++i)
            UpdateFrame(kFrame);
    }

    std::unique_ptr<GOGameObjMgr> mpObjects;
    std::unique_ptr<GO3dObj> mpObject;
    GO3dObjSourceInfo mInfo;
    GameObjHandle mhObject = kNoGameObjHandle;
    RZAnimationCue* mpGuard = nullptr;
    RZAnimationCue* mpPunch = nullptr;
    RZAnimationCue* mpRun = nullptr;
    RZAnimationCue* mpMoveTree = nullptr;
    GLAPIAnimation mAnimation;
    GLAPIResource mResource;
    std::pair<APIAnimation*, APIResource*> mpPrevious;
};

TEST_F(HeroAnimTreeHelperEngineTest, TheNextPlayOnTheMainLayerEndsTheSectionHeldInsideTheMoveTree)
{
    HeroAnimTreeHelper hero(AnimTreeHelper::kOwnTree, mhObject);
    const unsigned int moveTree = PlayLooping(hero, kMain, mpMoveTree);
    ASSERT_NE(moveTree, AnimTreeHelper::kNoId);
    EXPECT_EQ(hero.GetLastPlayed(), moveTree);
    AnimTreeHelper inside = hero.GetPlayedTree();
    PlayHeld(inside, kSection, mpPunch);
    ASSERT_EQ(inside.GetPlaying(kSection), mpPunch->GetHandle()) << "the section plays inside the move tree";
    EXPECT_EQ(hero.GetPlaying(kSection), kNoResourceHandle) << "the section is not on the hero's own tree";

    RunOneSecond();
    EXPECT_NEAR(X(2), kPunchEndX, kTolerance) << "the ended punch holds its last frame over the guard";
    EXPECT_EQ(inside.GetPlaying(kSection), mpPunch->GetHandle());

    PlayLooping(hero, kMain, mpRun);
    EXPECT_EQ(hero.GetLastPlayed(), AnimTreeHelper::kNoId) << "the run starts no tree";
    EXPECT_EQ(hero.GetPlayedTree().GetTree(), AnimTreeHelper::kOwnTree);
    UpdateFrame(kFrame);
    EXPECT_NEAR(X(2), kRunX, kTolerance) << "the run shows, the held punch went with its tree";
    EXPECT_EQ(inside.GetPlaying(kSection), kNoResourceHandle);
}

// Over a running animation the move tree starts through a blend, or a bone
// transition when the hero is carried to a start pose: either way its
// section layer is reached at once.
TEST_F(HeroAnimTreeHelperEngineTest, AMoveTreeBlendedInOverARunTakesItsSectionAtOnce)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move);
        HeroAnimTreeHelper hero(AnimTreeHelper::kOwnTree, mhObject);
        PlayLooping(hero, kMain, mpRun);
        UpdateFrame(kFrame);
        AnimCuePlayParams params;
        params.muiCue = mpMoveTree->GetHandle();
        params.muiFlags = AnimCueParams::kLoop;
        params.mucTransition = 2;
        params.mfTransitionTime = 0.2f;
        const unsigned int played = move ? hero.PlayAndMove(kMain, params, BXVector3(), BXMatrix3(), false, nullptr, 0)
                                         : hero.Play(kMain, params);
        ASSERT_NE(played, AnimTreeHelper::kNoId);
        AnimTreeHelper inside = hero.GetPlayedTree();
        PlayHeld(inside, kSection, mpPunch);
        EXPECT_EQ(inside.GetPlaying(kSection), mpPunch->GetHandle());
        RunOneSecond();
        EXPECT_NEAR(X(2), kPunchEndX, kTolerance);
        EXPECT_EQ(inside.GetPlaying(kSection), mpPunch->GetHandle()) << "the tree outlives its blend";
    }
}

// The layout the move tree replaces: a layer of the hero's own tree beside
// the main layer, which no play on the main layer reaches.
TEST_F(HeroAnimTreeHelperEngineTest, ASectionHeldBesideTheMainLayerStaysOverTheNextPlay)
{
    HeroAnimTreeHelper hero(AnimTreeHelper::kOwnTree, mhObject);
    PlayLooping(hero, kMain, mpGuard);
    PlayHeld(hero, kBeside, mpPunch);
    RunOneSecond();
    EXPECT_NEAR(X(2), kPunchEndX, kTolerance);

    PlayLooping(hero, kMain, mpRun);
    UpdateFrame(kFrame);
    EXPECT_NEAR(X(2), kPunchEndX, kTolerance) << "the held punch still covers the run";
    EXPECT_EQ(hero.GetPlaying(kBeside), mpPunch->GetHandle());
}

} // namespace

} // namespace HeroAnimTreeHelperEngineTest_cpp
