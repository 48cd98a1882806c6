// The hero in his fourth fixture course (the ROM herocourse4, written with
// the sample ROM), one run per input script of tests/Integration/input:
// - HeroCourse4Fall: off the high deck he falls and lands hard; further on,
//   indoors, he falls into the pit and its forced zone turns the fall into
//   an aerial fall;
// - HeroCourse4Leap: at full stick toward the deck's edge, facing a pillar
//   that accepts guided landings, he leaps onto it;
// - HeroCourse4Rail: at full stick toward the low rail on the deck, he
//   avoids it.
// Each script pushes the stick once and holds it to the end: a release can
// reach the game a frame apart from run to run, which would move the trace.
// Each run is compared with its golden trace (every kTraceEvery frames; see
// HeroTraceTest.h) and, whatever the golden file says, the scenario is
// checked from every frame: the modules he went through, where, and what
// the level's objects saw.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleGuidedLanding.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "HeroTraceTest.h"

namespace SampleHeroCourse4Test_cpp {

namespace {

using namespace samplehero::course4;

constexpr int64_t kTraceEvery = 10;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
// A hero standing on a surface is within this of its height.
constexpr float kStanding = 0.1f;
// A landing is taken within a step's fall of the ground.
constexpr float kLanding = 0.5f;
// The guided landing ends this close to the pillar's top.
constexpr float kOnTarget = 0.5f;

// One presented frame: the hero, the player context, and what the level saw.
struct Frame {
    herotrace::Row row;
    uint32_t context = 0;
    uint32_t arrivals = 0;
};

class SampleHeroCourse4Test : public HeroTraceTest {
protected:
    std::string RomDir() const override { return GAME_HERO_COURSE4_DIR; }

    void SetUp() override
    {
        mSavedContext = PlayerData::smPlayerInfo.muiPlayerContext;
        mSavedHeroPos = PlayerData::smHeroPos;
        SampleGuidedLanding::smuiArrivals = 0;
        HeroTraceTest::SetUp();
    }

    // The course's logic changes the shared player data; the next run in
    // this process starts from what it was.
    void TearDown() override
    {
        HeroTraceTest::TearDown();
        PlayerData::smPlayerInfo.muiPlayerContext = mSavedContext;
        PlayerData::smHeroPos = mSavedHeroPos;
    }

    void OnFrame(int64_t frame) override
    {
        Frame each;
        each.row.frame = frame;
        Take(each.row);
        each.context = PlayerData::smPlayerInfo.muiPlayerContext;
        each.arrivals = SampleGuidedLanding::smuiArrivals;
        mFrames.push_back(each);
        if (frame > 0 && frame % kTraceEvery == 0 && frame < static_cast<int64_t>(Frames()))
            mTrace += herotrace::Text(each.row);
    }

    void RunAndCompare(const std::string& name)
    {
        ASSERT_TRUE(RunEngine());
        ASSERT_FALSE(mFrames.empty());
        ExpectGolden(mTrace, "golden/SampleHeroCourse4" + name + ".txt", "SampleHeroCourse4" + name + ".actual.txt",
                     kTolerance);
    }

    // The first frame at or after `from` whose main module is `module`;
    // null when none.
    const Frame* FirstIn(uint32_t module, size_t from = 0) const
    {
        for (size_t i = from; i < mFrames.size(); ++i)
            if (mFrames[i].row.module == module)
                return &mFrames[i];
        return nullptr;
    }

    size_t IndexOf(const Frame* frame) const { return static_cast<size_t>(frame - mFrames.data()); }

    // The first frame after `from` whose main module is no longer `module`.
    const Frame* FirstAfter(uint32_t module, const Frame* from) const
    {
        for (size_t i = IndexOf(from); i < mFrames.size(); ++i)
            if (mFrames[i].row.module != module)
                return &mFrames[i];
        return nullptr;
    }

    std::set<uint32_t> Modules() const
    {
        std::set<uint32_t> seen;
        for (const Frame& frame : mFrames)
            seen.insert(frame.row.module);
        return seen;
    }

    std::string Trace() const
    {
        std::string all;
        for (const Frame& frame : mFrames)
            all += herotrace::Text(frame.row);
        return all;
    }

