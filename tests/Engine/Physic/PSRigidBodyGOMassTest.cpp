// The mass set-up of a game object's body: the centre of mass and the
// inertia tensor of its box primitives, and what a new mass does to them.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSColModelFixture.h"

namespace PSRigidBodyGOMassTest_cpp {

namespace {

using PSRigidBodyGOMassTest = GOGameObjPhysicFixture;

struct BoxAt {
    BUVector3 centre;
    float mass;
    uint32_t primFlags;
};

// Boxes of half extents (0.5, 1, 1.5), each a tenth of its mass about its
// own centre on the diagonal: (m / 12) (2^2 + 3^2), (m / 12) (1 + 3^2),
// (m / 12) (1 + 2^2).
std::vector<romwriter::ColVolume> Boxes(const std::vector<BoxAt>& boxes)
{
    std::vector<romwriter::ColVolume> volumes;
    for (const BoxAt& box : boxes) {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {0.5f, 1.0f, 1.5f};
        volume.primFlags = box.primFlags;
        volume.hasMass = true;
        volume.mass = box.mass;
        volume.transform[12] = box.centre.x;
        volume.transform[13] = box.centre.y;
        volume.transform[14] = box.centre.z;
        volumes.push_back(volume);
    }
    return volumes;
}

BUMatrix3 OwnTensor(float m)
{
    BUMatrix3 t;
    const float k = m / 12.0f;
    t.SetIdentity();
    t.m[0][0] = k * 13.0f;
    t.m[1][1] = k * 10.0f;
    t.m[2][2] = k * 5.0f;
    return t;
}

// The tensor of a box of mass m moved to offset r (parallel axes).
BUMatrix3 Shifted(float m, const BUVector3& r)
{
    BUMatrix3 t = OwnTensor(m);
    t.m[0][0] += m * (r.y * r.y + r.z * r.z);
    t.m[1][1] += m * (r.z * r.z + r.x * r.x);
    t.m[2][2] += m * (r.x * r.x + r.y * r.y);
    t.m[0][1] = t.m[1][0] = -m * r.x * r.y;
    t.m[1][2] = t.m[2][1] = -m * r.y * r.z;
    t.m[2][0] = t.m[0][2] = -m * r.z * r.x;
    return t;
}

BUMatrix3 Sum(const BUMatrix3& a, const BUMatrix3& b)
{
    BUMatrix3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = a.m[r][c] + b.m[r][c];
    return out;
}

} // namespace

// The centre is the mass-weighted mean of the enabled boxes; each box adds
// its own tensor moved to its offset from that centre, off-diagonal terms
// included; the inverse is the tensor's.
TEST_F(PSRigidBodyGOMassTest, BoxTensorAboutTheCentreOfMass)
{
    struct Case {
        const char* name;
        std::vector<BoxAt> boxes;
        BUVector3 centre;
        BUMatrix3 tensor;
    };
    const Case cases[] = {
        {"one box", {{{0, 0, 0}, 2.0f, 1}}, {0, 0, 0}, OwnTensor(2.0f)},
        {"one box off the origin", {{{1, 2, 3}, 2.0f, 1}}, {1, 2, 3}, OwnTensor(2.0f)},
        {"a heavier box pulls the centre",
         {{{0, 0, 0}, 1.0f, 1}, {{2, 0, 0}, 3.0f, 1}},
         {1.5f, 0, 0},
         Sum(Shifted(1.0f, {-1.5f, 0, 0}), Shifted(3.0f, {0.5f, 0, 0}))},
        {"diagonal pair",
         {{{1, 1, 0}, 1.0f, 1}, {{-1, -1, 0}, 1.0f, 1}},
         {0, 0, 0},
         Sum(Shifted(1.0f, {1, 1, 0}), Shifted(1.0f, {-1, -1, 0}))},
        {"a disabled box carries nothing", {{{0, 0, 0}, 2.0f, 1}, {{5, 0, 0}, 7.0f, 0}}, {0, 0, 0}, OwnTensor(2.0f)},
    };
    for (const Case& c : cases) {
        PSColModelFixture::BuiltModel model(Boxes(c.boxes));
        PSRigidBodyGO body;
        body.mpColModel = &model.model;
        body.muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
        body.SetMass(2.0f);
        EXPECT_NEAR(body.mLocalCenterOfMass.x, c.centre.x, 1e-5f) << c.name;
        EXPECT_NEAR(body.mLocalCenterOfMass.y, c.centre.y, 1e-5f) << c.name;
        EXPECT_NEAR(body.mLocalCenterOfMass.z, c.centre.z, 1e-5f) << c.name;
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_NEAR(body.mLocalInertia.m[r][col], c.tensor.m[r][col], 1e-4f) << c.name << " " << r << col;
                float product = 0.0f;
                for (int k = 0; k < 3; ++k)
                    product += body.mLocalInertia.m[r][k] * body.mInvLocalInertia.m[k][col];
                EXPECT_NEAR(product, r == col ? 1.0f : 0.0f, 1e-5f) << c.name << " inverse " << r << col;
            }
        }
    }
}

