/*
 * Drives the fall-in-water module step by step: entry by contact or script, the choice of a
 * landing, the intro, the leap along a spline and the outro. Activate picks the landing from a
 * named object or else from the navigation mesh, and with neither it hands the hero to the fall.
 * The leap's path is built from high points that a height-map walk leaves in static members, and
 * these tests also set those directly. FakeHero enters and updates states by hand, and the fake
 * world records plays, splines and physics parameters for the checks.
 */
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Pathfinding/NavMeshSearchRecorder.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorFallInWaterTest_cpp {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kLandingName = 0x1A4D1A4D;
constexpr uint32_t kBlockSize = 44;
// Short and far leaps get the same rise, so the expected heights don't depend on which of the two
// was chosen.
constexpr float kRise = 2.0f;

using FallInWater = VantorFallInWater;

// A hero whose fall-in-water module is driven by hand in the recorded
// world; the navigation meshes are the stand-in's one mesh.
class VantorFallInWaterTest : public ::testing::Test {
protected:
    // Entry position and height-map helper are static and would carry over from an earlier test.
    // The two high points are not reset here, so a test that calls BuildPathPoints or the cell
    // walk itself has to set them first. InitAnimHandle is called by hand because no runtime sets
    // the module up.
    void SetUp() override
    {
        mSearches.Install();
        PlayerData::smpHeightMapHelper = nullptr;
        FallInWater::smvInWaterInitalPos = BXVector3();
        Module().InitAnimHandle();
    }

    FallInWater& Module() { return mHero->GetFallInWater(); }

    // The default block: intro time, rises, landing object and spline.
    std::vector<uint8_t>& Block(float introTime, uint32_t object, uint32_t spline)
    {
        std::vector<uint8_t>& block = mWorld.AddBlock(FallInWater::kDefaultBlockName, kBlockSize);
        FakeHeroWorld::Set(block, FallInWater::kIntroTimeOffset, introTime);
        FakeHeroWorld::Set(block, FallInWater::kRiseShortOffset, kRise);
        FakeHeroWorld::Set(block, FallInWater::kRiseFarOffset, kRise);
        FakeHeroWorld::Set(block, FallInWater::kEnterActionsOffset, 0u);
        FakeHeroWorld::Set(block, FallInWater::kLeaveActionsOffset, 0u);
        FakeHeroWorld::Set(block, FallInWater::kLandingObjectOffset, object);
        FakeHeroWorld::Set(block, FallInWater::kLandingSplineOffset, spline);
        return block;
    }

    // A named placement object at the position.
    static void Landing(uint32_t name, const BXVector3& pos)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        // The object is registered and also entered under its type and name, since the block
        // refers to a landing by name and not by handle.
        static_cast<GOGameObjMgr*>(gpGameObjMgrPtr)->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
    }

    // The mesh's triangles: a point and three neighbours each.
    void Mesh(const std::vector<std::pair<BXVector3, std::array<uint32_t, 3>>>& triangles, uint32_t nearest)
    {
        mSearches.Mesh(triangles, nearest);
    }

    // Straight-down rays land on y = 0; others hit when blocked is set.
    void Ground(bool blocked)
    {
        // A vertical ray reports the spot on y = 0 below its start, which is why landings found on
        // the mesh are expected at height 0. A slanted or upward ray answers blocked and leaves
        // the hit point unwritten.
        mWorld.mRayFn = [blocked](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            if (in.rayVector.x != 0.0f || in.rayVector.z != 0.0f || in.rayVector.y >= 0.0f)
                return blocked;
            out.point = BUVector3(in.start.x, 0.0f, in.start.z);
            return true;
        };
    }

    void Activate()
    {
        LogicModuleEnabled_MsgData enabled{};
        Module().Activate(enabled);
    }

    uint32_t NextState() { return Module().GetNextState(0); }

    static std::vector<uint8_t> Contact(uint32_t flags, const BXVector3& point)
    {
        std::vector<uint8_t> report(48, 0);
        std::memcpy(report.data() + FallInWater::kContactFlagsOffset, &flags, sizeof(flags));
        const float xyz[3] = {point.x, point.y, point.z};
        std::memcpy(report.data() + FallInWater::kContactPointOffset, xyz, sizeof(xyz));
        return report;
    }

    static void ExpectNear(const BXVector3& a, const BXVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    // Declared ahead of the hero, so it is built before him and destroyed after him.
    FakeHeroWorld mWorld;
    FakeHero mHero;
    NavMeshSearchRecorder mSearches;
};

TEST_F(VantorFallInWaterTest, WaterContactEntersOnlyWithTheWaterBitOutsideTheSecondContextWhenNotRunning)
{
    struct Case {
        uint32_t flags;
        uint32_t context;
        bool running;
        bool enters;
    };
    // The first row shows that other bits beside the water bit do no harm. Contexts 0 and 2 let
    // the hero in and context 1 doesn't, and a module that is already running isn't entered again.
    const Case cases[] = {
        {FallInWater::kCollisionFlagWater | 0x1, 0, false, true},
        {FallInWater::kCollisionFlagWater, 2, false, true},
        {0x1, 0, false, false},
        {FallInWater::kCollisionFlagWater, 1, false, false},
        {FallInWater::kCollisionFlagWater, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " context " << c.context << " running "
                                        << c.running);
        // Pending module and entry position are cleared for each row, or a refused contact would
        // seem to enter with the values of an accepted one.
        FallInWater::smvInWaterInitalPos = BXVector3();
        mHero->SetNextModule(nullptr, Vantor::kMainSlot);
        mHero.Run(c.running ? static_cast<BaseObject*>(&Module()) : &mHero->GetGroundMove());
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        std::vector<uint8_t> report = Contact(c.flags, BXVector3(1.0f, -2.0f, 3.0f));
        const uint32_t result = Module().HandleMessage(FallInWater::kMsgEnvContact, report.data());
        EXPECT_EQ(result != 0, c.enters);
        EXPECT_EQ(mHero.NextMain(), c.enters ? &Module() : nullptr);
        ExpectNear(FallInWater::smvInWaterInitalPos, c.enters ? BXVector3(1.0f, -2.0f, 3.0f) : BXVector3());
    }
}

TEST_F(VantorFallInWaterTest, ScriptedEntryIsTakenInEveryContextButStartsOnlyInTheDefaultOne)
{
    // The action record's first word is its size, four words of four bytes. The last word names
    // the block the module is to use.
    const uint32_t record[4] = {16, FallInWater::kActionFallInWater, 1, 0xB10CB10C};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record);
    // A scripted entry has no contact point, so the position of this bone becomes the entry
    // position.
    mWorld.mBones[mHero->GetBone(1)] = BUVector3(4.0f, 5.0f, 6.0f);

    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    // The action is answered with 1 although nothing starts: no next module is set and no block
    // name is stored.
    EXPECT_EQ(Module().HandleAction(&context), 1u);
    EXPECT_EQ(mHero.NextMain(), nullptr);
    EXPECT_EQ(Module().GetBlockName(), FallInWater::kNoBlockName);

    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    EXPECT_EQ(Module().HandleAction(&context), 1u);
    EXPECT_EQ(mHero.NextMain(), &Module());
    EXPECT_EQ(Module().GetBlockName(), 0xB10CB10Cu);
    ExpectNear(FallInWater::smvInWaterInitalPos, BXVector3(4.0f, 5.0f, 6.0f));
}

