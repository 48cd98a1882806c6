// The animation manager: calls made on an updating object during the
// animation update are recorded and replayed after it in order, slots
// stopped during it live until its end, and the tree registry's handles.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "ANTargetRecorder.h"
#include "ANTreeFixture.h"
#include "KFStreamWriter.h"
#include "support/writer/AnimWriter.h"

namespace ANAnimationMgrTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kTree = 0x7A2;
constexpr uint32_t kFirstName = 0x10;
constexpr uint32_t kSecondName = 0x20;
constexpr uint32_t kBlenderName = 0x30;
constexpr uint32_t kAnim = 0xA1;
constexpr uint32_t kCue = 0xC1;

// One frame record with a single bone entry is enough: the tests here look at slots, speeds, flags
// and blender settings, never at a pose.
std::vector<uint8_t> Still()
{
    KFStreamWriter w;
    w.Frame(0.0f, 1).Bone0(0, 0x1 | 0x2 | 0x4).F32x({0, 0, 0}).F32x({1, 0, 0}).U8(10);
    w.Align(4).EndRecord(1.0f);
    return w.Bytes();
}

// One blender links both cues, so it is the root the blender test fetches through GetRootBlender.
// kFirstName maps to cue index 0 and kSecondName to index 1; SlotOf takes these indices while the
// manager calls take the names, so the two must stay in step.
AnimTree TwoCues()
{
    AnimTree tree;
    tree.cueNames = {{kFirstName, 0}, {kSecondName, 1}};
    tree.blenderNames = {{kBlenderName, 0}};
    tree.cues = {{0, 0, RZAnimTree::kNone, 0}, {0, 1, RZAnimTree::kNone, 0}};
    tree.blenders = {{0, 2, 0, 0, 1.0f}};
    tree.links = {{0, 1}, {1, 1}};
    return tree;
}

// A slot that logs its stop and its end.
class LoggingSlot : public ANAnimStatic {
public:
    // The log is held by reference and the watched cue by plain pointer, and the destructor uses
    // both. Each must therefore outlive the slot. A null cue means there is nothing to watch.
    LoggingSlot(std::vector<std::string>& log, const ANAnimCue* watched)
        : mLog(log), mpWatched(watched)
    {
    }
    ~LoggingSlot() override
    {
        // The text depends on whether the watched cue already has a slot at this moment. That
        // turns the order of deletion and replay into something a test can compare: had the replay
        // filled the cue first, the entry would read "deleted after the replay".
        mLog.push_back(mpWatched != nullptr && mpWatched->mpSlot != nullptr ? "deleted after the replay"
                                                                             : "deleted");
    }
    void Stop(ANAnimationHandler& handler) override
    {
        // Logged ahead of the base call, so whatever the base stop does to the slot, "stopped"
        // stands before "deleted".
        mLog.push_back("stopped");
        ANAnimSlot::Stop(handler);
    }
    int Update(ANAnimationHandler&, ANUpdateNode&) override { return 0; }
    float GetDuration() const override { return 1.0f; }

private:
    std::vector<std::string>& mLog;
    const ANAnimCue* mpWatched;
};

class ANAnimationMgrTest : public ANTreeFixture {
protected:
    void SetUp() override
    {
        ANTreeFixture::SetUp();
        // The global is pointed at the fixture's own manager before anything is loaded or played,
        // so code that goes through the global meets the same manager the tests drive.
        gpAnimationMgrPtr = &mMgr;
        LoadAnim(kAnim, Still(), 1.0f);
        mpCue = LoadCue(kCue, kAnim);
        RZAnimTree* tree = LoadTree(TwoCues(), kTree);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        mInfo.animHandler = &mHandler;
        // A function-local static is initialised once, so StaticInit runs for the first test only,
        // however many tests pass through here. The comma expression merely gives the static a
        // value.
        static const bool pools = (GO3dObj::StaticInit(), true);
        (void)pools;
        mpObject.reset(new GO3dObj(0));
        ASSERT_NE(mpObject, nullptr);
        // Tests hand the manager only the object. The handler stored in mInfo is what those calls
        // end up acting on, so without this link no cue of mHandler would be reached.
        mpObject->sourceInfo = &mInfo;
        mpObject->GetHandle();
        // Recording needs both this flag and a running update. Tests that want a call to act at
        // once during the update clear the flag again.
        mpObject->flags |= ANAnimationMgr::kInUpdateList;
    }

