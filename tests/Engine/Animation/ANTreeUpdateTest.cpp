// The tree-update stack: nodes from the work buffer, popped back down to a
// released node with the cue-node count kept, and a full stack refusing.
#include <gtest/gtest.h>

#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Jobs/ANJobsMgrBC.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "ANAnimTestFixture.h"
#include "ANPoseFixture.h"

namespace ANTreeUpdateTest_cpp {

namespace {

TEST(ANTreeUpdate, ReleasingANodePopsItAndEveryLaterNode)
{
    WorkBufferScope work(0x10000);
    ANTreeUpdate stack(0.1f, nullptr);
    // The stack takes its memory from the work buffer on construction, so the scope above has to
    // exist first. Terminate gives it all back, as the last check shows.
    EXPECT_GT(WorkBufferScope::Work().GetUsed(), 0u);
    ANAnimCue cue;
    ANUpdateNode* nodes[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Odd pushes carry the cue, so nodes 1 and 3 are the two cue nodes among the five.
        nodes[i] = stack.PushUpdateNode(i % 2 == 1 ? &cue : nullptr);
        ASSERT_NE(nodes[i], nullptr);
    }
    EXPECT_EQ(stack.GetCount(), 5u);
    EXPECT_EQ(stack.GetCueNodeCount(), 2u);

    // Pops nodes 4 and 3. Only node 3 had a cue, so the cue count drops from 2 to 1.
    stack.ReleaseUpdateNode(*nodes[3]);
    EXPECT_EQ(stack.GetCount(), 3u);
    EXPECT_EQ(stack.GetCueNodeCount(), 1u);
    stack.ReleaseUpdateNode(*nodes[3]);
    EXPECT_EQ(stack.GetCount(), 3u) << "past the last live node: nothing";
    // Pops nodes 2 and 1, leaving node 0 and no cue node.
    stack.ReleaseUpdateNode(*nodes[1]);
    EXPECT_EQ(stack.GetCount(), 1u);
    EXPECT_EQ(stack.GetCueNodeCount(), 0u);
    EXPECT_EQ(stack.PushUpdateNode(nullptr), nodes[1]) << "the next push reuses the slot";

    stack.Terminate();
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST(ANTreeUpdate, AFullStackRefusesAPush)
{
    WorkBufferScope work(0x10000);
    ANTreeUpdate stack(0.1f, nullptr);
    // Fills the stack to its last place. The push after it must return null and leave the count as
    // it was.
    for (uint32_t i = 0; i < ANTreeUpdate::kCapacity; ++i)
        ASSERT_NE(stack.PushUpdateNode(nullptr), nullptr) << i;
    EXPECT_EQ(stack.PushUpdateNode(nullptr), nullptr);
    EXPECT_EQ(stack.GetCount(), ANTreeUpdate::kCapacity);
}

TEST(ANJobsMgrBC, ABlendJobRunsAndMarksItsNode)
{
    ANJobsMgrBC jobs;
    TestPose a;
    TestPose dst;
    a.Set(0, Transform(3.0f));
    ANUpdateNode node;
    node.muiJob = ANUpdateNode::kJobNewBlender;
    ANJobBlendBuffers job;
    job.muiFlags = ANJobBlendBuffers::kReplace;
    job.mpA = a.Get();
    job.mpDst = dst.Get();
    // The job is run by the push itself: the pose, the job's run flag and the node's state are all
    // read straight afterwards. The node's job word changes from the new-blender state to the run
    // state.
    jobs.PushJobBlend(node, job);
    EXPECT_EQ(node.muiJob, ANUpdateNode::kJobBlender | ANUpdateNode::kJobStateRun);
    EXPECT_TRUE(job.muiFlags & ANJobBlendBuffers::kRun);
    EXPECT_FLOAT_EQ(dst->mpTransforms[0].mafTranslation[0], 3.0f);

    ANJobBlendBuffers self;
    self.muiFlags = ANJobBlendBuffers::kReplace;
    // Source and destination are the same pose, so a replace would change nothing. The run flag
    // staying clear is how the caller can tell that the job was skipped.
    self.mpA = dst.Get();
    self.mpDst = dst.Get();
    jobs.PushJobBlend(node, self);
    EXPECT_FALSE(self.muiFlags & ANJobBlendBuffers::kRun) << "a copy onto itself is not run";
}

} // namespace

} // namespace ANTreeUpdateTest_cpp
