// The user procedural and two-bone IK: the message game code gets, the bone
// table it reads and writes, and chains reaching, or stretching toward,
// their targets.
#include <cmath>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralIK.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcUser_MsgData.h"
#include "ANMessageRecorder.h"
#include "ANProcFixture.h"

namespace ANProcUserTest_cpp {

namespace {

// Runs the user procedural and the IK solver against a small bone chain and compares the world
// positions that come out. The two probes make PlayProc public, so most tests can start a
// procedural straight from a record on the stack; the message-form test goes through a cue
// instead. For the user procedural, an ANMessageRecorder callback plays the part of game code: it
// runs inside Evaluate, builds the bone table, changes it and ends it before returning. Evaluate
// answers 1 when the pose was written and 0 when it was left alone, and mOut holds the result.
class UserProbe : public ANProceduralUser {
public:
    using ANProceduralUser::PlayProc;
};

class IKProbe : public ANProceduralIK {
public:
    using ANProceduralIK::PlayProc;
};

class ANProcUserTest : public ANProcFixture {
protected:
    // Only the end bone is named; the solver finds the other two joints by going up the parents,
    // so end 3 means the chain 1, 2, 3.
    static AnimCueProcIK Chain(uint32_t end, const ProceduralTarget& target)
    {
        AnimCueProcIK record;
        record.muiEndBone = end;
        record.mTarget = target;
        return record;
    }

