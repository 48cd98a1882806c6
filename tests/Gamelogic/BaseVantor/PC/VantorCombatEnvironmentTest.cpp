// The combat module's environment probes in a box world: what stands
// behind the main target (wall, ledge, obstacle, drop, nothing) from the
// probe whose hits come back as messages, ledges between hero and target,
// the hit list's bounds, and the clearance test's arguments.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "CombatBoxWorld.h"
#include "VantorCombatFixture.h"

namespace VantorCombatEnvironmentTest_cpp {

namespace {

constexpr float kfEps = 1e-4f;
constexpr uint32_t kEngagementNode = 445;
constexpr uint32_t kPlainNode = 100;

class VantorCombatEnvironmentTest : public VantorCombatFixture {
public:
    static VantorCombatEnvironmentTest* Test() { return static_cast<VantorCombatEnvironmentTest*>(Current()); }

    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return Test()->mWorld.Cast(in, out, [](PSRayIntersectionOut& hit) {
                Test()->mNotified.push_back(Test()->Send(CombatBoxWorld::kMsgRayTriangleHit, &hit));
            });
        };
        // The target ahead of the hero (origin, facing +z) is the first
        // candidate.
        Combat().GetCandidates().PushBack(CombatTargettingData{Target(), 100.0f});
        Combat().SetMainTarget(Target());
        Combat().GetCurrentMove().muiCombatNode = kPlainNode;
    }

    GameObjHandle Target() const { return mEnemies[0]->Handle(); }
    static BXMatrix4 At(const BXVector3& position)
    {
        BXMatrix4 m;
        m.SetIdentity();
        m.SetTranslation(position);
        return m;
    }
    uint8_t Detect(bool far = false)
    {
        return Combat().DetectValidEnvironnementData(Target(), At(BXVector3(0.0f, 0.0f, 3.0f)),
                                                     PlayerData::smHeroPos, far);
    }
    // A slab across the probe from z0 to z1, from the floor up to top.
    void Slab(float z0, float z1, float top) { mWorld.AddBox(BXVector3(-5.0f, 0.0f, z0), BXVector3(5.0f, top, z1)); }
    void Floor() { mWorld.AddBox(BXVector3(-50.0f, -1.0f, -50.0f), BXVector3(50.0f, 0.0f, 50.0f)); }

    CombatBoxWorld mWorld;
    std::vector<uint32_t> mNotified;
};

TEST_F(VantorCombatEnvironmentTest, WhatStandsBehindTheTarget)
{
    struct Case {
        const char* name;
        std::function<void(VantorCombatEnvironmentTest&)> build;
        uint8_t result;
    };
    const Case cases[] = {
        // Both probes meet the same face 1.0 behind the target.
        {"wall", [](auto& t) { t.Floor(), t.Slab(4.0f, 8.0f, 3.0f); }, VC::ENVIRONMENT_WALL},
        // Below the upper probe: its two faces lie 0.3 apart.
        {"railing", [](auto& t) { t.Floor(), t.Slab(4.0f, 4.3f, 1.0f); }, VC::ENVIRONMENT_LEDGE},
        {"thick block", [](auto& t) { t.Floor(), t.Slab(4.0f, 4.5f, 1.0f); }, VC::ENVIRONMENT_OBSTACLE},
        {"long low block", [](auto& t) { t.Floor(), t.Slab(4.0f, 8.0f, 1.0f); }, VC::ENVIRONMENT_OBSTACLE},
        {"no ground", [](auto&) {}, VC::ENVIRONMENT_DROP},
        {"open ground", [](auto& t) { t.Floor(); }, VC::ENVIRONMENT_NOTHING},
        // Leaning back 60 degrees: the lower probe's hit is too slanted.
        {"tilted wall",
         [](auto& t) { t.mWorld.AddPlane(BXVector3(0.0f, 0.0f, 3.5f), BXVector3(0.0f, 0.8660254f, -0.5f)); },
         VC::ENVIRONMENT_NOTHING},
    };
    for (const Case& c : cases) {
        mWorld.Clear();
        c.build(*this);
        EXPECT_EQ(Detect(), c.result) << c.name;
        EXPECT_EQ(Combat().GetLedgePoint().IsValid(), c.result == VC::ENVIRONMENT_LEDGE) << c.name;
    }
}