    void TearDown() override
    {
        // The handler is terminated first, while the manager global and the object still exist.
        // The object is then detached from mInfo, a fixture member it does not own, before it is
        // deleted, and the base fixture goes last.
        mHandler.Terminate();
        mpObject->sourceInfo = nullptr;
        mpObject.reset();
        gpAnimationMgrPtr = nullptr;
        ANTreeFixture::TearDown();
    }

    static AnimCueGetParams Cue(uint32_t name)
    {
        AnimCueGetParams get;
        get.muiNameCRC = name;
        return get;
    }

    AnimCuePlayParams Request() const
    {
        AnimCuePlayParams params;
        params.muiCue = mpCue->GetHandle();
        params.muiFlags = AnimCueParams::kLoop;
        return params;
    }

    // Takes an index, 0 or 1 in this tree, and dereferences the cue without a check. A null result
    // means the cue is idle.
    ANAnimSlot* SlotOf(unsigned int cue) const { return mHandler.AnimCueGet(cue)->mpSlot; }

    ANAnimationMgr mMgr;
    GO3dObjSourceInfo mInfo;
    std::unique_ptr<GO3dObj> mpObject;
    RZAnimationCue* mpCue = nullptr;
};

TEST_F(ANAnimationMgrTest, ACallDuringTheUpdateIsReplayedAfterItInOrder)
{
    // The level before the update starts is the baseline: whatever the recording takes from the
    // work buffer has to be given back by the end of AnimUpdateEnd.
    const unsigned int used = WorkBufferScope::Work().GetUsed();
    mMgr.AnimUpdateStart(0.1f);
    AnimCuePlayParams params = Request();
    // An immediate play of this cue also answers -1, as a later test shows, so the value alone
    // does not prove a recording. The empty slot and the count of 2 below do.
    EXPECT_EQ(mMgr.AnimCuePlay(mpObject.get(), Cue(kFirstName), &params), -1);
    // The game's record may change after the call: the copy is what plays.
    params.muiCue = kNoResourceHandle;
    EXPECT_EQ(mMgr.AnimCueSetSpeed(mpObject.get(), Cue(kFirstName), 2.0f), 0.0f) << "recorded, nothing stored";
    EXPECT_EQ(SlotOf(0), nullptr) << "nothing plays during the update";
    EXPECT_EQ(mMgr.GetStack().GetCount(), 2u);

    mMgr.AnimUpdateEnd();
    ASSERT_NE(SlotOf(0), nullptr);
    EXPECT_EQ(SlotOf(0)->mfSpeed, 2.0f) << "the speed came after the play";
    EXPECT_TRUE(mHandler.muiFlags & ANAnimationHandler::kFlagAnimationEnabled);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), used) << "the work buffer is balanced";
    EXPECT_FALSE(mMgr.IsInUpdate());
}

TEST_F(ANAnimationMgrTest, AnObjectOutOfTheUpdateListOrACallOutsideTheUpdateActsAtOnce)
{
    AnimCuePlayParams params = Request();
    mMgr.AnimCuePlay(mpObject.get(), Cue(kFirstName), &params);
    EXPECT_NE(SlotOf(0), nullptr) << "outside the update";

    // The second half keeps the update running but takes the object off the list, which separates
    // the two conditions: either one missing is enough for a call to act at once.
    mpObject->flags &= ~ANAnimationMgr::kInUpdateList;
    mMgr.AnimUpdateStart(0.1f);
    mMgr.AnimCuePlay(mpObject.get(), Cue(kSecondName), &params);
    EXPECT_NE(SlotOf(1), nullptr) << "not in the update list";
    // Acting at once, the call answers with the speed it set. The recorded call in the test above
    // answered 0 instead.
    EXPECT_EQ(mMgr.AnimCueSetSpeed(mpObject.get(), Cue(kSecondName), 3.0f), 3.0f);
    mMgr.AnimUpdateEnd();
}

