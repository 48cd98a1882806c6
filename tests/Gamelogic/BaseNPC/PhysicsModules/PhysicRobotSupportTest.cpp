// The walking robot's support geometry: the hull of its feet, containment
// with the nearest inner point, the safety of a body move and the choice
// of a leg to relieve.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSupport.h"
#include "Gamelogic/Main/Math/MathTestUtil.h"

namespace PhysicRobotSupportTest_cpp {

namespace {

constexpr float kEps = 1e-4f;

// Runs the hull over indices that start as 0, 1, 2 and so on, so the numbers returned are
// positions in the feet passed in, not in kSquare.
std::vector<uint32_t> Hull(const std::vector<BXVector3>& feet)
{
    std::vector<uint32_t> indices(feet.size());
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    uint32_t count = static_cast<uint32_t>(indices.size());
    // The count goes in as the number of feet and comes back as the number of hull corners. The
    // resize below must follow it, or leftover indices would stay behind the hull.
    PhysicRobotSupport::ComputeConvexHull(feet.data(), count, indices.data());
    indices.resize(count);
    return indices;
}

// A square of side 20 centred on the origin, feet 5 below, in hull order.
const std::vector<BXVector3> kSquare = {BXVector3(-10.0f, -5.0f, -10.0f), BXVector3(10.0f, -5.0f, -10.0f),
                                        BXVector3(10.0f, -5.0f, 10.0f), BXVector3(-10.0f, -5.0f, 10.0f)};

} // namespace

// Feet given as corners 2, 0, 3, 1 of the square must yield 1, 3, 0, 2, which is corners 0, 1, 2,
// 3 again. A foot inside or on an edge is no corner, and fewer than three feet, or feet in a line,
// give an empty hull.
TEST(PhysicRobotSupportTest, HullOfFeet)
{
    struct Case {
        const char* mName;
        std::vector<BXVector3> mFeet;
        std::vector<uint32_t> mHull;
    };
    const BXVector3 middle(0.0f, -5.0f, 0.0f);
    const BXVector3 onEdge(0.0f, -5.0f, -10.0f);
    const std::vector<Case> cases = {
        {"square", kSquare, {0, 1, 2, 3}},
        {"square from another start", {kSquare[2], kSquare[0], kSquare[3], kSquare[1]}, {1, 3, 0, 2}},
        {"inner foot left out", {kSquare[0], middle, kSquare[1], kSquare[2], kSquare[3]}, {0, 2, 3, 4}},
        {"foot on an edge left out", {kSquare[0], kSquare[1], kSquare[2], kSquare[3], onEdge}, {0, 1, 2, 3}},
        {"triangle", {kSquare[0], kSquare[1], kSquare[2]}, {0, 1, 2}},
        {"two feet", {kSquare[0], kSquare[1]}, {}},
        {"feet in a line", {kSquare[0], onEdge, kSquare[1]}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> hull = Hull(c.mFeet);
        // The walk may start anywhere on the same cycle.
        if (!hull.empty())
            std::rotate(hull.begin(), std::find(hull.begin(), hull.end(), c.mHull.front()), hull.end());
        // Rotating hides the starting corner but not the direction, so a hull walked the other way
        // round still fails here.
        EXPECT_EQ(hull, c.mHull) << c.mName;
    }
}

// Containment is judged in the x-z plane: positions at height 0 count as inside although the feet
// lie at -5, and the nearest point comes back at the feet's height. For a position inside, that
// point is on the closest edge, drawn in by the inset. From (0, 0, 1) the edge at z = 10 is 9 away
// and the opposite one 11, so z = 9.9 is expected.
TEST(PhysicRobotSupportTest, ContainmentAndNearestInnerPoint)
{
    struct Case {
        const char* mName;
        BXVector3 mPosition;
        bool mbInside;
        BXVector3 mNearest;
    };
    const float in = 10.0f - PhysicRobotSupport::kfBorderInset;
    // At a corner the inset is measured along the diagonal, so x and z each give up the inset
    // divided by the square root of 2: about 0.07 for an inset of 0.1, against the full 0.1 at an
    // edge.
    const float corner = 10.0f - PhysicRobotSupport::kfBorderInset / std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"centre", BXVector3(0.0f, 0.0f, 1.0f), true, BXVector3(0.0f, -5.0f, in)},
        {"near the right edge", BXVector3(9.0f, 0.0f, 2.0f), true, BXVector3(in, -5.0f, 2.0f)},
        {"on an edge", BXVector3(10.0f, -5.0f, 3.0f), true, BXVector3(10.0f, -5.0f, 3.0f)},
        {"outside the right edge", BXVector3(15.0f, 0.0f, 5.0f), false, BXVector3(in, -5.0f, 5.0f)},
        {"outside a corner", BXVector3(12.0f, 0.0f, -12.0f), false, BXVector3(corner, -5.0f, -corner)},
    };
    const uint32_t hull[] = {0, 1, 2, 3};
    for (const Case& c : cases) {
        BXVector3 nearest;
        EXPECT_EQ(PhysicRobotSupport::ConvexHullContainsPos(kSquare.data(), 4, hull, c.mPosition, &nearest), c.mbInside)
            << c.mName;
        EXPECT_TRUE(Near(nearest, c.mNearest, kEps)) << c.mName;
        // The nearest point is optional: passing null must give the same verdict.
        EXPECT_EQ(PhysicRobotSupport::ConvexHullContainsPos(kSquare.data(), 4, hull, c.mPosition, nullptr), c.mbInside)
            << c.mName;
    }
    BXVector3 untouched(1.0f, 2.0f, 3.0f);
    // Two corners enclose nothing, so the answer is false and the output point keeps what the
    // caller had in it. A caller can't rely on it being filled in.
    EXPECT_FALSE(PhysicRobotSupport::ConvexHullContainsPos(kSquare.data(), 2, hull, BXVector3(), &untouched));
    EXPECT_TRUE(Near(untouched, BXVector3(1.0f, 2.0f, 3.0f), kEps));
}

