// The Physic family's queries through the table, over a floor at y = 0 and
// sphere bodies: immediate rays (hit and miss), delayed rays answered after
// the pass, rays against designated objects only, winds by handle, and the
// primitive caches game code places.
#include <memory>
#include <vector>

#include "../Physic/PSColModelFixture.h"
#include "../Physic/PSCollisionMapFixture.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRayIntersectionVsGOIn.h"
#include "Engine/Physic/PSRayIntersectionVsGOOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"

namespace GLAPIPhysicQueriesTest_cpp {

namespace {

// Asks a physics world for ray hits, winds and nearby triangles through the function table. SetUp
// registers a flat floor of two triangles, and Ball adds sphere bodies that the rays can hit or
// that gather the floor around them. Immediate rays fill their output during the call, while
// delayed ones are queued in the fixture's ray manager and answered to the requester's logic when
// the jobs are launched. The fixture owns the map and the models and lends plain pointers to the
// world, so they have to outlive their registration there.
constexpr uint32_t kFloorFlags = 0x1;
constexpr uint32_t kObjectBits = 0x1;
constexpr uint32_t kGroup = 7;
constexpr GameObjHandle kQueryFirst = GOGameObjMgrBC::kHandleQueryFirst;

class GLAPIPhysicQueriesTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        // A function-local static runs the pool's initialisation once for the process, although
        // SetUp runs for each test. The comma expression only supplies a value to store.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOGameObjPhysicFixture::SetUp();
        // The global points at a member of this fixture, so TearDown sets it back to null before
        // the fixture is gone.
        gpRaycastMgrPtr = &mRays;
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap floor;
        floor.materials.resize(1);
        floor.materials[0].collisionFlags = kFloorFlags;
        // The two triangles split a 20 by 20 square along the diagonal x = z, which passes through
        // the origin. A volume around the origin therefore touches both, which is where the counts
        // of 2 below come from.
        floor.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 0));
        floor.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 0));
        mMap = PSCollisionMapFixture::Load(floor);
        mPhysics->Register(mMap.get());
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // The map leaves the world while the physics manager still exists and is destroyed last,
        // so the world is not left holding a pointer to freed memory.
        mPhysics->Unregister(mMap.get());
        GOGameObjPhysicFixture::TearDown();
        gpRaycastMgrPtr = nullptr;
        mMap.reset();
    }

    // A listed object of the group at p with a sphere body in the world.
    GOGameObj* Ball(const BUVector3& p, float radius)
    {
        GOGameObj* object = Listed();
        object->groupId = kGroup;
        AddLogic(object);
        Place(object, p.x, p.y, p.z);
        // Each model is held through its own pointer, so its address stays the same when the
        // vector grows and the bodies can keep pointing at it.
        mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(PSColModelFixture::Sphere(radius)));
        auto* body = new PSRigidBodyGO;
        object->physicBody = body;
        body->SetOwner(object);
        body->mpColModel = &mModels.back()->model;
        // The owner, model and activation state are in place before the body is registered with
        // the world.
        body->mActivationState = PSBody::kStateActive;
        mPhysics->Register(body, true);
        return object;
    }

    static PSRayIntersectionIn Down(GameObjHandle requester)
    {
        PSRayIntersectionIn request;
        // The ray goes from y = 4 to y = -4 and crosses the floor halfway, at fraction 0.5. With x
        // = -2 and z = 1 it stays off the diagonal where the two triangles meet.
        request.start = BUVector3(-2, 4, 1);
        request.rayVector = BUVector3(0, -8, 0);
        request.environmentMask = kFloorFlags;
        request.requester = requester;
        return request;
    }

    unsigned DelayedAnswers() const
    {
        unsigned n = 0;
        // The comparison yields 0 or 1, so the sum is the number of recorded calls with the
        // answer's message id.
        for (const LogicRecorder::Call& call : mLogic.mCalls)
            n += call.id == PSRaycastMgrBC::kMsgDelayedRayAnswer;
        return n;
    }

    GLAPIPhysic mFamily;
    APIPhysic* mpAPI = nullptr;
    PSRaycastMgrBC mRays;
    std::unique_ptr<PSCollisionMap> mMap;
    std::vector<std::unique_ptr<PSColModelFixture::BuiltModel>> mModels;
};