TEST_F(VantorFallInWaterTest, LandingFiftyMetresAwayIsStillShort)
{
    struct Case {
        float distance;
        bool isShort;
    };
    for (const Case& c : {Case{50.0f, true}, Case{50.01f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.distance);
        // Each distance gets a name of its own, such as kLandingName + 5000 for 50 metres, so a
        // round can't find the landing of the round before.
        const uint32_t name = kLandingName + static_cast<uint32_t>(c.distance * 100.0f);
        Landing(name, BXVector3(0.0f, 0.0f, c.distance));
        Block(0.5f, name, kNone);
        Activate();
        ExpectNear(Module().GetLandingPos(), BXVector3(0.0f, 0.0f, c.distance));
        // The entry is at the origin, so z is the whole distance. The limit of 50 belongs to the
        // short side and 50.01 is already far.
        EXPECT_EQ(Module().IsShort(), c.isShort);
        // A landing object that exists makes the mesh search unnecessary.
        EXPECT_EQ(mSearches.muiSearches, 0u);
    }
}

TEST_F(VantorFallInWaterTest, IntroTimeZeroGoesStraightOutOfWater)
{
    Landing(kLandingName, BXVector3(0.0f, 0.0f, 20.0f));
    // One millionth of a second is treated like zero, so the intro needs a time above that
    // tolerance.
    for (float introTime : {0.0f, 0.000001f, 0.5f}) {
        SCOPED_TRACE(introTime);
        Block(introTime, kLandingName, kNone);
        Activate();
        EXPECT_EQ(NextState(), introTime > 0.000001f ? FallInWater::STATE_INTRO : FallInWater::STATE_OUTOFWATER);
    }
}

TEST_F(VantorFallInWaterTest, ActivationPlaysTheIntroOnTheHeroAndLeavesGravityOff)
{
    Landing(kLandingName, BXVector3(0.0f, 0.0f, 20.0f));
    Block(0.5f, kLandingName, kNone);
    Activate();
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().cue, VantorHurtHelper::kHeroMainCue);
    EXPECT_EQ(mWorld.mPlays.back().resource, FallInWater::kIntro);
    // Gravity stays off while the module carries the hero, in contrast to the -30 expected when he
    // is given to the fall.
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
}

