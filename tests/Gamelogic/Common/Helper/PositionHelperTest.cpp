// Position helpers on objects and bones of a game-object manager of the
// test: the offset types, records from level data, the trailing position of
// the loose helper and bone snapping.
#include <cstring>
#include <vector>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Gamelogic/Common/Helper/LoosePositionHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Helper/SnapBoneHelper.h"
#include "PositionHelperFixture.h"

namespace PositionHelperTest_cpp {

namespace {

using Enums::PositionOffsetType_e;

class PositionHelperTest : public PositionHelperFixture {};

TEST_F(PositionHelperTest, AFixedPointIsItselfWithTheIdentity)
{
    // A helper built from a point alone has no object to take axes from, so its orientation is the
    // identity, and the offset flag is the only one set.
    const PositionHelper helper(BXVector3(1, 2, 3));
    EXPECT_TRUE(Near(helper.GetPos(), BXVector3(1, 2, 3)));
    BXMatrix3 orientation;
    helper.GetOri(orientation);
    EXPECT_TRUE(Near(orientation, BXMatrix3::sIdentity));
    EXPECT_EQ(helper.GetFlags(), PositionHelper::kuiFlagHasOffset);
}

TEST_F(PositionHelperTest, OffsetsApplyInTheAxesTheirTypeNames)
{
    GOGameObj* object = Listed();
    SetTurned(object, BXVector3(1, 2, 3));
    // These axes differ from the object's on purpose. An offset of (1, 0, 0) becomes (0, 1, 0)
    // through them and gives (1, 3, 3); through the object's right row it would give (1, 2, 2).
    BXMatrix3 own;
    own.SetRow(0, BXVector3(0, 1, 0));
    own.SetRow(1, BXVector3(-1, 0, 0));
    own.SetRow(2, BXVector3(0, 0, 1));
    struct Case {
        PositionOffsetType_e type;
        BXVector3 offset;
        BXVector3 expected;
    };
    // The object's at row is world x, so an offset of (0, 0, 1) moves along z for the world type,
    // to (1, 2, 4), but along x for the object type, to (2, 2, 3). The bone type without a bone
    // uses the object's axes. Zero offsets must leave the object's position as it is for both
    // rotating types.
    const Case cases[] = {
        {Enums::POSITIONOFFSET_WORLD, {0, 0, 1}, {1, 2, 4}},
        {Enums::POSITIONOFFSET_OBJECT, {0, 0, 1}, {2, 2, 3}},
        {Enums::POSITIONOFFSET_BONE, {0, 0, 1}, {2, 2, 3}},
        {Enums::POSITIONOFFSET_ORIENTATION, {1, 0, 0}, {1, 3, 3}},
        {Enums::POSITIONOFFSET_OBJECT, {0, 0, 0}, {1, 2, 3}},
        {Enums::POSITIONOFFSET_ORIENTATION, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const PositionHelper helper(object->GetHandle(), &c.offset, c.type, &own);
        EXPECT_TRUE(Near(helper.GetPos(), c.expected)) << c.type;
    }
    // A null offset pointer is allowed and counts as no offset: the position and the orientation
    // are then the object's own.
    const PositionHelper noOffset(object->GetHandle(), nullptr, Enums::POSITIONOFFSET_OBJECT, nullptr);
    EXPECT_TRUE(Near(noOffset.GetPos(), BXVector3(1, 2, 3)));
    BXMatrix3 orientation;
    noOffset.GetOri(orientation);
    EXPECT_TRUE(Near(orientation.GetAt(), BXVector3(1, 0, 0)));
}

TEST_F(PositionHelperTest, BonesGiveTheBasePointAndTheirAxesForTypeTwo)
{
    UseResources();
    // The bone sits 1 up from the object's origin. The object's up row is still world y, so the
    // bone's base point is (1, 3, 3).
    GO3dObj* model = Boned({Translation(0, 1, 0)});
    SetTurned(model, BXVector3(1, 2, 3));
    const BXVector3 offset(0, 0, 1);
    // The bone has no rotation of its own, so its axes equal the object's: the offset becomes
    // world x and gives (2, 3, 3) for both types. The world type adds it along z instead and gives
    // (1, 3, 4).
    const PositionHelper onBone(model->GetHandle(), 0, &offset, Enums::POSITIONOFFSET_BONE, nullptr);
    EXPECT_TRUE(Near(onBone.GetPos(), BXVector3(2, 3, 3)));
    const PositionHelper objectAxes(model->GetHandle(), 0, &offset, Enums::POSITIONOFFSET_OBJECT, nullptr);
    EXPECT_TRUE(Near(objectAxes.GetPos(), BXVector3(2, 3, 3)));
    const PositionHelper world(model->GetHandle(), 0, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    EXPECT_TRUE(Near(world.GetPos(), BXVector3(1, 3, 4)));

    PositionHelper follows(model->GetHandle(), 0, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    EXPECT_TRUE(Near(follows.GetPos(), BXVector3(1, 3, 3)));
    // Setting the handle drops the bone even when the object is the same one, so the position
    // falls back from the bone's base point to the object's origin. Callers that want to keep a
    // bone must set it again.
    follows.SetObjHandle(model->GetHandle());
    EXPECT_EQ(follows.GetBone(), PositionHelper::kuiNoBone);
    EXPECT_TRUE(Near(follows.GetPos(), BXVector3(1, 2, 3)));
}

// A record in the level-data layout, size as given.
std::vector<uint8_t> Record(uint32_t object, BXVector3 offset, uint32_t bone, uint32_t type, uint32_t size)
{
    // The braces zero the fields that are not set below. The size is a parameter so that a record
    // can claim to end earlier than its bytes do.
    ParamDescBlocks::PositionHelperArgs args{};
    args.muiSize = size;
    args.muiThirdWord = 1;
    args.muiObjectCRC = object;
    args.mafOffset[0] = offset.x;
    args.mafOffset[1] = offset.y;
    args.mafOffset[2] = offset.z;
    args.muiBoneCRC = bone;
    args.muiOffsetType = type;
    std::vector<uint8_t> bytes(sizeof(args));
    std::memcpy(bytes.data(), &args, sizeof(args));
    return bytes;
}

// Views the bytes in place without a copy, so the vector must outlive the use of the pointer. The
// tests therefore keep each record in a named vector instead of passing a temporary.
const ParamDescBlocks::PositionHelperArgs* AsArgs(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(bytes.data());
}

TEST_F(PositionHelperTest, LevelDataNamesTheObjectAndTheBone)
{
    UseResources();
    constexpr uint32_t kName = 0x4E4D0001u;
    GO3dObj* model = Boned({Translation(0, 1, 0), Translation(0, 2, 0)});
    // Registers the model under the name that the records carry; without it the name would lead to
    // no object.
    mManager->SetObjectHandle(GAMEOBJ_3DOBJ, kName, model->GetHandle());
    constexpr uint32_t kFull = sizeof(ParamDescBlocks::PositionHelperArgs);

    // The second bone's name must resolve to index 1, which differs from the first bone's index 0,
    // so a lookup that stops at the first bone would be noticed. Type 1 reads back as the object
    // type.
    const std::vector<uint8_t> named = Record(kName, {0, 0, 0}, kFirstBoneName + 1, 1, kFull);
    const PositionHelper helper(AsArgs(named));
    EXPECT_EQ(helper.GetObjHandle(), model->GetHandle());
    EXPECT_EQ(helper.GetBone(), 1u);
    EXPECT_EQ(helper.GetOffsetType(), Enums::POSITIONOFFSET_OBJECT);

    // An object name of all ones means no object. The bone name is then ignored, since there is no
    // model to search, and the offset stands as a world point.
    const std::vector<uint8_t> none = Record(0xFFFFFFFFu, {1, 2, 3}, kFirstBoneName, 0, kFull);
    const PositionHelper fixed(AsArgs(none));
    EXPECT_EQ(fixed.GetObjHandle(), GOGameObj::kNoHandle);
    EXPECT_EQ(fixed.GetBone(), PositionHelper::kuiNoBone);
    EXPECT_TRUE(Near(fixed.GetPos(), BXVector3(1, 2, 3)));

    // Assignment keeps the offset flag it had; a record that ends before
    // the bone and type names none of them.
    PositionHelper assigned(BXVector3(5, 0, 0));
    // The bytes still hold a bone name and type 3, but the size of 28 ends the record before them.
    // The helper must go by the size: no bone, and the world type.
    const std::vector<uint8_t> truncated = Record(kName, {0, 0, 0}, kFirstBoneName, 3, 28);
    assigned = AsArgs(truncated);
    EXPECT_EQ(assigned.GetFlags(), PositionHelper::kuiFlagHasOffset);
    EXPECT_EQ(assigned.GetObjHandle(), model->GetHandle());
    EXPECT_EQ(assigned.GetBone(), PositionHelper::kuiNoBone);
    EXPECT_EQ(assigned.GetOffsetType(), Enums::POSITIONOFFSET_WORLD);
}

// Covers a helper whose reported position trails a followed point. Init moves the point, Update
// advances the lag, and GetPos gives the point plus the lag, so a test must call Update after Init
// to see a jump trail.
class LoosePositionHelperTest : public PositionHelperFixture {
protected:
    // Follows a fixed point trailing along world x on its positive side.
    void SetUp() override
    {
        // The base set-up runs first, before the helper of this class is configured.
        PositionHelperFixture::SetUp();
        // The starting point is set before the looseness, so the first update finds no movement
        // and produces no lag. With ones in both vectors the lag is cut to 1 on an axis and loses
        // a tenth of its size in an update of 0.1 s.
        mHelper.Init(BXVector3(10, 0, 0));
        mHelper.InitLooseness(BXVector3(1, 1, 1), BXVector3(1, 1, 1), GOGameObj::kNoHandle,
                              LoosePositionHelper::kuiModePositiveX, GOGameObj::kNoHandle);
    }

    LoosePositionHelper mHelper;
};

TEST_F(LoosePositionHelperTest, AJumpLagsWithinTheLimitAndCatchesUp)
{
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(10, 0, 0)));
    mHelper.Update(0.1f);
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(10, 0, 0))) << "a still point has no lag";

