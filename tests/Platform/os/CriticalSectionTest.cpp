#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"
#include "support/HostTest.h"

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

// Threads that keep taking the section from one another, recursively, with
// no update lost: exercises the spin and the sleep of a contended Enter.
TEST_F(CriticalSectionTest, ContendingThreadsEachGetItInTurn)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    nn::os::CriticalSection section;
    int shared = 0;
    struct Context {
        nn::os::CriticalSection* section;
        int* shared;
    } context{&section, &shared};
    nn::os::Thread threads[kThreads];
    for (nn::os::Thread& thread : threads) {
        thread.Start(
            [](void* arg) {
                Context* c = static_cast<Context*>(arg);
                for (int i = 0; i < kRounds; ++i) {
                    nn::os::CriticalSection::ScopedLock outer(*c->section);
                    nn::os::CriticalSection::ScopedLock inner(*c->section);
                    *c->shared += 1;
                }
            },
            &context, 0, 16 * 1024, 16);
    }
    for (nn::os::Thread& thread : threads)
        thread.Join();
    EXPECT_EQ(shared, kThreads * kRounds);
}

} // namespace
