// Islands: the union rule that decides island ids, islands over contacts
// and joints, the sleep rule of a whole island, the manifolds sorted into
// their islands (a static body's with the island it touches) and the
// joints sorted after them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSCollisionWorldBC.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSIslandMgr.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSColModelFixture.h"

namespace PSIslandMgrTest_cpp {

namespace {

using S = PSBody::ActivationState;
constexpr uint16_t kNoTag = PSCollidable::kNoIslandTag;

class TestWorld : public PSCollisionWorldBC {
public:
    void Add(PSCollidable* collidable) { PSArrayAppend(mFrameCollidables, collidable); }
};

// A registered body of a live object with one enabled primitive; its tag
// is its element, as the pre-collision stage leaves it.
struct Body {
    Body(GOGameObj* owner, unsigned element, S state, bool fixed = false)
    {
        body.SetOwner(owner);
        body.mpColModel = &model.model;
        body.SetMass(fixed ? 0.0f : 1.0f);
        body.SetRegistered(true);
        body.mActivationState = state;
        body.SetIslandTag(static_cast<uint16_t>(element));
    }

    PSObjColPrim& Prim() { return model.Prim(0); }

    PSColModelFixture::BuiltModel model{PSColModelFixture::Shapeless(1)};
    PSRigidBodyGO body;
};

// A broad-phase pair with one manifold, a on handle 0.
struct Contact {
    Contact(PSManifoldMgr& manifolds, Body& a, Body& b) : mgr(manifolds)
    {
        h0.client = &a.body;
        h1.client = &b.body;
        pair.mpHandle0 = &h0;
        pair.mpHandle1 = &h1;
        PSArrayAppend(a.body.GetPairs(), &pair);
        PSArrayAppend(b.body.GetPairs(), &pair);
        manifold = manifolds.GetNewManifold(&a.body, &b.body);
        pair.AddManifold(manifold);
        Touch();
    }
    // One point, as a contact has; the sorted manifolds leave out those
    // without.
    void Touch()
    {
        PSManifoldPoint point;
        point.Clear();
        manifold->AddNewContactPoint(point);
    }
    ~Contact() { pair.Clean(&mgr); }

    PSManifoldMgr& mgr;
    PSBroadPhaseHandle h0;
    PSBroadPhaseHandle h1;
    PSPair pair;
    PSManifold* manifold = nullptr;
};

class PSIslandMgrTest : public GOGameObjPhysicFixture {
protected:
    void Build(unsigned elements)
    {
        mIslands.ResetElements(elements);
        mIslands.BuildIslandsStart(&mWorld, nullptr);
        mIslands.BuildIslandsEnd(&mWorld, nullptr);
    }
    std::unique_ptr<Body> Add(S state, bool fixed = false)
    {
        auto body = std::make_unique<Body>(Listed(), mWorld.GetFrameCount(), state, fixed);
        mWorld.Add(&body->body);
        return body;
    }
    PSManifoldMgr& Manifolds() { return *mPhysics->GetManifoldMgr(); }

    TestWorld mWorld;
    PSIslandMgr mIslands;
};

} // namespace

// Equal sizes put the second root under the first; a larger set goes
// under the smaller set's root, which gives the island its id.
TEST_F(PSIslandMgrTest, UnionRuleDecidesTheIslandId)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> unions;
        unsigned elements;
        std::vector<uint16_t> roots;
    };
    const Case cases[] = {
        {"0-1 then 2-0", {{0, 1}, {2, 0}}, 3, {2, 2, 2}},
        {"0-1, 2-3, 1-3", {{0, 1}, {2, 3}, {1, 3}}, 4, {0, 0, 0, 0}},
        {"a set with itself", {{0, 1}, {1, 0}}, 3, {0, 0, 2}},
        // Each new singleton's root takes the grown set under it.
        {"chain", {{0, 1}, {1, 2}, {2, 3}}, 5, {3, 3, 3, 3, 4}},
    };
    for (const Case& c : cases) {
        mIslands.ResetElements(c.elements);
        for (const auto& u : c.unions)
            mIslands.Unite(u.first, u.second);
        for (uint16_t i = 0; i < c.elements; ++i)
            EXPECT_EQ(mIslands.Find(i), c.roots[i]) << c.name << " element " << i;
    }
}

