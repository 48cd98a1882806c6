// The Saurian's leap grab in the fight rig, with the world's rays answered
// from a script: the surface classes, a leap that starts close enough to
// decide at once, misses onto a wall and then the ground (with the positions
// and states of each step as one trace), a ray that meets nothing, the grab
// on a wall, and the armed immobilised move turning a leap's end into
// event 20. The boss's animations have no length here, so every move ends
// on its first step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianLeapGrab.h"
#include "LeapGrabScript.h"
#include "SaurianRig.h"

namespace SaurianLeapGrabTest_cpp {

namespace {

using namespace saurianrig;
using namespace leapgrabscript;
using L = SaurianLeapGrab;

class SaurianLeapGrabTest : public SaurianRig {
protected:
    void SetUp() override
    {
        SaurianRig::SetUp();
        mpRays = std::make_unique<ScriptedRays>();
    }
    void TearDown() override
    {
        mpRays.reset();
        PlayerData::smuiHeroStateFlags = 0;
        SaurianRig::TearDown();
    }
    std::vector<ScriptedHit>& sHits = ScriptedRays::Hits();
    std::vector<PSRayIntersectionIn>& sRays = ScriptedRays::Rays();

    static void Put(GameObjHandle object, const BXVector3& pos)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }
    static BXVector3 PosOf(GameObjHandle object)
    {
        BUVector3 pos;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return BXVector3(pos);
    }
    static std::string Where(const char* who, const BXVector3& pos)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f", who, pos.x, pos.y, pos.z);
        return line;
    }

    // The leap grab switched on by the event, its first state entered.
    L& Start(GOGameObj* object)
    {
        L& leap = Boss(object).mLeapGrab;
        Run(object, [&](RecordingSaurian&) {
            LogicModuleEnabled_MsgData enabled{nullptr};
            leap.Activate(enabled);
        });
        return leap;
    }
    bool Step(GOGameObj* object, L& leap)
    {
        return StepLeap(
            leap, [&](auto fn) { Run(object, [&](RecordingSaurian&) { fn(); }); }, kFrame);
    }

    std::unique_ptr<ScriptedRays> mpRays;
};

TEST(SaurianLeapGrabRules, NormalHeightsPartWallGroundAndCeiling)
{
    struct Case {
        float y;
        L::Surface_e surface;
    } const cases[] = {{-0.78f, L::SURFACE_CEILING}, {-0.77f, L::SURFACE_WALL},  {0.0f, L::SURFACE_WALL},
                       {0.6f, L::SURFACE_WALL},      {0.61f, L::SURFACE_GROUND}, {1.0f, L::SURFACE_GROUND}};
    for (const Case& c : cases)
        EXPECT_EQ(L::Classify(c.y), c.surface) << c.y;
}

TEST_F(SaurianLeapGrabTest, MissesOntoAWallLeapAgainUntilTheGround)
{
    GOGameObj* object = Ready();
    Put(mpArena->GetHandle(), {0.0f, 0.0f, 10.0f}); // not crawling: the leap aims at the arena centre
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    sHits = {{{0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -1.0f}}, {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    Boss(object).muiCurrentEvent = S::kEventLeapGrab;
    L& leap = Start(object);
    std::vector<std::string> trace;
    for (int i = 0; i < 4 && Step(object, leap); ++i)
        trace.push_back(std::to_string(leap.GetCurrentState(0)) + " " + Where("at", PosOf(object->GetHandle())) +
                        (leap.HasLandedOnGround() ? " landed" : ""));
    const std::vector<std::string> golden = {
        "0 at 0.00 0.00 7.50",  // stops 2.5 short of the target
        "1 at 0.00 0.00 20.00", // the miss: onto a wall 10 behind the target
        "0 at 0.00 0.00 12.50", // leaps again from the wall, 2.5 short
        "1 at 0.00 0.00 0.00 landed",
    };
    EXPECT_EQ(trace, golden);
    ASSERT_EQ(sRays.size(), 2u);
    EXPECT_NEAR(sRays[0].rayVector.z, L::kfMissRay, 1e-4f);
    EXPECT_NEAR(sRays[1].rayVector.z, -L::kfMissRay, 1e-4f);
    EXPECT_EQ(sRays[0].ignoredObject, object->GetHandle());
    // The ground landing ended the event.
    EXPECT_NE(Boss(object).muiCurrentEvent, static_cast<uint8_t>(S::kEventLeapGrab));
}

TEST_F(SaurianLeapGrabTest, ARayThatMeetsNothingEndsAtItsEndWithTheIdentityFrame)
{
    GOGameObj* object = Ready();
    Put(mpArena->GetHandle(), {0.0f, 0.0f, 10.0f});
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    L& leap = Start(object);
    Step(object, leap); // the leap
    Step(object, leap); // the miss: nothing behind
    EXPECT_EQ(leap.GetCurrentState(0), static_cast<uint32_t>(L::STATE_MOVE_OUT));
    EXPECT_NEAR(leap.GetStart().z, 60.0f, 1e-4f);
    EXPECT_EQ(leap.GetMoveOri().GetAt().z, 1.0f);
    EXPECT_FALSE(leap.HasLandedOnGround());
    // Not on the ground: it leaps again.
    EXPECT_EQ(leap.GetNextState(0), static_cast<uint32_t>(L::STATE_MOVE_IN));
}

TEST_F(SaurianLeapGrabTest, ALeapStartingCloseDecidesAtOnceWithoutMoving)
{
    GOGameObj* object = Ready();
    Put(mpArena->GetHandle(), {0.0f, 0.0f, 2.55f});
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    L& leap = Start(object);
    Step(object, leap);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, 0.0f, 1e-5f);
    EXPECT_EQ(leap.GetNextState(0), static_cast<uint32_t>(L::STATE_MOVE_OUT));
}

TEST_F(SaurianLeapGrabTest, ACrawlingHeroIsGrabbedAndBothShareThePoint)
{
    GOGameObj* object = Ready();
    // The hero crawls at the origin (his first bone is there).
    PlayerData::smuiHeroStateFlags = S::kHeroOnCrawlSurface;
    Put(Hero(), {0.0f, 0.0f, 0.0f});
    Put(object->GetHandle(), {0.0f, 0.0f, -10.0f});
    sHits = {{{0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}}};
    Boss(object).muiCurrentEvent = S::kEventLeapGrab;
    L& leap = Start(object);
    TakeLogicLog();
    Step(object, leap);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, -2.5f, 1e-5f);
    EXPECT_EQ(leap.GetNextState(0), static_cast<uint32_t>(L::STATE_MOVE_TO_GRAB));
    Step(object, leap);
    // The grab faces out of the wall and ends where the hero stands.
    EXPECT_NEAR(leap.GetMoveOri().GetAt().z, -1.0f, 1e-5f);
    EXPECT_NEAR(leap.GetStart().z, 3.0f, 1e-5f);
    EXPECT_NEAR(sRays.back().rayVector.z, L::kfGrabRay, 1e-4f);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, 0.0f, 1e-5f);
    EXPECT_NEAR(PosOf(Hero()).z, 0.0f, 1e-5f);
    const std::vector<std::string> log = TakeLogicLog();
    const auto has = [&](uint32_t id) {
        return std::find(log.begin(), log.end(), "Message hero " + std::to_string(id)) != log.end();
    };
    EXPECT_TRUE(has(Vantor::kMsgHandModule));
    EXPECT_TRUE(has(VantorWebRushSelector::kMsgForbid));
    EXPECT_NE(Boss(object).muiCurrentEvent, static_cast<uint8_t>(S::kEventLeapGrab));
}

