// What the environment tells game objects: a notifying ray reports every
// triangle it crosses, and a primitive that asks for them hears of its
// environment contacts, stored or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "PSColModelFixture.h"
#include "PSCollisionMapFixture.h"
#include "support/RecordedMessages.h"

namespace PSColMessagesTest_cpp {

namespace {

constexpr uint32_t kSurfaceFlags = 0x1;
constexpr uint16_t kSurfaceNumber = 77;

// Three floors stacked at y = 0, 1 and 2, each over the half of [-5, 5]
// square where z >= x, listed in the order of heights.
romwriter::CollisionMap Stack(std::initializer_list<float> heights)
{
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap map;
    romwriter::CollisionMaterial material;
    material.collisionFlags = kSurfaceFlags;
    material.surface = kSurfaceNumber;
    map.materials.push_back(material);
    for (float y : heights)
        map.triangles.push_back(Triangle({-5, y, -5}, {-5, y, 5}, {5, y, 5}));
    return map;
}

class PSColMessagesTest : public GOGameObjPhysicFixture {
protected:
    // Takes the place of the logic's message call and copies every payload for later inspection.
    class Recorder : public GOLogicStandIn::Hooks, public RecordedMessages {
    public:
        int SendMessage(GLLogicInstance* to, unsigned id, void* payload, bool) override
        {
            // The payload arrives untyped, so its size is chosen by message id: a ray hit or, for
            // any other id, an environment contact. A test that provokes a third kind of message
            // needs its size added here.
            const size_t size = id == PSRequestUtils::kMsgRayTriangleHit ? sizeof(PSRayIntersectionOut)
                                                                         : sizeof(PhysicPrimCollisionWithEnv_MsgData);
            Record(to, id, payload, size);
            return 0;
        }
    };

    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        // A function-local static, so the node pool is set up once per process however many tests
        // run.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOLogicStandIn::SetHooks(&mRecorder);
        mObject = Listed();
        // Messages go to a logic instance, so the object is given one.
        AddLogic(mObject);
        UseMap(Stack({0.0f, 1.0f, 2.0f}));
    }
    void UseMap(const romwriter::CollisionMap& description)
    {
        // The old map leaves the manager before the assignment below frees it. On the first call
        // there is none.
        if (mMap != nullptr)
            mPhysics->Unregister(mMap.get());
        mMap = PSCollisionMapFixture::Load(description);
        mPhysics->Register(mMap.get());
    }
    void TearDown() override
    {
        // The map is unregistered, then freed, and the base comes last because the manager belongs
        // to it.
        mPhysics->Unregister(mMap.get());
        mMap.reset();
        GOGameObjPhysicFixture::TearDown();
    }

    PSRayIntersectIn DownRay(GameObjHandle requester) const
    {
        // Falls from y = 5 to -5 at x = -2, z = 1, inside the z >= x half of every floor. It
        // crosses y = 2, 1 and 0 at fractions 0.3, 0.4 and 0.5. The request number and user words
        // are markers that must come back unchanged.
        PSRayIntersectIn ray = PSCollisionMapFixture::Ray(BUVector3(-2, 5, 1), BUVector3(0, -10, 0), kSurfaceFlags);
        ray.flags = PSRayIntersectionIn::kFlagNotifyTriangles;
        ray.requester = requester;
        ray.requestNumber = 12;
        ray.userWord0 = 0xAAAA;
        ray.userWord1 = 0xBBBB;
        return ray;
    }

    Recorder mRecorder;
    GOGameObj* mObject = nullptr;
    std::unique_ptr<PSCollisionMap> mMap;
};

} // namespace

// Through the map and through a primitive cache, with the floors listed
// far first and near first: one message per floor, each with its own
// triangle and point, the ray's words and the material.
TEST_F(PSColMessagesTest, NotifyingRayReportsEveryTriangleItCrosses)
{
    // The low bit of run selects the cache; runs 0 and 1 list the floors from far to near, 2 and 3
    // from near to far. The second order matters because a search cut short at its nearest hit,
    // 0.3, would drop the floors at 0.4 and 0.5.
    for (const int run : {0, 1, 2, 3}) {
        const bool throughCache = (run & 1) != 0;
        if (run == 2)
            UseMap(Stack({2.0f, 1.0f, 0.0f}));
        // Cleared per run so the count of three belongs to this ray.
        mRecorder.mReceived.clear();
        const PSRayIntersectIn ray = DownRay(mObject->GetHandle());
        PSRayIntersectOut out;
        float fraction = 1.0f;
        bool hit;
        if (throughCache) {
            PSColPrimCache cache;
            // The sphere reaches from y = -1.5 to 6.5 and so gathers all three floors.
            cache.Update(BUVector3(-2, 2.5f, 1), 4.0f, nullptr, kSurfaceFlags);
            PSEnvColMaterial* material = nullptr;
            PSEnvColTriangle* triangle = nullptr;
            BUVector3 normal;
            hit = cache.CheckRayIntersection(ray, out, fraction, material, triangle, normal);
        } else {
            hit = mMap->CheckRayIntersectionNoRadius(ray, out, fraction);
        }
        EXPECT_TRUE(hit) << run;
        const auto messages = mRecorder.Of<PSRayIntersectionOut>(PSRequestUtils::kMsgRayTriangleHit);
        ASSERT_EQ(messages.size(), 3u) << run;
        std::vector<float> heights;
        for (const PSRayIntersectionOut& m : messages) {
            heights.push_back(m.point.y);
            EXPECT_EQ(m.result, PSRayIntersectionOut::kResultEnvironment);
            EXPECT_EQ(m.requestNumber, 12u);
            EXPECT_EQ(m.userWord0, 0xAAAAu);
            EXPECT_EQ(m.userWord1, 0xBBBBu);
            EXPECT_EQ(m.materialIndex, 0);
            EXPECT_EQ(m.environment, mMap->GetEnvironmentHandle());
            EXPECT_EQ(m.collisionFlags, kSurfaceFlags);
            EXPECT_NEAR(m.fraction, (5.0f - m.point.y) / 10.0f, 1e-5f);
            ASSERT_NE(m.triangle, nullptr);
            // The floors are flat, so a vertex height identifies the floor; a message pairing one
            // floor's point with another's triangle fails.
            EXPECT_NEAR(m.triangle->data.vertices[0].y, m.point.y, 1e-5f);
        }
        // Sorted because the order of the messages is not part of the contract.
        std::sort(heights.begin(), heights.end());
        EXPECT_NEAR(heights[0], 0.0f, 1e-5f);
        EXPECT_NEAR(heights[1], 1.0f, 1e-5f);
        EXPECT_NEAR(heights[2], 2.0f, 1e-5f);
    }
}