TEST(PhysicRobotSupportTest, Barycentre)
{
    const uint32_t hull[] = {0, 1, 2};
    // The plain mean of the corners: x is (-10 + 10 + 10) / 3 and z is (-10 - 10 + 10) / 3.
    EXPECT_TRUE(Near(PhysicRobotSupport::ComputeConvexHullBarycenter(kSquare.data(), 3, hull),
                     BXVector3(10.0f / 3.0f, -5.0f, -10.0f / 3.0f), kEps));
    // With no corners there is no mean to take, and FLT_MAX in all three components marks that
    // instead of a division by zero.
    const BXVector3 none = PhysicRobotSupport::ComputeConvexHullBarycenter(kSquare.data(), 0, hull);
    EXPECT_EQ(none.x, FLT_MAX);
    EXPECT_EQ(none.y, FLT_MAX);
    EXPECT_EQ(none.z, FLT_MAX);
}

namespace {

// Four legs on the square, hips on the body looking down at the feet with
// a wide cone and a long reach.
class PhysicRobotBodyTest : public ::testing::Test {
protected:
    static constexpr float kMargin = 2.0f;

    void SetUp() override
    {
        // Rows 1 and 2 are turned together so that the frame stays a proper rotation: row 0
        // crossed with row 1 still gives row 2. No translation is set, so all four hips sit at the
        // body's origin.
        BXMatrix4 hipOffset = BXMatrix4::sIdentity;
        hipOffset.SetRow(1, BXVector3(0.0f, 0.0f, 1.0f));
        hipOffset.SetRow(2, BXVector3(0.0f, -1.0f, 0.0f));
        for (uint32_t i = 0; i < 4; ++i) {
            PhysicRobotSupport::Leg& leg = mLegs[i];
            leg.mFoot = kSquare[i];
            leg.mReferenceFoot = kSquare[i];
            leg.mbGrounded = true;
            leg.mbActive = true;
            leg.mHipOffset = hipOffset;
            leg.mReach.SetCone(80.0f, 80.0f);
            leg.mReach.SetReach(1.0f, 40.0f);
        }
        // The body points at the fixture's own legs, so a test that changes mLegs afterwards, such
        // as their reach, changes what the body sees.
        mBody.mpLegs = mLegs;
        mBody.muiLegCount = 4;
        mBody.mPhysicsToBone = BXMatrix4::sIdentity;
    }

    static BXMatrix4 At(float x, float z)
    {
        BXMatrix4 frame = BXMatrix4::sIdentity;
        frame.SetTranslation(BXVector3(x, 0.0f, z));
        return frame;
    }

