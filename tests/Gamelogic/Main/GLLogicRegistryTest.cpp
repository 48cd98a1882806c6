/*
 * Checks how a class name is turned into its factory function, and what a factory does with the
 * memory it gets. The registry walks a fixed list and caches a hash per entry as it goes, so the
 * number of cached hashes shows how far a lookup went. The fixture empties that cache and the
 * tests' own class list before each test, which makes the counts exact. GLGetLogicFn searches the
 * fixed list alone, while gGetLogicFn also finds classes added through TestLogicClasses. The last
 * test swaps the global allocator functions to watch clearing and failed allocation.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/BaseVantor/Camera/CameraPhotoChallenge.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "support/EngineFamilies.h"
#include "support/TestLogicClasses.h"

namespace GLLogicRegistryTest_cpp {

namespace {

// Counts and forgets the hashes the registry has cached.
struct RegistryCache : GLLogicRegistry {
    static uint32_t Count()
    {
        uint32_t cached = 0;
        for (uint32_t i = 0; i < kClassCount; ++i)
            cached += CachedId(i).load() != kNotComputed ? 1 : 0;
        return cached;
    }

    // Entries are reset one by one, so no other thread may be looking up names meanwhile if the
    // next Count() is to be exact.
    static void Forget()
    {
        for (uint32_t i = 0; i < kClassCount; ++i)
            CachedId(i).store(kNotComputed);
    }
};

class GLLogicRegistryTest : public ::testing::Test {
protected:
    EngineFamilies mFamilies;

    void SetUp() override
    {
        // The list test calls BUCRCGenerate itself, so the table has to exist before any test
        // body. One that is already there is kept.
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        RegistryCache::Forget();
        TestLogicClasses::Clear();
    }
    void TearDown() override { TestLogicClasses::Clear(); }
};

TEST_F(GLLogicRegistryTest, TheFirstEntryCostsOneIdAndUnknownNamesCostThemAllOnce)
{
    EXPECT_EQ(GLGetLogicFn("StartupControl"), GLLogicRegistry::GetFactory(0));
    EXPECT_EQ(RegistryCache::Count(), 1u);

    // Names are case-sensitive.
    EXPECT_EQ(GLGetLogicFn("startupControl"), nullptr);
    // A miss has to compare with every entry and so fills the whole cache; later lookups cannot
    // raise the count.
    EXPECT_EQ(RegistryCache::Count(), GLLogicRegistry::kClassCount);
    EXPECT_EQ(GLGetLogicFn(""), nullptr);
    EXPECT_EQ(GLGetLogicFn("CameraPhotoChallenge"), &GLInstanciateCameraPhotoChallenge);
    EXPECT_EQ(GLGetLogicFn("VigilanteControl"), GLLogicRegistry::GetFactory(GLLogicRegistry::kClassCount - 1));
    EXPECT_EQ(RegistryCache::Count(), GLLogicRegistry::kClassCount);
}

TEST_F(GLLogicRegistryTest, ListHoldsEveryClassOnceInLookupOrder)
{
    EXPECT_STREQ(GLLogicRegistry::GetClassName(0), "StartupControl");
    EXPECT_STREQ(GLLogicRegistry::GetClassName(1), "NoHomeMenuHUD");
    EXPECT_STREQ(GLLogicRegistry::GetClassName(140), "BaseEnemiesControl");
    EXPECT_STREQ(GLLogicRegistry::GetClassName(320), "Vantor");
    EXPECT_STREQ(GLLogicRegistry::GetClassName(388), "VigilanteControl");
    // 388 is the last index, so one past it yields null rather than a name.
    EXPECT_EQ(GLLogicRegistry::GetClassName(389), nullptr);

    // As many different hashes as classes means no two names collide, so a hash is enough to tell
    // the entries apart.
    std::set<uint32_t> ids;
    size_t longest = 0;
    for (uint32_t i = 0; i < GLLogicRegistry::kClassCount; ++i) {
        const char* name = GLLogicRegistry::GetClassName(i);
        ids.insert(BUCRCGenerate(name));
        longest = std::max(longest, std::strlen(name));
        // A lookup of each name stops at its own entry.
        RegistryCache::Forget();
        EXPECT_EQ(GLGetLogicFn(name), GLLogicRegistry::GetFactory(i)) << name;
        // Entry 140, for example, leaves 141 hashes cached: its own and the 140 before it.
        EXPECT_EQ(RegistryCache::Count(), i + 1) << name;
    }
    EXPECT_EQ(ids.size(), GLLogicRegistry::kClassCount);
    EXPECT_EQ(longest, 32u);
}

// Never called; the tests only compare its address.
BaseObject* FactoryA(const BaseArgs*, uint32_t*, uint32_t*)
{
    return nullptr;
}

TEST_F(GLLogicRegistryTest, TestClassesAreFoundAfterTheList)
{
    ASSERT_TRUE(TestLogicClasses::Add("RegistryTestClass", &FactoryA));
    // The runtime's lookup is the tests' own; the registry alone does not
    // know the class.
    EXPECT_EQ(gGetLogicFn("RegistryTestClass"), &FactoryA);
    EXPECT_EQ(gGetLogicFn("StartupControl"), GLLogicRegistry::GetFactory(0));
    EXPECT_EQ(GLGetLogicFn("RegistryTestClass"), nullptr);
    EXPECT_EQ(gGetLogicFn("registrytestclass"), nullptr);
    TestLogicClasses::Clear();
    EXPECT_EQ(gGetLogicFn("RegistryTestClass"), nullptr);
}

TEST_F(GLLogicRegistryTest, OnlyTheFirst59CharactersOfANameCount)
{
    // A name field that is not terminated is read no further than 59 bytes.
    std::string name = "RegistryTestClass";
    // The name has 17 characters, so 42 of 'x' are appended to reach exactly 59.
    name.resize(59, 'x');
    ASSERT_TRUE(TestLogicClasses::Add(name.c_str(), &FactoryA));
    const std::string unterminated = name + "garbage beyond the field";
    EXPECT_EQ(gGetLogicFn(unterminated.c_str()), &FactoryA);
}

// SetUp left the cache empty, so the threads fill the same entries while others read them.
TEST_F(GLLogicRegistryTest, ConcurrentLookupsAgree)
{
    std::vector<std::thread> threads;
    // One byte per thread: the bits of a vector<bool> share words.
    std::vector<char> ok(4, 1);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            // Threads 0 to 2 cover the whole list between them. Thread 3 starts at index 3 and so
            // repeats the entries of thread 0.
            for (uint32_t i = t; i < GLLogicRegistry::kClassCount; i += 3)
                ok[t] = ok[t] && GLGetLogicFn(GLLogicRegistry::GetClassName(i)) == GLLogicRegistry::GetFactory(i);
            ok[t] = ok[t] && GLGetLogicFn("NotAClass") == nullptr;
        });
    }
    // The threads write to ok by reference, so they must all have ended before it is read or
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(ok[t]) << t;
    EXPECT_EQ(RegistryCache::Count(), GLLogicRegistry::kClassCount);
    EXPECT_EQ(GLGetLogicFn("StillNotAClass"), nullptr);
    EXPECT_EQ(RegistryCache::Count(), GLLogicRegistry::kClassCount);
}

// The factory contract on a class of the tests.
struct Probe : BaseObject {
    // Tells a factory that gave up before constructing from one that ran the constructor.
    static inline uint32_t suiConstructions = 0;

    explicit Probe(const BaseArgs* args) : BaseObject(0, args, false, 1) { ++suiConstructions; }
    uint32_t muiFilled;
};

// How many of the next TestNew calls return null; each failure uses one up.
uint32_t guiFailNext = 0;
void* TestNew(uint32_t size)
{
    if (guiFailNext != 0) {
        --guiFailNext;
        return nullptr;
    }
    void* memory = LogicNewFn(size);
    // Without this fill, fresh memory could happen to be zero and hide a factory that does not
    // clear it.
    std::memset(memory, 0xA5, size);
    return memory;
}

TEST_F(GLLogicRegistryTest, FactoriesClearWriteTheWordsAndConstruct)
{
    const GLNewFn_t savedNew = gNewFn;
    const GLDeleteFn_t savedDelete = gDeleteFn;
    gNewFn = &TestNew;
    gDeleteFn = &LogicDeleteFn;
    const BaseArgs* args = reinterpret_cast<const BaseArgs*>(&guiFailNext);
    uint32_t first = 0;
    uint32_t second = 0;
    Probe::suiConstructions = 0;
    BaseObject* object = GLInstanciate<Probe>(args, &first, &second);
    ASSERT_NE(object, nullptr);
    // Both words started at 0, so these values must have been written by the factory.
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(second, 9u);
    EXPECT_EQ(object->GetArgs(), args);
    // Fields the constructor leaves alone are zero, not the allocator's bytes.
    EXPECT_EQ(static_cast<Probe*>(object)->muiFilled, 0u);
    // The memory came from gNewFn, so the destructor is run by hand and the block goes back
    // through gDeleteFn instead of a plain delete.
    object->~BaseObject();
    gDeleteFn(object);

    guiFailNext = 1;
    EXPECT_EQ(GLInstanciate<Probe>(args, &first, &second), nullptr);
    // Still 1 from the first object: the failed allocation returned null without running the
    // constructor.
    EXPECT_EQ(Probe::suiConstructions, 1u);
    gNewFn = savedNew;
    gDeleteFn = savedDelete;
}

} // namespace

} // namespace GLLogicRegistryTest_cpp
