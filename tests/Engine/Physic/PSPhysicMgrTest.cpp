// Physics manager: the fixed-step accumulator, the per-body time scaling of
// a step, registration with the broad phase, and the plane space.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace PSPhysicMgrTest_cpp {

namespace {

// A collidable that counts its steps and keeps a box and a velocity scaled
// by the step's time factor.
class StepCollidable : public PSCollidable {
public:
    StepCollidable(const BUVector3& min, const BUVector3& max, uint32_t physicFlags = 0)
        : mMin(min), mMax(max), muiPhysicFlags(physicFlags)
    {}

    bool GetAabb(BUVector3& min, BUVector3& max) override
    {
        min = mMin;
        max = mMax;
        return true;
    }
    // Permanently active, so that a step is not skipped for sleep and muiSteps matches the number
    // of steps run.
    bool IsActive() const override { return true; }
    uint32_t GetPhysicFlags() const override { return muiPhysicFlags; }
    void ApplyAndIntegrateForces(float step, float) override
    {
        ++muiSteps;
        mfLastStep = step;
    }
    // The base class keeps the current time factor, so it is called as well as scaling the
    // velocity kept here.
    void AdjustVelocitiesFromTimescale(float k) override
    {
        PSCollidable::AdjustVelocitiesFromTimescale(k);
        mfVelocity *= k;
    }
    // The velocity is copied before the factor is divided out, so mfVelocityInStep shows what the
    // body had inside the step. With k = 0.5, 4 becomes 2 in the step and 2 / 0.5 = 4 after it.
    void ResetVelocitiesFromTimescale(float k) override
    {
        mfVelocityInStep = mfVelocity;
        PSCollidable::ResetVelocitiesFromTimescale(k);
        mfVelocity /= k;
    }