TEST_F(GLAPIPhysicQueriesTest, AnImmediateRayReportsAHitAndAMissWritesOnlyObjectAndHitByte)
{
    PSRayIntersectionOut out;
    EXPECT_EQ(mpAPI->RayIntersect(Down(kNoGameObjHandle), out), PSRayIntersectionOut::kResultEnvironment);
    EXPECT_EQ(out.result, PSRayIntersectionOut::kResultEnvironment);
    EXPECT_FLOAT_EQ(out.fraction, 0.5f);
    EXPECT_EQ(out.environment, PSCollisionMapFixture::kHandle);

    PSRayIntersectionIn up = Down(kNoGameObjHandle);
    // Upwards from y = 4 to y = 6, away from the floor, so there is nothing to hit.
    up.rayVector = BUVector3(0, 2, 0);
    // The output of the first ray is reused on purpose. After the miss the point still has these
    // values and the fraction still has the first ray's 0.5, so a caller must check the result
    // before reading either.
    out.point = BUVector3(5, 6, 7);
    out.object = 42;
    EXPECT_EQ(mpAPI->RayIntersect(up, out), 0u);
    EXPECT_EQ(out.object, PSRayIntersectionOut::kNoObject);
    EXPECT_EQ(out.result, PSRayIntersectionOut::kResultNone);
    EXPECT_EQ(out.point, BUVector3(5, 6, 7));
    EXPECT_FLOAT_EQ(out.fraction, 0.5f);
}

TEST_F(GLAPIPhysicQueriesTest, DelayedRaysGetConsecutiveIdsAndAreAnsweredAfterThePass)
{
    GOGameObj* requester = Listed();
    AddLogic(requester);
    // Without a requester there is nobody to answer, so the call returns 0 and nothing is queued.
    // A valid id is therefore never 0 in this test.
    EXPECT_EQ(mpAPI->RayIntersectRequest(Down(kNoGameObjHandle)), 0u);
    EXPECT_EQ(mRays.GetDelayedRayCount(), 0);
    const uint32_t first = mpAPI->RayIntersectRequest(Down(requester->GetHandle()));
    const uint32_t second = mpAPI->RayIntersectRequest(Down(requester->GetHandle()));
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(DelayedAnswers(), 0u);
    // No answer has arrived up to here; both come out of this call, one for each queued ray.
    mRays.LaunchRaycastJobs();
    EXPECT_EQ(DelayedAnswers(), 2u);
}

