/*
 * Checks the ghost record on its own: when it counts as valid, what survives a reset or a copy,
 * which land an authored type turns into, how candidates sort, and how the authored word block is
 * read. The tests build ghosts and blocks by hand instead of asking a manager for them. The rig
 * supplies the surroundings, namely objects, the hero's position and the boxes that stand for
 * solid ground. These have to be in place before a conversion is called, because the result
 * depends on them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "WebRushRig.h"

namespace WebRushGhostTest_cpp {

namespace {

class WebRushGhostTest : public WebRushRig {};

TEST_F(WebRushGhostTest, FreshGhostIsInvalidAndInvalidateKeepsScreenOrientationAndPaths)
{
    WebRushGhost ghost;
    EXPECT_FALSE(ghost.IsValid());
    EXPECT_EQ(ghost.Land, WEBRUSHLAND_NONE);
    EXPECT_EQ(ghost.Register.CombatSlot, WebRushDynamicGhostRegister::kNoCombatSlot);
    EXPECT_EQ(ghost.Register.LandType, WebRushDynamicGhostRegister::kDefaultLandType);
    EXPECT_EQ(ghost.Option78, 1);

    // An initialised aim point alone makes the ghost valid; land, object and priority are still at
    // their defaults here.
    ghost.AimPos.Init(BXVector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(ghost.IsValid());
    ghost.ScreenX = 0.3f;
    ghost.ScreenY = 0.7f;
    ghost.LandOri.FromUpAndWantedAt(BXVector3::sUnitX, BXVector3::sUnitZ);
    ghost.Paths[2].Init(BXVector3(4.0f, 5.0f, 6.0f));
    ghost.PathCount = 3;
    ghost.Priority = 4;
    ghost.Register.Object = 0x1234;
    ghost.Register.InteractCount = 2;
    ghost.BoundObject = 0x99;
    const BXMatrix3 ori = ghost.LandOri;

    ghost.Invalidate();
    EXPECT_FALSE(ghost.IsValid());
    EXPECT_FLOAT_EQ(ghost.ScreenX, 0.3f);
    EXPECT_FLOAT_EQ(ghost.ScreenY, 0.7f);
    // A bytewise compare demands that the orientation is left untouched, not merely recomputed to
    // something close.
    EXPECT_EQ(std::memcmp(&ghost.LandOri, &ori, sizeof(ori)), 0);
    // The old path point stays readable although the count drops to 0, so PathCount, not the
    // slots' contents, tells which paths are in use.
    EXPECT_FLOAT_EQ(ghost.Paths[2].GetPos().y, 5.0f);
    EXPECT_EQ(ghost.PathCount, 0u);
    EXPECT_EQ(ghost.Priority, 0u);
    EXPECT_EQ(ghost.Register.Object, kNoGameObjHandle);
    EXPECT_EQ(ghost.Register.InteractCount, 0);
    EXPECT_EQ(ghost.BoundObject, kNoGameObjHandle);
    EXPECT_FALSE(ghost.BoundCentre.IsValid());
}

TEST_F(WebRushGhostTest, CopyKeepsEveryPositionHelper)
{
    const GameObjHandle object = Plain(0x51, GAMEOBJ_3DOBJ, BXVector3(10.0f, 0.0f, 0.0f));
    WebRushGhost ghost;
    const BXVector3 offset(0.0f, 1.0f, 0.0f);
    // The aim point is tied to the object plus a world offset, while the landing point is a fixed
    // position, so the copy is tested with both kinds.
    ghost.AimPos.Init(object, PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    ghost.LandPos.Init(BXVector3(1.0f, 0.0f, 0.0f));
    for (uint32_t i = 0; i < WebRushGhost::kMaxPaths; ++i)
        ghost.Paths[i].Init(BXVector3(float(i), 2.0f, 0.0f));
    ghost.PathCount = WebRushGhost::kMaxPaths;

    WebRushGhost copy = ghost;
    // The object moves only after the copy was made. The copied aim point must give x = 20, not
    // 10, which shows that it still follows the object rather than holding a position resolved
    // earlier.
    ObjectOf(object)->worldMatrix.SetRow(3, BXVector3(20.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(copy.AimPos.GetPos().x, 20.0f);
    EXPECT_FLOAT_EQ(copy.AimPos.GetPos().y, 1.0f);
    EXPECT_FLOAT_EQ(copy.LandPos.GetPos().x, 1.0f);
    for (uint32_t i = 0; i < WebRushGhost::kMaxPaths; ++i)
        EXPECT_FLOAT_EQ(copy.Paths[i].GetPos().x, float(i));

    // A byte copy, as a posted message makes, is the same ghost.
    WebRushGhost bytes;
    std::memcpy(&bytes, &ghost, sizeof(ghost));
    EXPECT_FLOAT_EQ(bytes.AimPos.GetPos().x, 20.0f);
}

// The land performed for every authored type; type 0 looks for ground
// within four units under the aim point; type 4 picks the wall side seen
// from the hero and turns the orientation upright.
TEST_F(WebRushGhostTest, LandConversionTable)
{
    HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
    // Indexed by authored type. The entries for 0 and 4 are placeholders that the loop skips, as
    // those two types depend on the surroundings and are tested below.
    const uint8_t expected[] = {0, 6, 5, 4, 0, 9, 7, 8, 11, 15, 10, 1, 2, 8, 15, 15, 15};
    for (uint32_t type = 0; type < sizeof(expected); ++type) {
        if (type == 0 || type == 4)
            continue;
        WebRushGhost ghost;
        EXPECT_EQ(WGM::ConvertToRealWebRushLand(type, ghost), expected[type]) << type;
    }
    WebRushGhost any;
    EXPECT_EQ(WGM::ConvertToRealWebRushLand(0xFFFFFFFFu, any), WEBRUSHLAND_NONE);

    struct Drop {
        float depth;
        uint8_t land;
    };
    for (const Drop drop : {Drop{4.5f, WEBRUSHLAND_AIR}, Drop{3.0f, WEBRUSHLAND_GROUND}}) {
        // The box top lies at 10 - depth under an aim point at height 10: a depth of 4.5 puts it
        // at 5.5, out of the four units' reach, and 3.0 puts it at 7, within reach.
        mBoxes = {{BXVector3(-5.0f, -20.0f, 5.0f), BXVector3(5.0f, 10.0f - drop.depth, 15.0f)}};
        WebRushGhost ghost;
        ghost.AimPos.Init(BXVector3(0.0f, 10.0f, 10.0f));
        EXPECT_EQ(WGM::ConvertToRealWebRushLand(0, ghost), drop.land) << drop.depth;
    }

    struct Side {
        BXVector3 normal;
        uint8_t land;
    };
    for (const Side side : {Side{BXVector3(1.0f, 0.3f, 0.0f), WEBRUSHLAND_WALL_B},
                            Side{BXVector3(-1.0f, 0.3f, 0.0f), WEBRUSHLAND_WALL_A}}) {
        WebRushGhost ghost;
        ghost.AimPos.Init(BXVector3(0.0f, 3.0f, 10.0f));
        ghost.LandOri.FromUpAndWantedAt(side.normal, BXVector3::sUnitY);
        EXPECT_EQ(WGM::ConvertToRealWebRushLand(4, ghost), side.land);
        EXPECT_NEAR(ghost.LandOri.GetUp().y, 1.0f, 1e-5f);
        // The tilted normal (1, 0.3, 0) must be flattened and brought back to unit length, giving
        // x = 1; merely normalising it would give about 0.958.
        EXPECT_NEAR(ghost.LandOri.GetAt().x, side.normal.x, 1e-5f);
    }
}

TEST_F(WebRushGhostTest, CandidatesOrderByCentreScore)
{
    WebRushPossibleGhost near;
    WebRushPossibleGhost far;
    near.Ghost.CentreScore = 0.01f;
    far.Ghost.CentreScore = 0.2f;
    EXPECT_TRUE(CompareGhostsByCenterDistance(near, far));
    EXPECT_FALSE(CompareGhostsByCenterDistance(far, near));
    // Equal scores must compare false both ways, as a standard sort requires of its ordering.
    EXPECT_FALSE(CompareGhostsByCenterDistance(near, near));
}

// Name and path arrays are read only when every element lies inside the
// block and the stride covers the field read.
TEST_F(WebRushGhostTest, ArraysOutsideTheBlockOrTooNarrowAreEmpty)
{
    Ghost ghost;
    ghost.anchorBones = {0xB1, 0xB2};
    ghost.pathPoints = 3;
    std::vector<uint32_t> good = Words(ghost);
    const auto* params = reinterpret_cast<const P*>(good.data());
    EXPECT_EQ(params->NameCount(P::kAnchorBones), 2u);
    EXPECT_EQ(params->NameAt(P::kAnchorBones, 1), 0xB2u);
    EXPECT_EQ(params->PathPointCount(), 3u);
    ASSERT_NE(params->PathPointAt(2), nullptr);

    std::vector<uint32_t> narrow = good;
    // The low 16 bits of an array's field hold a byte offset counted from the field itself, and
    // the word found there is the stride. Dividing by 4 turns the byte position into a word index.
    const size_t bones = (P::kAnchorBones + (narrow[P::kAnchorBones / 4] & 0xFFFF)) / 4;
    narrow[bones] = 12;
    const size_t paths = (P::kPathPoints + (narrow[P::kPathPoints / 4] & 0xFFFF)) / 4;
    narrow[paths] = 16;
    params = reinterpret_cast<const P*>(narrow.data());
    EXPECT_EQ(params->NameCount(P::kAnchorBones), 0u);
    EXPECT_EQ(params->NameAt(P::kAnchorBones, 0), P::kNoName);
    EXPECT_EQ(params->PathPointCount(), 0u);

    std::vector<uint32_t> beyond = good;
    beyond[P::kPathPoints / 4] += 4u << 16;
    beyond[P::kAnchorBones / 4] += 40u << 16;
    params = reinterpret_cast<const P*>(beyond.data());
    EXPECT_EQ(params->PathPointCount(), 0u);
    EXPECT_EQ(params->NameCount(P::kAnchorBones), 0u);

    std::vector<uint32_t> zeroStride = good;
    // With stride 0 every element would fall on the same spot inside the block, so the bounds
    // alone would not reject it.
    zeroStride[paths] = 0;
    EXPECT_EQ(reinterpret_cast<const P*>(zeroStride.data())->PathPointCount(), 0u);
}

} // namespace

} // namespace WebRushGhostTest_cpp
