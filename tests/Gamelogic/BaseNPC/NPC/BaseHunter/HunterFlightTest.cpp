// The hunter's flight over a flat street height map with block buildings,
// a box world answering the physics rays and a scripted hero and camera:
// the position rules, the collision slide and a flight in front of a moving
// hero against its golden trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../../HunterBoxRays.h"
#include "../../HunterRig.h"
#include "../../Waypoint/StreetRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Integration/GoldenText.h"

namespace HunterFlightTest_cpp {

using huntertest::Box;

// What the physics stand-in answers: the boxes, the queries it got, and an
// answer forced on every query when set.
struct World {
    std::vector<Box> boxes;
    std::vector<PSRayIntersectionIn> queries;
    std::optional<PSRayIntersectionOut> forced;
};
World* gWorld = nullptr;

// First entry of the segment into a box (slab test); the normal is the
// face entered.
bool HitBox(const Box& box, const BXVector3& start, const BXVector3& ray, float& fraction, BXVector3& normal)
{
    huntertest::BoxSpan span;
    if (!huntertest::SlabSpan(box, start, ray, false, span) || span.enter > span.leave || span.axis < 0)
        return false;
    fraction = span.enter;
    normal = huntertest::FaceNormal(span);
    return true;
}

unsigned int BoxWorldRay(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    gWorld->queries.push_back(in);
    if (gWorld->forced) {
        out = *gWorld->forced;
        return out.result != PSRayIntersectionOut::kResultNone ? 1 : 0;
    }
    return huntertest::NearestBoxHit(gWorld->boxes, &HitBox, in, out);
}

class HunterFlightTest : public HunterRig {
protected:
    static constexpr uint32_t kMapSize = 200;
    static constexpr float kMapOrigin = -100.0f;

    void SetUp() override
    {
        HunterRig::SetUp();
        gWorld = &mWorld;
        mpSavedPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = &BoxWorldRay;
        gpAPIPhysic = &mPhysic;

        InstallRenderCamera();
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        // The map's tiles go back while the engine heap is still there.
        if (mMaps)
            mHeightMap.Initialize(kNoResourceHandle);
        gpAPIPhysic = mpSavedPhysic;
        gWorld = nullptr;
        HunterRig::TearDown();
        mMaps.reset();
    }

    // A flat street of unit cells around the origin; the listed cells rise
    // to their heights.
    void MakeMap(const std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint8_t>>& raised = {})
    {
        mMaps.emplace();
        std::vector<uint8_t> samples(kMapSize * kMapSize, 0);
        for (const auto& [cell, height] : raised)
            samples[cell.second * kMapSize + cell.first] = height;
        const ResourceHandle map = mMaps->Single(kMapSize, kMapSize, samples, 0.0f, 255.0f, kMapOrigin, kMapOrigin);
        ASSERT_EQ(mHeightMap.Initialize(map), 1);
    }

    static uint32_t Cell(float world) { return static_cast<uint32_t>(world - kMapOrigin); }

    static void Place(GameObjHandle object, const BXVector3& position, const BXVector3& at)
    {
        const BXVector3 up(0, 1, 0);
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &position);
    }

    // A hero standing upright, facing along +z: his frame has its axes (a
    // frame of zeros would put the search's anchor on the ground).
    static void PlaceHero(const BXVector3& position)
    {
        BXMatrix4 frame;
        frame.SetRow(0, BXVector3(1, 0, 0));
        frame.SetRow(1, BXVector3(0, 1, 0));
        frame.SetRow(2, BXVector3(0, 0, 1));
        frame.SetRow(3, position);
        PlayerData::smHeroPos = frame;
    }

    struct PhysicsLog {
        std::vector<float> masses;
        std::vector<PSPhysicParams> params;
        std::vector<BUVector3> velocities;
        std::vector<BUVector3> spins;
        std::vector<unsigned int> contexts;
    };

