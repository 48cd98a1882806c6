// The ray-cast manager over a small world: a floor and a wall in one
// collision map, and sphere bodies in the broad phase. Immediate rays,
// filed rays answered after rendering, key-physics sweeps, arcs and
// sphere casts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Physic/KeyPhysicsHitMsg.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSDelayedRayAnswer.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"
#include "PSColModelFixture.h"
#include "PSCollisionMapFixture.h"
#include "support/RecordedMessages.h"

namespace PSRaycastMgrTest_cpp {

namespace {

constexpr uint32_t kFloorFlags = 0x1;
constexpr uint32_t kWallFlags = 0x2;
constexpr uint32_t kObjectBits = 0x1;

// A floor at y = 0 over [-10, 10] (triangles 0 and 1, normal up) and a wall
// at x = 1.5 facing +x (triangles 2 and 3).
romwriter::CollisionMap FloorAndWall()
{
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap map;
    map.materials.resize(2);
    map.materials[0].collisionFlags = kFloorFlags;
    map.materials[1].collisionFlags = kWallFlags;
    map.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 0));
    map.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 0));
    map.triangles.push_back(Triangle({1.5f, -1, -5}, {1.5f, 5, -5}, {1.5f, 5, 5}, 1));
    map.triangles.push_back(Triangle({1.5f, -1, -5}, {1.5f, 5, 5}, {1.5f, -1, 5}, 1));
    return map;
}

class PSRaycastMgrTest : public GOGameObjPhysicFixture {
protected:
    using Received = RecordedMessages::Received;

    class Recorder : public GOLogicStandIn::Hooks, public RecordedMessages {
    public:
        int SendMessage(GLLogicInstance* to, unsigned id, void* payload, bool) override
        {
            size_t size = 0;
            if (id == PSBroadPhaseMgr::kMsgRayObjectHit)
                size = sizeof(PSRayIntersectionOut);
            else if (id == PSRaycastMgrBC::kMsgDelayedRayAnswer)
                size = sizeof(PSDelayedRayAnswer);
            else if (id == PhysicSphereCast_MsgData::kMsgId)
                size = sizeof(PhysicSphereCast_MsgData);
            if (id == PSCollisionWorld::kMsgKeyPhysicsHit) {
                // The hit record lives only during the call.
                auto* hit = static_cast<KeyPhysicsHitMsg*>(payload);
                payload = hit->hit;
                size = sizeof(PSRayIntersectionOut);
                hit->handled = mHandleKeyHits ? 1 : 0;
            }
            Record(to, id, payload, size);
            if (mOnMessage)
                mOnMessage(id);
            return 0;
        }
        std::function<void(unsigned)> mOnMessage;
        bool mHandleKeyHits = false;
    };

    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOLogicStandIn::SetHooks(&mRecorder);
        gpRaycastMgrPtr = &mRays;
        mMap = PSCollisionMapFixture::Load(FloorAndWall());
        mPhysics->Register(mMap.get());
        mRequester = Listed();
        mRequesterLogic = AddLogic(mRequester);
    }
    void TearDown() override
    {
        mPhysics->Unregister(mMap.get());
        GOGameObjPhysicFixture::TearDown();
        gpRaycastMgrPtr = nullptr;
        mMap.reset();
    }

    // A listed object at p with a sphere body of this radius in the world.
    GOGameObj* Ball(const BUVector3& p, float radius) { return Attach(Listed(), p, radius); }

    // The object placed at p with a sphere body of this radius in the world.
    GOGameObj* Attach(GOGameObj* object, const BUVector3& p, float radius)
    {
        AddLogic(object);
        Place(object, p.x, p.y, p.z);
        mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(PSColModelFixture::Sphere(radius)));
        auto* body = new PSRigidBodyGO;
        object->physicBody = body;
        body->SetOwner(object);
        body->mpColModel = &mModels.back()->model;
        body->miKeyPrimIndex = 0;
        body->mActivationState = PSBody::kStateActive;
        mPhysics->Register(body, true);
        return object;
    }

    static PSRayIntersectIn Ray(const BUVector3& start, const BUVector3& vector, uint32_t envMask, uint32_t objMask)
    {
        PSRayIntersectIn ray = PSCollisionMapFixture::Ray(start, vector, envMask);
        ray.objectMask = objMask;
        return ray;
    }

    PSRayIntersectionIn Request(const BUVector3& start, const BUVector3& vector) const
    {
        PSRayIntersectionIn request;
        request.start = start;
        request.rayVector = vector;
        request.environmentMask = kFloorFlags;
        request.requester = mRequester->GetHandle();
        request.userWord0 = 0x1111;
        request.userWord1 = 0x2222;
        return request;
    }

    PSRaycastMgrBC mRays;
    Recorder mRecorder;
    std::unique_ptr<PSCollisionMap> mMap;
    std::vector<std::unique_ptr<PSColModelFixture::BuiltModel>> mModels;
    GOGameObj* mRequester = nullptr;
    GLLogicInstance* mRequesterLogic = nullptr;
};

} // namespace

