/*
 * Exercises the object lookup of the game object manager, where one call takes either an ordinary
 * handle or a special one such as first (0x80000002), next (0x80000003), running object
 * (0x80000001) or last result (0x80000006). A GetObjParams record carries the filters in and the
 * cursor from one call to the next, so a walk asks for the first match and then repeats the next
 * handle with the same record until null comes back. The tests cover lists, packages, hierarchies
 * and group or distance filters. Those that need a package manager or a running logic set global
 * state and must undo it before they end.
 */
#include <set>
#include <vector>

#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjQuery.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjQueryTest_cpp {

namespace {

class GOGameObjQueryTest : public GOGameObjTestFixture {
protected:
    GOGameObj* Get(GameObjHandle handle, GetObjParams* params, GOGameObj* current = nullptr,
                   GameObjectTypes_e type = GAMEOBJ_ALL)
    {
        // Every query of these tests goes through here with the last two switches off, so results
        // differ only by handle, record, current object and type.
        return mManager->GetObjEx(handle, params, current, type, false, false);
    }
};

TEST_F(GOGameObjQueryTest, NoneLeavesTheRecordAndUnknownSpecialClearsIt)
{
    GOGameObj* object = Listed();
    GetObjParams params;
    ASSERT_EQ(Get(object->handle, &params), object);
    // The "none" handle returns before touching the record, so the cursor still names the object
    // found above. An unknown special handle also gives null but wipes the cursor.
    EXPECT_EQ(Get(0xFFFFFFFFu, &params), nullptr);
    EXPECT_EQ(params.mpCursor, object);
    EXPECT_EQ(Get(0x80000005u, &params), nullptr);
    EXPECT_EQ(params.mpCursor, nullptr);
    // The object passed as current is left out of the answer, even when the handle names exactly
    // that object.
    EXPECT_EQ(Get(object->handle, &params, object), nullptr);
    EXPECT_EQ(Get(object->handle, nullptr, nullptr, GAMEOBJ_LIGHT), nullptr);
}

// The order across type lists is not fixed by this test, so results are gathered in a set. A
// failing insert would mean that an object was visited twice.
TEST_F(GOGameObjQueryTest, FirstThenNextVisitsEverySelectedObjectOnceAcrossLists)
{
    std::set<GOGameObj*> expected;
    for (GameObjectTypes_e type : {GAMEOBJ_BASE, GAMEOBJ_LIGHT, GAMEOBJ_BASE, GAMEOBJ_ZONE, GAMEOBJ_CAMERA})
        expected.insert(Listed(type));
    expected.insert(Listed(GAMEOBJ_ZONE, false));
    GetObjParams params;
    params.muiFlags = 0x1 | 0x8 | 0x20; // plain objects, lights, zones
    std::set<GOGameObj*> seen;
    for (GOGameObj* o = Get(0x80000002u, &params); o; o = Get(0x80000003u, &params)) {
        EXPECT_TRUE(seen.insert(o).second);
        EXPECT_NE(o->type, GAMEOBJ_CAMERA);
    }
    // Six objects were listed and the camera is not among the selected types, which leaves five.
    // The inactive zone counts until kFlagActiveOnly drops it and brings the result to four.
    EXPECT_EQ(seen.size(), expected.size() - 1);
    params.muiFlags |= GetObjParams::kFlagActiveOnly;
    unsigned active = 0;
    for (GOGameObj* o = Get(0x80000002u, &params); o; o = Get(0x80000003u, &params))
        ++active;
    EXPECT_EQ(active, 4u);
}

TEST_F(GOGameObjQueryTest, GraphsOnlyInAPackageWalkOfAnInactivePackage)
{
    PKPackageMgr packages;
    PKPackage package(packages);
    package.Preload(3, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 100);
    package.ClearState(PKPackage::kStateQueued);
    packages.EnterPackage(3, &package);
    gpPackageMgrPtr = &packages;
    GOGameObj* graph = Listed(GAMEOBJ_GRAPH);
    GetObjParams params;
    // A graph stands in the manager's lists, but the default type selection does not include
    // graphs, so the query comes back empty.
    EXPECT_EQ(Get(0x80000002u, &params), nullptr);

    // Never registered with the manager, so it can be found only through its package.
    GOGameObj* packaged = new GOGameObj(0, GAMEOBJ_GRAPH); // the package deletes it
    packaged->packageIndex = 3;
    package.AddGameObj(packaged);
    params.muiFlags |= GetObjParams::kFlagPackage;
    params.muiPackageIndex = 3;
    EXPECT_EQ(Get(0x80000002u, &params), packaged);

    package.SetState(PKPackage::kStateQueued); // still loading: no objects
    EXPECT_EQ(Get(0x80000002u, &params), nullptr);
    // No package is entered under this index; the query must answer null and not fall back on the
    // manager's lists.
    params.muiPackageIndex = 4096;
    EXPECT_EQ(Get(0x80000002u, &params), nullptr);
    // Replacing the whole word also drops kFlagPackage. The walk is back on the manager's lists,
    // and bit 0x80 selects graphs there.
    params.muiFlags = 0x80;
    EXPECT_EQ(Get(0x80000002u, &params), graph);
    // The package manager is a local of this test, so the global must not keep pointing to it.
    gpPackageMgrPtr = nullptr;
}

// Objects a and b are both 1 from the origin and far is 3 away. Nearest meets a first and b does
// not beat it; farthest within radius 2 leaves out far and lets the later b replace a.
TEST_F(GOGameObjQueryTest, NearestKeepsFirstTieFarthestKeepsLast)
{
    GOGameObj* a = Listed();
    GOGameObj* b = Listed();
    GOGameObj* far = Listed();
    Place(a, 1.0f, 0.0f, 0.0f);
    Place(b, 0.0f, 1.0f, 0.0f);
    Place(far, 0.0f, 0.0f, 3.0f);
    GetObjParams params;
    params.muiFlags |= GetObjParams::kFlagNearest;
    EXPECT_EQ(Get(0x80000002u, &params), a);
    EXPECT_EQ(Get(0x80000003u, &params), nullptr); // a best-of query never continues
    params.muiFlags = 0x7F | GetObjParams::kFlagFarthest | GetObjParams::kFlagCloser;
    params.mfRadius = 2.0f;
    EXPECT_EQ(Get(0x80000002u, &params), b);
    params.muiFlags = 0x7F | GetObjParams::kFlagNotCloser;
    EXPECT_EQ(Get(0x80000002u, &params), far);
}

TEST_F(GOGameObjQueryTest, GroupFilters)
{
    GOGameObj* a = Listed();
    GOGameObj* b = Listed();
    a->groupId = 5;
    b->groupMask = 0x6;
    struct Case {
        uint32_t flags;
        uint32_t exclude;
        GOGameObj* first;
    };
    // Object b carries mask 0x6, which meets the wanted 0x2. In the last row it also meets the
    // excluded 0x4, so exclusion wins and nothing is left. Excluding mask 0 excludes nobody.
    const Case cases[] = {
        {0x100, 0, a}, {0x200, 0, b}, {0x400, 0, a}, {0x400 | 0x800, 0x0, a}, {0x200 | 0x800, 0x4, nullptr}};
    for (const Case& c : cases) {
        GetObjParams params;
        params.muiFlags |= c.flags;
        params.muiGroupId = 5;
        params.muiGroupMask = 0x2;
        params.muiExcludeGroupMask = c.exclude;
        EXPECT_EQ(Get(0x80000002u, &params), c.first) << std::hex << c.flags;
    }
}

TEST_F(GOGameObjQueryTest, HierarchyWalkIsPreOrderAndStartsOnAFailingRoot)
{
    GOGameObj* root = Listed(GAMEOBJ_ZONE);
    GOGameObj* c1 = Listed();
    GOGameObj* c2 = Listed();
    GOGameObj* g = Listed();
    GOGameObj* outside = Listed();
    root->AddChild(c2);
    root->AddChild(c1); // newest first: c1, then c2
    c1->AddChild(g);
    GetObjParams params;
    // Only plain objects are selected, so the zone at the root is not returned itself; the walk
    // still goes down into its children.
    params.muiFlags = 0x1 | GetObjParams::kFlagIterate;
    std::vector<GOGameObj*> seen;
    // The same root handle is passed each time. The progress is kept in the record, so a fresh
    // record would start the walk again.
    for (GOGameObj* o = Get(root->handle, &params); o; o = Get(root->handle, &params))
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<GOGameObj*>{c1, g, c2}));
    EXPECT_EQ(params.mpCached, root);
    (void)outside;

    GetObjParams none;
    none.muiFlags = GetObjParams::kFlagIterate | GOGameObjMgrBC::kQueryFlagIterateNone;
    EXPECT_EQ(Get(root->handle, &none), nullptr);
}