    // Moving 2 toward -x leaves the trail on the positive side, cut to 1.
    mHelper.Init(BXVector3(8, 0, 0));
    // Starts at 1 and not at the jump's 2, because the cut comes before the decay. Both happen in
    // the same update, so the first frame already gives 8.9, then 8.81, 8.729 and so on.
    float lag = 1.0f;
    for (int frame = 0; frame < 5; ++frame) {
        mHelper.Update(0.1f);
        lag *= 0.9f;
        EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(8.0f + lag, 0, 0))) << frame;
    }
    BXVector3 truePos;
    // The true position is the followed point without the lag, whatever GetPos reports.
    mHelper.GetTruePos(truePos);
    EXPECT_TRUE(Near(truePos, BXVector3(8, 0, 0)));

    // Switching looseness off hides the lag but does not clear it: after five frames about 0.59 is
    // left, and it shows again once looseness is back on.
    mHelper.EnableLooseness(false);
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(8, 0, 0)));
    mHelper.EnableLooseness(true);
    EXPECT_FALSE(Near(mHelper.GetPos(), BXVector3(8, 0, 0)));
}

TEST_F(LoosePositionHelperTest, NoLagOnASideThatIsNotAllowed)
{
    // Moving from 10 to 12 would leave the trail at -2 on x. The mode allows the positive side
    // only, so the lag is dropped, not cut to -1.
    mHelper.Init(BXVector3(12, 0, 0));
    mHelper.Update(0.1f);
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(12, 0, 0)));
    mHelper.InitLooseness(BXVector3(1, 1, 1), BXVector3(1, 1, 1), GOGameObj::kNoHandle, 0, GOGameObj::kNoHandle);
    mHelper.Init(BXVector3(20, 0, 0));
    mHelper.Update(0.1f);
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(20, 0, 0))) << "mode 0";
}