// The floor under a downward ray: result 1, the map's environment, the
// triangle met, the point, the fraction, and the normal against the ray
// (also for an upward ray hitting the floor from below with flag 0x1).
TEST_F(PSRaycastMgrTest, RayReturnsTheNearestEnvironmentHit)
{
    struct Case {
        const char* name;
        BUVector3 start;
        BUVector3 vector;
        uint32_t flags;
        BUVector3 normal;
    };
    const Case cases[] = {
        {"down", {-2, 4, 1}, {0, -8, 0}, 0, {0, 1, 0}},
        {"up through the back", {-2, -4, 1}, {0, 8, 0}, PSRayIntersectionIn::kFlagTwoSided, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        PSRayIntersectIn ray = Ray(c.start, c.vector, kFloorFlags, 0);
        ray.flags = c.flags;
        PSRayIntersectOut out;
        EXPECT_EQ(mRays.TestRayIntersection(ray, out, nullptr), RAY_HIT_ENVIRONMENT) << c.name;
        EXPECT_FLOAT_EQ(out.fraction, 0.5f) << c.name;
        EXPECT_NEAR(out.point.y, 0.0f, 1e-5f) << c.name;
        EXPECT_EQ(out.normal, c.normal) << c.name;
        EXPECT_EQ(out.environment, PSCollisionMapFixture::kHandle) << c.name;
        EXPECT_EQ(out.materialIndex, 0) << c.name;
        EXPECT_EQ(out.collisionFlags, kFloorFlags) << c.name;
        EXPECT_EQ(out.object, PSRayIntersectionIn::kNoObject) << c.name;
        ASSERT_NE(out.triangle, nullptr) << c.name;
        EXPECT_TRUE(out.triangle == mMap->GetTriangle(0) || out.triangle == mMap->GetTriangle(1)) << c.name;
    }
}

// Squared length below 1e-8 tests nothing and leaves out as it was; a
// ray without masks hits nothing.
TEST_F(PSRaycastMgrTest, ShortRaysAndRaysWithoutMasksHitNothing)
{
    struct Case {
        float length;
        uint32_t envMask;
        RayIntersectResults_e result;
    };
    const Case cases[] = {
        {0.001f, kFloorFlags, RAY_HIT_ENVIRONMENT}, {0.00001f, kFloorFlags, RAY_NO_HIT}, {0.001f, 0, RAY_NO_HIT}};
    for (const Case& c : cases) {
        PSRayIntersectIn ray = Ray({0, 0.0005f, 0}, {0, -c.length, 0}, c.envMask, 0);
        PSRayIntersectOut out;
        out.fraction = 0.25f;
        out.object = 77;
        EXPECT_EQ(mRays.TestRayIntersection(ray, out, nullptr), c.result) << c.length;
        if (c.length < 0.0001f) {
            EXPECT_EQ(out.fraction, 0.25f);
            EXPECT_EQ(out.object, 77u);
        }
    }
}

// Objects come after the map: a ball above the floor is hit first (result
// 2, its handle), the ignored object and a first-contact ray that already
// met the floor pass it; a ball below the floor leaves the floor's hit.
TEST_F(PSRaycastMgrTest, ObjectsNearerThanTheEnvironmentWin)
{
    GOGameObj* above = Ball({-2, 2, 1}, 0.5f);
    Ball({-2, -2, 1}, 0.5f);
    struct Case {
        const char* name;
        uint32_t flags;
        GameObjHandle ignored;
        RayIntersectResults_e result;
        float fraction;
    };
    const Case cases[] = {
        {"ball above the floor", 0, PSRayIntersectionIn::kNoObject, RAY_HIT_OBJECT, 1.5f / 8.0f},
        {"ball ignored", 0, above->GetHandle(), RAY_HIT_ENVIRONMENT, 0.5f},
        {"first contact reached the floor", PSRayIntersectionIn::kFlagFirstContact, PSRayIntersectionIn::kNoObject,
         RAY_HIT_ENVIRONMENT, 0.5f},
    };
    for (const Case& c : cases) {
        PSRayIntersectIn ray = Ray({-2, 4, 1}, {0, -8, 0}, kFloorFlags, kObjectBits);
        ray.flags = c.flags;
        ray.ignoredObject = c.ignored;
        PSRayIntersectOut out;
        EXPECT_EQ(mRays.TestRayIntersection(ray, out, nullptr), c.result) << c.name;
        EXPECT_NEAR(out.fraction, c.fraction, 1e-4f) << c.name;
        EXPECT_EQ(out.object, c.result == RAY_HIT_OBJECT ? above->GetHandle() : PSRayIntersectionIn::kNoObject)
            << c.name;
    }
}

// With flag 0x400 each object met is told to the requester by message 119
// (result byte 2, the ray's words), each tested against the whole ray.
TEST_F(PSRaycastMgrTest, NotifyingRayReportsEveryObjectItMeets)
{
    GOGameObj* high = Ball({-2, 3, 1}, 0.5f);
    GOGameObj* low = Ball({-2, 1, 1}, 0.5f);
    PSRayIntersectIn ray = Ray({-2, 4, 1}, {0, -8, 0}, 0, kObjectBits);
    ray.flags = PSRayIntersectionIn::kFlagNotifyObjects;
    ray.requester = mRequester->GetHandle();
    ray.userWord0 = 5;
    ray.userWord1 = 6;
    PSRayIntersectOut out;
    EXPECT_EQ(mRays.TestRayIntersection(ray, out, nullptr), RAY_HIT_OBJECT);
    auto hits = mRecorder.Of<PSRayIntersectionOut>(PSBroadPhaseMgr::kMsgRayObjectHit);
    ASSERT_EQ(hits.size(), 2u);
    std::vector<GameObjHandle> objects;
    for (const PSRayIntersectionOut& hit : hits) {
        EXPECT_EQ(hit.result, PSRayIntersectionOut::kResultObject);
        EXPECT_EQ(hit.userWord0, 5u);
        EXPECT_EQ(hit.userWord1, 6u);
        const float expected = hit.object == high->GetHandle() ? 0.5f / 8.0f : 2.5f / 8.0f;
        EXPECT_NEAR(hit.fraction, expected, 1e-4f);
        objects.push_back(hit.object);
    }
    EXPECT_NE(objects[0], objects[1]);
    EXPECT_TRUE(objects[0] == low->GetHandle() || objects[1] == low->GetHandle());
}

// A filed ray is answered once, after the pass that follows its filing,
// with the result and the query behind it; a miss answers with the end point.
TEST_F(PSRaycastMgrTest, FiledRaysAreAnsweredOnceWithResultAndQuery)
{
    const uint32_t hitSerial = mRays.RayIntersectRequest(Request({-2, 4, 1}, {0, -8, 0}));
    const uint32_t missSerial = mRays.RayIntersectRequest(Request({-2, 4, 1}, {0, 2, 0}));
    EXPECT_NE(hitSerial, missSerial);
    EXPECT_TRUE(mRecorder.mReceived.empty());
    mRays.LaunchRaycastJobs();
    mRays.LaunchRaycastJobs();
    const auto answers = mRecorder.Of<PSDelayedRayAnswer>(PSRaycastMgrBC::kMsgDelayedRayAnswer);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(mRecorder.mReceived[0].to, mRequesterLogic);

    const PSDelayedRayAnswer& hit = answers[0];
    EXPECT_EQ(hit.result.result, PSRayIntersectionOut::kResultEnvironment);
    EXPECT_EQ(hit.result.requestNumber, hitSerial);
    EXPECT_FLOAT_EQ(hit.result.fraction, 0.5f);
    EXPECT_EQ(hit.result.environment, PSCollisionMapFixture::kHandle);
    EXPECT_EQ(hit.result.userWord0, 0x1111u);
    EXPECT_EQ(hit.query.tag, PSRayIntersectionIn().tag);
    EXPECT_EQ(hit.query.rayVector, BUVector3(0, -8, 0));
    EXPECT_EQ(hit.query.userWord1, 0x2222u);

    const PSDelayedRayAnswer& miss = answers[1];
    EXPECT_EQ(miss.result.result, PSRayIntersectionOut::kResultNone);
    EXPECT_EQ(miss.result.point, BUVector3(-2, 6, 1));
    EXPECT_EQ(miss.result.requestNumber, missSerial);
    EXPECT_EQ(miss.result.object, PSRayIntersectionOut::kNoObject);
    EXPECT_EQ(mRays.GetDelayedRayCount(), 0);
}

// An answer that files another ray gets it answered in the same pass; a
// requester killed before the pass gets nothing; a requester of -1 files nothing.
TEST_F(PSRaycastMgrTest, AnswersMayFileRaysAndLostRequestersAreSkipped)
{
    GOGameObj* doomed = Listed();
    AddLogic(doomed);
    PSRayIntersectionIn forDoomed = Request({-2, 4, 1}, {0, -8, 0});
    forDoomed.requester = doomed->GetHandle();
    mRays.RayIntersectRequest(forDoomed);
    PSRayIntersectionIn nobody = Request({-2, 4, 1}, {0, -8, 0});
    nobody.requester = PSRayIntersectionIn::kNoObject;
    EXPECT_EQ(mRays.RayIntersectRequest(nobody), 0u);
    mRays.RayIntersectRequest(Request({-2, 4, 1}, {0, -8, 0}));
    doomed->Kill();

    bool refiled = false;
    mRecorder.mOnMessage = [&](unsigned id) {
        if (id == PSRaycastMgrBC::kMsgDelayedRayAnswer && !refiled) {
            refiled = true;
            mRays.RayIntersectRequest(Request({-2, 4, 1}, {0, 2, 0}));
        }
    };
    mRays.LaunchRaycastJobs();
    const auto answers = mRecorder.Of<PSDelayedRayAnswer>(PSRaycastMgrBC::kMsgDelayedRayAnswer);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result.result, PSRayIntersectionOut::kResultEnvironment);
    EXPECT_EQ(answers[1].result.result, PSRayIntersectionOut::kResultNone);
    for (const Received& r : mRecorder.mReceived)
        EXPECT_EQ(r.to, mRequesterLogic);
}