// The intro's play answers the tree its cue plays on; a play put off until
// the animation update answers none, and the leap still plays on the
// hero's main tree rather than on no tree at all.
TEST_F(VantorFallInWaterTest, TheLeapPlaysOnTheIntrosTreeOrOnTheMainTreeWhenThePlayNamedNone)
{
    constexpr uint32_t kIntroTree = 7;
    constexpr uint32_t kMainTree = 0;
    constexpr uint32_t kNoTree = 0xFFFFFFFFu;
    Landing(kLandingName, BXVector3(0.0f, 0.0f, 20.0f));
    Block(0.0f, kLandingName, kNone);
    for (const auto& [answer, tree] : {std::pair{kIntroTree, kIntroTree}, std::pair{kNoTree, kMainTree}}) {
        SCOPED_TRACE(answer);
        // The plays of the round before are dropped, so that back() can't return one of them.
        mWorld.mPlays.clear();
        // This has to be set before Activate, because the tree for the leap is taken from the
        // answer to a play made there.
        mWorld.muiPlayAnswer = answer;
        Activate();
        FakeHero::Enter(Module(), FallInWater::STATE_OUTOFWATER);
        ASSERT_FALSE(mWorld.mPlays.empty());
        EXPECT_EQ(mWorld.mPlays.back().cue, FallInWater::kOwnLayer);
        EXPECT_EQ(mWorld.mPlays.back().tree, tree);
    }
}

TEST_F(VantorFallInWaterTest, NoTriangleAndNoBlockHandsTheHeroToTheFallWithGravityBack)
{
    // Neither a block nor a mesh has been set up, so the single search comes back empty and the
    // module gives up within Activate. It must leave nothing half started: no camera, no following
    // state and no animation.
    Activate();
    EXPECT_EQ(mSearches.muiSearches, 1u);
    EXPECT_EQ(mSearches.mfLastRadius, 2000000.0f);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetFall());
    EXPECT_EQ(mWorld.mParams.gravity.y, -30.0f);
    EXPECT_EQ(Module().GetCamera(), kNoGameObjHandle);
    EXPECT_EQ(NextState(), BaseObject::kNoState);
    EXPECT_TRUE(mWorld.mPlays.empty());
}