// A cursor whose object was deleted between two calls yields nothing.
TEST_F(GOGameObjQueryTest, StaleCursorGivesNoObject)
{
    GOGameObj* a = Listed();
    // A second object is listed, so that a null from "next" comes from the deleted cursor and not
    // from the end of the list.
    Listed();
    GetObjParams params;
    ASSERT_EQ(Get(0x80000002u, &params), a);
    a->Kill();
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(Get(0x80000003u, &params), nullptr);
    EXPECT_EQ(mManager->GetObj(0x80000006u, &params, nullptr, GAMEOBJ_ALL, false, false), nullptr);
}

TEST_F(GOGameObjQueryTest, CurrentLogicAndLastResultHandles)
{
    GOGameObj* object = Listed();
    GetObjParams params;
    Get(object->handle, &params);
    EXPECT_EQ(mManager->GetObj(0x80000006u, &params, nullptr, GAMEOBJ_ALL, false, false), object);
    EXPECT_EQ(mManager->GetObj(0x80000006u, nullptr, nullptr, GAMEOBJ_ALL, false, false), nullptr);
    // The last result is subject to the same rule as a direct handle: the current object is never
    // handed back.
    EXPECT_EQ(mManager->GetObj(0x80000006u, &params, object, GAMEOBJ_ALL, false, false), nullptr);
    GLLogicInstance* logic = AddLogic(object);
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(logic));
    EXPECT_EQ(mManager->GetObj(0x80000001u, nullptr, nullptr, GAMEOBJ_ALL, false, false), object);
    EXPECT_EQ(mManager->GetObj(0x80000001u, nullptr, nullptr, GAMEOBJ_ZONE, false, false), nullptr);
    GLLogicMgrBC::PopLogicInstance();
    // The running-object handle has a meaning only while a logic instance is pushed; after the pop
    // it names nothing.
    EXPECT_EQ(mManager->GetObj(0x80000001u, nullptr, nullptr, GAMEOBJ_ALL, false, false), nullptr);
}