// More requests in a frame than the table holds: the first 256 are queued
// with consecutive serials, the rest refused with 0; the pass answers each
// queued one exactly once, none overwritten, and empties the queue.
TEST_F(PSRaycastMgrTest, AFrameOfMoreRequestsThanEntriesStaysInTheTable)
{
    std::vector<uint32_t> serials;
    for (int i = 0; i < 300; ++i) {
        PSRayIntersectionIn request = Request({-2, 4, 1}, {0, 2, 0});
        request.userWord0 = static_cast<uint32_t>(i);
        serials.push_back(mRays.RayIntersectRequest(request));
    }
    EXPECT_EQ(mRays.GetDelayedRayCount(), static_cast<int32_t>(PSRaycastMgrBC::kMaxDelayedRays));
    for (unsigned i = 1; i < PSRaycastMgrBC::kMaxDelayedRays; ++i)
        EXPECT_EQ(serials[i], serials[i - 1] + 1);
    for (size_t i = PSRaycastMgrBC::kMaxDelayedRays; i < serials.size(); ++i)
        EXPECT_EQ(serials[i], 0u);
    mRays.LaunchRaycastJobs();
    const auto answers = mRecorder.Of<PSDelayedRayAnswer>(PSRaycastMgrBC::kMsgDelayedRayAnswer);
    ASSERT_EQ(answers.size(), static_cast<size_t>(PSRaycastMgrBC::kMaxDelayedRays));
    for (unsigned i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].result.userWord0, i);
        EXPECT_EQ(answers[i].result.requestNumber, serials[i]);
    }
    EXPECT_EQ(mRays.GetDelayedRayCount(), 0);
}