TEST_F(VantorFallInWaterTest, MissingLandingObjectOrSplineFallsBackToTheNavigationMesh)
{
    Ground(false);
    Mesh({{BXVector3(3.0f, 4.0f, 30.0f), {kNone, kNone, kNone}}}, 0);
    // Neither the landing object nor the spline named here has been created, so both lookups fail
    // and the mesh has to supply the landing.
    Block(0.5f, kLandingName, 0x5B11E);
    Activate();
    EXPECT_EQ(mSearches.muiSearches, 1u);
    // The triangle's point at height 4 is dropped onto the ground by the downward ray, which keeps
    // x and z.
    ExpectNear(Module().GetLandingPos(), BXVector3(3.0f, 0.0f, 30.0f));
    EXPECT_TRUE(Module().IsShort());
    EXPECT_EQ(NextState(), FallInWater::STATE_INTRO);
}

TEST_F(VantorFallInWaterTest, HiddenFarLandingMovesToTheFirstNeighbourInsideTheMesh)
{
    Ground(true);
    const uint32_t outside = 5;
    // The nearest triangle is 80 metres off and hidden by the blocked rays. Its neighbours are
    // tried in order: the first is none, 5 lies outside this mesh of two, and 1 is the first that
    // can be used.
    Mesh({{BXVector3(0.0f, 4.0f, 80.0f), {kNone, outside, 1}}, {BXVector3(2.0f, 4.0f, 60.0f), {0, kNone, kNone}}},
         0);
    Activate();
    // The moved landing counts as short even though it is some 60 metres away, beyond the 50 that
    // separate short from far elsewhere.
    EXPECT_TRUE(Module().IsShort());
    ExpectNear(Module().GetLandingPos(), BXVector3(2.0f, 0.0f, 60.0f));
}

TEST_F(VantorFallInWaterTest, NearestTriangleOutsideItsMeshIsRefused)
{
    // Index 3 doesn't exist in a mesh of one triangle. It must be refused before it is used to
    // read a position, and the hero then falls as if nothing had been found.
    Mesh({{BXVector3(0.0f, 4.0f, 80.0f), {kNone, kNone, kNone}}}, 3);
    Activate();
    EXPECT_EQ(mHero.NextMain(), &mHero->GetFall());
}

TEST_F(VantorFallInWaterTest, HighestPointNearTheLandingIsPushedToTenMetresAtItsHeight)
{
    FallInWater::smvFirstHighPoint = BXVector3::sInvalid;
    // This point is 4 metres short of the landing at z = 40. It is moved back to 10 metres from
    // it, to z = 30, and keeps its height of 8.
    FallInWater::smvHighestMapPoint = BXVector3(0.0f, 8.0f, 36.0f);
    BSplinePoint points[FallInWater::kMaxPathPoints];
    const BXVector3 entry(0.0f, 0.0f, 0.0f);
    const BXVector3 landing(0.0f, 0.0f, 40.0f);
    ASSERT_EQ(FallInWater::BuildPathPoints(entry, landing, kRise, true, points), 3u);
    // BuildPathPoints writes the moved point back to the static member, so a second call would
    // start from z = 30.
    ExpectNear(FallInWater::smvHighestMapPoint, BXVector3(0.0f, 8.0f, 30.0f));
    ExpectNear(points[0].position, entry);
    ExpectNear(points[1].position, BXVector3(0.0f, 8.0f + kRise, 30.0f));
    ExpectNear(points[2].position, landing);
    // The middle tangents are level with their point and reach halfway to the neighbours: 15 lies
    // between 0 and 30, and 35 between 30 and 40.
    ExpectNear(points[1].incoming, BXVector3(0.0f, 8.0f + kRise, 15.0f));
    ExpectNear(points[1].outgoing, BXVector3(0.0f, 8.0f + kRise, 35.0f));
    // The end tangents stand straight above entry and landing at 0.66 of the middle point's
    // height, here 6.6. The hero thus leaves steeply and comes down steeply.
    ExpectNear(points[0].outgoing, BXVector3(0.0f, 0.66f * (8.0f + kRise), 0.0f));
    ExpectNear(points[2].incoming, BXVector3(0.0f, 0.66f * (8.0f + kRise), 40.0f));
}