TEST_F(VantorCombatEnvironmentTest, ProbesStartAboveTheTargetAndReportEveryFace)
{
    Floor();
    Slab(4.0f, 4.3f, 1.0f);
    mNotified.clear();
    ASSERT_EQ(Detect(), VC::ENVIRONMENT_LEDGE);
    // Lower probe (notify), then the upper probe.
    ASSERT_EQ(mWorld.mRays.size(), 2u);
    const PSRayIntersectionIn& lower = mWorld.mRays[0];
    EXPECT_EQ(lower.flags, 0x1001u);
    EXPECT_EQ(lower.objectMask, 2u);
    EXPECT_EQ(lower.environmentMask, 1u);
    EXPECT_EQ(lower.userWord0, VC::kEnvRequestId);
    EXPECT_EQ(lower.ignoredObject, Target());
    EXPECT_NEAR(lower.start.y, 0.75f, kfEps);
    EXPECT_NEAR(lower.rayVector.z, 2.0f, kfEps);
    EXPECT_NEAR(mWorld.mRays[1].start.y, 1.25f, kfEps);
    EXPECT_EQ(mNotified, (std::vector<uint32_t>{1, 1}));
    const auto& hits = Combat().GetEnvHits();
    ASSERT_EQ(hits.GetCount(), 2u);
    EXPECT_NEAR(hits[0].mfRatio, 0.5f, kfEps);
    EXPECT_NEAR(hits[1].mfRatio, 0.65f, kfEps);
    // Set back 0.2 toward the hero and raised 0.2 from the railing's face.
    const BXVector3 ledge = Combat().GetLedgePoint();
    EXPECT_NEAR(ledge.x, 0.0f, kfEps);
    EXPECT_NEAR(ledge.y, 0.95f, kfEps);
    EXPECT_NEAR(ledge.z, 3.8f, kfEps);
}

TEST_F(VantorCombatEnvironmentTest, FarProbeReachesSevenAndDropProbeFallsOneAndAHalf)
{
    Detect(true);
    ASSERT_EQ(mWorld.mRays.size(), 2u);
    EXPECT_NEAR(mWorld.mRays[0].rayVector.z, 7.0f, kfEps);
    const PSRayIntersectionIn& drop = mWorld.mRays[1];
    EXPECT_NEAR(drop.rayVector.z, 5.0f, kfEps);
    EXPECT_NEAR(drop.rayVector.y, -1.5f, kfEps);
    EXPECT_EQ(drop.environmentMask, 1u);
}

TEST_F(VantorCombatEnvironmentTest, HeroOnTheTargetCastsNothing)
{
    EXPECT_EQ(Combat().DetectValidEnvironnementData(Target(), PlayerData::smHeroPos, PlayerData::smHeroPos, false),
              VC::ENVIRONMENT_NOTHING);
    Combat().SetMainTarget(kNoGameObjHandle);
    EXPECT_EQ(Combat().DetectLedge(), VC::ENVIRONMENT_NOTHING);
    EXPECT_TRUE(mWorld.mRays.empty());
}

TEST_F(VantorCombatEnvironmentTest, HitReportsOfOtherRequestsSlantedFacesAndAFullList)
{
    Detect();
    PSRayIntersectionOut hit;
    hit.point = BXVector3(0.0f, 0.75f, 4.0f);
    hit.normal = BXVector3(0.0f, 0.0f, -1.0f);
    hit.userWord0 = VC::kEnvRequestId + 1;
    EXPECT_EQ(Send(CombatBoxWorld::kMsgRayTriangleHit, &hit), 0u);
    hit.userWord0 = VC::kEnvRequestId;
    // Handled but not kept: the face runs along the probe.
    hit.normal = BXVector3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Send(CombatBoxWorld::kMsgRayTriangleHit, &hit), 1u);
    EXPECT_TRUE(Combat().GetEnvHits().IsEmpty());
    hit.normal = BXVector3(0.0f, 0.0f, -1.0f);
    for (uint32_t i = 0; i < VC::kEnvHitCapacity; ++i)
        EXPECT_EQ(Send(CombatBoxWorld::kMsgRayTriangleHit, &hit), 1u);
    EXPECT_EQ(Send(CombatBoxWorld::kMsgRayTriangleHit, &hit), 0u);
    EXPECT_EQ(Combat().GetEnvHits().GetCount(), VC::kEnvHitCapacity);
    // Without a candidate there is nothing to measure from.
    Detect();
    Combat().GetCandidates().Clear();
    EXPECT_EQ(Send(CombatBoxWorld::kMsgRayTriangleHit, &hit), 0u);
}

TEST_F(VantorCombatEnvironmentTest, LedgeBetweenHeroAndTarget)
{
    struct Case {
        const char* name;
        float thickness;
        uint8_t result;
    };
    const Case cases[] = {
        {"railing", 0.3f, VC::ENVIRONMENT_LEDGE},
        {"thick block", 0.5f, VC::ENVIRONMENT_NOTHING},
    };
    Combat().GetCurrentMove().muiCombatNode = kEngagementNode;
    for (const Case& c : cases) {
        mWorld.Clear();
        Slab(1.4f, 1.4f + c.thickness, 1.0f);
        EXPECT_EQ(Combat().DetectLedge(), c.result) << c.name;
        if (c.result != VC::ENVIRONMENT_LEDGE)
            continue;
        // The top of the railing above the middle of its two faces.
        const BXVector3 ledge = Combat().GetLedgePoint();
        EXPECT_NEAR(ledge.y, 1.0f, kfEps) << c.name;
        EXPECT_NEAR(ledge.z, 1.55f, kfEps) << c.name;
        // Hits measured from the hero over the distance to the target.
        EXPECT_NEAR(Combat().GetEnvHits()[0].mfRatio, 1.4f / 3.0f, kfEps) << c.name;
    }
    mWorld.Clear();
    EXPECT_EQ(Combat().DetectLedge(), VC::ENVIRONMENT_NOTHING);
}