    PhysicRobotSupport::Leg mLegs[4];
    PhysicRobotSupport::Body mBody;
};

} // namespace

// With the inner point at 9.9 and a margin of 2, a move to 6.9 keeps 3 and passes, while 8.4 keeps
// 1.5 and fails. The same 8.4 passes when the body starts at 9, since that move gains room. With
// no margin asked, 9.95 is still inside the hull and passes, and two legs in the mask make no hull
// at all.
TEST_F(PhysicRobotBodyTest, MoveSafetyAgainstTheMargin)
{
    // Distances from the right edge, whose inner point lies 0.1 inside it.
    const float edge = 10.0f - PhysicRobotSupport::kfBorderInset;
    struct Case {
        const char* mName;
        float mfFromX;
        float mfToX;
        float mfMargin;
        uint32_t muiMask;
        bool mbSafe;
    };
    const std::vector<Case> cases = {
        {"a unit beyond the margin", 0.0f, edge - kMargin - 1.0f, kMargin, 0xF, true},
        {"half a unit short of it", 0.0f, edge - kMargin + 0.5f, kMargin, 0xF, false},
        {"short of it, toward the centre", 9.0f, edge - kMargin + 0.5f, kMargin, 0xF, true},
        {"off the support", 0.0f, 12.0f, kMargin, 0xF, false},
        {"no margin asked", 0.0f, 9.95f, 0.0f, 0xF, true},
        {"two legs in the mask", 0.0f, 0.0f, kMargin, 0x3, false},
    };
    for (const Case& c : cases) {
        // The start of the move comes from the body's position and its end from the frame passed
        // in; the verdict depends on both.
        mBody.mPhysicsPos = BXVector3(c.mfFromX, 0.0f, 0.0f);
        EXPECT_EQ(PhysicRobotSupport::IsThisMoveSafe(mBody, At(c.mfToX, 0.0f), c.mfMargin, c.muiMask), c.mbSafe)
            << c.mName;
    }
}

TEST_F(PhysicRobotBodyTest, UnreachableFeetGiveNoSupport)
{
    for (PhysicRobotSupport::Leg& leg : mLegs)
        leg.mReach.SetReach(1.0f, 16.0f);
    // From the middle every foot is 15 away; 8 to the left two are too far.
    mBody.mPhysicsPos = BXVector3();
    // One unit along z puts the farther feet about 15.7 away, still within the reach of 16, and
    // leaves 9 to the nearest edge.
    EXPECT_TRUE(PhysicRobotSupport::IsThisMoveSafe(mBody, At(0.0f, 1.0f), kMargin, 0xF));
    // From x = -8 the feet at x = 10 are about 21.2 away and those at x = -10 about 11.4, which
    // leaves two feet in reach.
    EXPECT_FALSE(PhysicRobotSupport::IsThisMoveSafe(mBody, At(-8.0f, 0.0f), kMargin, 0xF));
}

TEST_F(PhysicRobotBodyTest, BodyOverGroundedFeet)
{
    EXPECT_TRUE(PhysicRobotSupport::IsOverGroundedFeet(mLegs, 4, BXVector3(5.0f, 0.0f, 5.0f)));
    EXPECT_FALSE(PhysicRobotSupport::IsOverGroundedFeet(mLegs, 4, BXVector3(11.0f, 0.0f, 5.0f)));
    mLegs[1].mbGrounded = false;
    // Without foot 1 the support is the triangle of feet 0, 2 and 3, bounded by the diagonal x =
    // z. The point (5, -5) lies on the side that was lost.
    EXPECT_FALSE(PhysicRobotSupport::IsOverGroundedFeet(mLegs, 4, BXVector3(5.0f, 0.0f, -5.0f)));
    mLegs[3].mbGrounded = false;
    // The origin lies right on the line between the two remaining feet, but a line is no support.
    EXPECT_FALSE(PhysicRobotSupport::IsOverGroundedFeet(mLegs, 4, BXVector3(0.0f, 0.0f, 0.0f)));
}