// The self handle names the object whose logic files the ray, so the
// answer after rendering (outside any logic) still reaches it.
TEST_F(PSRaycastMgrTest, SelfHandleIsTheFilingLogicsObject)
{
    PSRayIntersectionIn request = Request({-2, 4, 1}, {0, -8, 0});
    request.requester = PSRayIntersectionIn::kCallingObject;
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(mRequesterLogic));
    mRays.RayIntersectRequest(request);
    GLLogicMgrBC::PopLogicInstance();
    mRays.LaunchRaycastJobs();
    ASSERT_EQ(mRecorder.mReceived.size(), 1u);
    EXPECT_EQ(mRecorder.mReceived[0].to, mRequesterLogic);
    EXPECT_EQ(mRecorder.Of<PSDelayedRayAnswer>(PSRaycastMgrBC::kMsgDelayedRayAnswer)[0].query.requester,
              mRequester->GetHandle());
}

// Key-physics sweeps of a ball of radius 1 (swept radius 0.9, lenient 0.18)
// starting 1 above the floor: short moves are swept only when the body
// penetrates or always sweeps; the fraction shows the radius swept.
TEST_F(PSRaycastMgrTest, KeyPhysicsSweepsFollowTheMoveAndTheRadius)
{
    GOGameObj* ball = Ball({-2, 1, 1}, 1.0f);
    PSRigidBodyGO* body = ball->physicBody;
    struct Case {
        const char* name;
        float move;
        bool lenient;
        float penetration;
        uint32_t physicFlags;
        int keyIndex;
        RayIntersectResults_e result;
        float fraction;
    };
    const Case cases[] = {
        {"0.8 r: not swept", 0.72f, false, 0.0f, 0, 0, RAY_NO_HIT, 1.0f},
        {"0.8 r penetrating", 0.72f, false, -0.05f, 0, 0, RAY_HIT_ENVIRONMENT, 0.1f / 0.72f},
        {"0.8 r always sweeps", 0.72f, false, 0.0f, PSRigidBody::kPhysicAlwaysKeySweep, 0, RAY_HIT_ENVIRONMENT,
         0.1f / 0.72f},
        {"1.2 r", 1.08f, false, 0.0f, 0, 0, RAY_HIT_ENVIRONMENT, 0.1f / 1.08f},
        {"lenient", 0.85f, true, 0.0f, 0, 0, RAY_HIT_ENVIRONMENT, 0.82f / 0.85f},
        {"no key primitive", 1.08f, false, 0.0f, 0, -1, RAY_NO_HIT, 1.0f},
        {"key index past the model", 1.08f, false, 0.0f, 0, 5, RAY_NO_HIT, 1.0f},
    };
    const uint32_t baseFlags = body->muiPhysicFlags;
    for (const Case& c : cases) {
        body->mfDeepestEnvPenetration = c.penetration;
        body->muiPhysicFlags = baseFlags | c.physicFlags;
        body->miKeyPrimIndex = c.keyIndex;
        const BUVector3 from(-2, 1, 1);
        const BUVector3 to = from + BUVector3(0, -c.move, 0);
        BUVector3 delta;
        PSRayIntersectOut out;
        EXPECT_EQ(PSRequestUtils::TestKeyPhysics(body, c.lenient, true, delta, out, from, &to), c.result) << c.name;
        EXPECT_NEAR(out.fraction, c.fraction, 1e-4f) << c.name;
        if (c.keyIndex == 0) {
            EXPECT_NEAR(delta.y, -c.move, 1e-6f) << c.name;
        }
    }
}