TEST_F(VantorFallInWaterTest, HighPointsFiveApartMakeThreePointsAndFurtherApartFour)
{
    const BXVector3 entry(0.0f, 0.0f, 0.0f);
    const BXVector3 landing(0.0f, 0.0f, 60.0f);
    struct Case {
        float firstZ;
        uint32_t count;
    };
    // The highest point is at z = 20. From 15 it is exactly 5 away and the two merge into one
    // middle point; from 14.9 it is 5.1 away and both are kept.
    for (const Case& c : {Case{15.0f, 3u}, Case{14.9f, 4u}}) {
        SCOPED_TRACE(c.firstZ);
        FallInWater::smvFirstHighPoint = BXVector3(0.0f, 10.0f, c.firstZ);
        FallInWater::smvHighestMapPoint = BXVector3(0.0f, 10.0f, 20.0f);
        BSplinePoint points[FallInWater::kMaxPathPoints];
        ASSERT_EQ(FallInWater::BuildPathPoints(entry, landing, kRise, true, points), c.count);
        ExpectNear(points[c.count - 1].position, landing);
        if (c.count == 4) {
            ExpectNear(points[1].position, BXVector3(0.0f, 10.0f + kRise, c.firstZ));
            ExpectNear(points[2].position, BXVector3(0.0f, 10.0f + kRise, 20.0f));
        }
    }
}

TEST_F(VantorFallInWaterTest, WithoutAUsableWalkThePathRisesOverTheMidpoint)
{
    FallInWater::smvFirstHighPoint = BXVector3::sInvalid;
    // This high point must have no effect, because the call below says that the walk can't be
    // used.
    FallInWater::smvHighestMapPoint = BXVector3(0.0f, 30.0f, 5.0f);
    BSplinePoint points[FallInWater::kMaxPathPoints];
    const BXVector3 entry(0.0f, 3.0f, 0.0f);
    const BXVector3 landing(0.0f, 3.0f, 40.0f);
    ASSERT_EQ(FallInWater::BuildPathPoints(entry, landing, kRise, false, points), 3u);
    // The middle point lies halfway along z, and its height is the midpoint's 3 plus a fixed 5
    // plus the rise of 2, so 10.
    ExpectNear(points[1].position, BXVector3(0.0f, 3.0f + 5.0f + kRise, 20.0f));
}

TEST_F(VantorFallInWaterTest, WalkRecordsTheFirstCellSixMetresOffAndTheHighestCell)
{
    FallInWater::smvInWaterInitalPos = BXVector3(0.0f, 1.0f, 0.0f);
    FallInWater::smvFirstHighPoint = BXVector3::sInvalid;
    FallInWater::smvHighestMapPoint = BXVector3::sInvalid;
    // The cell at height 7 is exactly 6 above the entry height of 1 and is not taken as the first
    // high point, while 7.5 is. The last cell, at 4, shows that the highest point of 12 isn't
    // overwritten by a lower one.
    for (float height : {2.0f, 7.0f, 7.5f, 12.0f, 4.0f})
        EXPECT_FALSE(FallInWater::ProcessHeightMapGridCell(BXVector3(0.0f, height, height)));
    ExpectNear(FallInWater::smvFirstHighPoint, BXVector3(0.0f, 7.5f, 7.5f));
    ExpectNear(FallInWater::smvHighestMapPoint, BXVector3(0.0f, 12.0f, 12.0f));
}