TEST_F(ANAnimationMgrTest, AStoppedSlotLivesUntilTheEndAndGoesBeforeTheReplay)
{
    std::vector<std::string> log;
    // The slot is placed straight into cue 0 and watches cue 1, the one the recorded play will
    // fill. Its destructor can thus tell whether the replay has already run.
    mHandler.AnimCueGet(0)->mpSlot = new LoggingSlot(log, mHandler.AnimCueGet(1));
    mMgr.AnimUpdateStart(0.1f);
    mHandler.AnimCueGet(0)->Stop(mHandler, true);
    AnimCuePlayParams params = Request();
    mMgr.AnimCuePlay(mpObject.get(), Cue(kSecondName), &params);
    EXPECT_EQ(log, std::vector<std::string>{}) << "alive during the update";
    mMgr.AnimUpdateEnd();
    EXPECT_EQ(log, (std::vector<std::string>{"stopped", "deleted"}));
    EXPECT_NE(SlotOf(1), nullptr);
}

TEST_F(ANAnimationMgrTest, MoreStoppedSlotsThanTheBlockHoldsAllLiveUntilTheEnd)
{
    std::vector<std::string> log;
    mMgr.AnimUpdateStart(0.1f);
    // This goes 44 past the block. An overflow slot deleted at once would show in the log before
    // the end, and one forgotten would leave the final count short, since each slot adds two
    // entries, "stopped" and "deleted".
    for (unsigned int i = 0; i < ANAnimationMgr::kDeferredSlots + 44; ++i)
        mMgr.StopAnim(mHandler, new LoggingSlot(log, nullptr));
    EXPECT_TRUE(log.empty());
    mMgr.AnimUpdateEnd();
    EXPECT_EQ(log.size(), 2u * (ANAnimationMgr::kDeferredSlots + 44));
}

TEST_F(ANAnimationMgrTest, WhatCannotBeRecordedIsDroppedNotWrittenPastItsArea)
{
    mMgr.AnimUpdateStart(0.1f);
    AnimCuePlayParams params = Request();
    AnimCuePlayParams inertia = Request();
    inertia.mHeader.muiTag = ANRecordTag::kProcInertia;
    mMgr.AnimCuePlay(mpObject.get(), Cue(kFirstName), &inertia);
    EXPECT_EQ(mMgr.AnimCuePlayProc(mpObject.get(), Cue(kFirstName), &params, 2), -1);
    EXPECT_EQ(mMgr.GetStack().GetCount(), 0u) << "an inertia record and a many-record play are never recorded";

    // A record whose size is past the copy area keeps its node without a
    // copy; the replay leaves it out.
    AnimCuePlayParams huge = Request();
    // The size is 16 short of 2^32, so adding 16 to it in 32 bits gives 0. A bounds check that
    // added first and compared afterwards could take the record for a small one.
    huge.mHeader.muiSize = 0xFFFFFFF0u;
    mMgr.AnimCuePlay(mpObject.get(), Cue(kFirstName), &huge);
    // The oversized play already holds one node, so these calls ask for 11 more than there is room
    // for. The count has to stop at kOperations.
    for (unsigned int i = 0; i < ANAnimationMgr::kOperations + 10; ++i)
        mMgr.AnimCueSetSpeed(mpObject.get(), Cue(kSecondName), 2.0f);
    EXPECT_EQ(mMgr.GetStack().GetCount(), ANAnimationMgr::kOperations);
    mMgr.AnimUpdateEnd();
    // Cue 0 stays idle because none of the three plays aimed at it survived: the inertia record
    // and the two-record play were dropped, and the oversized one has no copy to replay.
    EXPECT_EQ(SlotOf(0), nullptr);
}

