// Object contacts offered to a manifold: the threshold, the nearest point
// refreshed, the four that are kept, raw contacts, and the contact messages
// the primitives ask for.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "PSColModelFixture.h"
#include "PSManifoldTestSupport.h"

namespace PSManifoldContactTest_cpp {

using PSManifoldTestSupport::ManifoldRig;

namespace {

const BUVector3 kUp(0.0f, 1.0f, 0.0f);
constexpr float kThreshold = 1.0f;

bool Offer(ManifoldRig& rig, const BUVector3& pointOnB, float distance, uint32_t primA = 0, uint32_t primB = 0)
{
    return rig.manifold->AddContactPoint(kUp, pointOnB, distance, false, primA, primB, nullptr, true);
}

} // namespace

TEST(PSManifoldContactTest, ContactsBeyondTheThresholdAreRefused)
{
    ManifoldRig rig(kThreshold);
    EXPECT_FALSE(Offer(rig, BUVector3(0, 0, 0), kThreshold * 1.0001f));
    EXPECT_EQ(rig.Count(), 0u);
    EXPECT_TRUE(Offer(rig, BUVector3(0, 0, 0), kThreshold));
    ASSERT_EQ(rig.Count(), 1u);
}

// Body 0 at x = 10, body 1 at y = 5: the local points come through the inverse transforms; the point on A
// lies along the normal from the point on B; the solver words start as a new contact's.
TEST(PSManifoldContactTest, ContactIsStoredInBothBodiesFrames)
{
    ManifoldRig rig(kThreshold);
    rig.body0.mWorld.SetRow(3, BUVector3(10, 0, 0));
    rig.body0.mWorld.Invert(rig.body0.mInvWorld);
    rig.body1.mWorld.SetRow(3, BUVector3(0, 5, 0));
    rig.body1.mWorld.Invert(rig.body1.mInvWorld);
    rig.body0.mParams.friction = 0.5f;
    rig.body1.mParams.friction = 0.6f;
    ASSERT_TRUE(Offer(rig, BUVector3(10, 1, 0), -0.25f, 3, 7));
    const PSManifoldPoint& p = rig.Point(0);
    EXPECT_EQ(p.worldPointB, BUVector3(10, 1, 0));
    EXPECT_EQ(p.worldPointA, BUVector3(10, 0.75f, 0));
    EXPECT_EQ(p.localPointA, BUVector3(0, 0.75f, 0));
    EXPECT_EQ(p.localPointB, BUVector3(10, -4, 0));
    EXPECT_EQ(p.normal, kUp);
    EXPECT_FLOAT_EQ(p.combinedFriction, 0.3f);
    EXPECT_EQ(p.appliedImpulse, 0.0f);
    EXPECT_EQ(p.lateralFrictionDir1, kUp);
    EXPECT_EQ(p.primIndexA, 3u);
    EXPECT_EQ(p.primIndexB, 7u);
}

// With swapped set the given point is on A and the normal turns round.
TEST(PSManifoldContactTest, SwappedContactExchangesTheRoles)
{
    ManifoldRig rig(kThreshold);
    ASSERT_TRUE(rig.manifold->AddContactPoint(kUp, BUVector3(0, 2, 0), -0.5f, true, 0, 0, nullptr, true));
    const PSManifoldPoint& p = rig.Point(0);
    EXPECT_EQ(p.worldPointA, BUVector3(0, 2, 0));
    EXPECT_EQ(p.worldPointB, BUVector3(0, 1.5f, 0));
    EXPECT_EQ(p.normal, -kUp);
}

// A new contact near a stored point refreshes it, keeping what the solver accumulated.
TEST(PSManifoldContactTest, RefreshedPointKeepsItsAccumulatedImpulseAndAge)
{
    ManifoldRig rig(kThreshold);
    ASSERT_TRUE(Offer(rig, BUVector3(0, 0, 0), -0.1f));
    rig.manifold->GetContactPoint(0).appliedImpulse = 5.0f;
    rig.manifold->GetContactPoint(0).lifeTime = 3;
    ASSERT_TRUE(Offer(rig, BUVector3(0.5f, 0, 0), -0.2f));
    ASSERT_EQ(rig.Count(), 1u);
    EXPECT_EQ(rig.Point(0).appliedImpulse, 5.0f);
    EXPECT_EQ(rig.Point(0).lifeTime, 3u);
    EXPECT_FLOAT_EQ(rig.Point(0).distance, -0.2f);
    ASSERT_TRUE(Offer(rig, BUVector3(1.5f, 0, 0), -0.2f));
    EXPECT_EQ(rig.Count(), 2u);
}

// A fifth distinct contact takes the slot whose replacement spans the largest area, never the deepest.
TEST(PSManifoldContactTest, FifthContactReplacesAPointButNeverTheDeepest)
{
    struct Case {
        const char* name;
        float depths[4];
        BUVector3 fifth;
        float fifthDepth;
        uint32_t replaced;
    };
    // Points 0..3 at the corners of a 4 x 4 square (x, z); each case names the slot that goes.
    const Case cases[] = {
        {"largest area without point 3", {-0.1f, -0.1f, -0.1f, -0.1f}, {5, 0, -1}, -0.1f, 3},
        {"point 3 deepest: the next largest", {-0.1f, -0.1f, -0.1f, -0.9f}, {5, 0, -1}, -0.1f, 2},
    };
    const BUVector3 corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    for (const Case& c : cases) {
        ManifoldRig rig(kThreshold);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Offer(rig, corners[i], c.depths[i])) << c.name;
        ASSERT_EQ(rig.Count(), 4u);
        ASSERT_TRUE(Offer(rig, c.fifth, c.fifthDepth)) << c.name;
        ASSERT_EQ(rig.Count(), 4u) << c.name;
        const BUVector3 expectedA = c.fifth + kUp * c.fifthDepth;
        EXPECT_EQ(rig.Point(c.replaced).worldPointA, expectedA) << c.name;
        for (uint32_t i = 0; i < 4; ++i) {
            if (c.depths[i] < -0.5f) {
                EXPECT_FLOAT_EQ(rig.Point(i).distance, c.depths[i]) << c.name << " deepest kept";
            }
        }
    }
}