namespace {

class PhysicRobotUnloadTest : public PhysicRobotBodyTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override
    {
        PhysicRobotBodyTest::SetUp();
        // Legs 0 and 1 landed last; leg 0 drifted most, then leg 2.
        mLegs[0].mReferenceFoot = kSquare[0] + BXVector3(6.0f, 0.0f, 0.0f);
        // Leg 2 has drifted 3 sideways, or about 9.5 with its height counted, and leg 3 just 1.
        // With legs 0 and 1 barred as the last two to land, leg 2 wins either way.
        mLegs[1].mReferenceFoot = kSquare[1] + BXVector3(0.0f, 0.0f, 5.0f);
        mLegs[2].mReferenceFoot = kSquare[2] + BXVector3(-3.0f, 9.0f, 0.0f);
        mLegs[3].mReferenceFoot = kSquare[3] + BXVector3(0.0f, 0.0f, -1.0f);
        mIn.muiActiveMask = 0xF;
        mIn.muiGroundedMask = 0xF;
        mIn.mbLastMoveUnsafe = true;
        mIn.miLastLanded = 0;
        mIn.miPreviousLanded = 1;
        mIn.mfDt = kDt;
        // The target and safe frames differ in orientation, height and position, so a result shows
        // which of them each part was taken from.
        mIn.mTargetFrame = BXMatrix4::sIdentity;
        mIn.mTargetFrame.Rotate(BXVector3::sUnitY, 0.5f);
        mIn.mTargetFrame.SetTranslation(BXVector3(30.0f, 2.0f, 30.0f));
        mIn.mSafeFrame = BXMatrix4::sIdentity;
        mIn.mSafeFrame.SetTranslation(BXVector3(1.0f, 4.0f, 1.0f));
    }

    // Returns the answer of the last frame. The state lives in mUnload between calls, so Run(3)
    // followed by Run(1) is four frames in a row.
    int32_t Run(uint32_t frames)
    {
        int32_t leg = -1;
        for (uint32_t i = 0; i < frames; ++i)
            leg = PhysicRobotSupport::FindUnloadableLeg(mLegs, 4, mIn, mUnload);
        return leg;
    }

    PhysicRobotSupport::UnloadInput mIn;
    PhysicRobotSupport::Unload mUnload;
};

} // namespace

TEST_F(PhysicRobotUnloadTest, FarthestDriftedLegExceptTheLastTwoLanded)
{
    // Three unsafe frames of 0.05 s are too short to pick a leg; the fourth, at 0.2 s, picks one
    // and sets the timer back to zero.
    EXPECT_EQ(Run(3), -1);
    EXPECT_EQ(Run(1), 2);
    EXPECT_EQ(mUnload.mfTimer, 0.0f);
    // The chosen leg stays chosen until it lifts.
    mIn.mbLastMoveUnsafe = false;
    EXPECT_EQ(Run(1), 2);
    mLegs[2].mbLifting = true;
    EXPECT_EQ(Run(1), -1);
}

TEST_F(PhysicRobotUnloadTest, NothingWhileMovesAreSafeOrALegIsUp)
{
    struct Case {
        const char* mName;
        bool mbUnsafe;
        uint32_t muiGrounded;
    };
    for (const Case& c : {Case{"safe moves", false, 0xF}, Case{"an active leg up", true, 0x7}}) {
        // A fresh state for each case, so that no time or chosen leg carries over. Ten frames make
        // 0.5 s, well past the wait that would otherwise pick a leg.
        mUnload = PhysicRobotSupport::Unload();
        mIn.mbLastMoveUnsafe = c.mbUnsafe;
        mIn.muiGroundedMask = c.muiGrounded;
        EXPECT_EQ(Run(10), -1) << c.mName;
    }
}

TEST_F(PhysicRobotUnloadTest, UnloadFrameStandsOverTheOtherFeet)
{
    ASSERT_EQ(Run(4), 2);
    // The target's orientation, over the mean of feet 0, 1 and 3, at the
    // safe frame's height: never the origin.
    const BXMatrix4& frame = mUnload.mFrame;
    // Rows 0 to 2 hold the orientation; the translation is checked apart because it comes from
    // other sources.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(Near(frame.GetRow(row), mIn.mTargetFrame.GetRow(row), kEps)) << row;
    EXPECT_TRUE(Near(frame.GetTranslation(), BXVector3(-10.0f / 3.0f, 4.0f, -10.0f / 3.0f), kEps));
}

} // namespace PhysicRobotSupportTest_cpp