// A ball (radius 0.5) at (-2, 3, 1) moving (1, -4, 0) in one step ends
// below the floor: the sweep after the step hits the floor and tells the
// owner. Unhandled, the ball goes back to where the step started and keeps
// only the velocity along the floor; handled, it is left alone.
TEST_F(PSRaycastMgrTest, KeyPhysicsAfterAStepPutsABodyBackAboveTheFloor)
{
    constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
    for (bool handled : {false, true}) {
        mRecorder.mReceived.clear();
        mRecorder.mHandleKeyHits = handled;
        GOGameObj* ball = Ball({-2, 3, 1}, 0.5f);
        PSRigidBodyGO* body = ball->physicBody;
        body->SetMass(1.0f);
        body->mParams.gravity = BUVector3(0, 0, 0);
        const BUVector3 velocity = BUVector3(1, -4, 0) * (1.0f / kStep);
        body->mLinearVelocity = velocity;
        mPhysics->SetupInternalArrays();
        mPhysics->UpdateSingleStep(kStep);
        mPhysics->FreeInternalArrays(false);

        const auto hits = mRecorder.Of<PSRayIntersectionOut>(PSCollisionWorld::kMsgKeyPhysicsHit);
        ASSERT_EQ(hits.size(), 1u) << handled;
        EXPECT_EQ(hits[0].result, PSRayIntersectionOut::kResultEnvironment);
        EXPECT_EQ(hits[0].normal, BUVector3(0, 1, 0));
        EXPECT_EQ(hits[0].tag, PSRayIntersectionOut().tag);
        const BUVector3 at = ball->worldMatrix.GetRow(3);
        if (handled) {
            EXPECT_NEAR(at.y, -1.0f, 1e-4f);
            EXPECT_EQ(body->mLinearVelocity, velocity);
        } else {
            EXPECT_NEAR(at.x, -2.0f, 1e-4f);
            EXPECT_NEAR(at.y, 3.0f, 1e-4f);
            EXPECT_NEAR(body->GetPosition().y, 3.0f, 1e-4f) << "the body goes with its owner";
            EXPECT_NEAR(body->mLinearVelocity.x, velocity.x, 1e-3f);
            EXPECT_EQ(body->mLinearVelocity.y, 0.0f);
        }
        mPhysics->Unregister(body);
    }
}

// Game code moves a ball from above the floor to below it between frames:
// the lenient sweep before the next frame, from where the last frame left
// its key primitive, catches it. A body marked as animated last frame, or
// one whose last position is not valid, is not swept.
TEST_F(PSRaycastMgrTest, KeyPhysicsBeforeAFrameCatchesMovesBetweenFrames)
{
    struct Case {
        const char* name;
        bool marked;
        bool lastPositionValid;
        size_t hits;
    };
    const Case cases[] = {
        {"swept", false, true, 1},
        {"marked last frame", true, true, 0},
        {"no last position", false, false, 0},
    };
    for (const Case& c : cases) {
        mRecorder.mReceived.clear();
        GOGameObj* ball = Ball({-2, 3, 1}, 0.5f);
        PSRigidBodyGO* body = ball->physicBody;
        body->SetMass(1.0f);
        body->mParams.gravity = BUVector3(0, 0, 0);
        mPhysics->SetupInternalArrays();
        mPhysics->EndOfPhysicData();
        mPhysics->FreeInternalArrays(false);
        ASSERT_EQ(body->miLastKeyPositionValid, PSRigidBody::kKeyPositionValid) << c.name;
        EXPECT_NEAR(body->mLastKeyPosition.y, 3.0f, 1e-5f) << c.name;
        if (!c.lastPositionValid)
            body->miLastKeyPositionValid = 0;
        if (c.marked)
            body->AddEntityFlags(PSCollidable::kEntityKeyPhysicsMarker);
        Place(ball, -2, -1, 1);
        mPhysics->SetupInternalArrays();
        mPhysics->FreeInternalArrays(false);
        EXPECT_EQ(mRecorder.Of<PSRayIntersectionOut>(PSCollisionWorld::kMsgKeyPhysicsHit).size(), c.hits) << c.name;
        EXPECT_NEAR(ball->worldMatrix.GetRow(3).y, c.hits != 0 ? 3.0f : -1.0f, 1e-4f) << c.name;
        EXPECT_FALSE(body->GetEntityFlags() & PSCollidable::kEntityKeyPhysicsMarker) << c.name;
        mPhysics->Unregister(body);
    }
}

