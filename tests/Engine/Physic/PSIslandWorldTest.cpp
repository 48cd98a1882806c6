// Whole physics steps with islands, sleep and the solver: jointed bodies
// share an island and sleep together, a moving body wakes a sleeping one,
// a stack of boxes settles and sleeps, pyramids of boxes stand, a hinged
// pendulum keeps its length, and restitution 0 and 1 bounce as they should.
// Each body's primitive is moved with the body after every frame, except in
// the pyramids, where the world moves them itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSConstraintHinge.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSConstraintSolver.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "PSColModelFixture.h"
#include "PSWorldSolid.h"

namespace PSIslandWorldTest_cpp {

namespace {

using S = PSBody::ActivationState;
constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr uint32_t kMask = 0x1;
const BUVector3 kNoGravity(0.0f, 0.0f, 0.0f);

// Inertia diagonal of a solid box of the given half extents.
BUVector3 BoxInertia(const BUVector3& half, float mass)
{
    const float k = mass / 3.0f;
    return BUVector3(k * (half.y * half.y + half.z * half.z), k * (half.x * half.x + half.z * half.z),
                     k * (half.x * half.x + half.y * half.y));
}

using Solid = PSWorldSolid;

class PSIslandWorldTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
    }
    void TearDown() override
    {
        mSolids.clear();
        GOGameObjPhysicFixture::TearDown();
    }

    Solid& Box(const BUVector3& at, const BUVector3& half, float mass)
    {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {half.x, half.y, half.z};
        volume.collisionMask = kMask;
        mSolids.push_back(std::make_unique<Solid>(Listed(), *mPhysics, volume, at, mass, BoxInertia(half, mass)));
        return *mSolids.back();
    }
    Solid& Ball(const BUVector3& at, float radius, float mass)
    {
        romwriter::ColVolume volume;
        volume.values = {radius};
        volume.collisionMask = kMask;
        const float i = 0.4f * mass * radius * radius;
        mSolids.push_back(std::make_unique<Solid>(Listed(), *mPhysics, volume, at, mass, BUVector3(i, i, i)));
        return *mSolids.back();
    }
    // A floor whose top is at y = 0.
    Solid& Floor() { return Box(BUVector3(0.0f, -0.5f, 0.0f), BUVector3(20.0f, 0.5f, 20.0f), 0.0f); }

    void Step(unsigned count = 1)
    {
        for (unsigned i = 0; i < count; ++i) {
            mPhysics->Update(kStep, 1.0f);
            for (auto& solid : mSolids)
                solid->Follow();
        }
    }
    static BUMatrix Identity()
    {
        BUMatrix m;
        m.SetIdentity();
        return m;
    }

    std::vector<std::unique_ptr<Solid>> mSolids;
};

} // namespace

// Two resting bodies held by a joint are one island: they fall asleep in
// the same step. With a partner that never sleeps a jointed body stays
// awake; switched off, the joint no longer keeps it up.
TEST_F(PSIslandWorldTest, JointedBodiesShareAnIslandAndSleepTogether)
{
    Solid& a = Ball(BUVector3(0.0f, 5.0f, 0.0f), 0.5f, 1.0f);
    Solid& b = Ball(BUVector3(3.0f, 5.0f, 0.0f), 0.5f, 1.0f);
    Solid& c = Ball(BUVector3(0.0f, 5.0f, 6.0f), 0.5f, 1.0f);
    Solid& d = Ball(BUVector3(3.0f, 5.0f, 6.0f), 0.5f, 1.0f);
    for (Solid* solid : {&a, &b, &c, &d})
        solid->body.mParams.gravity = kNoGravity;
    b.body.mfDeactivationTimer = -1.0f; // b comes to rest a second later than a
    d.body.OverrideActivationState(S::kStateNeverSleeps);
    auto* ab =
        new PSConstraintPointToPoint(&a.body, &b.body, BUVector3(1.5f, 0.0f, 0.0f), BUVector3(-1.5f, 0.0f, 0.0f));
    auto* cd =
        new PSConstraintPointToPoint(&c.body, &d.body, BUVector3(1.5f, 0.0f, 0.0f), BUVector3(-1.5f, 0.0f, 0.0f));
    mPhysics->AddConstraint(ab);
    mPhysics->AddConstraint(cd);

    Step(2);
    EXPECT_EQ(a.body.GetIslandTag(), b.body.GetIslandTag());
    EXPECT_EQ(c.body.GetIslandTag(), d.body.GetIslandTag());
    EXPECT_NE(a.body.GetIslandTag(), c.body.GetIslandTag());
    bool slept = false;
    for (int frame = 0; frame < 300; ++frame) {
        Step();
        EXPECT_EQ(a.body.mActivationState == S::kStateSleeping, b.body.mActivationState == S::kStateSleeping) << frame;
        slept |= a.body.mActivationState == S::kStateSleeping;
    }
    EXPECT_TRUE(slept);
    EXPECT_NE(c.body.mActivationState, S::kStateSleeping) << "held awake by its partner";

    cd->muiEnabled = 0;
    Step(200);
    EXPECT_EQ(c.body.mActivationState, S::kStateSleeping);
}