    BUVector3 mMin;
    BUVector3 mMax;
    uint32_t muiPhysicFlags;
    unsigned muiSteps = 0;
    float mfLastStep = 0.0f;
    float mfVelocity = 4.0f;
    float mfVelocityInStep = 0.0f;
};

TEST(PSPhysicMgrTest, AccumulatorRunsWholeStepsAndCarriesTheRest)
{
    constexpr float kFrame = 1.0f / 60.0f;
    // steps is how many steps the frame really runs; stepsThisFrame is the count the manager
    // reports, which can be one higher. dt is already scaled, so the step length is dt /
    // timeScale.
    struct Frame {
        float dt;
        float timeScale;
        uint32_t steps;
        uint32_t stepsThisFrame;
        float stepLength;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        float carried;
    };
    // An accumulator holding exactly one step runs nothing, so steady frames keep one step in
    // hand. In the longer frame 1/60 + 2/60 = 3/60 runs one step of 2/60 and carries 1/60. In the
    // last case 0.1 + 1/60 is about 0.1167; six steps of 1/60 use 0.1 and about 0.0167 is carried.
    const Case cases[] = {
        {"first frame runs nothing", {{kFrame, 1.0f, 0, 1, kFrame}}, kFrame},
        {"steady frames run one", {{kFrame, 1.0f, 0, 1, kFrame}, {kFrame, 1.0f, 1, 2, kFrame}}, kFrame},
        {"longer frame", {{kFrame, 1.0f, 0, 1, kFrame}, {2 * kFrame, 1.0f, 1, 1, 2 * kFrame}}, kFrame},
        {"half time scale steps unscaled time",
         {{kFrame / 2, 0.5f, 0, 1, kFrame}, {kFrame / 2, 0.5f, 1, 2, kFrame}},
         kFrame},
        {"slow frames then a short one run the budget",
         {{0.1f, 1.0f, 0, 1, 0.1f}, {0.1f, 1.0f, 1, 2, 0.1f}, {kFrame, 1.0f, 6, 6, kFrame}},
         0.1f + kFrame - 6 * kFrame},
    };
    for (const Case& c : cases) {
        // A fresh manager per case, because the accumulator and frame count carry over from one
        // Update to the next.
        PSPhysicMgr physics;
        StepCollidable body({0, 0, 0}, {1, 1, 1});
        physics.Register(&body, true);
        uint32_t total = 0;
        for (const Frame& f : c.frames) {
            physics.Update(f.dt, f.timeScale);
            total += f.steps;
            EXPECT_EQ(physics.GetPhysicFrameCount(), total) << c.name;
            EXPECT_EQ(body.muiSteps, total) << c.name;
            EXPECT_EQ(physics.GetStepsThisFrame(), f.stepsThisFrame) << c.name;
            EXPECT_NEAR(physics.GetStepLength(), f.stepLength, 1e-6f) << c.name;
            // Until a step has run, mfLastStep still holds its initial 0, so it is compared just
            // for frames that step.
            if (f.steps != 0) {
                EXPECT_NEAR(body.mfLastStep, f.stepLength, 1e-6f) << c.name;
            }
        }
        EXPECT_NEAR(physics.GetTimeAccumulator(), c.carried, 1e-5f) << c.name;
        EXPECT_EQ(physics.GetPhysicFlags() & PSPhysicMgr::kFlagUpdating, 0u) << c.name;
        // body was declared after physics and is destroyed first, so it has to leave the manager
        // before the scope ends.
        physics.Unregister(&body);
    }
}

TEST(PSPhysicMgrTest, PhysicsOffDoesNothing)
{
    PSPhysicMgr physics;
    StepCollidable body({0, 0, 0}, {1, 1, 1});
    physics.Register(&body, true);
    physics.SetPhysicFlags(PSPhysicMgr::kFlagPhysicsOff);
    for (int i = 0; i < 3; ++i)
        physics.Update(1.0f / 60.0f, 1.0f);
    // Time is not even gathered while physics is off, so switching it back on does not start with
    // a backlog. Without the flag, these three frames would run two steps.
    EXPECT_EQ(physics.GetTimeAccumulator(), 0.0f);
    EXPECT_EQ(physics.GetPhysicFrameCount(), 0u);
    EXPECT_EQ(body.muiSteps, 0u);
    physics.Unregister(&body);
}

TEST(PSPhysicMgrTest, FrameWithAnUnusableStepLeavesTheAccumulatorAlone)
{
    PSPhysicMgr physics;
    // 1e-45f is a denormal, so (1/60) / timeScale overflows to infinity. The next call has a step
    // length of 0. Neither may reach the accumulator, since adding infinity once would spoil it
    // for good.
    physics.Update(1.0f / 60.0f, 1e-45f);
    physics.Update(0.0f, 1.0f);
    EXPECT_EQ(physics.GetTimeAccumulator(), 0.0f);
    physics.Update(1.0f / 60.0f, 1.0f);
    physics.Update(1.0f / 60.0f, 1.0f);
    // Two normal frames run one step, just as on a new manager, so the unusable frames left
    // nothing behind.
    EXPECT_EQ(physics.GetPhysicFrameCount(), 1u);
}

TEST(PSPhysicMgrTest, VelocitiesAreScaledInsideTheStepAndRestoredAfter)
{
    PSPhysicMgr physics;
    StepCollidable scaled({0, 0, 0}, {1, 1, 1});
    StepCollidable ownFactor({5, 5, 5}, {6, 6, 6}, PSPhysicMgr::kPhysicOwnTimeFactor);
    physics.Register(&scaled, true);
    physics.Register(&ownFactor, true);
    // Each call gives an unscaled step of (1/120) / 0.5 = 1/60. The first fills the accumulator
    // and the second runs the one step examined below.
    physics.Update(1.0f / 120.0f, 0.5f);
    physics.Update(1.0f / 120.0f, 0.5f);
    ASSERT_EQ(scaled.muiSteps, 1u);
    EXPECT_FLOAT_EQ(scaled.mfVelocityInStep, 2.0f);
    // A body with its own time factor sees its full velocity of 4 inside the step, where the other
    // one sees 4 * 0.5 = 2.
    EXPECT_FLOAT_EQ(ownFactor.mfVelocityInStep, 4.0f);
    EXPECT_FLOAT_EQ(scaled.mfVelocity, 4.0f);
    EXPECT_FLOAT_EQ(ownFactor.mfVelocity, 4.0f);
    EXPECT_FLOAT_EQ(scaled.GetCurrentTimeFactor(), 1.0f);
    physics.Unregister(&scaled);
    physics.Unregister(&ownFactor);
}

TEST(PSPhysicMgrTest, RegisterOnceAndUnregisterSwapsTheLastIntoPlace)
{
    PSPhysicMgr physics;
    StepCollidable a({0, 0, 0}, {2, 2, 2});
    StepCollidable b({1, 1, 1}, {3, 3, 3});
    StepCollidable c({10, 10, 10}, {11, 11, 11});
    physics.Register(&a, true);
    physics.Register(&a, true);
    physics.Register(&b, true);
    physics.Register(&c, true);
    ASSERT_EQ(physics.GetRegisteredCount(), 3u);
    EXPECT_TRUE(a.GetEntityFlags() & PSCollidable::kEntityRegistered);
    ASSERT_NE(b.GetBroadPhaseHandle(), nullptr);
    // The boxes of a (0..2) and b (1..3) overlap, while c starts at 10, so there is one pair.
    // Registering a twice adds neither an entry nor a pair.
    EXPECT_EQ(physics.GetBroadPhase()->GetPairCache()->GetCount(), 1u);
    // The id is read now because unregistering clears the handle.
    const uint32_t freed = b.GetBroadPhaseHandle()->uniqueId;

    physics.Unregister(&b);
    EXPECT_FALSE(b.IsRegistered());
    EXPECT_EQ(b.GetBroadPhaseHandle(), nullptr);
    ASSERT_EQ(physics.GetRegisteredCount(), 2u);
    // The array was a, b, c. The last entry fills the hole, so c moves from index 2 to 1;
    // registration order is not kept.
    EXPECT_EQ(physics.GetRegistered(1), &c);
    EXPECT_EQ(physics.GetBroadPhase()->GetPairCache()->GetCount(), 0u);
    EXPECT_EQ(a.GetPairs().GetCount(), 0u);

    physics.Unregister(&b);
    EXPECT_EQ(physics.GetRegisteredCount(), 2u);
    physics.Register(&b, true);
    // The broad phase hands a released id out again, so an id identifies a collidable just while
    // it stays registered.
    EXPECT_EQ(b.GetBroadPhaseHandle()->uniqueId, freed);
    physics.Unregister(&a);
    physics.Unregister(&b);
    physics.Unregister(&c);
}

TEST(PSPhysicMgrTest, CollidableDestroyedDuringAFrameLeavesTheFrameList)
{
    PSPhysicMgr physics;
    gpPhysicMgrPtr = &physics;
    StepCollidable kept({0, 0, 0}, {1, 1, 1});
    auto* destroyed = new StepCollidable({5, 5, 5}, {6, 6, 6});
    physics.Register(&kept, true);
    physics.Register(destroyed, true);
    // Called directly to build the frame list outside Update, so that the removal below falls
    // between building the list and stepping it.
    physics.SetupInternalArrays();
    ASSERT_EQ(physics.GetFrameCount(), 2u);
    // Unregister must take the object out of the frame list too. It is deleted on the next line,
    // and an entry left behind would dangle when the step runs.
    physics.Unregister(destroyed);
    delete destroyed;
    ASSERT_EQ(physics.GetFrameCount(), 1u);
    EXPECT_EQ(physics.GetFrameCollidable(0), &kept);
    physics.UpdateSingleStep(1.0f / 60.0f);
    EXPECT_EQ(kept.muiSteps, 1u);
    physics.Unregister(&kept);
    // physics is a local, so the global pointer must not outlive this test.
    gpPhysicMgrPtr = nullptr;
}

TEST(PSPhysicMgrTest, PlaneSpaceGivesAnOrthonormalBasis)
{
    BUVector3 p;
    BUVector3 q;
    PSPhysicMgr::PlaneSpace({0, 0, 1}, p, q);
    EXPECT_EQ(p, BUVector3(0, -1, 0));
    EXPECT_EQ(q, BUVector3(1, 0, 0));

    std::mt19937 random(5);
    std::normal_distribution<float> gauss;
    // Axis normals have two zero components, which is where a basis built by dividing by a partial
    // length could divide by zero. The random normals cover the general case, with a fixed seed
    // for repeatable runs.
    std::vector<BUVector3> normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 50; ++i) {
        BUVector3 n(gauss(random), gauss(random), gauss(random));
        n.SetLength(1.0f);
        normals.push_back(n);
    }
    for (const BUVector3& n : normals) {
        PSPhysicMgr::PlaneSpace(n, p, q);
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(q.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(p.Dot(n), 0.0f, 1e-5f);
        EXPECT_NEAR(q.Dot(p), 0.0f, 1e-5f);
        // The operator ^ is the cross product. Requiring q = n ^ p fixes the handedness, which
        // unit lengths and right angles alone would leave open: for n = (0, 0, 1) and p = (0, -1,
        // 0) it gives q = (1, 0, 0).
        const BUVector3 cross = n ^ p;
        EXPECT_NEAR(cross.x, q.x, 1e-5f);
        EXPECT_NEAR(cross.y, q.y, 1e-5f);
        EXPECT_NEAR(cross.z, q.z, 1e-5f);
    }
}

} // namespace

} // namespace PSPhysicMgrTest_cpp