TEST_F(LoosePositionHelperTest, TheReferenceFrameMeasuresTheLagAndStaysUpright)
{
    GOGameObj* reference = Listed();
    SetTurned(reference, BXVector3(0, 0, 0));
    // The reference is given twice: once for the frame that measures the lag, and last for the up
    // direction of that frame.
    mHelper.InitLooseness(BXVector3(1, 1, 1), BXVector3(1, 1, 1), reference->GetHandle(),
                          LoosePositionHelper::kuiModePositiveX, reference->GetHandle());
    BXMatrix3 frame;
    mHelper.GetRefOri(frame);
    EXPECT_TRUE(Near(frame.GetRight(), BXVector3(0, 0, -1)));
    // Lag toward the reference's right, which is world -z.
    mHelper.Init(BXVector3(10, 0, 2));
    // The jump leaves a world lag of (0, 0, -2), which is +2 along the reference's right and so on
    // the allowed side. It is cut to 1 and decays to 0.9, giving z = 2 - 0.9 = 1.1. Measured along
    // world axes there would be no x lag at all.
    mHelper.Update(0.1f);
    EXPECT_TRUE(Near(mHelper.GetPos(), BXVector3(10, 0, 1.1f)));

    // Tilted reference, world up: the frame is stood upright.
    SetFrame(reference, BXVector3(1, 0, 0), BXVector3(0, 0.8f, -0.6f), BXVector3(0, 0.6f, 0.8f), BXVector3());
    // With no handle last, the up is world y. The reference's at row (0, 0.6, 0.8) loses its
    // height and is brought back to length 1, which gives (0, 0, 1).
    mHelper.InitLooseness(BXVector3(1, 1, 1), BXVector3(1, 1, 1), reference->GetHandle(),
                          LoosePositionHelper::kuiModePositiveX, GOGameObj::kNoHandle);
    mHelper.GetRefOri(frame);
    EXPECT_TRUE(Near(frame.GetUp(), BXVector3(0, 1, 0)));
    EXPECT_TRUE(Near(frame.GetAt(), BXVector3(0, 0, 1)));
}