    GOGameObj* ActiveHunter(const BXVector3& centre)
    {
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        GOGameObj* hunter = MakeHunter(0);
        mInfo.muiIndex = 0;
        mInfo.mhHunter = hunter->GetHandle();
        mInfo.mahWebRushPoints[0] = Recorder("point", GAMEOBJ_BASE, PointName(0, 0))->GetHandle();
        mInfo.muiWebRushPointCount = 1;
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        Place(hunter->GetHandle(), centre - BXVector3(0, Hunter::kfCentreHeight, 0), BXVector3(0, 0, -1));
        Send(hunter, Hunter::kMsgActivate, nullptr);
        return hunter;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    std::optional<FakeHeightMaps> mMaps;
    World mWorld;
    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
    HunterInfo mInfo;
    GOGameObj* mpControl = nullptr;
};

// Each candidate fails the first rule it breaks; the hero stands at the
// origin, the camera 20 behind him looks along +z, the engagement distance
// is 30 (heights -19..31, ground distances 24..36).
TEST_F(HunterFlightTest, EachPositionRuleReportsItsNumber)
{
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint8_t>> building;
    for (float x = -2.0f; x <= 2.0f; x += 1.0f)
        building.push_back({{Cell(x), Cell(15.0f)}, 60});
    MakeMap(building);
    mWorld.boxes.push_back({{10.0f, -10.0f, -5.0f}, {12.0f, 50.0f, 5.0f}});
    PlaceHero(BXVector3(0, 0, 0));
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 5, 60));
    Place(mhRenderCamera, BXVector3(0, 5, -20), BXVector3(0, 0, 1));
    Step({hunter});
    ASSERT_FLOAT_EQ(H(hunter)->GetEngagementDistance(), Hunter::kfDefaultEngagementDistance);

    struct Case {
        const char* what;
        BXVector3 position;
        BXVector3 direction;
        BXVector3 hunterPos;
        uint8_t path, cone, heightMapRay, visibilityRay;
        uint32_t rule;
    };
    const BXVector3 away(0, 0, -1);
    const BXVector3 far(0, 5, 60);
    const Case cases[] = {
        {"valid", {-30, 5, 0}, away, far, 0, 0, 0, 0, Hunter::POS_VALID},
        {"too high", {-30, 40, 0}, away, far, 0, 0, 0, 0, Hunter::POS_RULE_HEIGHT},
        {"too low", {-30, -20, 0}, away, far, 0, 0, 0, 0, Hunter::POS_RULE_HEIGHT},
        {"too close", {0, 5, 10}, away, far, 0, 0, 0, 0, Hunter::POS_RULE_DISTANCE},
        {"too far", {0, 5, 40}, away, far, 0, 0, 0, 0, Hunter::POS_RULE_DISTANCE},
        {"facing the camera's way", {-30, 5, 0}, BXVector3(0, 0, 1), far, 0, 0, 0, 0, Hunter::POS_RULE_FACING},
        {"path ends at its nearest approach", {0, 5, 30}, away, far, 1, 0, 0, 0, Hunter::POS_RULE_PATH},
        {"path passes the hero", {0, 5, 30}, away, {0, 5, -60}, 1, 0, 0, 0, Hunter::POS_VALID},
        {"no path to check", {0, 5, 30}, away, {0, 9, 30}, 1, 0, 0, 0, Hunter::POS_VALID},
        {"outside the camera cone", {-30, 5, 0}, away, far, 0, 1, 0, 0, Hunter::POS_RULE_CAMERA_CONE},
        {"inside the camera cone", {0, 5, 30}, away, far, 0, 1, 0, 0, Hunter::POS_VALID},
        {"building in the way", {0, 5, 30}, away, far, 0, 0, 1, 0, Hunter::POS_RULE_HEIGHT_MAP_RAY},
        {"open ground", {-30, 5, 0}, away, far, 0, 0, 1, 0, Hunter::POS_VALID},
        {"wall in the way", {30, 5, 0}, away, far, 0, 0, 0, 1, Hunter::POS_RULE_VISIBILITY_RAY},
        {"nothing in the way", {-30, 5, 0}, away, far, 0, 0, 0, 1, Hunter::POS_VALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hunter::PosRejectionCriteria criteria;
        H(hunter)->SetupPositionCriteria(criteria);
        criteria.mHunterPos = c.hunterPos;
        criteria.mbCheckPath = c.path;
        criteria.mbCheckCameraCone = c.cone;
        criteria.mbCheckHeightMapRay = c.heightMapRay;
        criteria.mbCheckVisibilityRay = c.visibilityRay;
        EXPECT_EQ(H(hunter)->CheckPosValidity(c.position, c.direction, criteria), c.rule);
    }
}