// A ragdoll primitive (a ball of radius 0.5 with a key primitive) left at
// y = 0.4 by the last frame and moved below the floor between frames is
// swept from there before the next frame and put back. A primitive blocked
// at the end of the last frame has no last position, so it is not swept
// even once unblocked; one without a key primitive keeps none.
TEST_F(PSRaycastMgrTest, KeyPhysicsOfRagdollPrimitivesBeforeAFrame)
{
    struct Case {
        const char* name;
        int keyIndex;
        bool blockedAtEnd;
        bool lastPositionValid;
        float y;
    };
    const Case cases[] = {
        {"swept", 0, false, true, 0.4f},
        {"blocked at the end of the frame", 0, true, false, -0.6f},
        {"no key primitive", PSRigidBody::kNoKeyPrim, false, false, -0.6f},
    };
    for (const Case& c : cases) {
        mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(PSColModelFixture::Sphere(0.5f)));
        PSPrimGroup group;
        auto* prim = new PSRigidBodyPrim;
        prim->mpColModel = &mModels.back()->model;
        prim->miKeyPrimIndex = c.keyIndex;
        prim->SetMass(1.0f);
        prim->mWorld.SetRow(3, BUVector3(-2, 0.4f, 1));
        prim->OverrideActivationState(PSBody::kStateActive);
        group.AddPrim(prim);
        mPhysics->Register(&group, true);
        if (c.blockedAtEnd)
            prim->muiMemberFlags |= PSRigidBodyPrim::kMemberFlagBlocked;

        mPhysics->SetupInternalArrays();
        mPhysics->EndOfPhysicData();
        mPhysics->FreeInternalArrays(false);
        EXPECT_EQ(prim->miLastKeyPositionValid == PSRigidBody::kKeyPositionValid, c.lastPositionValid) << c.name;
        prim->muiMemberFlags = 0;
        prim->mWorld.SetRow(3, BUVector3(-2, -0.6f, 1));
        mPhysics->SetupInternalArrays();
        mPhysics->FreeInternalArrays(false);
        EXPECT_NEAR(prim->GetPosition().y, c.y, 1e-4f) << c.name;
        mPhysics->Unregister(&group);
        group.DeletePrims();
    }
}

// Leaving its parent, a body that sweeps on leaving takes its key
// primitive's new place (1 above the object) only when the sweep from
// where the body was meets nothing, and is then given its flag operation;
// with the wall at x = 1.5 (facing +x) in the way it keeps the place its
// reset gave it (the object's). Without the flag it takes the new place
// unswept.
TEST_F(PSRaycastMgrTest, LeavingAParentSweepsTheKeyPrimitiveFromWhereTheBodyWas)
{
    struct Case {
        const char* name;
        float localX;
        uint32_t physicFlags;
        float y;
        bool operation;
    };
    // The parent stands at x = 4; the child's local transform becomes its
    // world transform, so the body moves 4 towards -x.
    const Case cases[] = {
        {"clear path", 2.5f, PSRigidBody::kPhysicSweepOnLeave, 3.0f, true},
        {"wall in the way", 0.0f, PSRigidBody::kPhysicSweepOnLeave, 2.0f, false},
        {"no sweep", 0.0f, 0, 3.0f, false},
    };
    for (const Case& c : cases) {
        romwriter::ColVolume sphere;
        sphere.transform[13] = 1.0f;
        sphere.typeMask = kFloorFlags | kWallFlags;
        mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(std::vector<romwriter::ColVolume>{sphere}));
        GOGameObj* parent = Listed();
        Place(parent, 4, 0, 0);
        GOGameObj* child = Listed();
        Place(child, c.localX, 2, 0);
        parent->AddChild(child);
        auto* body = new PSRigidBodyGO;
        child->SetPhysic(body);
        body->mpColModel = &mModels.back()->model;
        body->miKeyPrimIndex = 0;
        body->muiPhysicFlags |= c.physicFlags;
        body->mWorld.SetRow(3, child->worldMatrix.GetRow(3) + BUVector3(0, 1, 0));

        child->LeaveParent(true);
        EXPECT_FLOAT_EQ(body->GetPosition().x, c.localX) << c.name;
        EXPECT_FLOAT_EQ(body->GetPosition().y, c.y) << c.name;
        EXPECT_EQ(body->muiFlagOperations == PSRigidBody::kPhysicSweepOnLeave, c.operation) << c.name;
    }
}