    // Matrices keep their translation in row 3, so this is the bone's world position.
    BUVector3 OutPosition(unsigned int bone) { return OutWorld(bone).GetRow(3); }
};

// A record without a message id gets the long message, with id 0; one whose id is kShortMessage
// gets the short one. The receiver can tell them apart by the size in the header.
TEST_F(ANProcUserTest, TheRecordSizeChoosesTheMessageForm)
{
    ANMessageRecorder recorder(mHandler);
    struct Seen {
        uint32_t size;
        uint32_t phase;
        uint32_t id;
        ANProceduralUser* procedural;
    };
    std::vector<Seen> seen;
    recorder.mAnswer = [&](unsigned int id, void* payload) {
        if (id != AnimCueProcUser_MsgData::kMessage)
            return;
        // Both forms begin with the same header, so the size has to be read through it before
        // choosing which struct to cast to.
        const auto* header = static_cast<const AnimRecordHeader*>(payload);
        ASSERT_EQ(header->muiTag, ANRecordTag::kProcUserMsg);
        if (header->muiSize == sizeof(AnimCueProcUser_MsgData)) {
            const auto* m = static_cast<const AnimCueProcUser_MsgData*>(payload);
            seen.push_back({header->muiSize, m->muiPhase, m->muiId, m->mpProcedural});
        } else {
            const auto* m = static_cast<const AnimCueProcUserShort_MsgData*>(payload);
            // The short form is read without an id, so this marker fills the column; no
            // expectation below looks at seen[1].id.
            seen.push_back({header->muiSize, m->muiPhase, 0xDEAD, m->mpProcedural});
        }
    };
    BuildOwnTree(1);
    // 56 bytes end exactly where muiMessageId would begin, so this record carries no id at all.
    AnimCueProcParams head(ANRecordTag::kProcUser, 56);
    auto* plain = static_cast<ANProcedural*>(PlayProc(0, std::vector<AnimCueProcParams>{head}));
    ASSERT_NE(plain, nullptr);
    // The callback only notes the message and builds no table, hence 0: nothing is written to the
    // pose.
    EXPECT_EQ(Evaluate(*plain, 0.1f), 0);
    AnimCueProcUser withId;
    withId.muiMessageId = ANProceduralUser::kShortMessage;
    withId.muiFlags = ANProcedural::kFlagPostPhysic;
    auto* shortForm = static_cast<ANProcedural*>(PlayProc(0, std::vector<AnimCueProcUser>{withId}));
    ASSERT_NE(shortForm, nullptr);
    // Evaluate delivers the tree phase, so the post phase is handed to UpdateAnim directly.
    ANProcUpdate post{ANProcUpdate::kPhasePost, 0.1f, 1.0f, mIn.Get(), mOut.Get()};
    EXPECT_EQ(shortForm->UpdateAnim(mHandler, post), 0);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size, sizeof(AnimCueProcUser_MsgData));
    EXPECT_EQ(seen[0].phase, AnimCueProcUser_MsgData::kPhaseTree);
    EXPECT_EQ(seen[0].id, 0u);
    // Compares addresses only. Cue 0 has since been given the second procedural, so plain must not
    // be dereferenced here.
    EXPECT_EQ(seen[0].procedural, plain);
    EXPECT_EQ(seen[1].size, sizeof(AnimCueProcUserShort_MsgData));
    EXPECT_EQ(seen[1].phase, AnimCueProcUser_MsgData::kPhasePost);
    EXPECT_EQ(seen[1].procedural, shortForm);
    Cue(0)->Stop(mHandler, true);
}

TEST_F(ANProcUserTest, GameCodeMovesABoneAndItsChildFollowsWithItsLocalKept)
{
    ANMessageRecorder recorder(mHandler);
    UserProbe user;
    const AnimCueProcParams head(ANRecordTag::kProcUser, 56);
    user.PlayProc(mHandler, &head, 1);
    BUMatrix childWorld;
    BUMatrix childLocal;
    // Captured by reference, so flipping it later changes what the same callback does in the next
    // evaluation.
    bool write = true;
    recorder.mAnswer = [&](unsigned int id, void* payload) {
        if (id != AnimCueProcUser_MsgData::kMessage)
            return;
        // The cast to the long form relies on the 56-byte record above; a record asking for the
        // short message would need the other struct.
        ANProceduralUser& proc = *static_cast<AnimCueProcUser_MsgData*>(payload)->mpProcedural;
        const unsigned int bones[] = {1, 2};
        ASSERT_TRUE(proc.UserInit(bones, 2));
        proc.UserUseResultBuffer();
        // Changing a copy of the current matrix keeps the bone's rotation; only the translation
        // row is replaced.
        BUMatrix moved = proc.UserGetWorldMat(1);
        moved.SetRow(3, BUVector3(1, 4, 0));
        proc.UserSetWorldMat(1, moved);
        // Read after bone 1 was set, to show the table already carries the child along: its local
        // offset (1, 0, 0) on a parent at (1, 4, 0) gives (2, 4, 0).
        childWorld = proc.UserGetWorldMat(2);
        childLocal = proc.UserGetLocalMat(2);
        // Outside the table: identity, nothing set.
        EXPECT_FLOAT_EQ(proc.UserGetWorldMat(kProcBones).m[3][0], 0.0f);
        // Ends the table: true writes the changes to the output pose, false drops them.
        proc.UserTerminate(write);
    };
    EXPECT_EQ(Evaluate(user, 0.1f), 1);
    EXPECT_EQ(childWorld.GetRow(3), BUVector3(2, 4, 0));
    EXPECT_FLOAT_EQ(childLocal.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(childLocal.m[3][1], 0.0f);
    // Only the bone that was set is written. Bone 2 stays absent from the output and still ends up
    // at (2, 4, 0), because its world position is worked out through its parent.
    EXPECT_TRUE(mOut->IsPresent(1));
    EXPECT_FALSE(mOut->IsPresent(2));
    EXPECT_EQ(OutPosition(2), BUVector3(2, 4, 0));

    // Without writing, the pose below stays.
    write = false;
    EXPECT_EQ(Evaluate(user, 0.1f), 0);
    // With no callback nobody builds a table, and the evaluation must still end cleanly with 0.
    recorder.mAnswer = nullptr;
    EXPECT_EQ(Evaluate(user, 0.1f), 0);
    // Covers all three evaluations: written, dropped and unanswered. None may leave work memory
    // taken.
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

// The second UserInit replaces the table of the first, and a single UserTerminate has to release
// both.
TEST_F(ANProcUserTest, ATableMadeTwiceInOneMessageGivesTheFirstBack)
{
    ANMessageRecorder recorder(mHandler);
    UserProbe user;
    const AnimCueProcParams head(ANRecordTag::kProcUser, 56);
    user.PlayProc(mHandler, &head, 1);
    unsigned int used = 0;
    recorder.mAnswer = [&](unsigned int id, void* payload) {
        if (id != AnimCueProcUser_MsgData::kMessage)
            return;
        ANProceduralUser& proc = *static_cast<AnimCueProcUser_MsgData*>(payload)->mpProcedural;
        const unsigned int first[] = {0, 1, 2, 3};
        const unsigned int second[] = {1};
        ASSERT_TRUE(proc.UserInit(first, 4));
        ASSERT_TRUE(proc.UserInit(second, 1));
        BUMatrix moved = proc.UserGetWorldMat(1);
        moved.SetRow(3, BUVector3(1, 3, 0));
        proc.UserSetWorldMat(1, moved);
        proc.UserTerminate(true);
        // Measured inside the message, right after UserTerminate, so memory released only after
        // the callback returns would show up here.
        used = WorkBufferScope::Work().GetUsed();
    };
    EXPECT_EQ(Evaluate(user, 0.1f), 1);
    EXPECT_EQ(OutPosition(1), BUVector3(1, 3, 0)) << "the second table is the one used";
    EXPECT_EQ(used, 0u) << "both tables went back within the message";
}

// The root joint sits at (1, 0, 0) and both segments are 1 long, so the reach is 2. A target at
// (1, 0, 5) is 5 away: the chain straightens along z, with its middle at (1, 0, 1) and its end at
// (1, 0, 2). A target at (2, 0, 1) is about 1.41 away and is met exactly.
TEST_F(ANProcUserTest, AChainReachesItsTargetOrStretchesStraightTowardIt)
{
    struct Case {
        const char* name;
        BUVector3 target;
        BUVector3 end;
        BUVector3 middle;
    };
    const Case cases[] = {
        {"target at the end bone", {3, 0, 0}, {3, 0, 0}, {2, 0, 0}},
        {"beyond reach", {1, 0, 5}, {1, 0, 2}, {1, 0, 1}},
        {"within reach", {2, 0, 1}, {2, 0, 1}, {0, 0, 0}},
        {"within reach, bent chain kept bent", {1.5f, 0.5f, 0}, {1.5f, 0.5f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new solver for each case, so no target or state carries over from the one before.
        IKProbe ik;
        const AnimCueProcIK record = Chain(3, At(c.target.x, c.target.y, c.target.z));
        ik.PlayProc(mHandler, &record, 1);
        EXPECT_EQ(Evaluate(ik, 0.1f), 1) << c.name;
        EXPECT_NEAR((OutPosition(3) - c.end).Length(), 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR((OutPosition(1) - BUVector3(1, 0, 0)).Length(), 0.0f, 1e-5f) << c.name;
        // Both segments keep their lengths.
        EXPECT_NEAR((OutPosition(2) - OutPosition(1)).Length(), 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR((OutPosition(3) - OutPosition(2)).Length(), 1.0f, 1e-4f) << c.name;
        // A zero middle in the table means the joint is not checked: when the chain bends, the
        // segment lengths alone allow a whole circle of positions for it.
        if (c.middle.Length() > 0.0f) {
            EXPECT_NEAR((OutPosition(2) - c.middle).Length(), 0.0f, 1e-3f) << c.name;
        }
    }
}

// A refused update leaves the earlier target in force. After both bad updates the chain still
// stretches toward (1, 0, 5) and ends at (1, 0, 2); had the pair been taken, the end would be at
// (3, 0, 0).
TEST_F(ANProcUserTest, NewTargetsNeedTheSameCountAndValidRecords)
{
    IKProbe ik;
    const AnimCueProcIK record = Chain(3, At(1, 0, 5));
    ik.PlayProc(mHandler, &record, 1);
    const AnimCueProcIK two[] = {Chain(3, At(3, 0, 0)), Chain(3, At(3, 0, 0))};
    ik.UpdateTarget(mHandler, two, 2);
    // A default target has no object and sits at its origin, which target validation refuses.
    const AnimCueProcIK invalid = Chain(3, ProceduralTarget());
    ik.UpdateTarget(mHandler, &invalid, 1);
    ASSERT_EQ(Evaluate(ik, 0.1f), 1);
    EXPECT_NEAR((OutPosition(3) - BUVector3(1, 0, 2)).Length(), 0.0f, 1e-3f);

    const AnimCueProcIK closer = Chain(3, At(2, 0, 1));
    ik.UpdateTarget(mHandler, &closer, 1);
    ASSERT_EQ(Evaluate(ik, 0.1f), 1);
    EXPECT_NEAR((OutPosition(3) - BUVector3(2, 0, 1)).Length(), 0.0f, 1e-3f);
}

// Bone 1 has a parent but no grandparent, so there is no two-segment chain to solve. The record
// can still be played; the evaluation answers 0 and writes no bone.
TEST_F(ANProcUserTest, AChainWithoutAGrandparentIsLeftAlone)
{
    IKProbe ik;
    const AnimCueProcIK record = Chain(1, At(0, 0, 1));
    ik.PlayProc(mHandler, &record, 1);
    EXPECT_EQ(Evaluate(ik, 0.1f), 0);
    EXPECT_FALSE(mOut->IsPresent(1));
}

} // namespace

} // namespace ANProcUserTest_cpp
