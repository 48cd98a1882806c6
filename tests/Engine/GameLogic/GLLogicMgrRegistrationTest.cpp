/*
 * Covers the update list of the logic manager and the services around it. Register appends an
 * instance, Unregister unlinks it from any position, and NotifyObjStateChange marks the owner of
 * the running logic and may list it again; flags on the instance mirror its membership. Further
 * tests check the post-logic list, the allocation functions reached through global pointers,
 * StartThread, and the global API tables that a manager publishes and takes back. Test objects
 * that are locals are detached from their instances before they go out of scope.
 */
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameObj/GOGameObj.h"
#include "GLFakeEngine.h"

namespace GLLogicMgrRegistrationTest_cpp {

namespace {

using Flags = GLLogicInstanceBC;

class GLLogicMgrRegistrationTest : public GLFakeEngine {
protected:
    // An object the manager may put back into its update list.
    static void MakeListedAndActive(GOGameObj& object)
    {
        object.flags = GOGameObj::kFlagInGOMgrList | GOGameObj::kFlagsFullyActive;
    }
};

// Exposes the frame walk's cursor.
class CursorProbe : public GLLogicMgr {
public:
    // Lets a test stand in the middle of a walk without running a frame.
    void SetCursor(GLLogicInstance* instance) { mpWalkCursor = instance; }
    GLLogicInstance* GetCursor() const { return mpWalkCursor; }
};

TEST_F(GLLogicMgrRegistrationTest, RegisterAppendsOnceInOrder)
{
    GLLogicInstance* a = NewInstance();
    GLLogicInstance* b = NewInstance();
    // Set beforehand to show that Register clears it.
    b->AddFlags(Flags::kFlagLeftWithoutExit);
    mLogicMgr->Register(a);
    mLogicMgr->Register(b);
    // A second call for a listed instance changes neither its place nor the count.
    mLogicMgr->Register(a);
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{a, b}));
    EXPECT_EQ(mLogicMgr->GetUpdateCount(), 2u);
    EXPECT_TRUE(a->HasFlags(Flags::kFlagInUpdateList));
    EXPECT_FALSE(b->HasFlags(Flags::kFlagLeftWithoutExit));
}

TEST_F(GLLogicMgrRegistrationTest, UnregisterUnlinksFromAnyPosition)
{
    struct Case {
        const char* name;
        int removed;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"head", 0, {1, 2}},
        {"middle", 1, {0, 2}},
        {"tail", 2, {0, 1}},
    };
    for (const Case& c : cases) {
        GLLogicInstance* instances[] = {NewInstance(), NewInstance(), NewInstance()};
        for (GLLogicInstance* instance : instances)
            mLogicMgr->Register(instance);
        // With true the instance is marked as having left without exiting its states.
        mLogicMgr->Unregister(instances[c.removed], true);
        std::vector<GLLogicInstance*> expected;
        for (int i : c.left)
            expected.push_back(instances[i]);
        EXPECT_EQ(UpdateList(), expected) << c.name;
        EXPECT_EQ(mLogicMgr->GetUpdateCount(), 2u) << c.name;
        EXPECT_FALSE(instances[c.removed]->HasFlags(Flags::kFlagInUpdateList)) << c.name;
        EXPECT_TRUE(instances[c.removed]->HasFlags(Flags::kFlagLeftWithoutExit)) << c.name;
        // Appending after the removal keeps the list whole.
        mLogicMgr->Register(instances[c.removed]);
        expected.push_back(instances[c.removed]);
        EXPECT_EQ(UpdateList(), expected) << c.name;
        // Empties the list, because the next case counts from zero again.
        for (GLLogicInstance* instance : instances)
            mLogicMgr->Unregister(instance, false);
        EXPECT_EQ(mLogicMgr->GetUpdateCount(), 0u) << c.name;
        EXPECT_TRUE(UpdateList().empty()) << c.name;
    }
}

TEST_F(GLLogicMgrRegistrationTest, UnregisteringAnUnlistedInstanceLeavesTheList)
{
    GLLogicInstance* listed = NewInstance();
    GLLogicInstance* unlisted = NewInstance();
    mLogicMgr->Register(listed);
    // The instance was not listed, so neither the links nor the count may change.
    mLogicMgr->Unregister(unlisted, false);
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{listed}));
    EXPECT_EQ(mLogicMgr->GetUpdateCount(), 1u);
    EXPECT_FALSE(unlisted->HasFlags(Flags::kFlagLeftWithoutExit));
}

