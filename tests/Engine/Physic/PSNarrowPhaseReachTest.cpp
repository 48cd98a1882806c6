// The narrow phase's reach test (rigid bodies out of each other's reach
// are not tested and get no manifold until they come within it) against
// testing every pair: each scene runs in a fresh world both ways for 300
// steps. The manifolds must hold the same number of contact points after
// every step, and at the end every body must stand exactly where it stood
// without the test, with the same bodies asleep, while fewer manifolds
// exist. The scenes put bodies of every shape within the contact breaking
// threshold of each other without touching (a contact at a positive
// distance), resting on each other, turned, and apart though their
// bounding-sphere boxes meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSHullFixture.h"
#include "PSWorldSolid.h"

namespace PSNarrowPhaseReachTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr unsigned kSteps = 300;
constexpr float kTolerance = 1e-3f;
constexpr uint32_t kMask = 0x1;
const BUVector3 kHalf(0.5f, 0.5f, 0.5f);

BUVector3 BoxInertia(const BUVector3& half, float mass)
{
    const float k = mass / 3.0f;
    return BUVector3(k * (half.y * half.y + half.z * half.z), k * (half.x * half.x + half.z * half.z),
                     k * (half.x * half.x + half.y * half.y));
}

BUMatrix TurnedAboutY(float angle)
{
    BUMatrix m;
    m.SetIdentity();
    m.m[0][0] = std::cos(angle);
    m.m[0][2] = -std::sin(angle);
    m.m[2][0] = std::sin(angle);
    m.m[2][2] = std::cos(angle);
    return m;
}

// Lying along x: the capsule's axis is its y axis.
BUMatrix LyingAlongX()
{
    BUMatrix m;
    m.SetIdentity();
    m.m[0][0] = 0.0f;
    m.m[0][1] = -1.0f;
    m.m[1][0] = 1.0f;
    m.m[1][1] = 0.0f;
    return m;
}

struct Outcome {
    std::vector<uint32_t> contacts; // after every step
    std::vector<BUVector3> positions;
    std::vector<bool> asleep;
    uint32_t pairs = 0;
    uint32_t manifolds = 0;
};

// The scenes both comparisons run.
struct Scene {
    const char* name;
    std::function<void()> build;
    // Cubes join bodies into one island that fitted boxes leave apart.
    bool splitsIslands = false;
};

class PSNarrowPhaseReachTest : public GOGameObjPhysicFixture {
protected:
    void TearDown() override
    {
        mSolids.clear();
        PSNarrowPhaseMgrBC::SetReachTest(true);
        PSRigidBodyGO::SetFittedBoxes(true);
        GOGameObjPhysicFixture::TearDown();
    }