// Three separate models let the tests see which bone supplies the frame, which one receives it and
// which one is aimed at. Results are read back through the engine's bone query and not from the
// helper.
class SnapBoneHelperTest : public PositionHelperFixture {
protected:
    void SetUp() override
    {
        PositionHelperFixture::SetUp();
        UseResources();
        mReference = Boned({Translation(0, 0, 0)});
        // The second bone is the one to be snapped. It starts at (-5, 1, 0), far from the
        // reference, so a snap that did nothing cannot pass for one that worked.
        mTarget = Boned({Translation(0, 0, 0), Translation(0, 1, 0)});
        mAim = Boned({Translation(0, 0, 0)});
        SetTurned(mReference, BXVector3(1, 2, 3));
        Place(mTarget, -5, 0, 0);
        Place(mAim, 1, 2, 8);
        // The aim fields are left alone here, so a plain SnapBone copies the reference frame; the
        // aiming tests fill them in.
        mHelper.mhTarget = mTarget->GetHandle();
        mHelper.muiTargetBone = 1;
        mHelper.mhReference = mReference->GetHandle();
        mHelper.muiReferenceBone = 0;
    }

    // Fills the rows in the order right, up, at and position, all in world space, so the tests
    // read index 3 for the place and 1 and 2 for the axes.
    void BoneFrame(GOGameObj* object, unsigned bone, BXVector3 rows[4])
    {
        GLAPI3dObj::BoneGetWorldPos(object->GetHandle(), nullptr, bone, &rows[0], &rows[1], &rows[2], &rows[3]);
    }