TEST_F(HunterFlightTest, CriteriaFollowTheEngagementDistanceAndTheHero)
{
    MakeMap();
    PlaceHero(BXVector3(0, 2, 0));
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 5, 40));
    Step({hunter});
    PlaceHero(BXVector3(0, 2, 1));
    Step({hunter}, 0.5f);
    Hunter::PosRejectionCriteria c;
    H(hunter)->SetupPositionCriteria(c);
    EXPECT_FLOAT_EQ(c.mfMinHeight, 3.0f - 20.0f);
    EXPECT_FLOAT_EQ(c.mfMaxHeight, 3.0f + 30.0f);
    EXPECT_FLOAT_EQ(c.mfMinDistance, 24.0f);
    EXPECT_FLOAT_EQ(c.mfMaxDistance, 36.0f);
    EXPECT_FLOAT_EQ(c.mfMiddleDistance, 30.0f);
    EXPECT_FLOAT_EQ(c.mVNPos.y, 3.0f);
    // The hero moved 1 along z in half a second: 2 per second, 3 ahead.
    EXPECT_NEAR(c.mPredictedVNPos.z, 1.0f + 3.0f, 1e-4f);
    EXPECT_EQ(c.mcRejectingRayResult, 1);
}

// The move against one wall: a tiny move never asks the physics, a hit at
// the start leaves the move, a hit on the way pulls the move back short of
// it and bounces the velocity; while collisions are ignored only a free move
// clears the flag.
TEST_F(HunterFlightTest, MoveCollisionStopsShortAndBounces)
{
    MakeMap();
    PlaceHero(BXVector3(0, 0, 0));
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 5, 30));
    Step({hunter});
    Hunter& h = *H(hunter);
    const BXVector3 from(0, 5, 30);

    mWorld.queries.clear();
    BXVector3 to = from + BXVector3(0.0005f, 0, 0);
    h.CheckMoveCollision(from, to);
    EXPECT_TRUE(mWorld.queries.empty());
    EXPECT_FLOAT_EQ(to.x, from.x);

    // A wall 5 along +x: the move of 10 meets it half-way.
    mWorld.boxes.push_back({{5.0f, -50.0f, -50.0f}, {6.0f, 50.0f, 100.0f}});
    to = from + BXVector3(10, 0, 0);
    h.CheckMoveCollision(from, to);
    ASSERT_EQ(mWorld.queries.size(), 1u);
    EXPECT_FLOAT_EQ(mWorld.queries[0].radius, 0.5f);
    EXPECT_EQ(mWorld.queries[0].ignoredObject, hunter->GetHandle());
    EXPECT_NEAR(to.x, 4.0f, 1e-4f);

    // A hit right at the start leaves the move as it is.
    PSRayIntersectionOut atStart;
    atStart.result = PSRayIntersectionOut::kResultEnvironment;
    atStart.fraction = 0.0f;
    atStart.normal = BXVector3(-1, 0, 0);
    mWorld.forced = atStart;
    to = from + BXVector3(10, 0, 0);
    h.CheckMoveCollision(from, to);
    EXPECT_FLOAT_EQ(to.x, 10.0f);

    // A normal that is not a number is no contact either.
    PSRayIntersectionOut broken = atStart;
    broken.fraction = 0.5f;
    broken.normal = BXVector3(std::nanf(""), 0, 0);
    mWorld.forced = broken;
    to = from + BXVector3(10, 0, 0);
    h.CheckMoveCollision(from, to);
    EXPECT_FLOAT_EQ(to.x, 10.0f);
}

class HunterStreetTest : public HunterFlightTest {
protected:
    static constexpr float kSpacing = 40.0f;