TEST_F(VantorFallInWaterTest, WithoutAHeightMapTheHeroStillLeavesAlongAPathToTheLanding)
{
    Landing(kLandingName, BXVector3(0.0f, 0.0f, 40.0f));
    Block(0.0f, kLandingName, kNone);
    // The path takes as long as the leap's animation, so this duration is also the one expected
    // from GetPathDuration.
    mWorld.mfAnimDuration = 2.0f;
    Activate();
    FakeHero::Enter(Module(), FallInWater::STATE_OUTOFWATER);
    ASSERT_TRUE(Module().HasPath());
    // With no height map there are no high points, so the path has the entry, a point over the
    // middle at z = 20 and the landing.
    ASSERT_EQ(mWorld.mSplinePoints.size(), 3u);
    EXPECT_NEAR(mWorld.mSplinePoints[1].position.z, 20.0f, 1e-4f);
    EXPECT_EQ(Module().GetPathDuration(), 2.0f);
    EXPECT_EQ(mWorld.mPlays.back().cue, FallInWater::kOwnLayer);
    EXPECT_EQ(mWorld.mPlays.back().resource, FallInWater::kOutOfWaterShort);

    FakeHero::Update(Module(), FallInWater::STATE_OUTOFWATER, 1.0f);
    // The first update covers 1 of 2 seconds, which is half the path. This one would run to 6
    // seconds, so the progress is held at 0.9999, just short of the spline's end.
    FakeHero::Update(Module(), FallInWater::STATE_OUTOFWATER, 5.0f);
    ASSERT_EQ(mWorld.mDistances.size(), 2u);
    // The expected length is the sum of the straight lines between the path points, not the length
    // of a curve through them.
    float length = 0.0f;
    for (size_t i = 1; i < mWorld.mSplinePoints.size(); ++i)
        length += std::sqrt((BXVector3(mWorld.mSplinePoints[i].position) -
                             BXVector3(mWorld.mSplinePoints[i - 1].position))
                                .SquaredLength());
    EXPECT_NEAR(mWorld.mDistances[0], 0.5f * length, 1e-3f);
    EXPECT_NEAR(mWorld.mDistances[1], 0.9999f * length, 1e-3f);
}

// The end names the cue that was played; the clip it played (another
// resource) is not what the module waits for.
TEST_F(VantorFallInWaterTest, EndOfTheLeapLandsWithoutAHeightMapAndTheOutroEndHandsBackToGroundMove)
{
    constexpr ResourceHandle kClip = 0x0C11;
    AnimCueEnd_MsgData end;
    // The leap is named here as the ended animation while the cue is left unset, so the message
    // must be ignored.
    end.muiEndedAnim = FallInWater::kOutOfWaterFar;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 0u);

    end.muiCue = FallInWater::kOutOfWaterFar;
    end.muiEndedAnim = kClip;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(NextState(), FallInWater::STATE_OUTRO);

    // The outro's end is what closes the module: ground move becomes next in the main slot.
    end.muiCue = FallInWater::kOutroShort;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());

    // The end of the intro is left unhandled, so it answers 0 and changes nothing.
    end.muiCue = FallInWater::kIntro;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 0u);
}

TEST_F(VantorFallInWaterTest, OutroWaitsForItsEventBeforeWalkingItsChecks)
{
    // Entering the outro leaves the permission to end off until the animation event arrives.
    FakeHero::Enter(Module(), FallInWater::STATE_OUTRO);
    EXPECT_FALSE(Module().GetOutroMayEnd());
    AnimEvent_MsgData event{};
    event.muiId = FallInWater::kEventOutroMayEnd;
    EXPECT_EQ(Module().HandleAnimEvent(&event), 1u);
    EXPECT_TRUE(Module().GetOutroMayEnd());
    // The payload is a single byte, and a nonzero value asks for the camera to be released.
    uint8_t release = 1;
    EXPECT_EQ(Module().HandleMessage(FallInWater::kMsgReleaseCamera, &release), 1u);
    EXPECT_TRUE(Module().GetReleaseCamera());
}

} // namespace

namespace {

// The intro time comes from the block, so without a block the module goes straight to the leap.
// The landing still comes from the mesh, 20 metres away and lowered to the ground.
TEST_F(VantorFallInWaterTest, MissingBlockStillLandsOnTheNavigationMeshWithoutAnIntro)
{
    Ground(false);
    Mesh({{BXVector3(0.0f, 2.0f, 20.0f), {kNone, kNone, kNone}}}, 0);
    Activate();
    ExpectNear(Module().GetLandingPos(), BXVector3(0.0f, 0.0f, 20.0f));
    EXPECT_EQ(NextState(), FallInWater::STATE_OUTOFWATER);
    // No next module is set, which tells this case from the one without a mesh, where the fall
    // takes over.
    EXPECT_EQ(mHero.NextMain(), nullptr);
    FakeHero::Enter(Module(), FallInWater::STATE_OUTOFWATER);
    EXPECT_TRUE(Module().HasPath());
}

} // namespace

} // namespace VantorFallInWaterTest_cpp