// Two touching balls resting on the floor after one step have a pair
// contact and floor contacts. A change to the first ball's primitive drops
// its pair contact when the primitives can no longer collide, and its floor
// contacts whatever the change; the second ball keeps its floor contacts.
TEST_F(PSRaycastMgrTest, RefreshedManifoldsDropTheContactsAPrimitiveLost)
{
    struct Case {
        const char* name;
        void (*change)(PSObjColPrim& prim);
        bool pairKept;
    };
    const Case cases[] = {
        {"nothing changed", [](PSObjColPrim&) {}, true},
        {"disabled", [](PSObjColPrim& prim) { prim.primFlags &= ~PSObjColPrim::kFlagEnabled; }, false},
        {"masks apart", [](PSObjColPrim& prim) { prim.collisionMask = 0x2; }, false},
        {"a group of its own", [](PSObjColPrim& prim) { prim.groupMask = 0x1; }, true},
        {"the other's group", [](PSObjColPrim& prim) { prim.groupMask = 0x2; }, false},
        {"ignores the other", [](PSObjColPrim& prim) { prim.noResponseMask = 0x1; }, false},
    };
    auto countPoints = [](PSManifold* const(&manifolds)[PSRigidBody::kEnvManifoldCount]) {
        uint32_t count = 0;
        for (PSManifold* manifold : manifolds)
            count += manifold != nullptr ? manifold->GetNumContacts() : 0;
        return count;
    };
    for (const Case& c : cases) {
        PSRigidBodyGO* a = Ball({-2, 0.49f, 1}, 0.5f)->physicBody;
        PSRigidBodyGO* b = Ball({-1.02f, 0.49f, 1}, 0.5f)->physicBody;
        // The second ball's primitive is in group 0x2.
        b->mpColModel->GetPrim(0)->groupMask = 0x2;
        for (PSRigidBodyGO* body : {a, b}) {
            body->SetMass(1.0f);
            body->mParams.gravity = BUVector3(0, 0, 0);
        }
        mPhysics->SetupInternalArrays();
        mPhysics->UpdateSingleStep(PSPhysicMgr::kDefaultStepLength);
        mPhysics->FreeInternalArrays(false);
        ASSERT_EQ(mPhysics->GetBroadPhase()->GetPairCache()->GetCount(), 1u) << c.name;
        const PSPair& pair = *mPhysics->GetBroadPhase()->GetPairCache()->GetPair(0);
        ASSERT_EQ(pair.GetManifoldCount(), 1u) << c.name;
        ASSERT_GT(pair.GetManifold(0)->GetNumContacts(), 0u) << c.name;
        ASSERT_GT(countPoints(a->mpEnvManifolds), 0u) << c.name;
        const uint32_t otherFloorPoints = countPoints(b->mpEnvManifolds);
        ASSERT_GT(otherFloorPoints, 0u) << c.name;

        PSObjColPrim* prim = a->mpColModel->GetPrim(0);
        c.change(*prim);
        mPhysics->GetBroadPhase()->RefreshPhysicManifolds(a->GetBroadPhaseHandle(), 0, prim);
        EXPECT_EQ(pair.GetManifold(0)->GetNumContacts() > 0, c.pairKept) << c.name;
        EXPECT_EQ(countPoints(a->mpEnvManifolds), 0u) << c.name;
        EXPECT_EQ(countPoints(b->mpEnvManifolds), otherFloorPoints) << c.name;
        mPhysics->Unregister(a);
        mPhysics->Unregister(b);
    }
}