    // The grid loaded, the hero at its middle intersection, the camera 10
    // behind him looking along +z.
    void SetUpStreets(const std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint8_t>>& raised = {})
    {
        MakeMap(raised);
        ASSERT_TRUE(StreetRig::Load(romwriter::StreetCityBuilder::Grid(3, 3, kSpacing)));
        PlaceHero(mHero);
        Place(mhRenderCamera, mHero + BXVector3(0, 4, -10), BXVector3(0, 0, 1));
    }

    static bool IsListedZoneCentre(const BXVector3& p)
    {
        for (uint32_t i = 0; i < Hunter::smuiWorldStreetsZoneCount; ++i) {
            const WorldStreetsZone* zone = Hunter::smWorldStreetsZones[i].mpZone;
            if (std::fabs(zone->mCentre.x - p.x) < 1e-3f && std::fabs(zone->mCentre.y - p.z) < 1e-3f)
                return true;
        }
        return false;
    }

    static float GroundDistance(const BXVector3& a, const BXVector3& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

    StreetRig mStreets;
    BXVector3 mHero = BXVector3(kSpacing, 0, kSpacing);
};

// A hunter placed at the origin starts at the zone whose view of the hero
// a building hides; with no zone hidden it stays at the origin.
TEST_F(HunterStreetTest, SpawningTakesTheHiddenZone)
{
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint8_t>> building;
    for (float z = 36.0f; z <= 44.0f; z += 1.0f)
        building.push_back({{Cell(70.0f), Cell(z)}, 60});
    SetUpStreets(building);
    GOGameObj* hunter = ActiveHunter(BXVector3(0, Hunter::kfCentreHeight, 0));
    const BXVector3 centre = H(hunter)->GetFrame().GetRow(3);
    EXPECT_NEAR(centre.x, 2.0f * kSpacing, 1e-3f);
    EXPECT_NEAR(centre.y, 6.0f, 1e-3f);
    EXPECT_NEAR(centre.z, kSpacing, 1e-3f);
}

TEST_F(HunterStreetTest, WithNoHiddenZoneTheSpawnStaysAtTheOrigin)
{
    SetUpStreets();
    GOGameObj* hunter = ActiveHunter(BXVector3(0, Hunter::kfCentreHeight, 0));
    const BXVector3 centre = H(hunter)->GetFrame().GetRow(3);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-4f);
}

// On the 3 x 3 street grid, 40 apart, the hunter flies along the car
// connections round the hero at road height, turning onto the best
// continuation along its way at each intersection.
TEST_F(HunterStreetTest, FollowingTheStreetsMatchesItsTrace)
{
    SetUpStreets();
    GOGameObj* hunter = ActiveHunter(BXVector3(44, 6, 60));
    Step({hunter});
    ASSERT_NE(Hunter::smuiWorldStreetsZoneCount, 0u);
    // The fight would take the hunter off the streets: the movement alone.
    H(hunter)->SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    H(hunter)->SetNextState(Hunter::STATE_FLY_FOLLOW_ROADS, Hunter::SLOT_MOVE);
    Step({hunter});
    ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_FOLLOW_ROADS);
    ASSERT_NE(H(hunter)->GetCarConnection(), nullptr);
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);

    std::string trace;
    for (int frame = 0; frame < 240; ++frame) {
        Step({hunter});
        const BXVector3 centre = H(hunter)->GetFrame().GetRow(3);
        ASSERT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z)) << frame;
        if (frame % 20 == 19) {
            char line[160];
            std::snprintf(line, sizeof line, "%3d centre %.2f %.2f %.2f connection %u against %d\n", frame + 1,
                          centre.x, centre.y, centre.z, H(hunter)->GetCarConnection()->muiIndex,
                          (H(hunter)->GetHunterFlags() & Hunter::kFlagAgainstTraffic) != 0 ? 1 : 0);
            trace += line;
        }
    }
    goldentext::ExpectSame(trace, "../Gamelogic/BaseNPC/NPC/BaseHunter/golden/follow_roads.txt",
                           "hunter_follow_roads.txt");

    // Leaving the roads tells the control and forgets the connection.
    mTrace.clear();
    H(hunter)->SetNextState(Hunter::STATE_FLY_IN_FRONT_VN, Hunter::SLOT_MOVE);
    Step({hunter});
    EXPECT_EQ(H(hunter)->GetCarConnection(), nullptr);
    EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(TraceOf("control 2CD28710").size(), 1u);
}