TEST_F(GLLogicMgrRegistrationTest, UnregisteringTheWalkCursorMovesItOn)
{
    // A manager of its own, so the cursor moves over a list holding just these three.
    CursorProbe mgr;
    GLLogicInstance* a = NewInstance();
    GLLogicInstance* b = NewInstance();
    GLLogicInstance* c = NewInstance();
    for (GLLogicInstance* instance : {a, b, c})
        mgr.Register(instance);
    // Removing a, which lies before the cursor, leaves the cursor alone. Removing the instance it
    // points at moves it to the next one, so a walk never follows a link out of an unlinked
    // instance.
    mgr.SetCursor(b);
    mgr.Unregister(a, true);
    EXPECT_EQ(mgr.GetCursor(), b);
    mgr.Unregister(b, true);
    EXPECT_EQ(mgr.GetCursor(), c);
    // Registered again in the same frame it comes after c.
    mgr.Register(b);
    EXPECT_EQ(mgr.GetCursor(), c);
    mgr.Unregister(c, true);
    EXPECT_EQ(mgr.GetCursor(), b);
    mgr.Unregister(b, true);
    // With nothing behind the removed instance the cursor becomes null, which ends a walk.
    EXPECT_EQ(mgr.GetCursor(), nullptr);
}

TEST_F(GLLogicMgrRegistrationTest, StateChangeRequestBringsBackADroppedInstance)
{
    struct Case {
        const char* name;
        uint32_t objectFlags;
        uint32_t instanceFlags;
        bool registered;
    };
    constexpr uint32_t kListedActive = GOGameObj::kFlagInGOMgrList | GOGameObj::kFlagsFullyActive;
    // The first case meets all the conditions for going back on the list; the others each break
    // one of them.
    const Case cases[] = {
        {"listed, active, registered", kListedActive, 0, true},
        {"not in the manager's list", GOGameObj::kFlagsFullyActive, 0, false},
        {"not in range", GOGameObj::kFlagInGOMgrList | GOGameObj::kFlagActive, 0, false},
        {"being killed", kListedActive | GOGameObj::kFlagKilled, 0, false},
        {"instance being destroyed", kListedActive, Flags::kFlagInDestructor, false},
    };
    for (const Case& c : cases) {
        GOGameObj object(0, GAMEOBJ_BASE);
        object.flags = c.objectFlags;
        GLLogicInstance* owner = NewInstance(&object);
        owner->AddFlags(c.instanceFlags);
        // The request comes from a module of the owner.
        GLLogicInstance* module = NewInstance(&object);
        module->AddFlags(Flags::kModuleInstanceFlags);
        module->mpParent = owner;
        // NotifyObjStateChange takes no argument and finds the instance through the running logic,
        // so the module has to be pushed first and popped afterwards.
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(module));
        mLogicMgr->NotifyObjStateChange();
        GLLogicMgrBC::PopLogicInstance();
        // The request is passed up from the module to its owner and is noted there in all cases,
        // even when the owner may not be listed again.
        EXPECT_TRUE(owner->HasFlags(Flags::kFlagStateChangePending)) << c.name;
        EXPECT_FALSE(module->HasFlags(Flags::kFlagStateChangePending)) << c.name;
        EXPECT_EQ(owner->HasFlags(Flags::kFlagInUpdateList), c.registered) << c.name;
        mLogicMgr->Unregister(owner, true);
        // The object ends with this round of the loop but the instances do not.
        owner->mpOwner = nullptr;
        module->mpOwner = nullptr;
    }
}

TEST_F(GLLogicMgrRegistrationTest, StateChangeRequestWithoutRunningLogicDoesNothing)
{
    mLogicMgr->NotifyObjStateChange();
    EXPECT_EQ(mLogicMgr->GetUpdateCount(), 0u);
}

TEST_F(GLLogicMgrRegistrationTest, PostLogicListGrowsBy32AndEmptiesEachFrame)
{
    GLLogicInstance* instance = NewInstance();
    EXPECT_EQ(mLogicMgr->GetPostLogicCapacity(), 128u);
    // Adding one instance repeatedly is allowed and makes an entry each time. Entry 129 exceeds
    // the 128 places, so the capacity becomes 128 + 32 = 160.
    for (int i = 0; i < 129; ++i)
        mLogicMgr->AddPostLogicUpdate(instance, 0.5f);
    EXPECT_EQ(mLogicMgr->GetPostLogicCount(), 129u);
    EXPECT_EQ(mLogicMgr->GetPostLogicCapacity(), 160u);
    mLogicMgr->ProcessPostLogicUpdates();
    EXPECT_EQ(mLogicMgr->GetPostLogicCount(), 0u);
    // Emptying the list keeps the larger storage for later frames.
    EXPECT_EQ(mLogicMgr->GetPostLogicCapacity(), 160u);
}