// A requester that names no object gets nothing, and nothing is tested.
TEST_F(PSColMessagesTest, NotifyingRayWithoutAnObjectTestsNothing)
{
    for (const GameObjHandle requester :
         {GOGameObjMgrBC::kHandleQueryLast, GOGameObjMgrBC::kHandleCurrentLogic, GameObjHandle{0x1234567}}) {
        // The ray is the one that crosses three floors in the other test, so a false result comes
        // from the requester alone.
        PSRayIntersectOut out;
        float fraction = 1.0f;
        EXPECT_FALSE(mMap->CheckRayIntersectionNoRadius(DownRay(requester), out, fraction)) << requester;
        EXPECT_TRUE(mRecorder.mReceived.empty()) << requester;
    }
}

// A primitive with the report flag: a stored contact is reported when its
// manifold was empty, a contact without response every time.
TEST_F(PSColMessagesTest, ReportingPrimitiveHearsOfItsEnvironmentContacts)
{
    struct Case {
        const char* name;
        uint32_t envNoResponse;
        unsigned passes;
        size_t messages;
        bool stored;
    };
    // Two passes run in either case. The stored contact fills its manifold in the first, so the
    // second stays silent: one message. A contact without response leaves the manifold empty and
    // is told both times.
    const Case cases[] = {
        {"stored: told once", 0, 2, 1, true},
        {"without response: told every pass", kSurfaceFlags, 2, 2, false},
    };
    for (const Case& c : cases) {
        mRecorder.mReceived.clear();
        romwriter::ColVolume volume;
        volume.values = {0.5f};
        // With a reach of 0.5 from y = 2.4 the primitive goes down to 1.9, 0.1 into the top floor
        // and clear of the one at 1.
        volume.transform = romwriter::Translation({-2, 2.4f, 1});
        volume.envNoResponseMask = c.envNoResponse;
        PSColModelFixture::BuiltModel built({volume});
        // Added to the existing flags, since clearing them would disable the primitive.
        built.Prim(0).primFlags |= PSObjColPrim::kFlagReportEnvContacts;
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.mpOwner = mObject;
        body.mWorld.SetIdentity();
        body.mInvWorld.SetIdentity();
        body.mpColModel = &built.model;
        body.AllocEnvManifold(&mPhysics->GetEnvBody());
        // Runs before the cache update because it computes the bound centre and radius that the
        // cache gathers by.
        built.model.PreCalcData(&body.mWorld);
        PSColPrimCache cache;
        cache.Update(built.model.boundCentre, built.model.boundRadius, nullptr, 0xFFFFFFFFu);
        for (unsigned pass = 0; pass < c.passes; ++pass)
            built.model.CheckRBEnvCol(cache, body);
        const auto messages =
            mRecorder.Of<PhysicPrimCollisionWithEnv_MsgData>(PhysicPrimCollisionWithEnv_MsgData::kMsgId);
        ASSERT_EQ(messages.size(), c.messages) << c.name;
        EXPECT_NEAR(messages[0].normal.y, 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(messages[0].surfaceNormal.y, 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(messages[0].contactPos.y, 2.0f, 1e-4f) << c.name;
        EXPECT_EQ(messages[0].primitiveId, 0u) << c.name;
        EXPECT_EQ(messages[0].collisionFlags, kSurfaceFlags) << c.name;
        EXPECT_EQ(messages[0].material, kSurfaceNumber) << c.name;
        // Manifold 3 takes normals along +y, the direction in which this floor pushes.
        EXPECT_EQ(body.mpEnvManifolds[3] != nullptr && body.mpEnvManifolds[3]->GetNumContacts() != 0, c.stored) << c.name;
        body.ReleaseEnvManifold();
    }
}

} // namespace PSColMessagesTest_cpp