// On open flat ground the front search finds a free direction at once: the
// target lies the engagement distance less 3 out on the ground, raised to
// keep the engagement distance from the anchor 0.75 above the hero.
// A hunter right above the hero starts from the camera's way.
TEST_F(HunterFlightTest, OnOpenGroundTheTargetLiesInFrontOfTheHero)
{
    MakeMap();
    PlaceHero(BXVector3(0, 0, 0));
    Place(mhRenderCamera, BXVector3(0, 4, -10), BXVector3(0, 0, 1));
    for (const BXVector3& start : {BXVector3(0, 8, 30), BXVector3(0, 20, 0)}) {
        SCOPED_TRACE(start.z);
        GOGameObj* hunter = ActiveHunter(start);
        H(hunter)->SetNextState(Hunter::STATE_FLY_IN_FRONT_VN, Hunter::SLOT_MOVE);
        for (int i = 0; i < 3; ++i)
            Step({hunter});
        ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
        const float e = H(hunter)->GetEngagementDistance();
        const BXVector3 target = H(hunter)->GetTargetPos();
        const float ground = std::sqrt(target.x * target.x + target.z * target.z);
        EXPECT_NEAR(ground, e - 3.0f, 1e-3f);
        EXPECT_NEAR(target.y, 0.75f + std::sqrt(e * e - (e - 3.0f) * (e - 3.0f)), 1e-3f);
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
        FlushAll();
    }
}

// A hunter beyond the height map's margin is put back inside it, 3 in from
// the sides, by its first move.
TEST_F(HunterFlightTest, TheCentreStaysInsideTheHeightMap)
{
    MakeMap();
    PlaceHero(BXVector3(90, 0, -90));
    GOGameObj* hunter = ActiveHunter(BXVector3(99.5f, 10, -99.5f));
    // The first move starts from rest: far less than the 2.5 back inside.
    Step({hunter});
    const BXVector3 centre = H(hunter)->GetFrame().GetRow(3);
    EXPECT_LE(centre.x, kMapOrigin + kMapSize - 3.0f + 1e-3f);
    EXPECT_GE(centre.z, kMapOrigin + 3.0f - 1e-3f);
}

// The flight states on the street grid, frame by frame: in front of a hero
// walking down the street, hiding from him, fleeing from him.
TEST_F(HunterStreetTest, FlightStatesMatchTheirTraces)
{
    struct Case {
        const char* name;
        uint32_t state;
        BXVector3 heroVelocity;
    };
    const Case cases[] = {
        {"front", Hunter::STATE_FLY_IN_FRONT_VN, BXVector3(0, 0, 4)},
        {"hide", Hunter::STATE_FLY_TO_HIDE_POS, BXVector3(0, 0, 0)},
        {"flee", Hunter::STATE_FLY_TO_FLEE_POS, BXVector3(0, 0, 0)},
    };
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint8_t>> building;
    for (float x = 56.0f; x <= 64.0f; x += 1.0f)
        for (float z = 56.0f; z <= 64.0f; z += 1.0f)
            building.push_back({{Cell(x), Cell(z)}, 40});
    SetUpStreets(building);
    // The same block for the physics rays, which hide the hunter.
    mWorld.boxes.push_back({{56.0f, 0.0f, 56.0f}, {65.0f, 40.0f, 65.0f}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHero = BXVector3(kSpacing, 0, kSpacing);
        PlaceHero(mHero);
        GOGameObj* hunter = ActiveHunter(BXVector3(kSpacing + 10, 8, kSpacing + 30));
        Step({hunter});
        H(hunter)->SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
        H(hunter)->SetNextState(c.state, Hunter::SLOT_MOVE);
        std::string trace;
        for (int frame = 0; frame < 150; ++frame) {
            mHero = mHero + c.heroVelocity * kStep;
            PlaceHero(mHero);
            Step({hunter});
            const BXVector3 centre = H(hunter)->GetFrame().GetRow(3);
            const BXVector3 target = H(hunter)->GetTargetPos();
            ASSERT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z)) << frame;
            if (frame % 10 == 9) {
                char line[200];
                std::snprintf(line, sizeof line, "%3d centre %.2f %.2f %.2f target %.2f %.2f %.2f path %u zones %u\n",
                              frame + 1, centre.x, centre.y, centre.z, target.x, target.y, target.z,
                              H(hunter)->GetHeightMapPathCount(), H(hunter)->GetZonePathCount());
                trace += line;
            }
        }
        goldentext::ExpectSame(trace, std::string("../Gamelogic/BaseNPC/NPC/BaseHunter/golden/fly_") + c.name + ".txt",
                               std::string("hunter_fly_") + c.name + ".txt");
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
        FlushAll();
    }
}