TEST_F(GOGameObjQueryTest, UnregisterAllPackageObjsReturnsThemAndDropsTheirKills)
{
    PKPackageMgr packages;
    PKPackage package(packages);
    package.Preload(6, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 100);
    package.ClearState(PKPackage::kStateQueued);
    packages.EnterPackage(6, &package);
    gpPackageMgrPtr = &packages;
    GOGameObj* mine = Listed();
    GOGameObj* killed = Listed();
    GOGameObj* other = Listed();
    mine->packageIndex = killed->packageIndex = 6;
    // The kill is still waiting when the package's objects are unregistered, which is the case
    // where a leftover request would delete an object the package holds again.
    killed->Kill();
    mManager->UnregisterAllPackageObjs(&package);
    EXPECT_EQ(mManager->GetObjCount(GAMEOBJ_BASE), 1u);
    EXPECT_EQ(mManager->GetFirstActiveObj(GAMEOBJ_BASE), other);
    EXPECT_FALSE(mine->flags & GOGameObj::kFlagInGOMgrList);
    EXPECT_FALSE(mine->flags & GOGameObj::kFlagRegistered);
    mManager->ProcessKillRequests(false);
    // Processing the requests did not remove the object: its handle still resolves to it.
    EXPECT_EQ(GOGameObjMgrBC::ResolveHandle(killed->handle, true), killed);
    std::set<GOGameObj*> returned;
    // The package chains its objects through listNext, so objects have to be out of the manager's
    // list before they can stand in the package's.
    for (GOGameObj* o = package.GetFirstObject(); o; o = o->listNext)
        returned.insert(o);
    EXPECT_EQ(returned, (std::set<GOGameObj*>{mine, killed}));
    gpPackageMgrPtr = nullptr;
}

} // namespace

// What a handle designates, walked one object after another: a query every
// match, a hierarchy record the whole walk, any other handle one object.
TEST_F(GOGameObjQueryTest, NextObjWalksEveryObjectAHandleDesignates)
{
    GOGameObj* a = Listed();
    GOGameObj* b = Listed();
    GOGameObj* c = Listed();
    GOGameObj* outside = Listed();
    for (GOGameObj* o : {a, b, c})
        o->groupId = 7;
    // The link matters for the hierarchy row, which expects b and then c. The list queries return
    // c as an object of its own, after b.
    b->AddChild(c);
    Place(a, 1, 0, 0);
    Place(b, 2, 0, 0);
    Place(c, 3, 0, 0);
    Place(outside, 9, 0, 0);
    GLLogicInstance* logic = AddLogic(b);

    struct Case {
        const char* name;
        GameObjHandle handle;
        uint32_t flags;
        GOGameObj* cursor;
        std::vector<GOGameObj*> expected;
    };
    // Plain objects of group 7, which keeps outside out of the list queries although it is listed
    // and active.
    const uint32_t group = 0x1 | GetObjParams::kFlagGroupId;
    const Case cases[] = {
        {"first match", 0x80000002u, group, nullptr, {a, b, c}},
        {"next after the last result", 0x80000003u, group, a, {b, c}},
        {"after current, with none", 0x80000004u, group, nullptr, {}},
        {"nearest", 0x80000002u, group | GetObjParams::kFlagNearest, nullptr, {a}},
        {"table handle", b->handle, group, nullptr, {b}},
        {"hierarchy walk from a table handle", b->handle, 0x1 | GetObjParams::kFlagIterate, nullptr, {b, c}},
        {"running object", 0x80000001u, group, nullptr, {b}},
        {"last result", 0x80000006u, group, c, {c}},
        {"none", 0xFFFFFFFFu, group, nullptr, {}},
    };
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(logic));
    for (const Case& test : cases) {
        GetObjParams params;
        params.muiFlags = test.flags;
        params.muiGroupId = 7;
        // Rows that continue from a result or ask for the last one need a cursor to start from.
        // The others begin with null.
        GOGameObjQuery::SetCursor(params, test.cursor);
        std::vector<GOGameObj*> seen;
        // The handle decides how often the callback runs: a first or next query continues to the
        // last match, whereas a table handle without kFlagIterate, the running object or the last
        // result gives one object and stops.
        mManager->ForEachObj(test.handle, &params, GAMEOBJ_ALL, false, [&](GOGameObj* o) { seen.push_back(o); });
        EXPECT_EQ(seen, test.expected) << test.name;
    }
    GLLogicMgrBC::PopLogicInstance();
}

} // namespace GOGameObjQueryTest_cpp
