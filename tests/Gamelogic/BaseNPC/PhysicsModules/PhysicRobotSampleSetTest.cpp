// The walking robot's foothold grid: its layout, the refresh when the robot
// changes cells (and only then), terrain heights with and without a height
// map, and the choice of a foothold.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSampleSet.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Main/Math/MathTestUtil.h"

namespace PhysicRobotSampleSetTest_cpp {

namespace {

// The owner's grid: 25 x 25 samples over 250, centred on multiples of 20.
constexpr float kSize = 250.0f;
constexpr uint32_t kCount = 25;
constexpr float kCell = 20.0f;
constexpr uint32_t kSamples = kCount * kCount;
constexpr float kEps = 1e-3f;
// A map of 400 x 400 unit cells from (-200, -200), rising 1 every 2 in x.
constexpr uint32_t kMapSide = 400;
constexpr float kMapOrigin = -200.0f;
constexpr float kMapBase = 3.0f;

class PhysicRobotSampleSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes(kMapSide * kMapSide);
        for (uint32_t row = 0; row < kMapSide; ++row) {
            for (uint32_t column = 0; column < kMapSide; ++column)
                bytes[row * kMapSide + column] = static_cast<uint8_t>(column / 2);
        }
        mhMap = mMaps.Single(kMapSide, kMapSide, bytes, kMapBase, 255.0f, kMapOrigin, kMapOrigin);
        mMaps.Get(mhMap).mbBytesAlways = true;
        ASSERT_EQ(mHeights.Initialize(mhMap), 1);
        mSet.Initialize(kSize, kCount, kCell, 0.0f);
    }

    float MapHeight(const BXVector3& p) { return mHeights.GetHeight(mHeights.GetX(p.x), mHeights.GetY(p.z)); }

    FakeHeightMaps mMaps;
    ResourceHandle mhMap = kNoResourceHandle;
    HeightMapHelper mHeights;
    PhysicRobotSampleSet mSet;
};

} // namespace

TEST_F(PhysicRobotSampleSetTest, GridLayoutNearSamplesFirst)
{
    ASSERT_EQ(mSet.GetSampleCount(), kSamples);
    ASSERT_EQ(mSet.GetNearCount(), 1u);
    const float spacing = kSize / static_cast<float>(kCount - 1);
    EXPECT_NEAR(spacing, 10.416667f, 1e-5f);
    // The centre sample moved to the front; the first corner took its place.
    EXPECT_EQ(mSet.GetSample(0).mOffset.SquaredLength(), 0.0f);
    const uint32_t middle = (kCount / 2) * kCount + kCount / 2;
    EXPECT_NEAR(mSet.GetSample(middle).mOffset.x, -kSize / 2.0f, kEps);
    EXPECT_NEAR(mSet.GetSample(middle).mOffset.z, -kSize / 2.0f, kEps);
    const BXVector3& next = mSet.GetSample(1).mOffset;
    EXPECT_NEAR(next.x, -kSize / 2.0f, kEps);
    EXPECT_NEAR(next.z, -kSize / 2.0f + spacing, kEps);
    EXPECT_EQ(mSet.GetRefreshedCount(), 0u);
}

TEST_F(PhysicRobotSampleSetTest, RefreshesWholeOnACellChangeOnly)
{
    mSet.Update(BXVector3(15.0f, 40.0f, -25.0f), 0.1f, &mHeights);
    EXPECT_TRUE(mSet.WasRebuilt());
    EXPECT_EQ(mSet.GetRefreshedCount(), kSamples);
    EXPECT_TRUE(mSet.GetCentre() == BXVector3(0.0f, 40.0f, -20.0f));
    for (uint32_t i = 0; i < kSamples; ++i) {
        const Contact& sample = mSet.GetSample(i);
        ASSERT_EQ(sample.mpSurface, &PhysicRobot::smSurfaces[0]);
        ASSERT_NEAR(sample.mPosition.x, sample.mOffset.x, kEps);
        ASSERT_NEAR(sample.mPosition.y, MapHeight(sample.mPosition), kEps) << i;
        ASSERT_EQ(sample.mhObject, kNoGameObjHandle);
    }
    EXPECT_GT(mSet.GetSample(kSamples - 1).mPosition.y, mSet.GetSample(0).mPosition.y);

    // Flatten the terrain: nothing changes while the robot stays in its cell.
    std::fill(mMaps.Get(mhMap).mBytes.begin(), mMaps.Get(mhMap).mBytes.end(), uint8_t{7});
    mSet.ClearRebuilt();
    const float before = mSet.GetSample(kSamples - 1).mPosition.y;
    mSet.Update(BXVector3(19.9f, 41.0f, -39.9f), 0.1f, &mHeights);
    EXPECT_FALSE(mSet.WasRebuilt());
    EXPECT_EQ(mSet.GetSample(kSamples - 1).mPosition.y, before);
    EXPECT_NEAR(mSet.GetTime(), 0.2f, 1e-6f);

    // One step over the border rebuilds all of it in that update.
    mSet.Update(BXVector3(20.1f, 42.0f, -39.9f), 0.1f, &mHeights);
    EXPECT_TRUE(mSet.WasRebuilt());
    EXPECT_EQ(mSet.GetRefreshedCount(), kSamples);
    EXPECT_NEAR(mSet.GetTime(), 0.1f, 1e-6f);
    for (uint32_t i = 0; i < kSamples; ++i) {
        ASSERT_NEAR(mSet.GetSample(i).mPosition.y, kMapBase + 7.0f, kEps) << i;
        ASSERT_NEAR(mSet.GetSample(i).mPosition.x, 20.0f + mSet.GetSample(i).mOffset.x, kEps) << i;
    }
}