// A beaten hunter lands on the nearest road, 3 above it and facing along
// it, falls and tumbles as a heavy body launched along the road at 25, and
// ends its crash at once when the hero is farther than 40 on the ground.
TEST_F(HunterStreetTest, TheCrashLaunchesTheHunterAlongTheRoad)
{
    SetUpStreets();
    static PhysicsLog* sLog = nullptr;
    PhysicsLog log;
    sLog = &log;
    mPhysic.SetMass = [](GameObjHandle, GetObjParams*, float mass) { sLog->masses.push_back(mass); };
    mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& p) { sLog->params.push_back(p); };
    mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { sLog->velocities.push_back(v); };
    mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { sLog->spins.push_back(v); };
    mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int c) { sLog->contexts.push_back(c); };

    // The hero at the middle intersection; the hunter beside him, or at the
    // grid's far corner, whose roads all lie farther than 40 from him.
    struct Case {
        const char* what;
        BXVector3 start;
        uint32_t stateAfterFirstFrame;
    };
    const Case cases[] = {
        {"hero near", BXVector3(kSpacing + 4, 6, kSpacing), Hunter::STATE_STREET_CRASH},
        // A web-rush point is left: the crash goes on to the shock wave.
        {"hero farther than 40", BXVector3(2 * kSpacing + 4, 6, 2 * kSpacing + 4), Hunter::STATE_SHOCK_WAVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceHero(mHero);
        GOGameObj* hunter = ActiveHunter(c.start);
        Step({hunter});
        log = PhysicsLog();
        H(hunter)->SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
        H(hunter)->SetNextState(Hunter::STATE_STREET_CRASH, Hunter::SLOT_MOVE);
        Step({hunter});
        const BXMatrix4 frame = H(hunter)->GetFrame();
        Step({hunter});
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), c.stateAfterFirstFrame);
        ASSERT_GE(log.masses.size(), 1u);
        EXPECT_FLOAT_EQ(log.masses[0], 2000.0f);
        ASSERT_GE(log.params.size(), 1u);
        EXPECT_FLOAT_EQ(log.params[0].gravity.y, -20.0f);
        EXPECT_FLOAT_EQ(log.params[0].friction, 0.85f);
        EXPECT_FLOAT_EQ(log.params[0].linearDamping, 0.2f);
        EXPECT_FLOAT_EQ(log.params[0].angularDamping, 0.2f);
        ASSERT_EQ(log.velocities.size(), 1u);
        const BXVector3 velocity(log.velocities[0]);
        EXPECT_NEAR(std::sqrt(velocity.SquaredLength()), 25.0f, 1e-3f);
        // Along a street of the grid: one ground axis only.
        EXPECT_NEAR(std::fabs(velocity.x) * std::fabs(velocity.z), 0.0f, 1e-2f);
        ASSERT_EQ(log.spins.size(), 1u);
        for (float w : {log.spins[0].x, log.spins[0].y, log.spins[0].z}) {
            EXPECT_GE(w, -3.1416f);
            EXPECT_LE(w, 3.1416f);
        }
        EXPECT_FLOAT_EQ(frame.GetRow(1).y, 1.0f);
        // The road is at height 0 in the grid.
        EXPECT_NEAR(frame.GetRow(3).y, 3.0f, 1e-3f);
        if (c.stateAfterFirstFrame != Hunter::STATE_STREET_CRASH) {
            // Leaving gives the flight body back.
            EXPECT_FLOAT_EQ(log.masses.back(), 0.0f);
            EXPECT_FLOAT_EQ(log.params.back().gravity.y, 0.0f);
            EXPECT_FLOAT_EQ(log.params.back().friction, 0.0f);
            EXPECT_EQ(log.contexts.back(), 1u);
            EXPECT_EQ(H(hunter)->GetCarConnection(), nullptr);
        } else {
            EXPECT_EQ(log.contexts.back(), 0u);
            EXPECT_NE(H(hunter)->GetCarConnection(), nullptr);
        }
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
        FlushAll();
    }
}