// A sleeping body hit by a moving one wakes and is pushed away.
TEST_F(PSIslandWorldTest, TouchingBodyWakesASleepingOne)
{
    Solid& sleeper = Ball(BUVector3(0.0f, 5.0f, 0.0f), 0.5f, 1.0f);
    Solid& mover = Ball(BUVector3(-3.0f, 5.0f, 0.0f), 0.5f, 1.0f);
    sleeper.body.mParams.gravity = kNoGravity;
    mover.body.mParams.gravity = kNoGravity;
    sleeper.body.OverrideActivationState(S::kStateSleeping);
    mover.body.mLinearVelocity = BUVector3(4.0f, 0.0f, 0.0f);
    Step(10);
    EXPECT_EQ(sleeper.body.mActivationState, S::kStateSleeping);
    Step(50);
    EXPECT_NE(sleeper.body.mActivationState, S::kStateSleeping);
    EXPECT_GT(sleeper.body.mLinearVelocity.x, 1.0f);
    EXPECT_GT(sleeper.Position().x, 0.1f);
    EXPECT_NEAR(mover.body.mLinearVelocity.x + sleeper.body.mLinearVelocity.x, 4.0f, 0.1f) << "momentum kept";
}

// Three boxes dropped into a stack come to rest where they belong and go
// to sleep.
TEST_F(PSIslandWorldTest, BoxStackSettlesAndSleeps)
{
    Floor();
    const BUVector3 half(0.5f, 0.5f, 0.5f);
    Solid* boxes[] = {&Box(BUVector3(0.0f, 0.55f, 0.0f), half, 1.0f), &Box(BUVector3(0.05f, 1.65f, 0.0f), half, 1.0f),
                      &Box(BUVector3(-0.05f, 2.75f, 0.05f), half, 1.0f)};
    Step(600);
    const float expected[] = {0.5f, 1.5f, 2.5f};
    for (int i = 0; i < 3; ++i) {
        const BUVector3 at = boxes[i]->Position();
        EXPECT_NEAR(at.y, expected[i], 0.05f) << i;
        EXPECT_LT(std::fabs(at.x), 0.2f) << i;
        EXPECT_EQ(boxes[i]->body.mActivationState, S::kStateSleeping) << i;
        EXPECT_LT(boxes[i]->body.mLinearVelocity.Length(), 0.1f) << i;
    }
}

// A column of ten boxes dropped with gaps between them lands as a tower:
// it keeps its full height, stays upright, each box on the one below
// (they land a little off centre), and sleeps within 5 s. Every
// resting contact's shallow penetration is recovered by its velocity row;
// a split push restarting from zero every step cannot hold ten boxes, and
// the column would sink and topple.
TEST_F(PSIslandWorldTest, DroppedColumnOfTenBoxesStandsAndSleeps)
{
    constexpr int kBoxes = 10;
    constexpr float kSpacing = 1.5f;
    constexpr unsigned kFiveSeconds = 300;
    Floor();
    const BUVector3 half(0.5f, 0.5f, 0.5f);
    std::vector<Solid*> column;
    for (int i = 0; i < kBoxes; ++i)
        column.push_back(&Box(BUVector3(0.0f, 2.0f + i * kSpacing, 0.0f), half, 1.0f));
    Step(kFiveSeconds);
    constexpr float kUpright = 0.99f;
    constexpr float kOnItsSupport = 0.25f;
    for (int i = 0; i < kBoxes; ++i) {
        const BUVector3 at = column[i]->Position();
        EXPECT_NEAR(at.y, 0.5f + i, 0.05f) << i;
        EXPECT_GT(column[i]->body.mWorld.m[1][1], kUpright) << i;
        if (i > 0) {
            const BUVector3 below = column[i - 1]->Position();
            EXPECT_LT(std::hypot(at.x - below.x, at.z - below.z), kOnItsSupport) << i;
        }
        EXPECT_EQ(column[i]->body.mActivationState, S::kStateSleeping) << i;
    }
}

