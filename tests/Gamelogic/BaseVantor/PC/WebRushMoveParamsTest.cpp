#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "WebRushMoveFixture.h"

namespace WebRushMoveParamsTest_cpp {

namespace {

using P = WebRushMoveParams;
using R = VantorWebRush;
using webrushfixture::Row;

constexpr float kDegToRad = 0.017453292f;
constexpr uint32_t kSeed = 1234;

Row MakeRow(P::Table_e table, uint32_t cue, float minDistance, float maxDistance, float elevation = 0.0f,
            float tolerance = webrushfixture::kAnyElevation, uint32_t surfaceOrYaw = R::kSurfaceGround,
            float yawTolerance = 0.0f)
{
    Row row{table, cue};
    row.minDistance = minDistance;
    row.maxDistance = maxDistance;
    row.elevation = elevation;
    row.tolerance = tolerance;
    row.surfaceOrYaw = surfaceOrYaw;
    row.yawTolerance = yawTolerance;
    return row;
}

// The air row's yaw in the surface word's place.
uint32_t YawWord(float degrees)
{
    uint32_t word = 0;
    std::memcpy(&word, &degrees, sizeof(word));
    return word;
}

const BaseArgs* Block(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const BaseArgs*>(bytes.data());
}

// The row a random choice takes among candidates, drawn as the lookup draws.
int32_t Drawn(uint32_t seed, const std::vector<int32_t>& candidates)
{
    RandGen gen(seed);
    return candidates[gen.Rand() % candidates.size()];
}

} // namespace

// The out distance of a rush by its length: 1 m up to 3 m, half the length
// below 5 m, then 15 m times the share of 210 m but at least 5 m.
TEST(WebRushMoveParamsTest, OutDistanceTable)
{
    struct Case {
        float length;
        float out;
    } const cases[] = {
        {0.5f, 1.0f}, {2.5f, 1.0f},  {3.0f, 1.0f},   {4.0f, 2.0f},    {4.99f, 2.495f},
        {5.0f, 5.0f}, {70.0f, 5.0f}, {105.0f, 7.5f}, {210.0f, 15.0f}, {420.0f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_NEAR(R::ComputeOutDistance(c.length), c.out, 1e-4f);
    }
}

// Each lookup's filters: the elevation window is strict, the distance
// tests take the row's bounds inclusively, an In's or Mid's longest row wins
// (the first of equals), a curve ball takes the first row that fits.
TEST(WebRushMoveParamsTest, FarthestAndFirstChoiceTable)
{
    const auto bytes = webrushfixture::MoveBlock({
        // In rows 0-3: ground 10 m, ground 30 m twice, wall 50 m; all
        // within 10 degrees of 30 degrees up.
        MakeRow(P::TABLE_IN, 0x10, 2.0f, 10.0f, 30.0f, 10.0f),
        MakeRow(P::TABLE_IN, 0x11, 2.0f, 30.0f, 30.0f, 10.0f),
        MakeRow(P::TABLE_IN, 0x12, 2.0f, 30.0f, 30.0f, 10.0f),
        MakeRow(P::TABLE_IN, 0x13, 2.0f, 50.0f, 30.0f, 10.0f, R::kSurfaceWall),
        // Mid rows 0-1: level, 5 m from 4 m; 8 m from 6 m.
        MakeRow(P::TABLE_MID, 0x20, 4.0f, 5.0f, 0.0f, 5.0f),
        MakeRow(P::TABLE_MID, 0x21, 6.0f, 8.0f, 0.0f, 5.0f),
        // Curve-ball rows 0-2: 0-10 m, 5-20 m, 0-40 m.
        MakeRow(P::TABLE_CURVEBALLIN, 0x30, 0.0f, 10.0f),
        MakeRow(P::TABLE_CURVEBALLIN, 0x31, 5.0f, 20.0f),
        MakeRow(P::TABLE_CURVEBALLIN, 0x32, 0.0f, 40.0f),
        // Ceiling rows 0-1: 20 m and 60 m, both from 3 m.
        MakeRow(P::TABLE_CEILINGIN, 0x40, 3.0f, 20.0f),
        MakeRow(P::TABLE_CEILINGIN, 0x41, 3.0f, 60.0f),
    });
    const P params(Block(bytes));
    struct Case {
        const char* name;
        int32_t found;
        int32_t expected;
    } const cases[] = {
        {"ground In: the first of the two longest", params.FindIn(R::kSurfaceGround, 30.0f * kDegToRad, 40.0f), 1},
        {"In beyond its rows' lengths still matches", params.FindIn(R::kSurfaceGround, 30.0f * kDegToRad, 500.0f), 1},
        {"In at its least distance", params.FindIn(R::kSurfaceGround, 30.0f * kDegToRad, 2.0f), 1},
        {"In below its least distance", params.FindIn(R::kSurfaceGround, 30.0f * kDegToRad, 1.99f), P::kNoRow},
        {"In just inside the window", params.FindIn(R::kSurfaceGround, 39.9f * kDegToRad, 40.0f), 1},
        {"In just outside the window", params.FindIn(R::kSurfaceGround, 40.01f * kDegToRad, 40.0f), P::kNoRow},
        {"In from a wall", params.FindIn(R::kSurfaceWall, 30.0f * kDegToRad, 40.0f), 3},
        {"In from the air's surface", params.FindIn(R::kSurfaceAir, 30.0f * kDegToRad, 40.0f), P::kNoRow},
        {"Mid: the longer once both apply", params.FindMid(0.0f, 7.0f), 1},
        {"Mid: only the shorter applies", params.FindMid(0.0f, 5.0f), 0},
        {"Mid: too steep", params.FindMid(6.0f * kDegToRad, 7.0f), P::kNoRow},
        {"curve ball: the first that holds", params.FindCurveBallIn(8.0f), 0},
        {"curve ball: past the first's length", params.FindCurveBallIn(15.0f), 1},
        {"curve ball: at a row's length", params.FindCurveBallIn(20.0f), 1},
        {"curve ball: past all but the last", params.FindCurveBallIn(30.0f), 2},
        {"curve ball: beyond every row", params.FindCurveBallIn(41.0f), P::kNoRow},
        {"ceiling: the longest", params.FindCeilingIn(0.0f, 10.0f), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

// A lookup weighs at most ten matching rows, in table order: an eleventh,
// longer row is never seen.
TEST(WebRushMoveParamsTest, OnlyTheFirstTenCandidatesCount)
{
    std::vector<Row> rows;
    for (uint32_t i = 0; i < 12; ++i)
        rows.push_back(MakeRow(P::TABLE_MID, 0x50 + i, 0.0f, 1.0f + static_cast<float>(i)));
    const auto bytes = webrushfixture::MoveBlock(rows);
    EXPECT_EQ(P(Block(bytes)).FindMid(0.0f, 5.0f), 9);
}

// Outs, bounce Ins and landings are drawn at random among the rows that
// fit, with the game's generator; an Out's "any wall" end is the left wall
// for land type 1 and the right wall for every other land type, and the
// distance must lie inside an Out's or landing's bounds.
TEST(WebRushMoveParamsTest, RandomChoiceTable)
{
    const auto bytes = webrushfixture::MoveBlock({
        // Out rows 0-4: ground 0-10 m, ground 0-30 m, left wall, right
        // wall, ground 20-30 m.
        MakeRow(P::TABLE_OUT, 0x60, 0.0f, 10.0f),
        MakeRow(P::TABLE_OUT, 0x61, 0.0f, 30.0f),
        MakeRow(P::TABLE_OUT, 0x62, 0.0f, 30.0f, 0.0f, 90.0f, P::kSurfaceWallLeft),
        MakeRow(P::TABLE_OUT, 0x63, 0.0f, 30.0f, 0.0f, 90.0f, P::kSurfaceWallRight),
        MakeRow(P::TABLE_OUT, 0x64, 20.0f, 30.0f),
        // Bounce-In rows 0-2: ground from 0 m (any length), ground from
        // 10 m, wall.
        MakeRow(P::TABLE_BOUNCEIN, 0x70, 0.0f, 1.0f),
        MakeRow(P::TABLE_BOUNCEIN, 0x71, 10.0f, 11.0f),
        MakeRow(P::TABLE_BOUNCEIN, 0x72, 0.0f, 1.0f, 0.0f, 90.0f, R::kSurfaceWall),
        // Landing rows 0-2: ground 0-5 m three times.
        MakeRow(P::TABLE_LANDING, 0x80, 0.0f, 5.0f),
        MakeRow(P::TABLE_LANDING, 0x81, 0.0f, 5.0f),
        MakeRow(P::TABLE_LANDING, 0x82, 0.0f, 5.0f),
    });
    const P params(Block(bytes));
    constexpr uint32_t kLandWallA = 1;
    constexpr uint32_t kLandWallB = 2;
    struct Case {
        const char* name;
        uint32_t table;
        uint32_t surface;
        uint32_t land;
        float distance;
        std::vector<int32_t> candidates;
    } const cases[] = {
        {"ground Out at 5 m", P::TABLE_OUT, R::kSurfaceGround, 0, 5.0f, {0, 1}},
        {"ground Out at 25 m", P::TABLE_OUT, R::kSurfaceGround, 0, 25.0f, {1, 4}},
        {"ground Out past every row", P::TABLE_OUT, R::kSurfaceGround, 0, 31.0f, {}},
        {"any wall with land 1 is the left wall", P::TABLE_OUT, P::kSurfaceAnyWall, kLandWallA, 5.0f, {2}},
        {"any wall with land 2 is the right wall", P::TABLE_OUT, P::kSurfaceAnyWall, kLandWallB, 5.0f, {3}},
        {"bounce In at 5 m", P::TABLE_BOUNCEIN, R::kSurfaceGround, 0, 5.0f, {0}},
        {"bounce In beyond its rows' lengths", P::TABLE_BOUNCEIN, R::kSurfaceGround, 0, 50.0f, {0, 1}},
        {"bounce In on a wall", P::TABLE_BOUNCEIN, R::kSurfaceWall, 0, 5.0f, {2}},
        {"landing", P::TABLE_LANDING, R::kSurfaceGround, 0, 5.0f, {0, 1, 2}},
        {"landing too long", P::TABLE_LANDING, R::kSurfaceGround, 0, 5.5f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed = kSeed; seed < kSeed + 8; ++seed) {
            MathUtil::smRandGen.SetSeed(seed);
            int32_t found = P::kNoRow;
            if (c.table == P::TABLE_OUT)
                found = params.FindOut(c.surface, c.land, 0.0f, c.distance);
            else if (c.table == P::TABLE_BOUNCEIN)
                found = params.FindBounceIn(c.surface, 0.0f, c.distance);
            else
                found = params.FindLanding(c.surface, 0.0f, c.distance);
            EXPECT_EQ(found, c.candidates.empty() ? P::kNoRow : Drawn(seed, c.candidates)) << "seed " << seed;
        }
    }
}

// Air Ins by the yaw between the hero's facing and the rush: a window that
// reaches over the half turn tests the yaw a turn away; indoors an air row
// applies by the distance alone.
TEST(WebRushMoveParamsTest, AirYawTable)
{
    const auto bytes = webrushfixture::MoveBlock({
        // Row 0: behind, 180 +- 20 degrees. Row 1: ahead, 0 +- 30 degrees,
        // from 10 m. Row 2: behind the other way, -180 +- 20 degrees; all
        // within 20 degrees of level.
        MakeRow(P::TABLE_AIRIN, 0x90, 0.0f, 50.0f, 0.0f, 20.0f, YawWord(180.0f), 20.0f),
        MakeRow(P::TABLE_AIRIN, 0x91, 10.0f, 60.0f, 0.0f, 20.0f, YawWord(0.0f), 30.0f),
        MakeRow(P::TABLE_AIRIN, 0x92, 0.0f, 40.0f, 0.0f, 20.0f, YawWord(-180.0f), 20.0f),
    });
    const P params(Block(bytes));
    struct Case {
        const char* name;
        float yawDeg;
        float elevationDeg;
        float distance;
        bool indoor;
        int32_t expected;
    } const cases[] = {
        {"-170 against 180 +- 20 (tested as 190)", -170.0f, 0.0f, 20.0f, false, 0},
        {"170 against both behind windows: the longer", 170.0f, 0.0f, 20.0f, false, 0},
        {"-150 outside both behind windows", -150.0f, 0.0f, 20.0f, false, P::kNoRow},
        {"30 ahead on the window's edge", 30.0f, 0.0f, 20.0f, false, 1},
        {"31 ahead outside", 31.0f, 0.0f, 20.0f, false, P::kNoRow},
        {"ahead but short of the row's least distance", 0.0f, 0.0f, 5.0f, false, P::kNoRow},
        {"ahead but too steep", 0.0f, 25.0f, 20.0f, false, P::kNoRow},
        {"indoors: distance alone, the longest", 90.0f, 60.0f, 20.0f, true, 1},
        {"indoors: short of row 1", 90.0f, 60.0f, 5.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(params.FindAirIn(c.elevationDeg * kDegToRad, c.yawDeg * kDegToRad, c.distance, c.indoor), c.expected);
    }
}

// A table whose rows are too short for the fields a lookup reads is empty,
// as is every table of a missing block.
TEST(WebRushMoveParamsTest, RowsTooShortOrNoBlockFindNothing)
{
    auto bytes = webrushfixture::MoveBlock({MakeRow(P::TABLE_IN, 0xA0, 0.0f, 10.0f)});
    const P params(Block(bytes));
    ASSERT_EQ(params.FindIn(R::kSurfaceGround, 0.0f, 5.0f), 0);
    constexpr uint32_t kShortRow = 40;
    webrushfixture::Put(bytes, webrushfixture::kMoveBlockBytes, kShortRow);
    EXPECT_EQ(params.GetCount(P::TABLE_IN), 0u);
    EXPECT_EQ(params.FindIn(R::kSurfaceGround, 0.0f, 5.0f), P::kNoRow);
    const P none(nullptr);
    EXPECT_EQ(none.FindMid(0.0f, 5.0f), P::kNoRow);
    EXPECT_EQ(none.GetCrawlDetachCue(P::DETACH), 0u);
}

} // namespace WebRushMoveParamsTest_cpp