    PSWorldSolid& Add(const romwriter::ColVolume& volume, const BUVector3& at, float mass, const BUVector3& inertia,
                      const BUMatrix* rotation = nullptr)
    {
        mSolids.push_back(std::make_unique<PSWorldSolid>(Listed(), *mPhysics, volume, at, mass, inertia, rotation));
        return *mSolids.back();
    }
    PSWorldSolid& Box(const BUVector3& at, const BUVector3& half, float mass, const BUMatrix* rotation = nullptr)
    {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {half.x, half.y, half.z};
        volume.collisionMask = kMask;
        return Add(volume, at, mass, BoxInertia(half, mass), rotation);
    }
    PSWorldSolid& Ball(const BUVector3& at, float radius)
    {
        romwriter::ColVolume volume;
        volume.values = {radius};
        volume.collisionMask = kMask;
        const float i = 0.4f * radius * radius;
        return Add(volume, at, 1.0f, BUVector3(i, i, i));
    }
    PSWorldSolid& Capsule(const BUVector3& at, float radius, float halfHeight, const BUMatrix* rotation)
    {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeSweptSphere;
        volume.values = {radius, halfHeight};
        volume.collisionMask = kMask;
        return Add(volume, at, 1.0f, BoxInertia(BUVector3(radius, halfHeight + radius, radius), 1.0f), rotation);
    }
    PSWorldSolid& Hull(const BUVector3& at, const BUMatrix* rotation = nullptr)
    {
        PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(kHalf), PSHullFixture::BoxFaces());
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeHull;
        volume.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
        volume.collisionMask = kMask;
        return Add(volume, at, 1.0f, BoxInertia(kHalf, 1.0f), rotation);
    }
    // Top at y = 0.
    void Floor() { Box(BUVector3(0.0f, -0.5f, 0.0f), BUVector3(20.0f, 0.5f, 20.0f), 0.0f); }

    Outcome Run(bool reachTest, bool fittedBoxes, const std::function<void()>& scene)
    {
        mSolids.clear();
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
        EXPECT_TRUE(mPhysics->Init());
        PSNarrowPhaseMgrBC::SetReachTest(reachTest);
        PSRigidBodyGO::SetFittedBoxes(fittedBoxes);
        scene();
        Outcome out;
        for (unsigned i = 0; i < kSteps; ++i) {
            mPhysics->Update(kStep, 1.0f);
            for (auto& solid : mSolids)
                solid->Follow();
            uint32_t contacts = 0;
            for (const PSManifold* m = mPhysics->GetManifoldMgr()->GetHead(); m != nullptr; m = m->GetNext())
                contacts += m->GetNumContacts();
            out.contacts.push_back(contacts);
        }
        for (const auto& solid : mSolids) {
            out.positions.push_back(solid->Position());
            out.asleep.push_back(solid->body.mActivationState == PSBody::kStateSleeping);
        }
        out.pairs = mPhysics->GetBroadPhase()->GetPairCache()->GetCount();
        out.manifolds = mPhysics->GetManifoldMgr()->GetCount();
        return out;
    }

    // Each scene keeps what it needs: it runs after this returns.
    std::vector<Scene> Scenes()
    {
        const BUMatrix turned = TurnedAboutY(0.6f);
        const BUMatrix lying = LyingAlongX();
        return {
            {"column of ten",
             [=, this] {
                 Floor();
                 for (int i = 0; i < 10; ++i)
                     Box(BUVector3(0.0f, 2.0f + 1.5f * i, 0.0f), kHalf, 1.0f);
             }},
            {"pyramid",
             [=, this] {
                 Floor();
                 for (int level = 0; level < 4; ++level)
                     for (int i = 0; i < 4 - level; ++i)
                         Box(BUVector3(1.05f * (i - 0.5f * (3 - level)), 0.55f + 1.05f * level, 0.0f), kHalf, 1.0f);
             }},
            // Each couple a few hundredths apart, inside the breaking threshold.
            {"shapes side by side",
             [=, this] {
                 Floor();
                 Box(BUVector3(0.0f, 0.5f, 0.0f), kHalf, 1.0f);
                 Ball(BUVector3(1.03f, 0.5f, 0.0f), 0.5f);
                 Hull(BUVector3(0.0f, 0.5f, 1.03f));
                 Capsule(BUVector3(0.0f, 0.3f, -0.83f), 0.3f, 0.5f, &lying);
                 Box(BUVector3(2.3f, 0.5f, 0.0f), kHalf, 1.0f, &turned);
                 Ball(BUVector3(0.0f, 1.53f, 0.0f), 0.5f);
                 Hull(BUVector3(0.0f, 1.53f, 1.03f), &turned);
             }},
            // Towers 1.5 apart, one dropped beside one standing: the bounding-
            // sphere boxes pair them (one island), the shapes never touch.
            {"towers apart",
             [=, this] {
                 Floor();
                 for (int i = 0; i < 3; ++i) {
                     Box(BUVector3(0.0f, 0.5f + 1.0f * i, 0.0f), kHalf, 1.0f);
                     Box(BUVector3(1.5f, 1.5f + 1.5f * i, 0.0f), kHalf, 1.0f);
                 }
             },
             true},
        };
    }

    std::vector<std::unique_ptr<PSWorldSolid>> mSolids;
};

} // namespace

TEST_F(PSNarrowPhaseReachTest, BodiesOutOfReachAreLeftUntestedWithoutChangingTheSteps)
{
    // Bounding-radius cubes, so that the broad phase pairs bodies out of reach.
    for (const Scene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        const Outcome all = Run(false, false, scene.build);
        const Outcome reach = Run(true, false, scene.build);
        EXPECT_EQ(reach.pairs, all.pairs);
        EXPECT_LT(reach.manifolds, all.manifolds);
        EXPECT_EQ(reach.contacts, all.contacts);
        EXPECT_EQ(reach.asleep, all.asleep);
        ASSERT_EQ(reach.positions.size(), all.positions.size());
        for (size_t i = 0; i < all.positions.size(); ++i)
            EXPECT_TRUE(reach.positions[i] == all.positions[i]) << i;
    }
}

// Broad-phase boxes fitted to the shapes pair fewer bodies than bounding-
// radius cubes; the contacts are the same, so every body stands where it
// does with cubes (within rounding: the solver takes the same equations in
// the same order) and the same bodies sleep. The towers apart are one island
// with cubes and two with fitted boxes: the dropped tower's island stops
// iterating once its own rows settle, not once both towers' do, so it lands
// up to a little over a centimetre away.
TEST_F(PSNarrowPhaseReachTest, FittedBoxesPairFewerBodiesWithoutChangingTheSteps)
{
    constexpr float kTowersApartTolerance = 0.02f;
    for (const Scene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        const float tolerance = scene.splitsIslands ? kTowersApartTolerance : kTolerance;
        const Outcome cubes = Run(true, false, scene.build);
        const Outcome fitted = Run(true, true, scene.build);
        EXPECT_LT(fitted.pairs, cubes.pairs);
        EXPECT_EQ(fitted.asleep, cubes.asleep);
        ASSERT_EQ(fitted.positions.size(), cubes.positions.size());
        for (size_t i = 0; i < cubes.positions.size(); ++i) {
            const BUVector3 d = fitted.positions[i] - cubes.positions[i];
            EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), tolerance) << i;
        }
    }
}

} // namespace PSNarrowPhaseReachTest_cpp