// Three bodies in contact form one island; it sleeps only when none of
// them is active or never sleeps.
TEST_F(PSIslandMgrTest, AnIslandSleepsOrWakesAsAWhole)
{
    struct Case {
        const char* name;
        std::vector<S> states;
        uint8_t awake;
        std::vector<S> after;
    };
    const Case cases[] = {
        {"asleep, ready, outside", {S::kStateSleeping, S::kStateReadyToSleep, S::kStateOutside},
         PSCollisionWorldBC::kIslandAsleep, {S::kStateSleeping, S::kStateSleeping, S::kStateOutside}},
        {"asleep, never sleeps", {S::kStateSleeping, S::kStateNeverSleeps}, PSCollisionWorldBC::kIslandAwake,
         {S::kStateReadyToSleep, S::kStateNeverSleeps}},
        {"active alone", {S::kStateActive}, PSCollisionWorldBC::kIslandAwake, {S::kStateActive}},
        {"asleep, active", {S::kStateSleeping, S::kStateActive}, PSCollisionWorldBC::kIslandAwake,
         {S::kStateReadyToSleep, S::kStateActive}},
        {"both asleep", {S::kStateSleeping, S::kStateSleeping}, PSCollisionWorldBC::kIslandAsleep,
         {S::kStateSleeping, S::kStateSleeping}},
    };
    for (const Case& c : cases) {
        TestWorld world;
        std::vector<std::unique_ptr<Body>> bodies;
        std::vector<std::unique_ptr<Contact>> contacts;
        for (S state : c.states) {
            bodies.push_back(std::make_unique<Body>(Listed(), bodies.size(), state));
            world.Add(&bodies.back()->body);
        }
        for (size_t i = 1; i < bodies.size(); ++i)
            contacts.push_back(std::make_unique<Contact>(Manifolds(), *bodies[i - 1], *bodies[i]));
        mIslands.ResetElements(static_cast<unsigned>(bodies.size()));
        mIslands.BuildIslandsStart(&world, nullptr);
        mIslands.BuildIslandsEnd(&world, nullptr);
        const uint16_t island = bodies[0]->body.GetIslandTag();
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(bodies[i]->body.GetIslandTag(), island) << c.name;
            EXPECT_EQ(bodies[i]->body.mActivationState, c.after[i]) << c.name << " body " << i;
        }
        EXPECT_EQ(world.GetIslandAwake()[island], c.awake) << c.name;
    }
}

// Two bodies touching each other and a static floor: one island of the
// two, and the floor's manifolds sorted into it; the floor itself is in no
// island.
TEST_F(PSIslandMgrTest, StaticFloorJoinsNoIslandButItsContactsDo)
{
    auto a = Add(S::kStateActive);
    auto b = Add(S::kStateActive);
    auto floor = Add(S::kStateActive, true);
    auto lone = Add(S::kStateActive);
    Contact ab(Manifolds(), *a, *b);
    Contact floorA(Manifolds(), *floor, *a);
    Contact floorB(Manifolds(), *floor, *b);
    Build(4);

    EXPECT_EQ(a->body.GetIslandTag(), b->body.GetIslandTag());
    EXPECT_NE(a->body.GetIslandTag(), lone->body.GetIslandTag());
    EXPECT_EQ(floor->body.GetIslandTag(), kNoTag);
    EXPECT_EQ(floor->body.miSolverBodyId, -2);
    EXPECT_EQ(a->body.miSolverBodyId, PSBody::kNoSolverBody);
    const uint16_t island = a->body.GetIslandTag();
    std::vector<PSManifold*> inIsland;
    for (unsigned i = 0; i < mIslands.GetSortedManifoldCount(); ++i) {
        const PSSortedManifold& sorted = mIslands.GetSortedManifolds()[i];
        if (i > 0) {
            EXPECT_LE(mIslands.GetSortedManifolds()[i - 1].islandId, sorted.islandId);
        }
        if (sorted.islandId == island)
            inIsland.push_back(sorted.manifold);
    }
    for (PSManifold* manifold : {ab.manifold, floorA.manifold, floorB.manifold})
        EXPECT_NE(std::find(inIsland.begin(), inIsland.end(), manifold), inIsland.end());
    // The elements come sorted by island.
    for (unsigned i = 1; i < mIslands.GetElementCount(); ++i)
        EXPECT_LE(mIslands.GetElement(i - 1).second, mIslands.GetElement(i).second);
}