TEST_F(GLAPIPhysicQueriesTest, ARayAgainstDesignatedObjectsKeepsTheNearestOrTheFirstInTheWalk)
{
    GOGameObj* far = Ball({0, 1, 0}, 0.5f);
    GOGameObj* near = Ball({0, 5, 0}, 0.5f);
    GetObjParams query;
    // The query filters on type and group together, and both flags are needed for it to pick out
    // the balls, which carry this group id.
    query.muiFlags = (GAMEOBJ_BASE & GetObjParams::kFlagTypeMask) | GetObjParams::kFlagGroupId;
    query.muiGroupId = kGroup;
    PSRayIntersectionVsGOIn in;
    in.start = BUVector3(0, 10, 0);
    in.rayVector = BUVector3(0, -10, 0);
    in.objectMask = kObjectBits;

    PSRayIntersectionVsGOOut out;
    // The near ball's top is at y = 5.5, which the ray from 10 reaches after 4.5 of its 10 units,
    // fraction 0.45. The far ball's top at 1.5 would give 0.85, so the nearer one wins whatever
    // the order of the walk.
    EXPECT_EQ(mpAPI->RayIntersectVsGameObject(kQueryFirst, &query, in, out), PSRayIntersectionVsGOOut::kHitObject);
    EXPECT_EQ(out.object, near->GetHandle());
    EXPECT_NEAR(out.fraction, 0.45f, 1e-4f);
    EXPECT_EQ(out.hit, PSRayIntersectionVsGOOut::kHitObject);

    // With this flag the ray stops at the first object of the walk that it hits, which need not be
    // the nearest.
    in.flags = PSRayIntersectionIn::kFlagFirstContact;
    in.radius = 0.25f;
    PSRayIntersectionVsGOOut first;
    EXPECT_EQ(mpAPI->RayIntersectVsGameObject(kQueryFirst, &query, in, first), PSRayIntersectionVsGOOut::kHitObject);
    // The expected object is found by the same walk, on a copy so that the original query is not
    // altered. Both balls lie on the ray, so the first one walked is the first one hit.
    GetObjParams walk = query;
    EXPECT_EQ(first.object, mManager->GetNextObj(kQueryFirst, &walk, nullptr, GAMEOBJ_ALL, false)->GetHandle());

    PSRayIntersectionVsGOOut untouched;
    // The radius of 0.25 is still set, but at x = 5 the ray passes far outside the ball's 0.5 plus
    // 0.25. A miss leaves the output with its initial values.
    in.start = BUVector3(5, 10, 0);
    EXPECT_EQ(mpAPI->RayIntersectVsGameObject(far->GetHandle(), nullptr, in, untouched), 0u);
    EXPECT_EQ(untouched.hit, 0);
    EXPECT_EQ(untouched.object, kNoGameObjHandle);
}

TEST_F(GLAPIPhysicQueriesTest, WindsByHandleAndTheGlobalWind)
{
    PSWindParams params{};
    params.mfMaxStrength = 2.0f;
    const unsigned wind = mpAPI->WindCreate(params);
    PSWindParams read{};
    mpAPI->WindParamsGet(wind, read);
    EXPECT_EQ(read.mfMaxStrength, 2.0f);
    mpAPI->WindPause(wind, true);
    EXPECT_EQ(mPhysics->GetWindMgr().GetWind(wind)->mbFrozen, 1);

    // Just one wind was made, so the next handle names none. The 9 survives because a read through
    // an unknown handle does not write its output.
    PSWindParams untouched{};
    untouched.mfMaxStrength = 9.0f;
    mpAPI->WindParamsSet(wind + 1, params);
    mpAPI->WindParamsGet(wind + 1, untouched);
    EXPECT_EQ(untouched.mfMaxStrength, 9.0f);
    mpAPI->WindRemove(wind);
    EXPECT_EQ(mPhysics->GetWindMgr().GetWind(wind), nullptr);

    // The global wind is paused through a slot of its own, without a handle.
    mpAPI->PauseGlobalWind(true);
    EXPECT_EQ(mPhysics->GetWindMgr().GetGlobalWind().mbFrozen, 1);
}

TEST_F(GLAPIPhysicQueriesTest, APlacedCacheGivesAtMostTheRoomAsked)
{
    const unsigned cache = mpAPI->PersistentPrimitiveCacheCreateHandle();
    ASSERT_NE(cache, 0u);
    mpAPI->PersistentPrimitiveCacheRefreshPosition(cache, BUVector3(0, 0, 0), 1.0f);
    unsigned envCount = 99, objCount = 99;
    // Room for one triangle is offered although two lie around the point and the array could hold
    // both. The return value is the number found, 2, while envCount is the number handed over, 1.
    unsigned envMax = 1, objMax = 4;
    PSEnvColTriangle env[2];
    PSEnvColTriangle obj[4];
    EXPECT_EQ(mpAPI->PersistentPrimitiveCacheGetTriangles(cache, envCount, objCount, env, &envMax, obj, &objMax), 2u);
    EXPECT_EQ(envCount, 1u);
    EXPECT_EQ(objCount, 0u);
    EXPECT_EQ(env[0].data.vertices[0].y, 0.0f);

    mpAPI->PersistentPrimitiveCacheDestroyHandle(cache);
    // A destroyed handle returns 0 and leaves the counts alone, so the 7 stays. A cache that
    // exists but is empty writes zeros instead, as the next test shows.
    envCount = 7;
    EXPECT_EQ(mpAPI->PersistentPrimitiveCacheGetTriangles(cache, envCount, objCount, env, &envMax, obj, &objMax), 0u);
    EXPECT_EQ(envCount, 7u);
    EXPECT_EQ(mPhysics->GetColPrimCacheRequests().GetCount(), 0u);
}