TEST_F(PhysicRobotSampleSetTest, WithoutAHeightMapSamplesTakeTheCentreHeight)
{
    mSet.Update(BXVector3(-35.0f, 12.5f, 5.0f), 0.1f, nullptr);
    EXPECT_TRUE(mSet.GetCentre() == BXVector3(-20.0f, 12.5f, 0.0f));
    for (uint32_t i = 0; i < kSamples; ++i) {
        ASSERT_EQ(mSet.GetSample(i).mPosition.y, 12.5f) << i;
        ASSERT_TRUE(mSet.GetSample(i).HasGround());
    }
}

// Without a terrain a robot that drops (or climbs) more than a cell within
// its cell takes its samples down with it; less, or with a terrain, leaves
// them as they were.
TEST_F(PhysicRobotSampleSetTest, WithoutAHeightMapAFallOfMoreThanACellRefreshesTheSamples)
{
    struct Case {
        float fromY;
        float toY;
        bool withMap;
        bool refreshed;
    };
    const Case cases[] = {
        {100.0f, 0.0f, false, true},   {0.0f, 25.0f, false, true},  {100.0f, 85.0f, false, false},
        {100.0f, 80.0f, false, false}, {100.0f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        PhysicRobotSampleSet set;
        set.Initialize(kSize, kCount, kCell, 0.0f);
        HeightMapHelper* map = c.withMap ? &mHeights : nullptr;
        set.Update(BXVector3(10.0f, c.fromY, 0.0f), 0.1f, map);
        const float before = set.GetSample(0).mPosition.y;
        set.ClearRebuilt();
        set.Update(BXVector3(10.0f, c.toY, 0.0f), 0.1f, map);
        EXPECT_EQ(set.WasRebuilt(), c.refreshed) << c.fromY << " to " << c.toY << " map " << c.withMap;
        EXPECT_EQ(set.GetSample(0).mPosition.y, c.refreshed ? c.toY : before)
            << c.fromY << " to " << c.toY << " map " << c.withMap;
    }
}

TEST_F(PhysicRobotSampleSetTest, ChoosesTheFoothold)
{
    mSet.Update(BXVector3(), 0.1f, nullptr);
    // A hip 10 above the centre looking down, reaching 5 to 25.
    PhysicRobotLegReach reach;
    reach.SetCone(60.0f, 60.0f);
    reach.SetReach(5.0f, 25.0f);
    BXMatrix4 hip = BXMatrix4::sIdentity;
    hip.SetRow(1, BXVector3(0.0f, 0.0f, 1.0f));
    hip.SetRow(2, BXVector3(0.0f, -1.0f, 0.0f));
    hip.SetTranslation(BXVector3(0.0f, 10.0f, 0.0f));
    const float spacing = kSize / static_cast<float>(kCount - 1);

    PhysicRobotSampleSet::LegQuery leg;
    leg.mpReach = &reach;
    leg.mReferenceFoot = BXVector3(spacing * 1.2f, 0.0f, spacing * 0.9f);
    BXVector3 target;
    EXPECT_TRUE(mSet.ChooseBestSample(leg, hip, target));
    EXPECT_TRUE(Near(target, BXVector3(spacing, 0.0f, spacing), kEps));

    // Avoiding a point on the x axis: the farthest from the x-y plane wins
    // among the samples in status 0 (up to about 0.9 of the reach sideways).
    leg.mbAvoiding = true;
    leg.mAvoidPos = BXVector3(30.0f, 0.0f, 0.0f);
    EXPECT_TRUE(mSet.ChooseBestSample(leg, hip, target));
    EXPECT_EQ(reach.GetPosStatus(hip, target), PhysicRobotLegReach::POS_OK);
    EXPECT_NEAR(std::fabs(target.z), spacing, kEps);

    // Nothing in reach: a step ahead of the hip.
    reach.SetReach(1.0f, 3.0f);
    EXPECT_FALSE(mSet.ChooseBestSample(leg, hip, target));
    EXPECT_TRUE(Near(target, BXVector3(0.0f, 10.0f - 0.9f * 3.0f, 0.0f), kEps));
}

} // namespace PhysicRobotSampleSetTest_cpp
