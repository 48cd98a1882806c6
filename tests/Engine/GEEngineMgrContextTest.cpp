/*
 * Table-driven checks of what GEEngineMgr answers about the calling context: whether code counts
 * as running on the main thread, whether a game object may be copied, and whether this is the
 * loading thread. The fixture publishes a package manager through the global pointer, and each
 * table row then builds its objects and logic instances as locals and puts their addresses on the
 * calling thread's stack. The answers thus depend on three pieces of shared state: the global
 * manager, the package states and the thread's instance stack.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackageMgr.h"

namespace GEEngineMgrContextTest_cpp {

namespace {

constexpr uint16_t kOtherPackage = 5;
constexpr uint16_t kThirdPackage = 7;
constexpr uint16_t kIdlePackage = 8;
constexpr uint16_t kNone = GOGameObj::kNoPackage;

// A package table with the main package and packages 5 and 7 loading, 8
// idle, and the calling thread's logic-instance stack under test control.
class GEEngineMgrContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPackages = std::make_unique<PKPackageMgr>();
        gpPackageMgrPtr = mPackages.get();
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (uint16_t index : {uint16_t(PKPackageMgr::kMainPackage), kOtherPackage, kThirdPackage, kIdlePackage}) {
            mPackage[index] = std::make_unique<PKPackage>(*mPackages);
            mPackages->EnterPackage(index, mPackage[index].get());
        }
        // Package 8 is left out, so it keeps the state it was constructed with and serves as the
        // idle case.
        for (uint16_t index : {uint16_t(PKPackageMgr::kMainPackage), kOtherPackage, kThirdPackage})
            mPackage[index]->SetState(PKPackage::kStateQueued);
    }

    void TearDown() override
    {
        // The thread's data outlives the test, while the instances it points to were locals of the
        // test body, so the stack is emptied here.
        SetStack(nullptr, nullptr);
        // The packages were built with a reference to the manager, so they are destroyed while it
        // still exists; the manager itself goes later, with the fixture.
        for (auto& package : mPackage)
            package.reset();
        gpPackageMgrPtr = nullptr;
    }

    // Bottom (first) and top (current) of the logic-instance stack; null
    // entries are left out.
    static void SetStack(GLLogicInstance* first, GLLogicInstance* current)
    {
        MTThreadData* data = MTThreadMgr::GetThreadData();
        // Resetting the depth first makes each call replace the previous stack. With one non-null
        // argument the depth ends at 1 and that instance is both bottom and top.
        data->muiLogicInstanceDepth = 0;
        for (GLLogicInstance* instance : {first, current})
            if (instance)
                data->mpLogicInstances[data->muiLogicInstanceDepth++] = instance;
    }

    static void SetObject(GOGameObj& object, uint16_t package, bool active = true)
    {
        object.packageIndex = package;
        // An object that is not "active" here still carries kFlagActive; what it lacks is
        // kFlagInRange.
        object.flags = active ? (GOGameObj::kFlagActive | GOGameObj::kFlagInRange) : GOGameObj::kFlagActive;
    }

    // Keeps only a raw pointer to the owner, which must therefore outlive the instance's time on
    // the stack.
    static GLLogicInstance Instance(GOGameObj* owner, bool copyAllowed = true)
    {
        GLLogicInstance instance;
        instance.mpOwner = owner;
        instance.muiFlags = copyAllowed ? GLLogicInstance::kFlagObjCopyAllowed : 0;
        return instance;
    }

    std::unique_ptr<PKPackageMgr> mPackages;
    // Indexed by package number, so a number used in SetUp must stay below 16. The 4096 of a later
    // case is stored only in an object and never indexes this array.
    std::unique_ptr<PKPackage> mPackage[16];
};

TEST_F(GEEngineMgrContextTest, OnMainThreadUnlessRunningLogicOfAnotherLoadingPackage)
{
    struct Case {
        const char* name;
        bool withInstance;
        bool withObject;
        uint16_t package;
        bool expected;
    };
    const Case cases[] = {
        {"no logic running", false, false, kNone, true},
        {"logic without object", true, false, kNone, true},
        {"object without package", true, true, kNone, true},
        {"main package loading", true, true, PKPackageMgr::kMainPackage, true},
        {"other package loading", true, true, kOtherPackage, false},
        {"other package idle", true, true, kIdlePackage, true},
        {"package index beyond the table", true, true, 4096, true},
    };
    for (const Case& c : cases) {
        GOGameObj object(0, GAMEOBJ_BASE);
        SetObject(object, c.package);
        GLLogicInstance instance = Instance(c.withObject ? &object : nullptr);
        // The instance is built for every row, but the first row leaves it off the stack, giving
        // depth 0.
        SetStack(c.withInstance ? &instance : nullptr, nullptr);
        EXPECT_EQ(GEEngineMgr::IsOnMainThread("test", false), c.expected) << c.name;
        EXPECT_EQ(GEEngineMgr::IsOnMainThreadAndNoWorker("test", false), c.expected) << c.name;
    }
}

TEST_F(GEEngineMgrContextTest, ObjectCopyAllowedTable)
{
    struct Case {
        const char* name;
        bool withFirst;
        bool firstAllowsCopy;
        uint16_t firstPackage;
        // The exception is a first object in package 5, which always gets a second instance, even
        // if that one's object has no package.
        uint16_t currentPackage; // kNone: no second instance
        bool withTarget;
        uint16_t targetPackage;
        bool targetActive;
        bool expected;
    };
    const Case cases[] = {
        {"no logic running", false, true, kNone, kNone, true, kThirdPackage, true, true},
        {"first instance forbids copies", true, false, kNone, kNone, true, kNone, true, false},
        {"first object's package idle", true, true, kIdlePackage, kNone, true, kThirdPackage, true, true},
        {"first object loading, P = C", true, true, kOtherPackage, kOtherPackage, true, kOtherPackage, true, true},
        {"first object loading, P none", true, true, kOtherPackage, kOtherPackage, true, kNone, true, true},
        {"first object loading, null object", true, true, kOtherPackage, kOtherPackage, false, kNone, true, true},
        {"other package, active", true, true, kOtherPackage, kOtherPackage, true, kThirdPackage, true, false},
        {"other package, inactive", true, true, kOtherPackage, kOtherPackage, true, kThirdPackage, false, true},
        {"running package idle", true, true, kOtherPackage, kIdlePackage, true, kOtherPackage, true, false},
        {"running object without package", true, true, kOtherPackage, kNone, true, kNone, true, false},
    };
    for (const Case& c : cases) {
        GOGameObj firstObject(0, GAMEOBJ_BASE);
        GOGameObj currentObject(0, GAMEOBJ_BASE);
        GOGameObj target(0, GAMEOBJ_BASE);
        SetObject(firstObject, c.firstPackage);
        SetObject(currentObject, c.currentPackage);
        SetObject(target, c.targetPackage, c.targetActive);
        GLLogicInstance first = Instance(&firstObject, c.firstAllowsCopy);
        GLLogicInstance current = Instance(&currentObject);
        // The second condition serves the last row: first package 5 and current package kNone
        // still give a stack of two, so the running object is one without a package rather than
        // the first object itself.
        const bool twoInstances = c.currentPackage != kNone || c.firstPackage == kOtherPackage;
        SetStack(c.withFirst ? &first : nullptr, c.withFirst && twoInstances ? &current : nullptr);
        EXPECT_EQ(GEEngineMgr::IsObjCopyAllowed(c.withTarget ? &target : nullptr, false), c.expected) << c.name;
    }
}

// The loading thread's own answer is tested with the package loads.
TEST_F(GEEngineMgrContextTest, NotInLoadingThreadWithoutALoad)
{
    // The fixture merely marks packages as queued and starts no load, so the test's own thread
    // must not be taken for the loader.
    EXPECT_FALSE(GEEngineMgr::IsInLoadingThread());
}

} // namespace

} // namespace GEEngineMgrContextTest_cpp
