#include <vector>

#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"
#include "support/HostTest.h"

namespace CriticalSectionTest_cpp {

namespace {

// Static objects must need no code to construct them: the engine uses them
// from other static constructors.
constinit nn::os::CriticalSection sStaticSection;

bool TryEnterElsewhere(nn::os::CriticalSection& section)
{
    bool entered = false;
    RunOnThread([&] {
        entered = section.TryEnter();
        if (entered) {
            section.Leave();
        }
    });
    return entered;
}

class CriticalSectionTest : public HostTest {};

TEST_F(CriticalSectionTest, OwnerEntersTwiceAndOthersWaitForBothLeaves)
{
    nn::os::CriticalSection section;
    section.Enter();
    section.Enter();
    EXPECT_FALSE(TryEnterElsewhere(section));
    section.Leave();
    EXPECT_FALSE(TryEnterElsewhere(section));
    section.Leave();
    EXPECT_TRUE(TryEnterElsewhere(section));
}

TEST_F(CriticalSectionTest, OwnerTryEnterSucceedsWhileHoldingIt)
{
    nn::os::CriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    section.Leave();
    EXPECT_TRUE(TryEnterElsewhere(section));
}

TEST_F(CriticalSectionTest, StaticSectionWorksWithoutInitialize)
{
    {
        nn::os::CriticalSection::ScopedLock lock(sStaticSection);
        EXPECT_FALSE(TryEnterElsewhere(sStaticSection));
    }
    EXPECT_TRUE(TryEnterElsewhere(sStaticSection));
}

TEST_F(CriticalSectionTest, EnterBlocksUntilTheOwnerLeaves)
{
    nn::os::CriticalSection section;
    nn::os::LightEvent waiting(true);
    int shared = 0;
    section.Enter();
    nn::os::Thread thread;
    struct Context {
        nn::os::CriticalSection* section;
        nn::os::LightEvent* waiting;
        int* shared;
    } context{&section, &waiting, &shared};
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            c->waiting->Signal();
            c->section->Enter();
            *c->shared += 1;
            c->section->Leave();
        },
        &context, 0, 16 * 1024, 16);
    waiting.Wait();
    shared = 41;
    section.Leave();
    thread.Join();
    EXPECT_EQ(shared, 42);
}

// Threads that keep taking the section from one another, half of them by
// nested Enters and half by TryEnter until it succeeds, with no update lost
// and never two of them inside. Every so often a holder stays inside for a
// while, so that the others spin out and sleep, and a Leave must wake one.
struct ContentionCase {
    int threads;
    int rounds;
};

class CriticalSectionContentionTest : public HostTest, public ::testing::WithParamInterface<ContentionCase> {};

TEST_P(CriticalSectionContentionTest, EveryUpdateCountsAndNoTwoThreadsAreInside)
{
    constexpr int kLongHoldEvery = 64;
    constexpr int kLongHoldYields = 32;
    const ContentionCase param = GetParam();
    nn::os::CriticalSection section;
    struct Context {
        nn::os::CriticalSection* section;
        int rounds;
        bool byTryEnter;
        int* shared;
        int* inside;
        int* overlaps;
    };
    int shared = 0;
    int inside = 0;
    int overlaps = 0;
    std::vector<Context> contexts;
    for (int i = 0; i < param.threads; ++i)
        contexts.push_back({&section, param.rounds, i % 2 == 1, &shared, &inside, &overlaps});
    std::vector<nn::os::Thread> threads(param.threads);
    for (int i = 0; i < param.threads; ++i) {
        threads[i].Start(
            [](void* arg) {
                Context* c = static_cast<Context*>(arg);
                for (int round = 0; round < c->rounds; ++round) {
                    if (c->byTryEnter) {
                        while (!c->section->TryEnter())
                            nn::os::Thread::Yield();
                    } else {
                        c->section->Enter();
                    }
                    nn::os::CriticalSection::ScopedLock nested(*c->section);
                    *c->overlaps += ++*c->inside != 1;
                    *c->shared += 1;
                    if (round % kLongHoldEvery == 0) {
                        for (int i = 0; i < kLongHoldYields; ++i)
                            nn::os::Thread::Yield();
                    }
                    --*c->inside;
                    c->section->Leave();
                }
            },
            &contexts[i], 0, 16 * 1024, 16);
    }
    for (nn::os::Thread& thread : threads)
        thread.Join();
    EXPECT_EQ(shared, param.threads * param.rounds);
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(TryEnterElsewhere(section)) << "the section is free once every thread left it";
}

INSTANTIATE_TEST_SUITE_P(Threads, CriticalSectionContentionTest,
                         ::testing::Values(ContentionCase{2, 20000}, ContentionCase{4, 20000},
                                           ContentionCase{8, 10000}));

// A TryEnter that fails leaves nothing behind: the failing thread takes the
// section later as any other, and the owner's recursion is untouched.
TEST_F(CriticalSectionTest, FailedTryEnterChangesNothing)
{
    nn::os::CriticalSection section;
    section.Enter();
    section.Enter();
    EXPECT_FALSE(TryEnterElsewhere(section));
    EXPECT_FALSE(TryEnterElsewhere(section));
    section.Leave();
    EXPECT_FALSE(TryEnterElsewhere(section)) << "still held once";
    section.Leave();
    EXPECT_TRUE(TryEnterElsewhere(section));
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
}

} // namespace

} // namespace CriticalSectionTest_cpp