TEST_F(ANAnimationMgrTest, BlenderCallsAreRecordedAsDoneAndReplayed)
{
    BlenderGetParams get;
    get.muiNameCRC = kBlenderName;
    ANBlender* blender = mHandler.GetRootBlender();
    BlenderFadeParams fade;
    // Only the target is set. The weight reads 0.25 straight after AnimUpdateEnd, so with the
    // record's other defaults the fade arrives without any time passing.
    fade.mfTarget = 0.25f;
    mMgr.AnimUpdateStart(0.1f);
    EXPECT_EQ(mMgr.BlenderSetBlendMode(mpObject.get(), get, ANBlender::kMode4), 1);
    EXPECT_EQ(mMgr.BlenderSetMoveChildren(mpObject.get(), get, 0x200), 1);
    EXPECT_EQ(mMgr.BlenderSetFade(mpObject.get(), get, &fade), 1);
    EXPECT_EQ(blender->muiMode & ANBlender::kModeMask, ANBlender::kMode1);
    mMgr.AnimUpdateEnd();
    // The fade came last and makes it a weight blend.
    EXPECT_EQ(blender->muiMode & ANBlender::kModeMask, ANBlender::kMode2);
    // The move bits and the mode bits are separate parts of muiMode: the fade, replayed after the
    // move call, changes the mode and leaves 0x200 in place.
    EXPECT_EQ(blender->muiMode & ANBlender::kMoveMask, 0x200u);
    EXPECT_FALSE(blender->mapChildren[0]->muiFlags & ANNode::kMove);
    EXPECT_TRUE(blender->mapChildren[1]->muiFlags & ANNode::kMove);
    EXPECT_FLOAT_EQ(blender->GetWeight(), 0.25f);

    get.muiNameCRC = 0x999;
    // The update is over, so this call acts at once and its 0 reports the failed lookup of the
    // name.
    EXPECT_EQ(mMgr.BlenderSetBlendMode(mpObject.get(), get, ANBlender::kMode4), 0) << "no such blender";
}

TEST_F(ANAnimationMgrTest, NewTargetsReachThePlayingProceduralAtOnceOrAfterTheUpdate)
{
    auto* recorder = new ANTargetRecorder;
    mHandler.AnimCueGet(0)->mpSlot = recorder;
    AnimCueProcBoneTrack targets[2];
    // Only the first record is marked, with 7, so the recorder can show whose data arrived.
    targets[0].mTarget.muiObject = 7;

    mpObject->flags &= ~ANAnimationMgr::kInUpdateList;
    mMgr.AnimUpdateStart(0.1f);
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), targets, 2);
    mMgr.AnimUpdateEnd();
    ASSERT_EQ(recorder->mCalls.size(), 1u) << "an object out of the update list is served at once";
    EXPECT_EQ(recorder->mCalls[0].muiCount, 2u);
    EXPECT_EQ(recorder->mCalls[0].muiObject, 7u);

    mpObject->flags |= ANAnimationMgr::kInUpdateList;
    mMgr.AnimUpdateStart(0.1f);
    // The pair is dropped and the single record kept, so the one call that arrives later must
    // carry a count of 1, not 2.
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), targets, 2);
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), targets, 1);
    // The game's record may change after the call: the copy is what arrives.
    targets[0].mTarget.muiObject = 9;
    EXPECT_EQ(recorder->mCalls.size(), 1u) << "nothing reaches it during the update";
    EXPECT_EQ(mMgr.GetStack().GetCount(), 1u) << "only a single record is recorded";
    mMgr.AnimUpdateEnd();
    ASSERT_EQ(recorder->mCalls.size(), 2u);
    EXPECT_EQ(recorder->mCalls[1].muiCount, 1u);
    EXPECT_EQ(recorder->mCalls[1].muiObject, 7u);

    // The count claims one record while the pointer is null; the count alone must not lead to a
    // call.
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), nullptr, 1);
    EXPECT_EQ(recorder->mCalls.size(), 2u) << "no record, no call";
}

