// Sub-tree and static-pose slots: a cue playing a whole tree resource
// writes only the bones that tree animates, a tree lasts as its cues say,
// and a held pose stays as it was copied whatever the time.
#include <gtest/gtest.h>

#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "ANPoseFixture.h"
#include "ANSlotTreeFixture.h"

namespace ANAnimationTreeTest_cpp {

namespace {

constexpr uint32_t kBase = 0xE0;
constexpr uint32_t kTip = 0xE1;
constexpr uint32_t kOnce = 0xE2;
constexpr uint32_t kSubTree = 0x5B0;
constexpr float kTolerance = 1e-4f;

class ANAnimationTreeTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // The base moves bones 0 and 2 and leaves bone 1 alone. The tip moves only bone 2, to 7
        // against the base's 5, so X(2) tells which of them wins. The third has the tip's pose but
        // half its length.
        mpBase = LoadMotion(kBase, {{0, 1.0f, 1.0f}, {2, 5.0f, 5.0f}}, 2.0f);
        mpTip = LoadMotion(kTip, {{2, 7.0f, 7.0f}}, 2.0f);
        mpOnce = LoadMotion(kOnce, {{2, 7.0f, 7.0f}}, 1.0f);
    }

    RZAnimationCue* mpBase = nullptr;
    RZAnimationCue* mpTip = nullptr;
    RZAnimationCue* mpOnce = nullptr;
};

TEST_F(ANAnimationTreeTest, ASubTreeSlotPlaysOnItsBonesOnly)
{
    BuildOwnTree(2);
    // The tree refers to cue resources, whose ids are the animation ids xored with kCueSalt, not
    // to the animations themselves.
    RZAnimationCue* subTree = LoadSubTree(kSubTree, Shape(1, 0, 1.0f, {kTip ^ kCueSalt}, {RZAnimTree::kCueLoop}));
    ASSERT_NE(subTree, nullptr);
    PlayOn(0, Request(mpBase));
    const int handle = PlayOn(1, Request(subTree));
    ASSERT_NE(Cue(1)->mpSlot, nullptr);
    ASSERT_EQ(Cue(1)->mpSlot->GetType(), ANIMTYPE_TREE);
    auto* slot = static_cast<ANAnimationTree*>(Cue(1)->mpSlot);
    // The sign is checked before the casts below, which would turn a negative answer into a large
    // handle.
    ASSERT_GE(handle, 0) << "the play answers with the sub-tree's handle";
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(static_cast<uint32_t>(handle)), slot->GetTree());
    EXPECT_EQ(slot->GetDuration(), ANValidation::kEndlessDuration) << "its only cue loops";
    for (int i = 0; i < 3; ++i) {
        UpdateFrame(0.1f);
        EXPECT_NEAR(X(0), 1.0f, kTolerance) << "the base keeps bone 0";
        EXPECT_NEAR(X(1), kBoneLength, kTolerance) << "no animation names bone 1";
        EXPECT_NEAR(X(2), 7.0f, kTolerance) << "the sub-tree's bone";
    }
    // Stopping the slot must also take its tree out of the registry, so the handle that resolved
    // above finds nothing afterwards.
    Cue(1)->Stop(mHandler, true);
    UpdateFrame(0.1f);
    EXPECT_NEAR(X(2), 5.0f, kTolerance) << "the base again once the sub-tree stopped";
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(static_cast<uint32_t>(handle)), nullptr) << "its handle is let go";
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANAnimationTreeTest, ATreeLastsAsTheCueThatGivesItsDuration)
{
    constexpr uint32_t kLoop = RZAnimTree::kCueLoop;
    constexpr uint32_t kGives = RZAnimTree::kCueGivesDuration;
    constexpr uint32_t kNone = RZAnimTree::kNone;
    const uint32_t once = kOnce ^ kCueSalt;
    const uint32_t tip = kTip ^ kCueSalt;
    struct Case {
        std::vector<uint32_t> cues;
        std::vector<uint32_t> flags;
        float duration;
    };
    // Without a marked cue the longest one counts: 1 and 2 seconds give 2. A looping cue or an
    // empty tree makes it endless. A cue flagged kGives overrides both rules, so the loop beside
    // it is ignored and the answer is 1; when two are flagged the first decides, 1 and not 2.
    const Case cases[] = {
        {{tip}, {kLoop}, ANValidation::kEndlessDuration},
        {{kNone}, {0}, ANValidation::kEndlessDuration},
        {{once, tip}, {0, 0}, 2.0f},
        {{once, tip}, {0, kLoop}, ANValidation::kEndlessDuration},
        {{tip, once}, {kLoop, kGives}, 1.0f},
        {{once, tip}, {kGives, kGives}, 1.0f},
    };
    uint32_t name = kSubTree;
    for (const Case& c : cases) {
        // Each case gets a resource id of its own, so no tree loaded for an earlier case can be
        // found in its place.
        RZAnimationCue* cue = LoadSubTree(++name, Shape(static_cast<unsigned int>(c.cues.size()), 0, 1.0f, c.cues, c.flags));
        ASSERT_NE(cue, nullptr);
        BuildOwnTree(1);
        PlayOn(0, Request(cue));
        ASSERT_NE(Cue(0)->mpSlot, nullptr);
        EXPECT_EQ(Cue(0)->mpSlot->GetDuration(), c.duration) << name;
    }
}

TEST_F(ANAnimationTreeTest, AStaticSlotHoldsTheCopyOfItsPose)
{
    BuildOwnTree(1);
    TestPose pose(kBones, 0);
    CMTransforms bone{};
    bone.mafTranslation[0] = 3.0f;
    // The transform starts as all zeros, so the rotation's last component and the three scales
    // need a 1 to make it a plain translation.
    bone.mafRotation[3] = 1.0f;
    bone.mafScale[0] = bone.mafScale[1] = bone.mafScale[2] = 1.0f;
    pose.Set(0, bone);
    auto* held = new ANAnimStatic;
    held->Init(mHandler, *pose.Get(), mpMgr->GetDefaultTree(0));
    // Changing the source after Init tells a copy from a reference: the frames below must still
    // read 3, not 9.
    bone.mafTranslation[0] = 9.0f;
    pose.Set(0, bone);
    Cue(0)->PlayStaticAnim(mHandler, held);
    // The slot is put in place without PlayOn, so its playing state and the handler's enabled flag
    // are set by hand.
    held->mucState = ANAnimSlot::kStatePlaying;
    mHandler.muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
    EXPECT_EQ(held->GetDuration(), ANValidation::kEndlessDuration);
    EXPECT_FALSE(held->IsAdditive());
    for (int i = 0; i < 3; ++i) {
        UpdateFrame(1.0f);
        EXPECT_NEAR(X(0), 3.0f, kTolerance) << i;
        EXPECT_NEAR(X(2), kBoneLength, kTolerance) << "bones the pose leaves out keep their frames";
    }
    ANBufferSizes sizes;
    EXPECT_EQ(Cue(0)->GetUpdateBuffer(mHandler, sizes), held->GetBuffer()) << "the cue borrows the pose, no copy";
    // The slot keeps no additive flag of its own, so changing the buffer's state is enough to
    // change its answer.
    held->GetBuffer()->muiState |= ANAnimBuffer::kStateAdditive;
    EXPECT_TRUE(held->IsAdditive()) << "as additive as its buffer";
}

} // namespace

} // namespace ANAnimationTreeTest_cpp