// Caches filled before their map left the world and was destroyed answer
// empty: the placed cache and the cache of a static body that the old slot
// does not refill.
TEST_F(GLAPIPhysicQueriesTest, CachesOfAMapThatLeftTheWorldAnswerEmpty)
{
    const unsigned cache = mpAPI->PersistentPrimitiveCacheCreateHandle();
    mpAPI->PersistentPrimitiveCacheRefreshPosition(cache, BUVector3(0, 0, 0), 1.0f);
    // The ball reaches from y = 0.75 down to y = -0.25 over the origin, so it touches both floor
    // triangles.
    GOGameObj* ball = Ball({0, 0.25f, 0}, 0.5f);
    // The case depends on a body that does not move, because its cache is not filled again by the
    // old slot and could still list triangles of the map that is gone.
    ASSERT_TRUE(ball->physicBody->IsStatic());
    PSEnvColTriangle** triangles = nullptr;
    ASSERT_EQ(mpAPI->GetEnvironmentPrimitiveCache_Deprecated(ball->GetHandle(), nullptr, &triangles), 2u);

    // The map is taken out of the world before it is destroyed. Both caches were filled earlier,
    // so this is the moment their contents stop being valid.
    mPhysics->Unregister(mMap.get());
    mMap.reset();

    unsigned envCount = 99, objCount = 99;
    unsigned envMax = 2, objMax = 4;
    PSEnvColTriangle env[2];
    PSEnvColTriangle obj[4];
    // The handle is still live, so the counts are written: 99 becomes 0 in both.
    EXPECT_EQ(mpAPI->PersistentPrimitiveCacheGetTriangles(cache, envCount, objCount, env, &envMax, obj, &objMax), 0u);
    EXPECT_EQ(envCount, 0u);
    EXPECT_EQ(objCount, 0u);
    EXPECT_EQ(mpAPI->GetEnvironmentPrimitiveCache_Deprecated(ball->GetHandle(), nullptr, &triangles), 0u);
    mpAPI->PersistentPrimitiveCacheDestroyHandle(cache);
}

TEST_F(GLAPIPhysicQueriesTest, TheTrianglesAroundABodyNeedAnOutputAndABody)
{
    PSEnvColTriangle** triangles = nullptr;
    // No object gives 0, and so does a real body when there is no place to put the triangles. The
    // optional outputs after it may be null even in the call that succeeds.
    EXPECT_EQ(mpAPI->GetEnvironmentPrimitiveCache(kNoGameObjHandle, nullptr, &triangles, nullptr, nullptr, nullptr),
              0u);
    GOGameObj* ball = Ball({0, 0.25f, 0}, 0.5f);
    EXPECT_EQ(mpAPI->GetEnvironmentPrimitiveCache(ball->GetHandle(), nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(mpAPI->GetEnvironmentPrimitiveCache(ball->GetHandle(), nullptr, &triangles, nullptr, nullptr, nullptr),
              2u);
    ASSERT_NE(triangles, nullptr);
    // The caller receives the body's own cache array and not a copy, so it must not free it.
    EXPECT_EQ(triangles, ball->physicBody->GetColPrimCache(false).triangles);

    BUMatrix camera, projection;
    camera.SetIdentity();
    projection.SetIdentity();
    // The count starts at 5 to show that the call resets it to 0 while returning false.
    unsigned count = 5;
    PSEnvColTriangle* out[1];
    EXPECT_FALSE(mpAPI->GetEnvPrimitiveFromView_Deprecated(camera, projection, kFloorFlags, 0, out, count));
    EXPECT_EQ(count, 0u);
}

} // namespace

} // namespace GLAPIPhysicQueriesTest_cpp