// Without rotational inertia, or once it is removed, or with no finite
// mass, the body has no inertia; an infinitely heavy body also stops. A
// centre set by game code is kept.
TEST_F(PSRigidBodyGOMassTest, NoInertiaWithoutTheFlagOrAFiniteMass)
{
    PSColModelFixture::BuiltModel model(Boxes({{{2, 0, 0}, 2.0f, 1}}));
    auto expectNone = [](const PSRigidBodyGO& body, const char* name) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(body.mLocalInertia.m[r][c], 0.0f) << name;
                EXPECT_EQ(body.mInvLocalInertia.m[r][c], 0.0f) << name;
                EXPECT_EQ(body.mInvWorldInertia.m[r][c], 0.0f) << name;
            }
        }
    };
    PSRigidBodyGO body;
    body.mpColModel = &model.model;
    body.SetMass(2.0f);
    expectNone(body, "without the flag");

    body.muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
    body.CalculateInertiaTensor();
    body.CalculateWorldInertia();
    ASSERT_GT(body.mInvWorldInertia.m[0][0], 0.0f);
    body.RemovePhysicFlags(PSRigidBody::kPhysicRotationalInertia);
    expectNone(body, "flag removed");

    body.muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia | PSRigidBody::kPhysicUserCenterOfMass;
    body.mLocalCenterOfMass = BUVector3(0.0f, 1.0f, 0.0f);
    body.SetMass(2.0f);
    EXPECT_EQ(body.mLocalCenterOfMass.x, 0.0f);
    EXPECT_NEAR(body.mLocalInertia.m[1][1], OwnTensor(2.0f).m[1][1] + 2.0f * 4.0f, 1e-4f) << "about the user's centre";

    body.mLinearVelocity = BUVector3(1.0f, 2.0f, 3.0f);
    body.mAngularVelocity = BUVector3(1.0f, 0.0f, 0.0f);
    body.SetMass(0.0f);
    expectNone(body, "infinite mass");
    EXPECT_EQ(body.mLinearVelocity, BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.mAngularVelocity, BUVector3(0.0f, 0.0f, 0.0f));
}

namespace {

struct Weighted {
    uint32_t kind;
    float mass;
    uint32_t primFlags;
};

std::vector<romwriter::ColVolume> Weights(const std::vector<Weighted>& prims)
{
    std::vector<romwriter::ColVolume> volumes;
    for (const Weighted& prim : prims) {
        romwriter::ColVolume volume;
        volume.kind = prim.kind;
        if (prim.kind == romwriter::ColVolume::kKindPlane)
            volume.values.clear();
        volume.primFlags = prim.primFlags;
        volume.hasMass = true;
        volume.mass = prim.mass;
        volumes.push_back(volume);
    }
    return volumes;
}

constexpr uint32_t kSphere = romwriter::kShapeSphere;
constexpr uint32_t kPlane = romwriter::ColVolume::kKindPlane;

} // namespace

// The enabled primitives other than planes give the mass; when they weigh
// nothing, every primitive does; when nothing weighs anything the body is
// infinitely heavy.
TEST_F(PSRigidBodyGOMassTest, MassFromThePrimitivesThatCarryIt)
{
    struct Case {
        const char* name;
        std::vector<Weighted> prims;
        float mass;
    };
    const Case cases[] = {
        {"enabled spheres", {{kSphere, 1.5f, 1}, {kSphere, 2.5f, 1}}, 4.0f},
        {"disabled and plane left out", {{kSphere, 1.5f, 1}, {kSphere, 9.0f, 0}, {kPlane, 7.0f, 1}}, 1.5f},
        {"weightless carriers: all count", {{kSphere, 0.0f, 1}, {kSphere, 3.0f, 0}, {kPlane, 2.0f, 1}}, 5.0f},
        {"nothing weighs", {{kSphere, 0.0f, 1}}, FLT_MAX},
    };
    for (const Case& c : cases) {
        PSColModelFixture::BuiltModel model(Weights(c.prims));
        PSRigidBodyGO body;
        body.mpColModel = &model.model;
        body.InitMassFromPrimitives();
        EXPECT_FLOAT_EQ(body.mfMass, c.mass) << c.name;
        EXPECT_EQ(body.IsStatic(), c.mass == FLT_MAX) << c.name;
    }
}

// A mass is shared in proportion to the carriers' own masses, evenly when
// they weigh nothing, and among all primitives when none carries any;
// the body then has that mass.
TEST_F(PSRigidBodyGOMassTest, DistributedMassFollowsTheCarriersProportions)
{
    struct Case {
        const char* name;
        std::vector<Weighted> prims;
        std::vector<float> shares;
    };
    const Case cases[] = {
        {"in proportion", {{kSphere, 1.0f, 1}, {kSphere, 3.0f, 1}}, {2.0f, 6.0f}},
        {"others keep theirs", {{kSphere, 2.0f, 1}, {kSphere, 5.0f, 0}, {kPlane, 7.0f, 1}}, {8.0f, 5.0f, 7.0f}},
        {"weightless carriers: even", {{kSphere, 0.0f, 1}, {kSphere, 0.0f, 1}, {kSphere, 5.0f, 0}}, {4.0f, 4.0f, 5.0f}},
        {"no carrier: all even", {{kSphere, 1.0f, 0}, {kPlane, 1.0f, 1}}, {4.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        PSColModelFixture::BuiltModel model(Weights(c.prims));
        PSRigidBodyGO body;
        body.mpColModel = &model.model;
        body.DistributeMassOverPrimitives(8.0f);
        for (unsigned i = 0; i < c.shares.size(); ++i)
            EXPECT_FLOAT_EQ(model.Prim(i).mass, c.shares[i]) << c.name << " " << i;
        EXPECT_FLOAT_EQ(body.mfMass, 8.0f) << c.name;
        EXPECT_FLOAT_EQ(body.mfInverseMass, 0.125f) << c.name;
    }
}

} // namespace PSRigidBodyGOMassTest_cpp
