#include "Gamelogic/BaseVantor/Helper/ObstacleAvoidanceHelper.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/VantorTraversalFixture.h"

namespace ObstacleAvoidanceHelperTest_cpp {

namespace {

using Helper = ObstacleAvoidanceHelper;

const BXVector3 kForward(0.0f, 0.0f, 1.0f);
const BXVector3 kSide(1.0f, 0.0f, 0.0f);

// The hero at the origin looking along +z, the probes at their module
// values.
class ObstacleAvoidanceHelperTest : public VantorTraversalFixture {
protected:
    Helper::ObstacleDetectionResult Analyse(bool classifyOpen = true)
    {
        Helper::ObstacleDetectionResult result;
        Helper::AnalyseForObstacle(mData, mHeroPos, kForward, kSide, result, classifyOpen, false);
        return result;
    }

    Helper::ObstacleDetectionData mData;
};

TEST_F(ObstacleAvoidanceHelperTest, ClassifiesWhatStandsAhead)
{
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        uint8_t kind;
        float distance;
    };
    const auto floorTo = [&](float to) { return Ahead(kForward, -kfFar, to, kfFar, -1.0f, 0.0f); };
    const Case cases[] = {
        // Low wall with floor behind: both rays, nothing above, no top within reach.
        {"wall", {floorTo(kfFar), Ahead(kForward, 2.0f, 2.2f, 3.0f, 0.0f, 1.2f)}, Helper::OBSTACLE_BOTH_SIDES, 2.0f},
        {"high wall", {floorTo(kfFar), Ahead(kForward, 2.0f, 2.2f, 3.0f, 0.0f, 3.0f)}, Helper::OBSTACLE_TOO_HIGH, 2.0f},
        {"deep block",
         {floorTo(kfFar), Ahead(kForward, 2.0f, 6.0f, 3.0f, 0.0f, 1.2f)},
         Helper::OBSTACLE_VAULT_ONTO,
         2.0f},
        {"wall over a void",
         {floorTo(2.2f), Ahead(kForward, 2.0f, 2.2f, 3.0f, 0.0f, 1.2f)},
         Helper::OBSTACLE_BOTH_SIDES_OPEN,
         2.0f},
        // Edges met by one forward ray only (plus side is +x).
        {"post on the plus side",
         {floorTo(kfFar), Box{BXVector3(0.1f, 0.0f, 2.0f), BXVector3(0.6f, 1.2f, 2.2f)}},
         Helper::OBSTACLE_PLUS_SIDE,
         2.0f},
        {"post on the minus side",
         {floorTo(kfFar), Box{BXVector3(-0.6f, 0.0f, 2.0f), BXVector3(-0.1f, 1.2f, 2.2f)}},
         Helper::OBSTACLE_MINUS_SIDE,
         2.0f},
        {"post on the minus side over a void",
         {floorTo(2.2f), Box{BXVector3(-0.6f, 0.0f, 2.0f), BXVector3(-0.1f, 1.2f, 2.2f)}},
         Helper::OBSTACLE_MINUS_SIDE_OPEN,
         2.0f},
        // Beyond the detection distance: measured, not an obstacle; the
        // floor ahead is level, so no drop either.
        {"wall too far", {floorTo(kfFar), Ahead(kForward, 2.8f, 3.0f, 3.0f, 0.0f, 1.2f)}, Helper::OBSTACLE_NONE, 2.8f},
    };
    for (const Case& c : cases) {
        mBoxes = c.boxes;
        const Helper::ObstacleDetectionResult result = Analyse();
        EXPECT_EQ(result.mucKind, c.kind) << c.name;
        EXPECT_NEAR(result.mfDistance, c.distance, 1e-4f) << c.name;
    }
}

TEST_F(ObstacleAvoidanceHelperTest, OpenKindsNeedClassifyOpen)
{
    mBoxes = {Ahead(kForward, -kfFar, 2.2f, kfFar, -1.0f, 0.0f), Ahead(kForward, 2.0f, 2.2f, 3.0f, 0.0f, 1.2f)};
    EXPECT_EQ(Analyse(false).mucKind, Helper::OBSTACLE_NONE);
    const Helper::ObstacleDetectionResult open = Analyse(true);
    EXPECT_EQ(open.mucKind, Helper::OBSTACLE_BOTH_SIDES_OPEN);
    EXPECT_NEAR(open.mfAngle, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(open.mDirection.z, 1.0f);
}

TEST_F(ObstacleAvoidanceHelperTest, DropsAheadByDepth)
{
    // The drop probe starts 0.75 m up, 2.5 m ahead, and reaches 2 m down.
    struct Case {
        const char* name;
        float floorTop;
        bool floorAhead;
        uint8_t kind;
    };
    const Case cases[] = {
        {"floor 1 m lower", -1.0f, true, Helper::OBSTACLE_DROP},
        {"floor 0.5 m lower", -0.5f, true, Helper::OBSTACLE_NONE},
        {"nothing below", 0.0f, false, Helper::OBSTACLE_DROP_INTO_VOID},
    };
    for (const Case& c : cases) {
        mBoxes = {Ahead(kForward, -kfFar, 1.0f, kfFar, -1.0f, 0.0f)};
        if (c.floorAhead)
            AddFloor(kForward, 1.0f, kfFar, c.floorTop);
        const Helper::ObstacleDetectionResult result = Analyse();
        EXPECT_EQ(result.mucKind, c.kind) << c.name;
        if (c.kind == Helper::OBSTACLE_DROP) {
            EXPECT_NEAR(result.mfDistance, 2.5f * 0.875f, 1e-4f) << c.name;
        }
    }
}

// A floor ahead that slopes more than 20 degrees is no place to drop to.
TEST_F(ObstacleAvoidanceHelperTest, SteepFloorBelowIsNoDrop)
{
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        if (in.rayVector.y >= 0.0f)
            return false;
        out.fraction = 0.9f;
        out.point = BXVector3(in.start) + BXVector3(in.rayVector) * 0.9f;
        out.normal = BXVector3(std::sin(0.5236f), std::cos(0.5236f), 0.0f);
        out.object = kNoGameObjHandle;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return true;
    };
    EXPECT_EQ(Analyse().mucKind, Helper::OBSTACLE_NONE);
}

// An object of group 39 that says it is not solid is flagged; the height
// test then measures only up to the obstacle itself.
TEST_F(ObstacleAvoidanceHelperTest, ThinFlaggedObstacleIsMeasuredFromItself)
{
    GOGameObj* rail = AddObject(BXVector3(0.0f, 0.0f, 2.0f), Helper::kFlaggableGroupId);
    mWorld.mAnswers[rail->GetHandle()] = [](uint32_t id, void* data) -> uint32_t {
        if (id == Helper::kMsgIsSolidObstacle)
            *static_cast<uint8_t*>(data) = 0;
        return 1;
    };
    mBoxes = {Ahead(kForward, -kfFar, kfFar, kfFar, -1.0f, 0.0f),
              Ahead(kForward, 2.0f, 2.1f, 3.0f, 0.0f, 1.0f, rail->GetHandle()),
              // A beam above the landing side: within the normal reach of
              // the height test, beyond the thin rule's.
              Ahead(kForward, 2.6f, 3.0f, 3.0f, 1.6f, 3.0f)};
    const Helper::ObstacleDetectionResult result = Analyse();
    EXPECT_EQ(result.mbFlagged, 1);
    EXPECT_EQ(result.mhHitObject, rail->GetHandle());
    EXPECT_EQ(result.mucKind, Helper::OBSTACLE_BOTH_SIDES);

    mData.mbUseThinObstacleRule = 0;
    EXPECT_EQ(Analyse().mucKind, Helper::OBSTACLE_TOO_HIGH);
}

TEST_F(ObstacleAvoidanceHelperTest, SolidOrUngroupedObjectsAreNotFlagged)
{
    GOGameObj* solid = AddObject(BXVector3(0.0f, 0.0f, 2.0f), Helper::kFlaggableGroupId);
    mWorld.mAnswers[solid->GetHandle()] = [](uint32_t, void* data) -> uint32_t {
        *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    GOGameObj* other = AddObject(BXVector3(0.0f, 0.0f, 2.0f), 7);
    for (GOGameObj* object : {solid, other}) {
        mBoxes = {Ahead(kForward, -kfFar, kfFar, kfFar, -1.0f, 0.0f),
                  Ahead(kForward, 2.0f, 2.1f, 3.0f, 0.0f, 1.0f, object->GetHandle())};
        const Helper::ObstacleDetectionResult result = Analyse();
        EXPECT_EQ(result.mbFlagged, 0);
        EXPECT_EQ(result.mhHitObject, object->GetHandle());
    }
}

} // namespace

} // namespace ObstacleAvoidanceHelperTest_cpp