TEST_F(SaurianLeapGrabTest, EachGrabSurfaceHasItsFacingAnimationsAndChannel)
{
    GOGameObj* object = Ready();
    PlayerData::smuiHeroStateFlags = S::kHeroOnCrawlSurface;
    Put(Hero(), {0.0f, 0.0f, 0.0f});
    const S& boss = Boss(object);
    // Each case leaps afresh from (0, 0, -10), along +z at the hero.
    const auto leapAgain = [&]() -> L& {
        Put(object->GetHandle(), {0.0f, 0.0f, -10.0f});
        L& leap = Start(object);
        Step(object, leap);
        return leap;
    };
    struct Case {
        const char* name;
        BXVector3 normal;
        float atZ;
        bool landed;
        uint32_t bossEntry, heroEntry;
        bool channel;
    } const cases[] = {
        {"wall: facing out of it", {0.0f, 0.0f, -1.0f}, -1.0f, false, L::kAnimGrabWall, L::kAnimHeroGrabWall, true},
        {"ground: facing back", {0.0f, 1.0f, 0.0f}, -1.0f, true, L::kAnimGrabGround, L::kAnimHeroGrabGround, false},
        {"ceiling: facing on", {0.0f, -1.0f, 0.0f}, 1.0f, false, L::kAnimGrabCeiling, L::kAnimHeroGrabCeiling, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L& leap = leapAgain();
        sHits = {{{0.0f, 0.0f, 3.0f}, c.normal}};
        L::StartAnims anims{};
        Run(object, [&](RecordingSaurian&) { anims = leap.DetectStartGrab(); });
        EXPECT_NEAR(leap.GetMoveOri().GetAt().z, c.atZ, 1e-5f);
        EXPECT_NEAR(leap.GetMoveOri().GetUp().y, 1.0f, 1e-5f);
        EXPECT_EQ(leap.HasLandedOnGround(), c.landed);
        EXPECT_EQ(anims.mhBoss, boss.GetAnim(c.bossEntry));
        EXPECT_EQ(anims.mhHero, boss.GetAnim(c.heroEntry));
        EXPECT_EQ(anims.mhChannel, c.channel ? boss.GetAnimChannel(L::kAnimGrabWall) : kNoResourceHandle);
    }
    // Nothing behind: the end of the ray, the identity frame, no animations.
    L& leap = leapAgain();
    sHits.clear();
    L::StartAnims none{};
    Run(object, [&](RecordingSaurian&) { none = leap.DetectStartGrab(); });
    EXPECT_NEAR(leap.GetStart().z, L::kfGrabRay, 1e-4f);
    EXPECT_EQ(leap.GetMoveOri().GetRight().x, 1.0f);
    EXPECT_EQ(none.mhBoss, kNoResourceHandle);
    EXPECT_EQ(none.mhHero, kNoResourceHandle);
}

TEST_F(SaurianLeapGrabTest, AnArmedImmobilisedMoveTurnsTheLeapsEndIntoEventTwenty)
{
    GOGameObj* object = Ready();
    Put(mpArena->GetHandle(), {0.0f, 0.0f, 10.0f});
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    uint8_t flags = SaurianNavigationModule::kImmobilizedArmed;
    Run(object, [&](RecordingSaurian& boss) { boss.WatchImmobilizedFlags(&flags); });
    L& leap = Start(object);
    Boss(object).mCaught.clear();
    Step(object, leap);
    EXPECT_EQ(Boss(object).mCaught, std::vector<uint32_t>({20}));
    EXPECT_TRUE(sRays.empty());
}

} // namespace
} // namespace SaurianLeapGrabTest_cpp
