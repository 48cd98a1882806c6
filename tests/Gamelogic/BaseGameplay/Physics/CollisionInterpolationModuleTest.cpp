/*
 * Runs a CollisionInterpolationModule step by step over five primitives of the fixture and checks
 * the sweeps it asks for. A test writes flags and positions into mPrimitives, calls
 * UpdateCollisionCheck, then reads the recorded rays and GetLastPosition. The order of calls
 * matters: the first call that sees a placed primitive casts nothing, and a ray needs a later call
 * after the primitive has moved.
 */
#include "Gamelogic/BaseGameplay/Physics/CollisionInterpolationModule.h"

#include <gtest/gtest.h>

#include "EngineApiRecorder.h"

namespace CollisionInterpolationModuleTest_cpp {

namespace {

class CollisionInterpolationModuleTest : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        // A default Primitive has flags 1, so all five are entered here as inactive and a test
        // switches on those it needs.
        for (uint32_t prim : mPrims)
            mPrimitives[prim].flags = 0;
        CollisionInterpolationData data;
        data.mhBody = kSelf;
        data.mhExcluded = 0x300;
        data.mpPrimitives = mPrims;
        mModule.Initialize(data);
    }

    uint32_t mPrims[CollisionInterpolationModule::kPrimitiveCount] = {11, 12, 13, 14, 15};
    CollisionInterpolationModule mModule;
};

TEST_F(CollisionInterpolationModuleTest, AMovedPrimitiveIsSweptFromWhereItWas)
{
    Primitive& hand = mPrimitives[13];
    hand = Primitive{1, BUVector3(0.5f, 0.0f, 0.0f), BUVector3(1.0f, 1.0f, 1.0f)};
    mModule.UpdateCollisionCheck();
    EXPECT_TRUE(mRays.empty()) << "first sighting";

    hand.position = BUVector3(1.0f, 1.0f, 3.0f);
    mModule.UpdateCollisionCheck();
    ASSERT_EQ(mRays.size(), 1u);
    const PSRayIntersectionIn& sweep = mRays[0];
    // The move from (1, 1, 1) to (1, 1, 3) gives a ray that starts at z 1 with vector z 2; the
    // radius is dims.x.
    EXPECT_EQ(sweep.start.z, 1.0f);
    EXPECT_EQ(sweep.rayVector.x, 0.0f);
    EXPECT_EQ(sweep.rayVector.z, 2.0f);
    EXPECT_EQ(sweep.radius, 0.5f);
    EXPECT_EQ(sweep.flags, 1024u);
    EXPECT_EQ(sweep.objectMask, 2u);
    EXPECT_EQ(sweep.environmentMask, 1u);
    EXPECT_EQ(sweep.ignoredObject, 0x300u);
    EXPECT_EQ(sweep.requester, mhSelf);
    EXPECT_EQ(sweep.userWord0, 13u);
    // GetLastPosition takes the index in mPrims, so 2 is primitive 13.
    EXPECT_EQ(mModule.GetLastPosition(2).z, 3.0f);

    mModule.UpdateCollisionCheck();
    EXPECT_EQ(mRays.size(), 1u) << "still";
}

TEST_F(CollisionInterpolationModuleTest, InactiveOrUnplacedPrimitivesAreNotSwept)
{
    mPrimitives[11] = Primitive{0, BUVector3(0.5f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f)};
    // Active, but at the origin, which counts as not placed yet.
    mPrimitives[12] = Primitive{1, BUVector3(0.5f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f)};
    mModule.UpdateCollisionCheck();
    mPrimitives[11].position = BUVector3(5.0f, 0.0f, 0.0f);
    mModule.UpdateCollisionCheck();
    EXPECT_TRUE(mRays.empty());
    EXPECT_EQ(mModule.GetLastPosition(1).SquaredLength(), 0.0f);

    // After Reset an active, placed primitive 12 must leave no trace: its last position stays
    // zero.
    mModule.Reset();
    mPrimitives[12].position = BUVector3(5.0f, 0.0f, 0.0f);
    mModule.UpdateCollisionCheck();
    EXPECT_FALSE(mModule.IsInitialized());
    EXPECT_EQ(mModule.GetLastPosition(1).SquaredLength(), 0.0f);
}

} // namespace

} // namespace CollisionInterpolationModuleTest_cpp