    std::vector<Frame> mFrames;
    std::string mTrace;
    uint32_t mSavedContext = 0;
    BXMatrix4 mSavedHeroPos;
};

class SampleHeroCourse4FallTest : public SampleHeroCourse4Test {
protected:
    unsigned Frames() const override { return 300; }
    std::string Script() const override { return "input/HeroCourse4Fall.txt"; }
};

class SampleHeroCourse4LeapTest : public SampleHeroCourse4Test {
protected:
    unsigned Frames() const override { return 240; }
    std::string Script() const override { return "input/HeroCourse4Leap.txt"; }
};

class SampleHeroCourse4RailTest : public SampleHeroCourse4Test {
protected:
    unsigned Frames() const override { return 300; }
    std::string Script() const override { return "input/HeroCourse4Rail.txt"; }
};

TEST_F(SampleHeroCourse4FallTest, AHighDropLandsHardAndTheForcedZoneTurnsThePitFallIntoAnAerialFall)
{
    RunAndCompare("Fall");
    const std::string all = Trace();
    // Off the deck: the fall module, then a landing on the floor, outdoors
    // (a landing out of a fall is a hard one).
    const Frame* fall = FirstIn(Vantor::VNMODULE_FALL);
    ASSERT_NE(fall, nullptr) << all;
    EXPECT_GT(fall->row.at.z, kDeck.maxZ - 1.0f);
    EXPECT_EQ(fall->context, kOutdoorContext);
    const Frame* landed = FirstAfter(Vantor::VNMODULE_FALL, fall);
    ASSERT_NE(landed, nullptr) << all;
    EXPECT_EQ(landed->row.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_NEAR(landed->row.at.y, samplehero::kFloorY, kLanding);
    EXPECT_LT(landed->row.at.z, kPitMinZ);
    // Over the pit's rim, indoors: an ordinary fall first (the rim is
    // outside the forced zone), then the aerial fall inside the zone.
    const Frame* pitFall = FirstIn(Vantor::VNMODULE_FALL, IndexOf(landed));
    ASSERT_NE(pitFall, nullptr) << all;
    EXPECT_EQ(pitFall->context, kIndoorContext);
    EXPECT_GT(pitFall->row.at.z, kPitMinZ - 1.0f);
    const Frame* aerial = FirstIn(Vantor::VNMODULE_AERIALFALL, IndexOf(pitFall));
    ASSERT_NE(aerial, nullptr) << all;
    EXPECT_EQ(FirstIn(Vantor::VNMODULE_AERIALFALL), aerial) << "no aerial fall before the pit";
    EXPECT_LT(aerial->row.at.y, kForcedZone.base + kForcedZone.height);
    EXPECT_GT(aerial->row.at.y, kForcedZone.base);
    EXPECT_GT(aerial->row.at.z, kPitMinZ);
    EXPECT_LT(aerial->row.at.z, kPitMaxZ);
    // He ends on the pit's bottom, on his feet.
    const Frame& end = mFrames.back();
    EXPECT_NEAR(end.row.at.y, kPitBottom, kStanding) << all;
    EXPECT_EQ(end.row.module, Vantor::VNMODULE_GROUNDMOVE);
}

TEST_F(SampleHeroCourse4LeapTest, AFullPushTowardTheDeckEdgeLeapsOntoThePillar)
{
    RunAndCompare("Leap");
    const std::string all = Trace();
    const Frame* leap = FirstIn(Vantor::VNMODULE_GUIDEDJUMP);
    ASSERT_NE(leap, nullptr) << all;
    EXPECT_EQ(leap->context, kOutdoorContext);
    EXPECT_NEAR(leap->row.at.y, kDeck.top, kStanding);
    EXPECT_EQ(FirstIn(Vantor::VNMODULE_FALL), nullptr) << "he fell off the deck instead";
    const Frame* after = FirstAfter(Vantor::VNMODULE_GUIDEDJUMP, leap);
    ASSERT_NE(after, nullptr) << all;
    EXPECT_EQ(after->arrivals, 1u);
    const float centreX = (kPillar.minX + kPillar.maxX) / 2, centreZ = (kPillar.minZ + kPillar.maxZ) / 2;
    EXPECT_NEAR(after->row.at.x, centreX, kOnTarget);
    EXPECT_NEAR(after->row.at.y, kPillar.top, kOnTarget);
    EXPECT_NEAR(after->row.at.z, centreZ, kOnTarget);
    // The stick still pushed, he runs on to the pillar's wall and stays on
    // the pillar.
    const Frame& end = mFrames.back();
    EXPECT_EQ(end.row.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_NEAR(end.row.at.y, kPillar.top, kStanding) << all;
    EXPECT_GT(end.row.at.x, kPillar.minX);
}

TEST_F(SampleHeroCourse4RailTest, AFullPushTowardTheRailAvoidsIt)
{
    RunAndCompare("Rail");
    const std::string all = Trace();
    const Frame* avoid = FirstIn(Vantor::VNMODULE_OBSTACLEAVOIDANCE);
    ASSERT_NE(avoid, nullptr) << all;
    // Within the detection distance before the rail, on the deck.
    EXPECT_LT(avoid->row.at.x, kRail.minX);
    EXPECT_GT(avoid->row.at.x, kRail.minX - 3.0f);
    EXPECT_NEAR(avoid->row.at.y, kDeck.top, kStanding);
    // He never runs into the rail nor off the deck. The stand-in clips
    // carry no root motion, so the avoidance does not carry him over: while
    // the stick stays pushed it chains avoidance after avoidance.
    for (const Frame& frame : mFrames)
        ASSERT_LT(frame.row.at.x, kRail.minX) << all;
    EXPECT_EQ(FirstIn(Vantor::VNMODULE_FALL), nullptr) << all;
    const Frame& end = mFrames.back();
    EXPECT_EQ(end.row.module, Vantor::VNMODULE_OBSTACLEAVOIDANCE);
    EXPECT_NEAR(end.row.at.y, kDeck.top, kStanding);
}

} // namespace

} // namespace SampleHeroCourse4Test_cpp