    GO3dObj* mReference = nullptr;
    GO3dObj* mTarget = nullptr;
    GO3dObj* mAim = nullptr;
    SnapBoneHelper mHelper;
};

TEST_F(SnapBoneHelperTest, TheTargetBoneTakesTheReferenceFrame)
{
    // Only the target bone is left out here. Without it the call must return without touching the
    // model.
    SnapBoneHelper unset;
    unset.mhTarget = mTarget->GetHandle();
    unset.mhReference = mReference->GetHandle();
    unset.muiReferenceBone = 0;
    unset.SnapBone();
    BXVector3 target[4];
    BoneFrame(mTarget, 1, target);
    EXPECT_TRUE(Near(target[3], BXVector3(-5, 1, 0))) << "no target bone: nothing";

    // The same models with the bone index set: the bone now takes both the axes and the position
    // of the reference.
    mHelper.SnapBone();
    BoneFrame(mTarget, 1, target);
    EXPECT_TRUE(Near(target[1], BXVector3(0, 1, 0)));
    EXPECT_TRUE(Near(target[2], BXVector3(1, 0, 0)));
    EXPECT_TRUE(Near(target[3], BXVector3(1, 2, 3)));
}

TEST_F(SnapBoneHelperTest, AnAimAxisTurnsTheFrameTowardTheAimBone)
{
    mHelper.mhAim = mAim->GetHandle();
    mHelper.muiAimBone = 0;
    // The aim bone lies 5 along the reference's world z, its local -x.
    mHelper.mAimAxis = BXVector3(-1, 0, 0);
    // The reference's right row is world -z, so its local -x already points at the aim bone and
    // the turn needed is zero.
    mHelper.SnapBone();
    BXVector3 target[4];
    BoneFrame(mTarget, 1, target);
    EXPECT_TRUE(Near(target[2], BXVector3(1, 0, 0))) << "already aimed: the frame is copied unchanged";

    // Aiming the local at axis: at turns to world +z, up stays up.
    mHelper.mAimAxis = BXVector3(0, 0, 1);
    // The second snap starts again from the reference frame, which the first one did not change.
    // Local at is world x, a quarter turn about y away from the aim, so up is unaffected and the
    // position remains the reference's.
    mHelper.SnapBone();
    BoneFrame(mTarget, 1, target);
    EXPECT_TRUE(Near(target[2], BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(target[1], BXVector3(0, 1, 0)));
    EXPECT_TRUE(Near(target[3], BXVector3(1, 2, 3)));
}

TEST_F(SnapBoneHelperTest, SnappingABoneOntoItselfKeepsItsPosition)
{
    mHelper.mhTarget = mTarget->GetHandle();
    // Target and reference are the same bone, so the helper reads the frame it is about to
    // overwrite. The turn must not move the bone's position, although the axes change.
    mHelper.mhReference = mTarget->GetHandle();
    mHelper.muiReferenceBone = 1;
    mHelper.mhAim = mAim->GetHandle();
    mHelper.muiAimBone = 0;
    mHelper.mAimAxis = BXVector3(0, 0, 1);
    mHelper.SnapBone();
    BXVector3 target[4];
    BoneFrame(mTarget, 1, target);
    EXPECT_TRUE(Near(target[3], BXVector3(-5, 1, 0)));
    // The vector is (6, 1, 8) with a squared length of 101; divided by its length it is the at row
    // expected after aiming.
    const BXVector3 toAim = BXVector3(1, 2, 8) - BXVector3(-5, 1, 0);
    EXPECT_TRUE(Near(target[2], toAim / std::sqrt(toAim.SquaredLength())));
}

} // namespace

} // namespace PositionHelperTest_cpp