TEST_F(GLLogicMgrRegistrationTest, StateArraysAreSharedByKey)
{
    EXPECT_EQ(gNewStateArrayFn, &LogicNewStateArrayFn);
    void* one = gNewStateArrayFn(64, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(gNewStateArrayFn(64, 1), one);
    // Key 18 falls in the same bucket as key 1.
    void* eighteen = gNewStateArrayFn(64, 18);
    EXPECT_NE(eighteen, nullptr);
    EXPECT_NE(eighteen, one);
    EXPECT_EQ(gNewStateArrayFn(64, 18), eighteen);
    EXPECT_EQ(gNewStateArrayFn(64, 1), one);
}

TEST_F(GLLogicMgrRegistrationTest, StateArrayOfOneKeyAskedFromTwoThreadsAtOnce)
{
    constexpr int kThreads = 4;
    std::latch start(kThreads);
    void* arrays[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Brings the four requests close together, so that several threads may find the key
            // missing at the same moment. All must end up with one array.
            start.arrive_and_wait();
            // Each thread writes its own element, so the results need no lock; they are read after
            // the joins.
            arrays[t] = gNewStateArrayFn(128, 7);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(arrays[0], nullptr);
    for (void* array : arrays)
        EXPECT_EQ(array, arrays[0]);
}

TEST_F(GLLogicMgrRegistrationTest, LogicMemoryIsSixteenByteAligned)
{
    EXPECT_EQ(gNewFn, &LogicNewFn);
    EXPECT_EQ(gDeleteFn, &LogicDeleteFn);
    // 40 is not a multiple of 16, so the alignment has to come from the allocator and not from the
    // size.
    void* memory = gNewFn(40);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    gDeleteFn(memory);
}

int suiThreadRuns = 0;
// Starts as true so that the later check for false also proves that the function stored what it
// saw.
bool sbStopSeen = true;
void* spThreadData = nullptr;

void RecordThreadRun(volatile bool* stop, void* data)
{
    ++suiThreadRuns;
    sbStopSeen = *stop;
    spThreadData = data;
}

TEST_F(GLLogicMgrRegistrationTest, StartThreadNeedsAFunctionAndRunningLogic)
{
    suiThreadRuns = 0;
    int data = 0;
    // A function alone is not enough: no logic instance has been pushed yet.
    EXPECT_FALSE(GLLogicMgr::StartThread(&RecordThreadRun, &data));
    EXPECT_EQ(suiThreadRuns, 0);

    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(NewInstance()));
    EXPECT_FALSE(GLLogicMgr::StartThread(nullptr, &data));
    EXPECT_TRUE(GLLogicMgr::StartThread(&RecordThreadRun, &data));
    // Read without any waiting, so the test relies on the run being over when StartThread returns.
    EXPECT_EQ(suiThreadRuns, 1);
    EXPECT_FALSE(sbStopSeen);
    EXPECT_EQ(spThreadData, &data);
}

TEST_F(GLLogicMgrRegistrationTest, AManagerGoingClearsTheTablesStillPointingAtIt)
{
    // Kept because the second manager publishes its own table over this one.
    APIInput* const fixtureInput = gpAPIInput;
    APICamera otherCamera{};
    auto second = std::make_unique<GLFakeLogicMgr>();
    ASSERT_NE(gpAPIInput, fixtureInput);
    ASSERT_NE(gpAPIInput, nullptr);
    // Replaces the camera table with one that the second manager does not own, so its destructor
    // must compare before clearing.
    gpAPICamera = &otherCamera;
    second.reset();
    EXPECT_EQ(gpAPIInput, nullptr) << "the second manager's table is gone";
    EXPECT_EQ(gpAPICamera, &otherCamera) << "a table published by someone else stays";
    // Puts the fixture's table back, and drops the pointer to otherCamera, which ends with this
    // test.
    gpAPIInput = fixtureInput;
    gpAPICamera = nullptr;
}

} // namespace

} // namespace GLLogicMgrRegistrationTest_cpp