// Without a height map the hunter holds where it is.
TEST_F(HunterFlightTest, WithoutAHeightMapTheHunterHolds)
{
    MakeMap();
    PlaceHero(BXVector3(0, 0, 0));
    GOGameObj* hunter = ActiveHunter(BXVector3(10, 8, -20));
    Step({hunter});
    const BXVector3 before = H(hunter)->GetFrame().GetRow(3);
    PlayerData::smpHeightMapHelper = nullptr;
    for (int i = 0; i < 10; ++i)
        Step({hunter});
    const BXVector3 after = H(hunter)->GetFrame().GetRow(3);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.z, before.z);
}

// --- Animations -----------------------------------------------------------------------

// The animation each state asks for, by its argument.
class HunterAnimationTest : public HunterRig {
public:
    std::vector<uint32_t> mAsked;

protected:
    static HunterAnimationTest* T() { return static_cast<HunterAnimationTest*>(Rig()); }

    void SetUp() override
    {
        HunterRig::SetUp();
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE)
                T()->mAsked.push_back(crc);
            return type == CM_RESOURCE_ANIMATION_CUE ? kNoResourceHandle
                                                     : T()->mpSavedResource->FindResourceFromCRC(type, crc);
        };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        gpAPIResource = mpSavedResource;
        HunterRig::TearDown();
    }

    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
};

TEST_F(HunterAnimationTest, EachStateAsksForItsAnimation)
{
    constexpr uint32_t kBase = 0xA0A00048;
    constexpr uint32_t kWallWalk = 0xA0A00060;
    constexpr uint32_t kHide = 0xA0A00112;
    constexpr uint32_t kFront = 0xA0A00116;
    constexpr uint32_t kRoad = 0xA0A00120;
    constexpr uint32_t kHover = 0xA0A00244;
    HunterOptions options;
    options.words = {{Hunter::kArgBaseAnim, kBase},    {Hunter::kArgWallWalkAnim, kWallWalk},
                     {Hunter::kArgHideFlyAnim, kHide}, {Hunter::kArgFrontFlyAnim, kFront},
                     {Hunter::kArgRoadAnim, kRoad},    {Hunter::kArgHoverAnim, kHover}};
    GOGameObj* hunter = MakeHunter(0, options);
    HunterInfo info;
    info.mhHunter = hunter->GetHandle();
    Send(hunter, Hunter::kMsgSetUp, &info);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Hunter& h = *As<Hunter>(hunter);
    h.SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    struct Case {
        uint32_t state;
        std::vector<uint32_t> asked;
    };
    const Case cases[] = {
        {Hunter::STATE_FLY_TO_HIDE_POS, {kHide}},
        {Hunter::STATE_FLY_TO_FLEE_POS, {kHide}},
        {Hunter::STATE_FLY_FOLLOW_ROADS, {kRoad}},
        {Hunter::STATE_FLY_IN_FRONT_VN, {kFront}},
        {Hunter::STATE_FLY_TO_WALL, {kFront}},
        {Hunter::STATE_WALK_ON_WALL, {kWallWalk}},
        // Leaving the wall and entering play the base animation, the
        // first frame hovers.
        {Hunter::STATE_SHOCK_WAVE, {kBase, kBase, kHover}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        h.SetNextState(c.state, Hunter::SLOT_MOVE);
        mAsked.clear();
        Step({hunter});
        ASSERT_GE(mAsked.size(), c.asked.size());
        EXPECT_EQ(std::vector<uint32_t>(mAsked.begin(), mAsked.begin() + c.asked.size()), c.asked);
    }
}

} // namespace HunterFlightTest_cpp