TEST_F(ANAnimationMgrTest, NewTargetsForACueThatPlaysNoProceduralChangeNothing)
{
    AnimCuePlayParams params = Request();
    // Outside the update, so the play happens here and now and leaves a keyframe slot, which the
    // target calls below must neither replace nor alter in type.
    ASSERT_EQ(mMgr.AnimCuePlay(mpObject.get(), Cue(kFirstName), &params), -1);
    ANAnimSlot* keyframes = SlotOf(0);
    ASSERT_NE(keyframes, nullptr);
    AnimCueProcBoneTrack target;
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), &target, 1);
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kSecondName), &target, 1);
    EXPECT_EQ(SlotOf(0), keyframes);
    EXPECT_EQ(SlotOf(0)->GetType(), ANIMTYPE_KF);
    EXPECT_EQ(SlotOf(1), nullptr) << "an idle cue stays idle";

    // The inertia record points at the caller's arrays: never recorded.
    AnimCueProcBoneTrack inertia;
    inertia.mHeader.muiTag = ANRecordTag::kProcInertia;
    mMgr.AnimUpdateStart(0.1f);
    mMgr.AnimCueUpdateTarget(mpObject.get(), Cue(kFirstName), &inertia, 1);
    EXPECT_EQ(mMgr.GetStack().GetCount(), 0u);
    mMgr.AnimUpdateEnd();
}

// ---- Registry ----

class RegisteredTree : public ANTree {
public:
    int GetType() const override { return kTypeUtil; }
};

TEST(ANTreeRegistry, HandlesResolveWhileRegisteredAndNeverAfter)
{
    RegisteredTree a;
    ANAnimationMgr::TreeRegister(&a);
    const uint32_t handle = a.muiHandle;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(handle), &a);
    ANAnimationMgr::TreeUnregister(&a);
    EXPECT_EQ(a.muiHandle, ANAnimationMgr::kNoTreeHandle);
    ANAnimationMgr::TreeUnregister(&a);
    EXPECT_EQ(a.muiHandle, ANAnimationMgr::kNoTreeHandle) << "twice changes nothing";

    // The freed entry is searched first: b takes it with a new serial.
    RegisteredTree b;
    ANAnimationMgr::TreeRegister(&b);
    // The upper 16 bits of a handle name the entry. Equal upper halves with unequal handles mean
    // that only the serial in the lower half moved on, which is what keeps the old handle from
    // finding b.
    EXPECT_EQ(b.muiHandle >> 16, handle >> 16);
    EXPECT_NE(b.muiHandle, handle);
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(handle), nullptr) << "the old handle stays dead";
    // This value names entry 0x2000 with serial 0, and the next one entry 0 with serial 0. No
    // registered tree can match either.
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(0x20000000u), nullptr);
    EXPECT_EQ(ANAnimationMgr::TreeGetFromHandle(0u), nullptr) << "serials are never 0";
    // The registry is reached through static calls and outlasts the test, while b is a local, so b
    // is taken out before its scope ends.
    ANAnimationMgr::TreeUnregister(&b);
}

TEST(ANTreeRegistry, AFullRegistryGivesHandleZero)
{
    std::vector<std::unique_ptr<RegisteredTree>> trees;
    for (;;) {
        trees.push_back(std::make_unique<RegisteredTree>());
        ANAnimationMgr::TreeRegister(trees.back().get());
        // A full registry ends the loop through handle 0. The size limit ends it as well should 0
        // never come, and the check after the loop then fails instead of the test running on.
        if (trees.back()->muiHandle == 0 || trees.size() > ANAnimationMgr::kTreeEntries)
            break;
    }
    EXPECT_EQ(trees.back()->muiHandle, 0u);
    // An upper bound rather than an exact count, because trees registered elsewhere may already
    // occupy entries.
    EXPECT_LE(trees.size(), ANAnimationMgr::kTreeEntries + 1);
    // The refused tree owns no entry. With the marker that unregistering leaves behind, the loop
    // below passes over it as it would over a tree already unregistered.
    trees.back()->muiHandle = ANAnimationMgr::kNoTreeHandle;
    for (auto& tree : trees)
        ANAnimationMgr::TreeUnregister(tree.get());
    RegisteredTree again;
    ANAnimationMgr::TreeRegister(&again);
    EXPECT_NE(again.muiHandle, 0u) << "room again";
    ANAnimationMgr::TreeUnregister(&again);
}

} // namespace

} // namespace ANAnimationMgrTest_cpp