// A box set 0.1 into the floor is pushed out by the split push, which moves
// positions only: it comes out to rest on the floor without ever rising at
// more than the shallow recovery speed (0.04 x 0.2 per step), where
// recovering the whole depth by velocity would throw it up at 1.2 m/s.
TEST_F(PSIslandWorldTest, BoxPushedIntoTheFloorComesOutWithoutGainingSpeed)
{
    constexpr float kDepth = 0.1f;
    const float shallowSpeed = PSConstraintSolver::kSplitPenetrationAllowance *
                               PSConstraintSolver::kPenetrationReduction / kStep;
    Floor();
    Solid& box = Box(BUVector3(0.0f, 0.5f - kDepth, 0.0f), BUVector3(0.5f, 0.5f, 0.5f), 1.0f);
    float fastest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Step();
        fastest = std::max(fastest, box.body.mLinearVelocity.y);
    }
    EXPECT_LE(fastest, shallowSpeed);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.01f);
    EXPECT_LT(box.body.mLinearVelocity.Length(), 0.05f);
}

// Pyramids of boxes (n, n - 1, ..., 1 in a row) left to the world alone,
// without moving the primitives by hand: the solver's position correction
// must carry each box's owner and primitives with it, or resting boxes creep
// while their objects stay behind. A small one dropped from a little above
// its place, and a ten-level one set in place, which must stand for 600
// steps. The tall one creeps slowly out of its plane (its upper boxes by up
// to a quarter of a box over the 600 steps), so across the plane it is only
// held to staying on its supports.
TEST_F(PSIslandWorldTest, PyramidsStandAndTheirObjectsFollow)
{
    struct Case {
        int levels;
        float sideGap;
        float levelGap;
        int frames;
        float acrossPlane;
    };
    const Case cases[] = {{4, 0.05f, 0.05f, 300, 0.1f}, {10, 0.01f, 0.0f, 600, 0.35f}};
    const BUVector3 half(0.5f, 0.5f, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        mSolids.clear();
        Floor();
        struct Placed {
            Solid* box;
            BUVector3 start;
            float restingY;
        };
        std::vector<Placed> placed;
        for (int level = 0; level < c.levels; ++level) {
            const int count = c.levels - level;
            for (int i = 0; i < count; ++i) {
                const BUVector3 at((1.0f + c.sideGap) * (i - 0.5f * (count - 1)), 0.5f + level * (1.0f + c.levelGap),
                                   0.0f);
                placed.push_back({&Box(at, half, 1.0f), at, 0.5f + level * 1.0f});
            }
        }
        for (int frame = 0; frame < c.frames; ++frame)
            mPhysics->Update(kStep, 1.0f);
        for (size_t i = 0; i < placed.size(); ++i) {
            const Solid& box = *placed[i].box;
            const BUVector3& start = placed[i].start;
            const BUVector3 at = box.Position();
            EXPECT_NEAR(at.y, placed[i].restingY, 0.05f) << i;
            EXPECT_NEAR(at.x, start.x, 0.1f) << i;
            EXPECT_NEAR(at.z, start.z, c.acrossPlane) << i;
            EXPECT_LT(box.body.mLinearVelocity.Length(), 0.1f) << i;
            const BUVector3 object = box.body.PSRigidBody::mpOwner->worldMatrix.GetRow(3);
            EXPECT_NEAR((object - at).Length(), 0.0f, 1e-4f) << i << " the object is where its body is";
        }
    }
}

