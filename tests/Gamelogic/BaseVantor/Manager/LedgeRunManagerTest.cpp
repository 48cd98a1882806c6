/*
 * Checks the list of ledge splines and the search for the nearest one. Splines register through
 * posted messages that take effect at FlushAll, so a ledge becomes searchable once a manager
 * exists and the queue has been flushed. The search compares the nearest points of the listed
 * splines within a radius, and flags can reject points by height or direction or leave height out
 * of the comparison. The list is static: constructing a manager empties it, while terminating one
 * leaves the entries behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Object/LedgeRunSpline.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "TraversalLevelFixture.h"

namespace LedgeRunManagerTest_cpp {

namespace {

constexpr GameObjHandle kNone = kNoGameObjHandle;

class LedgeRunManagerTest : public TraversalLevelFixture {
protected:
    // A ledge along x at the height and depth.
    GOGameObj* Ledge(float y, float z) { return Spline("LedgeRunSpline", {BXVector3(-5, y, z), BXVector3(5, y, z)}); }

    static void Post(GOGameObj* manager, uint32_t id, GameObjHandle spline) { Send(manager, id, &spline); }
};

TEST_F(LedgeRunManagerTest, ManagerTakesWordOneOnceAndEveryConstructionEmptiesTheList)
{
    GOGameObj* manager = Game("LedgeRunManager");
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_LEDGERUN], manager->GetHandle());
    GOGameObj* ledge = Ledge(2, 0);
    FlushAll();
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), std::vector<GameObjHandle>{ledge->GetHandle()});

    // The second manager does not take the slot, yet its construction still empties the shared
    // list. Ledges that are already registered do not post again by themselves, so they are lost
    // to the search.
    GOGameObj* second = Game("LedgeRunManager");
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_LEDGERUN], manager->GetHandle());
    EXPECT_TRUE(LedgeRunManager::smhSplines.IsEmpty());
    Instance(second)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_LEDGERUN], manager->GetHandle());
    Instance(manager)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_LEDGERUN], kNone);
}

// The filters, the radius boundary, ties and the ignored spline. The two
// ledges at y 2 lie at z 0 and z 1; the third is 0.5 higher at z 3; the
// ramp rises from (10, 0, 0) to (10, 4, 4).
TEST_F(LedgeRunManagerTest, SearchTable)
{
    Game("LedgeRunManager");
    const GameObjHandle near = Ledge(2, 0)->GetHandle();
    const GameObjHandle far = Ledge(2, 1)->GetHandle();
    const GameObjHandle high = Ledge(2.5f, 3)->GetHandle();
    const GameObjHandle ramp = Spline("LedgeRunSpline", {BXVector3(10, 0, 0), BXVector3(10, 4, 4)})->GetHandle();
    FlushAll();
    // The rows are the right, up and forward axes. This is a half turn about the y axis, so
    // forward is -z and a ledge at a greater z than the search position lies behind.
    BXMatrix3 facingBack;
    facingBack.SetRow(0, BXVector3(-1, 0, 0));
    facingBack.SetRow(1, BXVector3(0, 1, 0));
    facingBack.SetRow(2, BXVector3(0, 0, -1));

    struct Case {
        const char* what;
        BXVector3 pos;
        const BXMatrix3* ori;
        float radius;
        uint32_t flags;
        GameObjHandle ignore;
        GameObjHandle expected;
        BXVector3 point;
    };
    // The first rows start midway between two ledges, 0.5 from both, so they test the tie and the
    // inclusive radius together. In the row for flag 2 the far ledge is nearer, 0.4 against 0.6,
    // but lies behind. On the ramp the nearest point to (10, 4, 0) in 3D is halfway up at (10, 2,
    // 2); without height the start (10, 0, 0) is directly below and wins.
    const Case cases[] = {
        {"tie: the earlier listed", BXVector3(0, 2, 0.5f), nullptr, 0.5f, 0, kNone, near, BXVector3(0, 2, 0)},
        {"ignored: the other one", BXVector3(0, 2, 0.5f), nullptr, 0.5f, 0, near, far, BXVector3(0, 2, 1)},
        {"just short of the radius", BXVector3(0, 2, 0.5f), nullptr, 0.49f, 0, kNone, kNone, BXVector3()},
        {"higher point without flags", BXVector3(0, 2.2f, 2.8f), nullptr, 1.0f, 0, kNone, high, BXVector3(0, 2.5f, 3)},
        {"higher point rejected by 4", BXVector3(0, 2.2f, 2.8f), nullptr, 1.0f, LedgeRunManager::kFlagRejectAbove,
         kNone, kNone, BXVector3()},
        {"level point accepted by 4", BXVector3(0, 2.5f, 3), nullptr, 1.0f, LedgeRunManager::kFlagRejectAbove, kNone,
         high, BXVector3(0, 2.5f, 3)},
        {"lower point without flags", BXVector3(0, 2.2f, 1.2f), nullptr, 1.0f, 0, kNone, far, BXVector3(0, 2, 1)},
        {"lower point rejected by 1", BXVector3(0, 2.2f, 1.2f), nullptr, 1.0f, LedgeRunManager::kFlagRejectBelow, kNone,
         kNone, BXVector3()},
        {"point behind rejected by 2", BXVector3(0, 2, 0.6f), &facingBack, 1.0f, LedgeRunManager::kFlagRejectBehind,
         kNone, near, BXVector3(0, 2, 0)},
        {"2 needs an orientation", BXVector3(0, 2, 0.6f), nullptr, 1.0f, LedgeRunManager::kFlagRejectBehind, kNone, far,
         BXVector3(0, 2, 1)},
        {"3D nearest on the ramp", BXVector3(10, 4, 0), nullptr, 5.0f, 0, kNone, ramp, BXVector3(10, 2, 2)},
        {"8: nearest without height", BXVector3(10, 4, 0), nullptr, 5.0f, LedgeRunManager::kFlagIgnoreHeight, kNone,
         ramp, BXVector3(10, 0, 0)},
    };
    for (const Case& c : cases) {
        // The outputs start at 7 so that a search without a result can be seen to leave them
        // untouched.
        BXVector3 point(7, 7, 7);
        BXVector3 tangent(7, 7, 7);
        float param = 7.0f;
        EXPECT_EQ(LedgeRunManager::GetSpline(c.pos, c.ori, c.radius, c.flags, &point, &tangent, &param, c.ignore),
                  c.expected)
            << c.what;
        if (c.expected == kNone) {
            EXPECT_EQ(point.x, 7.0f) << c.what;
            EXPECT_EQ(param, 7.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(point.x, c.point.x, 1e-5f) << c.what;
        EXPECT_NEAR(point.y, c.point.y, 1e-5f) << c.what;
        EXPECT_NEAR(point.z, c.point.z, 1e-5f) << c.what;
    }

    BXVector3 tangent;
    float param = 0.0f;
    // The ledge runs from x -5 to 5, so x 2.5 is 7.5 of 10 along it and the parameter is 0.75. The
    // tangent has unit length and points from the first point to the last. The null point pointer
    // shows that an output may be left out.
    EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(2.5f, 2, 0.1f), nullptr, 0.2f, 0, nullptr, &tangent, &param, kNone),
              near);
    EXPECT_NEAR(param, 0.75f, 1e-5f);
    EXPECT_NEAR(tangent.x, 1.0f, 1e-5f);
}

TEST_F(LedgeRunManagerTest, DuplicatesAreKeptAndRemovalSwapsTheLastIn)
{
    GOGameObj* manager = Game("LedgeRunManager");
    Post(manager, LedgeRunManager::kMsgRegisterSpline, 11);
    Post(manager, LedgeRunManager::kMsgRegisterSpline, 11);
    Post(manager, LedgeRunManager::kMsgRegisterSpline, 12);
    Post(manager, LedgeRunManager::kMsgRegisterSpline, 13);
    // Removes just the first of the two equal entries: 13 moves from the end into its place,
    // giving 13, 11, 12. A spline registered twice thus has to be unregistered twice.
    Post(manager, LedgeRunManager::kMsgUnregisterSpline, 11);
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{13, 11, 12}));
    Post(manager, LedgeRunManager::kMsgUnregisterSpline, 13);
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{12, 11}));
    // A handle that is not in the list changes nothing.
    Post(manager, LedgeRunManager::kMsgUnregisterSpline, 99);
    EXPECT_EQ(Listed(LedgeRunManager::smhSplines), (std::vector<GameObjHandle>{12, 11}));
}

TEST_F(LedgeRunManagerTest, TheHundredAndTwentyNinthRegistrationIsDropped)
{
    GOGameObj* manager = Game("LedgeRunManager");
    // Sends one handle more than the list can hold. The last place still has the handle equal to
    // the capacity, so the extra one was dropped and did not overwrite an entry.
    for (GameObjHandle h = 1; h <= LedgeRunManager::kuiMaxSplines + 1; ++h)
        Post(manager, LedgeRunManager::kMsgRegisterSpline, h);
    EXPECT_EQ(LedgeRunManager::smhSplines.GetCount(), LedgeRunManager::kuiMaxSplines);
    EXPECT_EQ(LedgeRunManager::smhSplines[LedgeRunManager::kuiMaxSplines - 1], LedgeRunManager::kuiMaxSplines);
}

TEST_F(LedgeRunManagerTest, EmptyListAnswersNoneAndARegistrationBeforeTheManagerIsLost)
{
    BXVector3 point(7, 7, 7);
    float param = 7.0f;
    EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(), nullptr, 100.0f, 0, &point, nullptr, &param, kNone), kNone);
    EXPECT_EQ(point.x, 7.0f);
    EXPECT_EQ(param, 7.0f);

    GOGameObj* early = Ledge(0, 0);
    // The spline's own flag says registered even though no manager was there to list it. With that
    // flag set it will not post again on a mere activation, so managers have to exist before their
    // ledges.
    EXPECT_TRUE(As<LedgeRunSpline>(early)->IsRegistered());
    FlushAll();
    Game("LedgeRunManager");
    FlushAll();
    EXPECT_TRUE(LedgeRunManager::smhSplines.IsEmpty());
}

// The spline's own side: only a spline object registers, a change posts
// once, the notice and the actions switch it, destruction unregisters.
TEST_F(LedgeRunManagerTest, SplineRegistersOnChangesOnly)
{
    Game("LedgeRunManager");
    // An object that is not a spline sets its flag like the others but posts nothing, since it has
    // no curve to search.
    GOGameObj* plain = Make("LedgeRunSpline", GAMEOBJ_BASE, BXVector3());
    EXPECT_TRUE(As<LedgeRunSpline>(plain)->IsRegistered());
    EXPECT_EQ(PostsOf(LedgeRunManager::kMsgRegisterSpline), 0u);

    GOGameObj* ledge = Ledge(0, 0);
    EXPECT_EQ(plain->groupId, LedgeRunSpline::kuiGroupId);
    EXPECT_EQ(PostsOf(LedgeRunManager::kMsgRegisterSpline), 1u);
    Notify(ledge, true);
    EXPECT_EQ(Action(ledge, BaseLogic::kActionActivate), 1u);
    EXPECT_EQ(PostsOf(LedgeRunManager::kMsgRegisterSpline), 1u);
    FlushAll();

    EXPECT_EQ(Action(ledge, BaseLogic::kActionDeactivate), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(ledge->GetHandle(), nullptr));
    // The deactivation has already unregistered the ledge, so this notice must not post a second
    // time.
    Notify(ledge, false);
    EXPECT_EQ(PostsOf(LedgeRunManager::kMsgUnregisterSpline), 1u);
    FlushAll();
    EXPECT_TRUE(LedgeRunManager::smhSplines.IsEmpty());

    Notify(ledge, true);
    // An unknown action returns 0 and leaves the registration made by the notice before it in
    // place.
    EXPECT_EQ(Action(ledge, 0x1234), 0u);
    FlushAll();
    EXPECT_EQ(LedgeRunManager::smhSplines.GetCount(), 1u);
    // Terminating a registered ledge also takes it off the list, once the post has been flushed.
    Instance(ledge)->Terminate();
    FlushAll();
    EXPECT_TRUE(LedgeRunManager::smhSplines.IsEmpty());
}

// A spline that goes after its manager leaves a stale entry; the search
// skips it.
TEST_F(LedgeRunManagerTest, StaleEntryOfADestroyedSplineIsSkipped)
{
    GOGameObj* manager = Game("LedgeRunManager");
    GOGameObj* gone = Spline("LedgeRunSpline", {BXVector3(-1, 0, 0), BXVector3(1, 0, 0)});
    GOGameObj* kept = Ledge(0, 2);
    FlushAll();
    Instance(manager)->Terminate();
    Destroy(gone);
    // Takes the curve out of the rig too, so the handle left in the list no longer has any points
    // behind it.
    mPolylines.erase(gone->GetHandle());
    FlushAll();
    ASSERT_EQ(LedgeRunManager::smhSplines.GetCount(), 2u);
    // Within 0.5 of the origin there was just the destroyed spline, so nothing may be found. The
    // wider search then reaches the kept ledge at distance 2, past the stale entry listed before
    // it.
    EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(), nullptr, 0.5f, 0, nullptr, nullptr, nullptr, kNone), kNone);
    EXPECT_EQ(LedgeRunManager::GetSpline(BXVector3(), nullptr, 3.0f, 0, nullptr, nullptr, nullptr, kNone),
              kept->GetHandle());
}

} // namespace

} // namespace LedgeRunManagerTest_cpp