// A raw contact keeps only its world points; offered to a full manifold it takes a sorted slot, so the
// manifold never holds more than four.
TEST(PSManifoldContactTest, RawContactIntoAFullManifoldKeepsFour)
{
    ManifoldRig rig(kThreshold);
    const BUVector3 corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    for (const BUVector3& corner : corners)
        ASSERT_TRUE(
            rig.manifold->AddContactPoint(kUp, corner, -0.1f, false, PSManifold::kRawContact, 0, nullptr, true));
    EXPECT_EQ(rig.Point(3).localPointB, corners[3]);
    EXPECT_EQ(rig.Point(3).localPointA, corners[3] + kUp * -0.1f);
    EXPECT_TRUE(rig.manifold->AddContactPoint(kUp, BUVector3(9, 0, 9), -0.2f, false, PSManifold::kRawContact, 0,
                                              nullptr, true));
    EXPECT_EQ(rig.Count(), 4u);
}

class PSManifoldMessageTest : public GOGameObjTestFixture {
protected:
    struct Received {
        GLLogicInstance* receiver;
        PhysicPrimCollision_MsgData data;
    };

    // Copies each contact message as it arrives.
    class ContactRecorder : public GOLogicStandIn::Hooks {
    public:
        int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool) override
        {
            if (id == PhysicPrimCollision_MsgData::kMsgId)
                mReceived.push_back({instance, *static_cast<const PhysicPrimCollision_MsgData*>(payload)});
            return 0;
        }
        std::vector<Received> mReceived;
    };

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        GOLogicStandIn::SetHooks(&mRecorder);
        mOwner0 = Listed();
        mOwner1 = Listed();
        mLogic0 = AddLogic(mOwner0);
        mLogic1 = AddLogic(mOwner1);
    }

    // Two owned bodies; the primitive flags are set by the test.
    void Wire(ManifoldRig& rig)
    {
        rig.body0.mpOwner = mOwner0;
        rig.body1.mpOwner = mOwner1;
        rig.body0.mpColModel = &mModel0.model;
        rig.body1.mpColModel = &mModel1.model;
    }

    ContactRecorder mRecorder;
    GOGameObj* mOwner0 = nullptr;
    GOGameObj* mOwner1 = nullptr;
    GLLogicInstance* mLogic0 = nullptr;
    GLLogicInstance* mLogic1 = nullptr;
    PSColModelFixture::BuiltModel mModel0{PSColModelFixture::Shapeless(2)};
    PSColModelFixture::BuiltModel mModel1{PSColModelFixture::Shapeless(2)};
};