// A ball on a hinge to the world swings about the hinge axis at a fixed
// distance from it. (The solver stops iterating on the linear change of a
// row alone, so the ball is given the inertia of a solid ball rather than
// of a point, whose turning the rows would leave half solved.)
TEST_F(PSIslandWorldTest, HingedPendulumKeepsItsLength)
{
    const BUVector3 pivot(0.0f, 5.0f, 0.0f);
    Solid& bob = Ball(BUVector3(1.0f, 5.0f, 0.0f), 0.5f, 1.0f);
    BUMatrix frame = Identity();
    frame.SetRow(3, BUVector3(-1.0f, 0.0f, 0.0f));
    mPhysics->AddConstraint(new PSConstraintHinge(&bob.body, frame, false));
    float lowest = pivot.y;
    for (int frameIndex = 0; frameIndex < 240; ++frameIndex) {
        Step();
        const BUVector3 arm = bob.Position() - pivot;
        EXPECT_NEAR(arm.Length(), 1.0f, 0.02f) << frameIndex;
        EXPECT_NEAR(arm.z, 0.0f, 0.01f) << frameIndex;
        lowest = std::min(lowest, bob.Position().y);
    }
    EXPECT_LT(lowest, pivot.y - 0.95f) << "it swung down";
}

// Dropped from 1 unit, a ball with restitution 1 climbs back most of the
// way; with restitution 0 it stays down.
TEST_F(PSIslandWorldTest, RestitutionDecidesTheBounce)
{
    for (float restitution : {0.0f, 1.0f}) {
        mSolids.clear();
        Solid& floor = Floor();
        Solid& ball = Ball(BUVector3(0.0f, 1.5f, 0.0f), 0.5f, 1.0f);
        for (Solid* solid : {&floor, &ball}) {
            solid->body.mParams.restitution = restitution;
            solid->body.mParams.restitutionYield = 0.0f;
        }
        bool touched = false;
        float highest = 0.0f;
        for (int frame = 0; frame < 90; ++frame) {
            Step();
            const float bottom = ball.Position().y - 0.5f;
            touched |= bottom < 0.05f;
            if (touched)
                highest = std::max(highest, bottom);
        }
        ASSERT_TRUE(touched) << restitution;
        if (restitution == 0.0f)
            EXPECT_LT(highest, 0.05f);
        else
            EXPECT_GT(highest, 0.7f);
    }
}

// A step's result depends on the scene alone, not on where its bodies, pairs
// and manifolds lie in memory: the same scene built in a new world, with
// blocks of other sizes taken from the heap between its bodies, steps to the
// same bits. (Whole-game traces are compared exactly on this.)
TEST_F(PSIslandWorldTest, TheSameSceneStepsToTheSameBitsWhereverItLies)
{
    const BUVector3 half(0.5f, 0.5f, 0.5f);
    auto run = [&](size_t spacerSize) {
        mSolids.clear();
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
        EXPECT_TRUE(mPhysics->Init());
        std::vector<std::unique_ptr<char[]>> spacers;
        Floor();
        for (int level = 0; level < 3; ++level) {
            for (int i = 0; i < 3 - level; ++i) {
                spacers.push_back(std::make_unique<char[]>(spacerSize + static_cast<size_t>(i) * 24));
                Box(BUVector3(1.02f * (i - 0.5f * (2 - level)), 0.55f + level * 1.05f, 0.02f * i), half, 1.0f);
            }
        }
        Solid& ball = Ball(BUVector3(-3.0f, 0.6f, 0.0f), 0.5f, 1.0f);
        ball.body.mLinearVelocity = BUVector3(4.0f, 0.0f, 0.1f);
        Solid& a = Ball(BUVector3(3.0f, 3.0f, 0.0f), 0.3f, 1.0f);
        spacers.push_back(std::make_unique<char[]>(spacerSize * 3));
        Solid& b = Ball(BUVector3(4.0f, 3.0f, 0.0f), 0.3f, 1.0f);
        mPhysics->AddConstraint(
            new PSConstraintPointToPoint(&a.body, &b.body, BUVector3(0.5f, 0.0f, 0.0f), BUVector3(-0.5f, 0.0f, 0.0f)));
        Step(150);
        std::vector<uint32_t> bits;
        auto add = [&bits](const BUVector3& v) {
            for (float f : {v.x, v.y, v.z})
                bits.push_back(std::bit_cast<uint32_t>(f));
        };
        for (const auto& solid : mSolids) {
            const PSRigidBodyGO& body = solid->body;
            for (int row = 0; row < 4; ++row)
                add(body.mWorld.GetRow(row));
            add(body.mLinearVelocity);
            add(body.mAngularVelocity);
            bits.push_back(body.mActivationState);
        }
        return bits;
    };
    const std::vector<uint32_t> first = run(0);
    const std::vector<uint32_t> second = run(200);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}

} // namespace PSIslandWorldTest_cpp