// The arc from straight below the centre round to its side, radius 2
// above the floor: the floor's nearest point, or with a normal-y window
// that passes over floors, the wall; nothing in range keeps radius + margin.
TEST_F(PSRaycastMgrTest, ArcsTouchTheNearestSurfaceOfTheirSector)
{
    struct Case {
        const char* name;
        BUVector3 centre;
        float low, high;
        bool touched;
        float distance;
        int material;
    };
    const Case cases[] = {
        {"floor", {0, 1, 0}, 0.0f, 0.0f, true, 1.0f, 0},
        {"floors passed over", {0, 1, 0}, 0.7f, 1.1f, true, 1.5f, 1},
        {"out of reach", {-5, 4, 0}, 0.0f, 0.0f, false, 2.0001f, -1},
    };
    for (const Case& c : cases) {
        TestArcCircleCollisionInputData input;
        input.centre = c.centre;
        input.pointA = c.centre + BUVector3(0, -2, 0);
        input.pointB = c.centre + BUVector3(2, 0, 0);
        input.radius = 2.0f;
        input.envMask = kFloorFlags | kWallFlags;
        input.normalYLow = c.low;
        input.normalYHigh = c.high;
        TestArcCircleCollisionOutputData output;
        EXPECT_EQ(mRays.TestArcCircleCollision(input, output), c.touched) << c.name;
        EXPECT_NEAR(output.distance, c.distance, 1e-5f) << c.name;
        EXPECT_EQ(output.materialIndex, c.material) << c.name;
        EXPECT_EQ(output.environment, c.touched ? PSCollisionMapFixture::kHandle : 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(output.triangle != nullptr, c.touched) << c.name;
    }
}

// A ball inside the arc's sector is met only with an object mask; the
// object's touch keeps no surface fields.
TEST_F(PSRaycastMgrTest, ArcsMeetObjectsOnlyWithAnObjectMask)
{
    Ball({0.4f, 0.5f, 0}, 0.2f);
    for (const uint32_t objectMask : {0u, kObjectBits}) {
        TestArcCircleCollisionInputData input;
        EXPECT_EQ(input.objectMask, 0u);
        input.centre = BUVector3(0, 1, 0);
        input.pointA = BUVector3(0, -1, 0);
        input.pointB = BUVector3(2, 1, 0);
        input.radius = 2.0f;
        input.envMask = kFloorFlags;
        input.objectMask = objectMask;
        TestArcCircleCollisionOutputData output;
        EXPECT_TRUE(mRays.TestArcCircleCollision(input, output));
        if (objectMask == 0) {
            EXPECT_NEAR(output.distance, 1.0f, 1e-5f);
            EXPECT_EQ(output.materialIndex, 0);
            continue;
        }
        EXPECT_LT(output.distance, 1.0f);
        EXPECT_EQ(output.materialIndex, -1);
        EXPECT_EQ(output.environment, 0xFFFFFFFFu);
        EXPECT_EQ(output.collisionFlags, 0u);
        EXPECT_EQ(output.triangle, nullptr);
    }
}

// A sphere cast counts the objects it touches and tells the requester of
// each; a short request gets only the handle, an object mask of 0 nothing.
TEST_F(PSRaycastMgrTest, SphereCastsCountAndReportTheObjectsTouched)
{
    GOGameObj* near = Ball({0, 3, 0}, 0.5f);
    Ball({0, 3, 5}, 0.5f);
    struct Case {
        uint32_t size;
        uint32_t objectMask;
        unsigned objects;
    };
    const Case cases[] = {{56, kObjectBits, 1}, {52, kObjectBits, 1}, {56, 0, 0}};
    for (const Case& c : cases) {
        mRecorder.mReceived.clear();
        PSSphereCastIn request{};
        request.size = c.size;
        request.requester = mRequester->GetHandle();
        request.centre = BUVector3(0.5f, 3, 0);
        request.radius = 0.5f;
        request.objectMask = c.objectMask;
        request.ignoredObject = PSRayIntersectionIn::kNoObject;
        request.userWord = 9;
        EXPECT_EQ(mRays.TestSphereCast(request), c.objects) << c.size;
        const auto messages = mRecorder.Of<PhysicSphereCast_MsgData>(PhysicSphereCast_MsgData::kMsgId);
        ASSERT_EQ(messages.size(), c.objects) << c.size;
        if (c.objects == 0)
            continue;
        EXPECT_EQ(messages[0].object, near->GetHandle());
        EXPECT_EQ(messages[0].userWord, c.size == 56 ? 9u : 0u);
        EXPECT_EQ(messages[0].radius, c.size == 56 ? 0.5f : 0.0f);
    }
}

// The shadows' ground ray: the floor's distance along the ray, passing over
// the object it is cast for.
TEST_F(PSRaycastMgrTest, GroundRayMeasuresTheDistanceToTheGround)
{
    auto* ball = new GO3dObj(0);
    ball->GetHandle();
    ball->flags |= GOGameObj::kFlagsFullyActive;
    mManager->Register(ball);
    Attach(ball, {-2, 1, 1}, 0.5f);
    float distance = 0.0f;
    ASSERT_TRUE(PSRaycastMgrBC::GroundRay({-2, 3, 1}, {0, -1, 0}, 10.0f, nullptr, &distance));
    EXPECT_NEAR(distance, 1.5f, 1e-4f);
    ASSERT_TRUE(PSRaycastMgrBC::GroundRay({-2, 3, 1}, {0, -1, 0}, 10.0f, ball, &distance));
    EXPECT_NEAR(distance, 3.0f, 1e-4f);
    EXPECT_FALSE(PSRaycastMgrBC::GroundRay({-2, 3, 1}, {0, 1, 0}, 10.0f, nullptr, &distance));
}

} // namespace PSRaycastMgrTest_cpp