// Which owner hears of a contact, and with which byte, by the flags of the two primitives.
TEST_F(PSManifoldMessageTest, PrimitiveFlagsChooseTheReceivers)
{
    struct Expected {
        int receiver; // 0 or 1
        uint8_t own;
    };
    struct Case {
        const char* name;
        uint32_t flagsA, flagsB;
        std::vector<Expected> messages;
    };
    const uint32_t own = PSObjColPrim::kFlagReportOwnContacts;
    const uint32_t toucher = PSObjColPrim::kFlagReportToucherContacts;
    const Case cases[] = {
        {"none", 0, 0, {}},
        {"A reports its own", own, 0, {{0, 1}}},
        {"B reports its own", 0, own, {{1, 1}}},
        {"A reports to its toucher", toucher, 0, {{1, 0}}},
        {"B reports to its toucher", 0, toucher, {{0, 0}}},
        {"all", own | toucher, own | toucher, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        mRecorder.mReceived.clear();
        mModel0.Prim(1).primFlags = c.flagsA;
        mModel1.Prim(0).primFlags = c.flagsB;
        ManifoldRig rig(kThreshold);
        Wire(rig);
        ASSERT_TRUE(Offer(rig, BUVector3(1, 2, 3), -0.25f, 1, 0)) << c.name;
        ASSERT_EQ(mRecorder.mReceived.size(), c.messages.size()) << c.name;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            const Received& got = mRecorder.mReceived[i];
            const bool toB = c.messages[i].receiver == 1;
            EXPECT_EQ(got.receiver, toB ? mLogic1 : mLogic0) << c.name << " " << i;
            EXPECT_EQ(got.data.ownRequest, c.messages[i].own) << c.name << " " << i;
            EXPECT_EQ(got.data.normal, toB ? -kUp : kUp) << c.name << " " << i;
            EXPECT_EQ(got.data.otherObject, toB ? mOwner0->GetHandle() : mOwner1->GetHandle()) << c.name;
            EXPECT_EQ(got.data.receiverPrimitive, toB ? 0u : 1u) << c.name << " " << i;
            EXPECT_EQ(got.data.otherPrimitive, toB ? 1u : 0u) << c.name << " " << i;
            EXPECT_EQ(got.data.pointOnOther, toB ? BUVector3(1, 1.75f, 3) : BUVector3(1, 2, 3)) << c.name;
        }
    }
}

// Only the first contact of a new manifold is reported; a contact without response is reported and not kept.
TEST_F(PSManifoldMessageTest, OnlyTheFirstContactOfAManifoldIsReported)
{
    mModel0.Prim(0).primFlags = PSObjColPrim::kFlagReportOwnContacts;
    ManifoldRig rig(kThreshold);
    Wire(rig);
    ASSERT_TRUE(Offer(rig, BUVector3(0, 0, 0), -0.1f));
    ASSERT_TRUE(Offer(rig, BUVector3(3, 0, 0), -0.1f));
    EXPECT_EQ(mRecorder.mReceived.size(), 1u);
    rig.manifold->SendNoContactResponseNotification(kUp, BUVector3(6, 0, 0), -0.1f, false, 0, 0, nullptr);
    EXPECT_EQ(mRecorder.mReceived.size(), 2u);
    EXPECT_EQ(rig.Count(), 2u);
    rig.manifold->SendNoContactResponseNotification(kUp, BUVector3(6, 0, 0), 2.0f, false, 0, 0, nullptr);
    EXPECT_EQ(mRecorder.mReceived.size(), 2u);
}

TEST_F(PSManifoldMessageTest, OwnersThatAreParentAndChildDoNotCollide)
{
    ManifoldRig rig(kThreshold);
    Wire(rig);
    mOwner1->parent = mOwner0;
    EXPECT_FALSE(Offer(rig, BUVector3(0, 0, 0), -0.1f));
    mOwner1->parent = nullptr;
    mOwner0->parent = mOwner1;
    EXPECT_FALSE(Offer(rig, BUVector3(0, 0, 0), -0.1f));
    mOwner0->parent = nullptr;
    EXPECT_TRUE(Offer(rig, BUVector3(0, 0, 0), -0.1f));
}

// A ragdoll primitive is numbered after the primitives of its owner's own body.
TEST_F(PSManifoldMessageTest, RagdollPrimitivesAreNumberedAfterTheBodysOwn)
{
    PSRigidBodyGO body;
    body.mpColModel = &mModel0.model;
    mOwner0->physicBody = &body;
    PSPrimGroup group;
    group.AddPrim(new PSRigidBodyPrim);
    group.AddPrim(new PSRigidBodyPrim);
    group.SetOwner(mOwner0);
    EXPECT_EQ(PSManifoldMgr::GetPrimitiveId(group.GetPrim(1), 0), 3u);
    EXPECT_EQ(PSManifoldMgr::GetPrimitiveId(&body, 1), 1u);
    EXPECT_EQ(PSManifoldMgr::GetPrimitiveId(nullptr, 4), 4u);
    mOwner0->physicBody = nullptr;
}

} // namespace PSManifoldContactTest_cpp