// The manifolds of an island come in an order set by the contacts alone:
// making the same contacts' pairs in another order (so that each body's pair
// list is in another order) gives the same order, island by island.
// Manifolds without points are left out. Several islands of bodies over a
// static floor, whose pairs and environment manifolds mix the islands.
TEST_F(PSIslandMgrTest, TheOrderWithinIslandsDependsOnTheContactsNotOnWhenPairsWereMade)
{
    constexpr int kBodies = 9;
    std::vector<std::unique_ptr<Body>> bodies;
    auto floor = Add(S::kStateActive, true);
    for (int i = 0; i < kBodies; ++i)
        bodies.push_back(Add(S::kStateActive));
    std::vector<std::pair<Body*, Body*>> couples;
    for (int i = 0; i < kBodies; ++i) {
        couples.emplace_back(floor.get(), bodies[i].get());
        if (i % 3 != 2)
            couples.emplace_back(bodies[i].get(), bodies[i + 1].get());
    }
    // Handle ids follow the frame order, as registration gives them.
    const auto id = [&](const Body* body) {
        if (body == floor.get())
            return 1u;
        for (int i = 0; i < kBodies; ++i)
            if (body == bodies[i].get())
                return static_cast<uint32_t>(i + 2);
        return 0u;
    };
    for (int i = 0; i < kBodies; ++i)
        bodies[i]->body.AllocEnvManifold(&mPhysics->GetEnvBody());
    PSManifoldPoint point;
    point.Clear();
    for (unsigned d = 0; d < PSRigidBody::kEnvManifoldCount; d += 5)
        bodies[4]->body.TakeEnvManifold(d)->AddNewContactPoint(point);
    using Order = std::vector<std::pair<const PSRigidBody*, const PSRigidBody*>>;
    const auto fetched = [&](bool reversed, bool emptyEveryOther) {
        std::vector<std::unique_ptr<Contact>> contacts(couples.size());
        for (size_t n = 0; n < couples.size(); ++n) {
            const size_t i = reversed ? couples.size() - 1 - n : n;
            contacts[i] = std::make_unique<Contact>(Manifolds(), *couples[i].first, *couples[i].second);
            contacts[i]->h0.uniqueId = id(couples[i].first);
            contacts[i]->h1.uniqueId = id(couples[i].second);
            if (emptyEveryOther && i % 2 == 1)
                contacts[i]->manifold->RemoveContactPoint(0);
        }
        floor->body.SetIslandTag(0);
        for (int i = 0; i < kBodies; ++i)
            bodies[i]->body.SetIslandTag(static_cast<uint16_t>(i + 1));
        Build(kBodies + 1);
        Order order;
        for (unsigned i = 0; i < mIslands.GetSortedManifoldCount(); ++i) {
            const PSManifold& manifold = *mIslands.GetSortedManifolds()[i].manifold;
            EXPECT_NE(manifold.GetNumContacts(), 0u);
            order.emplace_back(manifold.GetBody0(), manifold.GetBody1());
        }
        for (size_t i = 0; i < contacts.size(); ++i) {
            PSArraySwapRemove(couples[i].first->body.GetPairs(), &contacts[i]->pair);
            PSArraySwapRemove(couples[i].second->body.GetPairs(), &contacts[i]->pair);
        }
        return order;
    };
    const Order forward = fetched(false, false);
    ASSERT_EQ(forward.size(), couples.size() + 2);
    EXPECT_EQ(fetched(true, false), forward);
    const Order halved = fetched(false, true);
    EXPECT_EQ(halved.size(), (couples.size() + 1) / 2 + 2);
    EXPECT_EQ(fetched(true, true), halved);
    for (int i = 0; i < kBodies; ++i)
        bodies[i]->body.ReleaseEnvManifold();
}

// The manifold pass wakes a sleeping body that an awake static body
// touches; between two sleeping bodies nothing is fetched.
TEST_F(PSIslandMgrTest, AwakeStaticBodyWakesWhatItTouches)
{
    auto sleeper = Add(S::kStateSleeping);
    auto mover = Add(S::kStateActive, true);
    auto other = Add(S::kStateSleeping);
    auto neighbour = Add(S::kStateSleeping);
    Contact touch(Manifolds(), *mover, *sleeper);
    Contact quiet(Manifolds(), *other, *neighbour);
    Build(4);
    EXPECT_EQ(sleeper->body.mActivationState, S::kStateActive);
    EXPECT_EQ(other->body.mActivationState, S::kStateSleeping);
    bool quietFetched = false;
    for (unsigned i = 0; i < mIslands.GetSortedManifoldCount(); ++i)
        quietFetched |= mIslands.GetSortedManifolds()[i].manifold == quiet.manifold;
    EXPECT_FALSE(quietFetched);
}

