// The rope owner against a soft-body table of the test that records each
// call: creation order, the collision filters, the anchors, and that no
// spring system is leaked or destroyed twice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Misc/SoftBodyRope.h"

namespace SoftBodyRopeTest_cpp {

namespace {

// Holds what the replaced table functions saw. Calls are kept as text in one list, so a single
// comparison checks both their order and their arguments; anchors and destroyed handles have lists
// of their own.
struct Recorder {
    std::vector<std::string> mCalls;
    std::vector<SBParticleChildParams> mChildren;
    std::vector<SoftBodyHandle> mDestroyed;
    // Raised by one per creation, so the first system is 0x00010001 and the second 0x00010002, and
    // the tests can tell which one was destroyed.
    SoftBodyHandle mhNext = 0x00010001u;
    unsigned int muiCount = 0;
};
// The table takes plain functions, which reach the running test through this pointer. It is valid
// from SetUp to TearDown; ropes local to a test body are destroyed before TearDown, so their
// Destroy calls still find it.
Recorder* gpRecorder = nullptr;

// Writes the system type as its number and keeps the particle count apart. The rope parameters are
// ignored.
SoftBodyHandle Create(SBSpringSystemTypes_e type, void*, unsigned int count)
{
    gpRecorder->mCalls.push_back("Create " + std::to_string(type));
    gpRecorder->muiCount = count;
    return gpRecorder->mhNext++;
}
void Destroy(SoftBodyHandle h)
{
    gpRecorder->mCalls.push_back("Destroy");
    gpRecorder->mDestroyed.push_back(h);
}
void SetParams(SoftBodyHandle, const SBSpringSystemParams&)
{
    gpRecorder->mCalls.push_back("SetParams");
}
void AddObj(SoftBodyHandle, unsigned int flags)
{
    gpRecorder->mCalls.push_back("AddObj " + std::to_string(flags));
}
void RemoveObj(SoftBodyHandle, unsigned int flags)
{
    gpRecorder->mCalls.push_back("RemoveObj " + std::to_string(flags));
}
void AddEnv(SoftBodyHandle, unsigned int flags)
{
    gpRecorder->mCalls.push_back("AddEnv " + std::to_string(flags));
}
void RemoveEnv(SoftBodyHandle, unsigned int flags)
{
    gpRecorder->mCalls.push_back("RemoveEnv " + std::to_string(flags));
}
// Anchors do not appear in mCalls. The record is copied, because a reference would not outlast the
// call.
void AddChild(SoftBodyHandle, const SBParticleChildParams& child)
{
    gpRecorder->mChildren.push_back(child);
}

class SoftBodyRopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFamily.Init();
        // Init comes first so that the copied table is filled; entries not replaced below keep the
        // family's own functions.
        mTable = *mFamily.GetAPI();
        mTable.SpringSysCreate = &Create;
        mTable.SpringSysDestroy = &Destroy;
        mTable.SpringSysSetParams = &SetParams;
        mTable.SpringSysAddCollisionObjFlags = &AddObj;
        mTable.SpringSysRemoveCollisionObjFlags = &RemoveObj;
        mTable.SpringSysAddCollisionEnvFlags = &AddEnv;
        mTable.SpringSysRemoveCollisionEnvFlags = &RemoveEnv;
        mTable.ParticleAddChild = &AddChild;
        mpPrevious = gpAPISoftBody;
        gpAPISoftBody = &mTable;
        gpRecorder = &mRecorder;
    }

    void TearDown() override
    {
        gpAPISoftBody = mpPrevious;
        gpRecorder = nullptr;
    }

    GLAPISoftBody mFamily;
    APISoftBody mTable{};
    APISoftBody* mpPrevious = nullptr;
    Recorder mRecorder;
    SBRopeParams mRope{};
};

