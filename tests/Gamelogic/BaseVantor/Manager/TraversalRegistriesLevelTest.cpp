// A level with the traversal registries: both managers, three ledges, two
// crawl-to-wall-idle transitions (a spline and a point) and four swing
// zones (two forced), all built by class name. A script of activations,
// notices and destructions runs; after each frame's flushes the hero's
// queries are asked from a table.
#include <gtest/gtest.h>

#include <vector>

#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "TraversalLevelFixture.h"

namespace TraversalRegistriesLevelTest_cpp {

namespace {

constexpr GameObjHandle kNone = kNoGameObjHandle;
constexpr float kLedgeRadius = 0.5f;
constexpr float kMagnetRadius = 4.0f;

class TraversalRegistriesLevelTest : public TraversalLevelFixture {
protected:
    void SetUp() override
    {
        TraversalLevelFixture::SetUp();
        Game("LedgeRunManager");
        Game("CrawlWallIdleTransitionManager");
        mpLedges[0] = Spline("LedgeRunSpline", {BXVector3(0, 2, 0), BXVector3(10, 2, 0)});
        mpLedges[1] = Spline("LedgeRunSpline", {BXVector3(0, 2, 0.8f), BXVector3(10, 2, 0.8f)});
        mpLedges[2] = Spline("LedgeRunSpline", {BXVector3(20, 5, 0), BXVector3(30, 5, 0)});
        mpTransitions[0] = Spline("CrawlWallIdleTransition", {BXVector3(0, 0, 5), BXVector3(0, 4, 5)});
        mpTransitions[1] = Make("CrawlWallIdleTransition", GAMEOBJ_BASE, BXVector3(2, 1, 5));
        mpZones[0] = Zone({BXVector3(0, 0, 0), BXVector3(10, 10, 10)}, false);
        mpZones[1] = Zone({BXVector3(20, 0, 0), BXVector3(30, 10, 10)}, false);
        mpZones[2] = Zone({BXVector3(5, 0, 0), BXVector3(25, 10, 10)}, true);
        mpZones[3] = Zone({BXVector3(-10, 0, 0), BXVector3(-5, 10, 10)}, true);
        FlushAll();
    }

    GameObjHandle Ledge(int i) const { return mpLedges[i]->GetHandle(); }
    GameObjHandle Transition(int i) const { return mpTransitions[i]->GetHandle(); }

    // The ledge near the hero between the first two ledges, the ledge run
    // on the far one, and the wall-idle magnet from two places.
    void ExpectQueries(GameObjHandle between, GameObjHandle farLedge, GameObjHandle magnetLow,
                       GameObjHandle magnetAtPoint, const char* step)
    {
        EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(5, 2, 0.5f), nullptr, kLedgeRadius, 0, nullptr, nullptr, nullptr,
                                             kNone),
                  between)
            << step;
        EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(25, 5, 0.2f), nullptr, kLedgeRadius,
                                             LedgeRunManager::kFlagRejectAbove, nullptr, nullptr, nullptr, kNone),
                  farLedge)
            << step;
        EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(1, 0, 5), nullptr, kMagnetRadius, 0, nullptr),
                  magnetLow)
            << step;
        EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(2, 1, 8.5f), nullptr, kMagnetRadius, 0, nullptr),
                  magnetAtPoint)
            << step;
    }

    struct ZoneAnswer {
        BXVector3 point;
        bool permitted;
        bool forced;
    };
    void ExpectZones(const std::vector<ZoneAnswer>& answers, const char* step)
    {
        for (const ZoneAnswer& a : answers) {
            EXPECT_EQ(SwingControlZone::IsSwingPermitted(&a.point), a.permitted) << step << " at x " << a.point.x;
            EXPECT_EQ(SwingControlZone::IsInForcedZone(&a.point), a.forced) << step << " at x " << a.point.x;
        }
    }

    GOGameObj* mpLedges[3] = {};
    GOGameObj* mpTransitions[2] = {};
    GOGameObj* mpZones[4] = {};
};

TEST_F(TraversalRegistriesLevelTest, ScriptedLevel)
{
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{Ledge(0), Ledge(1), Ledge(2)}));
    ExpectQueries(Ledge(1), Ledge(2), Transition(0), Transition(1), "loaded");
    ExpectZones({{BXVector3(2, 1, 1), false, false},
                 {BXVector3(7, 1, 1), false, true},
                 {BXVector3(15, 1, 1), true, true},
                 {BXVector3(-7, 1, 1), true, true},
                 {BXVector3(40, 1, 1), true, false}},
                "loaded");

    // The nearer ledge and the spline transition are switched off by
    // script; the far ledge leaves range.
    Action(mpLedges[1], BaseLogic::kActionDeactivate);
    Action(mpTransitions[0], BaseLogic::kActionDeactivate);
    Notify(mpLedges[2], false);
    GLAPIGameObj::Activate(mpZones[0]->GetHandle(), nullptr, 0);
    FlushAll();
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), std::vector<GameObjHandle>{Ledge(0)});
    ExpectQueries(Ledge(0), kNone, Transition(1), Transition(1), "switched off");
    ExpectZones({{BXVector3(2, 1, 1), true, false}, {BXVector3(7, 1, 1), true, true}}, "switched off");

    // Back on, in a new order; the point transition is destroyed.
    Notify(mpLedges[2], true);
    Action(mpLedges[1], BaseLogic::kActionActivate);
    Action(mpTransitions[0], BaseLogic::kActionActivate);
    Instance(mpTransitions[1])->Terminate();
    FlushAll();
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{Ledge(0), Ledge(2), Ledge(1)}));
    EXPECT_EQ(Listed(CrawlWallIdleTransitionManager::smhObjs), std::vector<GameObjHandle>{Transition(0)});
    ExpectQueries(Ledge(1), Ledge(2), Transition(0), kNone, "back on");

    // The first ledge goes: the last one takes its place.
    Instance(mpLedges[0])->Terminate();
    Instance(mpZones[2])->Terminate();
    FlushAll();
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{Ledge(1), Ledge(2)}));
    ExpectZones({{BXVector3(7, 1, 1), true, false}, {BXVector3(22, 1, 1), false, false}}, "destroyed");
}

} // namespace

} // namespace TraversalRegistriesLevelTest_cpp