// A joint joins its bodies' islands only while it is enabled; a switched
// off joint reports no island and sorts after the live ones. A joint whose
// bodies both sleep keeps taking part but joins nothing.
TEST_F(PSIslandMgrTest, JointsJoinIslandsWhileEnabled)
{
    auto a = Add(S::kStateActive);
    auto b = Add(S::kStateActive);
    auto c = Add(S::kStateActive);
    auto d = Add(S::kStateActive);
    auto e = Add(S::kStateSleeping);
    auto f = Add(S::kStateSleeping);
    const BUVector3 zero(0.0f, 0.0f, 0.0f);
    PSConstraintPointToPoint off(&c->body, &d->body, zero, zero);
    PSConstraintPointToPoint live(&a->body, &b->body, zero, zero);
    PSConstraintPointToPoint asleep(&e->body, &f->body, zero, zero);
    off.muiEnabled = 0;
    mWorld.AddConstraint(&off);
    mWorld.AddConstraint(&live);
    mWorld.AddConstraint(&asleep);
    Build(6);

    EXPECT_EQ(a->body.GetIslandTag(), b->body.GetIslandTag());
    EXPECT_NE(c->body.GetIslandTag(), d->body.GetIslandTag());
    EXPECT_NE(e->body.GetIslandTag(), f->body.GetIslandTag());
    EXPECT_EQ(off.GetIslandTag(), kNoTag);
    EXPECT_EQ(live.GetIslandTag(), a->body.GetIslandTag());
    EXPECT_EQ(asleep.muiActive, 1);
    EXPECT_EQ(asleep.GetIslandTag(), e->body.GetIslandTag());
    EXPECT_EQ(mWorld.GetConstraint(2), &off);
    mWorld.RemoveConstraint(&off);
    mWorld.RemoveConstraint(&live);
    mWorld.RemoveConstraint(&asleep);
}

// Which joints take part (active) and which join islands.
TEST_F(PSIslandMgrTest, JointsBetweenUnfitBodiesTakeNoPart)
{
    struct Case {
        const char* name;
        void (*change)(Body& a, Body& b);
        uint16_t active;
        bool joined;
    };
    const Case cases[] = {
        {"fit", [](Body&, Body&) {}, 1, true},
        {"A unregistered", [](Body& a, Body&) { a.body.SetRegistered(false); }, 0, false},
        {"B unregistered", [](Body&, Body& b) { b.body.SetRegistered(false); }, 0, false},
        {"B static", [](Body&, Body& b) { b.body.SetMass(0.0f); }, 1, false},
        {"no active primitive",
         [](Body& a, Body& b) {
             a.Prim().primFlags = 0;
             b.Prim().primFlags = 0;
         },
         0, false},
        {"one active primitive", [](Body& a, Body&) { a.Prim().primFlags = 0; }, 1, true},
        {"B's owner paused", [](Body&, Body& b) { b.body.GetOwner()->flags |= GOGameObj::kFlagPaused; }, 1, false},
        {"A's owner not in range", [](Body& a, Body&) { a.body.GetOwner()->flags &= ~GOGameObj::kFlagInRange; }, 1,
         false},
        {"one asleep", [](Body& a, Body&) { a.body.mActivationState = S::kStateSleeping; }, 1, true},
        {"asleep and outside",
         [](Body& a, Body& b) {
             a.body.mActivationState = S::kStateSleeping;
             b.body.mActivationState = S::kStateOutside;
         },
         1, false},
    };
    for (const Case& c : cases) {
        TestWorld world;
        Body a(Listed(), 0, S::kStateActive);
        Body b(Listed(), 1, S::kStateActive);
        world.Add(&a.body);
        world.Add(&b.body);
        // The object manager keeps its lists by these flags: put them back after the case.
        const uint32_t flagsA = a.body.GetOwner()->flags;
        const uint32_t flagsB = b.body.GetOwner()->flags;
        c.change(a, b);
        PSConstraintPointToPoint joint(&a.body, &b.body, BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
        world.AddConstraint(&joint);
        mIslands.ResetElements(2);
        mIslands.BuildIslandsStart(&world, nullptr);
        mIslands.BuildIslandsEnd(&world, nullptr);
        EXPECT_EQ(joint.muiActive, c.active) << c.name;
        const bool joined = a.body.GetIslandTag() == b.body.GetIslandTag() && a.body.GetIslandTag() != kNoTag;
        EXPECT_EQ(joined, c.joined) << c.name;
        world.RemoveConstraint(&joint);
        a.body.GetOwner()->flags = flagsA;
        b.body.GetOwner()->flags = flagsB;
    }
}

} // namespace PSIslandMgrTest_cpp