// The last two arguments of Create are the environment flags and then the object flags: 5 ends in
// AddEnv and 9 in AddObj.
TEST_F(SoftBodyRopeTest, CreateSetsTheFiltersToExactlyTheFlagsGiven)
{
    SoftBodyRope rope;
    // 4294967295 has all 32 bits set, so every filter is removed before the given ones are added.
    // In the opposite order the removal would wipe out the flags just added.
    SBSpringSystemParams params{};
    rope.Create(mRope, 12, &params, 5, 9);
    const std::vector<std::string> expected = {"Create 1",      "SetParams",        "RemoveObj 4294967295",
                                               "RemoveEnv 4294967295", "AddObj 9", "AddEnv 5"};
    EXPECT_EQ(mRecorder.mCalls, expected);
    EXPECT_EQ(mRecorder.muiCount, 12u);
    EXPECT_EQ(rope.GetHandle(), 0x00010001u);

    mRecorder.mCalls.clear();
    SoftBodyRope plain;
    plain.Create(mRope, 3, nullptr, 0, 0);
    // Without a settings record SetParams is skipped, so the removal moves up to index 1, right
    // after Create.
    EXPECT_EQ(mRecorder.mCalls[1], "RemoveObj 4294967295") << "no settings without a record";
}

// The inner blocks make the destructors run before the checks that follow them.
TEST_F(SoftBodyRopeTest, EachSpringSystemIsDestroyedOnce)
{
    {
        SoftBodyRope never;
    }
    EXPECT_TRUE(mRecorder.mCalls.empty()) << "a rope never made calls nothing";
    {
        SoftBodyRope rope;
        rope.Create(mRope, 4, nullptr, 0, 0);
        // The second Create must destroy the system of the first, or its handle would be lost. The
        // block's end then destroys the second system, which makes two in total.
        rope.Create(mRope, 4, nullptr, 0, 0);
        ASSERT_EQ(mRecorder.mDestroyed.size(), 1u) << "making it again frees the first";
        EXPECT_EQ(mRecorder.mDestroyed[0], 0x00010001u);
    }
    ASSERT_EQ(mRecorder.mDestroyed.size(), 2u);
    EXPECT_EQ(mRecorder.mDestroyed[1], 0x00010002u);
}

TEST_F(SoftBodyRopeTest, AnchorsFollowAnObjectOrPinAFixedPoint)
{
    SoftBodyRope rope;
    rope.Create(mRope, 4, nullptr, 0, 0);
    // The arguments are object, bone, particle and mode. The overloads below take object and bone
    // from a helper, so only particle and mode follow it.
    rope.AttachTo(0x1234, 7, 2, 3);
    PositionHelper onBone(0x5678, 4, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
    rope.AttachTo(onBone, 0, 1);
    PositionHelper fixed(BXVector3(1, 2, 3));
    rope.AttachTo(fixed, 5, 6);
    ASSERT_EQ(mRecorder.mChildren.size(), 3u);
    const SBParticleChildParams& object = mRecorder.mChildren[0];
    EXPECT_EQ(object.mhObject, 0x1234u);
    EXPECT_EQ(object.muiBone, 7u);
    EXPECT_EQ(object.muiParticle, 2u);
    EXPECT_EQ(object.muiMode, 3u);
    EXPECT_EQ(object.mpParams, nullptr);
    EXPECT_EQ(mRecorder.mChildren[1].mhObject, 0x5678u);
    EXPECT_EQ(mRecorder.mChildren[1].muiBone, 4u);
    const SBParticleChildParams& point = mRecorder.mChildren[2];
    // A fixed point has no object: the handle is kNoHandle, the bone is 255 and the position
    // travels in mPoint.
    EXPECT_EQ(point.mhObject, GOGameObj::kNoHandle);
    EXPECT_EQ(point.muiBone, 255u);
    EXPECT_EQ(point.muiParticle, 5u);
    EXPECT_EQ(point.mPoint.x, 1.0f);
    EXPECT_EQ(point.mPoint.y, 2.0f);
    EXPECT_EQ(point.mPoint.z, 3.0f);
}

} // namespace

} // namespace SoftBodyRopeTest_cpp
