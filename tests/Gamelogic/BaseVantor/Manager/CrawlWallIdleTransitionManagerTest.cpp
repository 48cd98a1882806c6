/*
 * Checks the list of crawl-to-wall transition objects and the search over it. Objects post a
 * message when they register or unregister, and the manager changes a static list when the queue
 * is flushed, so the tests make the manager first, then the objects, and call FlushAll before they
 * search. The search walks the list in its order and returns the first object in range. Because
 * the list is static, it can outlive both the manager and the objects it names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/BaseVantor/Object/CrawlWallIdleTransition.h"
#include "TraversalLevelFixture.h"

namespace CrawlWallIdleTransitionManagerTest_cpp {

namespace {

constexpr GameObjHandle kNone = kNoGameObjHandle;

class CrawlWallIdleTransitionManagerTest : public TraversalLevelFixture {
protected:
    GOGameObj* Point(const BXVector3& pos) { return Make("CrawlWallIdleTransition", GAMEOBJ_BASE, pos); }

    static void Post(GOGameObj* manager, uint32_t id, GameObjHandle obj) { Send(manager, id, &obj); }
};

TEST_F(CrawlWallIdleTransitionManagerTest, ManagerTakesWordTenAndSwitchesItsObjectOff)
{
    GOGameObj* manager = Game("CrawlWallIdleTransitionManager");
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CRAWLTOWALLIDLE], manager->GetHandle());
    EXPECT_FALSE(GLAPIGameObj::IsActive(manager->GetHandle(), nullptr));
    GOGameObj* second = Game("CrawlWallIdleTransitionManager");
    // The second manager never got the slot, so its Terminate must leave the first one's handle
    // there. The slot is emptied when the manager that holds it terminates.
    Instance(second)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CRAWLTOWALLIDLE], manager->GetHandle());
    Instance(manager)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CRAWLTOWALLIDLE], kNone);
}

// The first qualifying in list order wins, not the nearest; a removal moves
// the last entry into the freed place, which changes that order.
TEST_F(CrawlWallIdleTransitionManagerTest, FirstListedWinsAndRemovalReorders)
{
    Game("CrawlWallIdleTransitionManager");
    GOGameObj* first = Point(BXVector3(3, 0, 0));
    GOGameObj* second = Point(BXVector3(1, 0, 0));
    GOGameObj* third = Point(BXVector3(2, 0, 0));
    FlushAll();
    BXVector3 nearest;
    // All three points lie within 4 of the origin. The one at distance 3 wins over those at 1 and
    // 2 because it was registered first.
    EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(), nullptr, 4.0f, 0, &nearest), first->GetHandle());
    EXPECT_EQ(nearest.x, 3.0f);

    Action(first, BaseLogic::kActionDeactivate);
    FlushAll();
    EXPECT_EQ(Listed(CrawlWallIdleTransitionManager::smhObjs),
              (std::vector<GameObjHandle>{third->GetHandle(), second->GetHandle()}));
    EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(), nullptr, 4.0f, 0, nullptr), third->GetHandle());
}

// A point object counts only by its position; a spline object by its
// nearest point, even when its sphere reaches the search.
TEST_F(CrawlWallIdleTransitionManagerTest, PointByPositionSplineByNearestPoint)
{
    Game("CrawlWallIdleTransitionManager");
    const GameObjHandle point = Point(BXVector3(10, 0, 2))->GetHandle();
    const GameObjHandle spline =
        Spline("CrawlWallIdleTransition", {BXVector3(-4, 0, 4), BXVector3(0, 0, 1.5f), BXVector3(4, 0, 4)})
            ->GetHandle();
    FlushAll();
    struct Case {
        BXVector3 pos;
        float radius;
        GameObjHandle expected;
        float nearestZ;
    };
    // The radius is inclusive: a point 2 away is found with 2.0 but not with 1.99. The spline's
    // nearest point has z 1.5, which is 1.9 from z -0.4 and 2.0 from z -0.5, so just the first of
    // these is within 1.9.
    const Case cases[] = {
        {BXVector3(10, 0, 0), 2.0f, point, 2.0f},
        {BXVector3(10, 0, 0), 1.99f, kNone, 0.0f},
        {BXVector3(0, 0, -0.4f), 1.9f, spline, 1.5f},
        {BXVector3(0, 0, -0.5f), 1.9f, kNone, 0.0f},
    };
    for (const Case& c : cases) {
        // Filled with 9 beforehand, so the check can tell that a search without a result leaves
        // the output alone.
        BXVector3 nearest(9, 9, 9);
        EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(c.pos, nullptr, c.radius, 0, &nearest), c.expected);
        EXPECT_NEAR(nearest.z, c.expected != kNone ? c.nearestZ : 9.0f, 1e-5f);
    }
}

TEST_F(CrawlWallIdleTransitionManagerTest, RegistrationPostsOnChangesAndTheListHoldsThirtyTwo)
{
    // Marks itself as registered although no manager exists to list it. A manager made later does
    // not pick it up, so the list starts empty.
    GOGameObj* lost = Point(BXVector3());
    EXPECT_TRUE(As<CrawlWallIdleTransition>(lost)->IsRegistered());
    FlushAll();
    GOGameObj* manager = Game("CrawlWallIdleTransitionManager");
    EXPECT_TRUE(CrawlWallIdleTransitionManager::smhObjs.IsEmpty());

    GOGameObj* object = Point(BXVector3());
    // The object registered when it was made, so neither this notice nor the activation may post
    // again. The two notices to switch off likewise produce one post.
    Notify(object, true);
    Action(object, BaseLogic::kActionActivate);
    EXPECT_EQ(PostsOf(CrawlWallIdleTransitionManager::kMsgRegisterObj), 1u);
    Notify(object, false);
    Notify(object, false);
    EXPECT_EQ(PostsOf(CrawlWallIdleTransitionManager::kMsgUnregisterObj), 1u);
    EXPECT_EQ(Action(object, 0x1234), 0u);
    FlushAll();
    EXPECT_TRUE(CrawlWallIdleTransitionManager::smhObjs.IsEmpty());

    // Sends handles 1 to 33 straight to the manager; they need not belong to real objects. The
    // last is dropped, which leaves 32 in the final place.
    for (GameObjHandle h = 1; h <= CrawlWallIdleTransitionManager::kuiMaxObjs + 1; ++h)
        Post(manager, CrawlWallIdleTransitionManager::kMsgRegisterObj, h);
    EXPECT_EQ(CrawlWallIdleTransitionManager::smhObjs.GetCount(), CrawlWallIdleTransitionManager::kuiMaxObjs);
    EXPECT_EQ(CrawlWallIdleTransitionManager::smhObjs[CrawlWallIdleTransitionManager::kuiMaxObjs - 1],
              CrawlWallIdleTransitionManager::kuiMaxObjs);
}

// An object that goes after its manager leaves a stale entry; GetObj skips
// it instead of finding it at the origin.
TEST_F(CrawlWallIdleTransitionManagerTest, DestroyedObjectIsNeverReturned)
{
    GOGameObj* manager = Game("CrawlWallIdleTransitionManager");
    GOGameObj* gone = Point(BXVector3(0.5f, 0, 0));
    GOGameObj* kept = Point(BXVector3(3, 0, 0));
    FlushAll();
    // Terminating the manager first means that the unregistering of the destroyed object reaches
    // nobody, and its entry stays in the list.
    Instance(manager)->Terminate();
    Destroy(gone);
    FlushAll();
    ASSERT_EQ(CrawlWallIdleTransitionManager::smhObjs.GetCount(), 2u);
    // The origin itself is searched: a stale handle whose position came back as zero would be
    // found here by mistake.
    EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(), nullptr, 1.0f, 0, nullptr), kNone);
    EXPECT_EQ(CrawlWallIdleTransitionManager::GetObj(BXVector3(), nullptr, 4.0f, 0, nullptr), kept->GetHandle());
}

} // namespace

} // namespace CrawlWallIdleTransitionManagerTest_cpp