TEST_F(VantorCombatEnvironmentTest, ClearanceArgumentsByLownessAndHeroState)
{
    struct Case {
        bool low;
        uint32_t heroFlags;
        float radius;
        uint32_t mask;
        bool raised;
    };
    const Case cases[] = {
        {false, 0, 0.05f, 64, true},
        {true, 0, 0.05f, 66, false},
        {false, 0x800, 0.0125f, 64, true},
        {true, 0x800, 0.0125f, 66, false},
        // The alternative bone keeps the wide radius.
        {true, 0x801, 0.05f, 66, false},
        {false, 0x801, 0.0125f, 64, true},
    };
    for (const Case& c : cases) {
        PlayerData::smuiHeroStateFlags = c.heroFlags;
        mWorld.mRays.clear();
        EXPECT_TRUE(Combat().CheckClearanceToTarget(kNoGameObjHandle, c.low));
        ASSERT_EQ(mWorld.mRays.size(), 1u);
        const PSRayIntersectionIn& ray = mWorld.mRays[0];
        EXPECT_FLOAT_EQ(ray.radius, c.radius) << c.low << " " << c.heroFlags;
        EXPECT_EQ(ray.objectMask & ~0x1000000u, c.mask) << c.low << " " << c.heroFlags;
        // The target's point (its origin raised 1.0) moved up or down 0.2.
        const float endY = ray.start.y + ray.rayVector.y * (3.0f / (3.0f - c.radius));
        EXPECT_EQ(endY > 1.0f, c.raised) << c.low << " " << c.heroFlags;
    }
    // A wall in the way blocks it; no candidate means no clearance.
    Slab(1.0f, 1.5f, 3.0f);
    EXPECT_FALSE(Combat().CheckClearanceToTarget(kNoGameObjHandle, false));
    Combat().GetCandidates().Clear();
    EXPECT_FALSE(Combat().CheckClearanceToTarget(kNoGameObjHandle, false));
}

TEST_F(VantorCombatEnvironmentTest, WallsTooCloseAndContactsHidden)
{
    EXPECT_FALSE(Combat().CheckIsWallTooCloseToTarget());
    EXPECT_FALSE(Combat().CheckEnvironnementRayCastToTarget(BXVector3(0.0f, 1.0f, 3.0f)));
    // A wall behind the target within the extra half metre.
    Slab(3.3f, 4.0f, 3.0f);
    EXPECT_TRUE(Combat().CheckIsWallTooCloseToTarget());
    EXPECT_EQ(mWorld.mRays.back().environmentMask, 0x4001u);
    EXPECT_TRUE(Combat().CheckEnvironnementRayCastToTarget(BXVector3(0.0f, 1.0f, 5.0f)));
    Combat().SetMainTarget(kNoGameObjHandle);
    EXPECT_FALSE(Combat().CheckIsWallTooCloseToTarget());
}

TEST_F(VantorCombatEnvironmentTest, CeilingPointsAndFrames)
{
    mWorld.AddBox(BXVector3(-5.0f, 6.0f, -5.0f), BXVector3(5.0f, 7.0f, 5.0f));
    Combat().ComputeWantedValidCeilingPos(BXVector3(1.0f, 0.0f, 1.0f));
    EXPECT_NEAR(Combat().GetEnvironmentFrame().GetTranslation().y, 6.0f, kfEps);
    // Nothing above: the end of the search.
    Combat().ComputeWantedValidCeilingPos(BXVector3(20.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Combat().GetEnvironmentFrame().GetTranslation().y, 76.0f, kfEps);
    // The wall at the hero's back (the ray looks back from 1.0 ahead of
    // him): the frame faces away from it.
    mWorld.Clear();
    mWorld.AddBox(BXVector3(-5.0f, -1.0f, -2.0f), BXVector3(5.0f, 3.0f, -0.5f));
    Combat().SetupWallData();
    BXMatrix3 frame;
    Combat().GetEnvironmentFrame().GetRotation(frame);
    EXPECT_NEAR(frame.GetAt().z, 1.0f, kfEps);
    EXPECT_NEAR(frame.GetUp().y, 1.0f, kfEps);
    EXPECT_NEAR(frame.GetRight().x, -1.0f, kfEps);
    // Nothing to set up: the frame stays.
    PlayerData::smuiHeroStateFlags = VC::kEnvFlagNothing;
    mWorld.mRays.clear();
    Combat().SetupWallData();
    EXPECT_TRUE(mWorld.mRays.empty());
}

} // namespace

} // namespace VantorCombatEnvironmentTest_cpp
