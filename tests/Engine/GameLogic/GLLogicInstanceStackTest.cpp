/*
 * Checks the stack of running logic instances that is kept for each thread. Push adds a context
 * and reports whether there was room, Pop removes the top, and the tests compare the top and
 * bottom entries with the depth. The fixture empties the stack of the test's own thread only, so
 * another thread has to pop what it pushed.
 */
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "GLFakeEngine.h"

namespace GLLogicInstanceStackTest_cpp {

namespace {

class GLLogicInstanceStackTest : public GLFakeEngine {};

TEST_F(GLLogicInstanceStackTest, CurrentIsTheTopAndFirstTheBottom)
{
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), nullptr);
    EXPECT_EQ(GLLogicMgrBC::GetFirstLogicInstance(), nullptr);
    GLLogicInstance* a = NewInstance();
    GLLogicInstance* b = NewInstance();
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(a));
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(nullptr));
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(b));
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), b);
    EXPECT_EQ(GLLogicMgrBC::GetFirstLogicInstance(), a);
    GLLogicMgrBC::PopLogicInstance();
    // A pushed null is a running context without logic.
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), nullptr);
    // The null entry still counts, so the depth is 2. A null current instance therefore doesn't
    // prove that the stack is empty.
    EXPECT_EQ(StackDepth(), 2u);
    GLLogicMgrBC::PopLogicInstance();
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(GLLogicMgrBC::GetFirstLogicInstance(), nullptr);
    // Popping an empty stack does nothing.
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(GLLogicInstanceStackTest, PushBeyondTheRoomIsRefused)
{
    GLLogicInstance* bottom = NewInstance();
    GLLogicInstance* other = NewInstance();
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(bottom));
    // Starts at 1 because bottom already takes one place.
    for (uint32_t i = 1; i < MTThreadData::kLogicInstanceStackSize; ++i)
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(other));
    // The refused pushes offer bottom while other is on top, so an overwritten top entry would
    // show in the checks below.
    EXPECT_FALSE(GLLogicMgrBC::PushLogicInstance(bottom));
    EXPECT_FALSE(GLLogicMgrBC::PushLogicInstance(bottom));
    EXPECT_EQ(StackDepth(), MTThreadData::kLogicInstanceStackSize);
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), other);
    EXPECT_EQ(GLLogicMgrBC::GetFirstLogicInstance(), bottom);
}

TEST_F(GLLogicInstanceStackTest, EachThreadHasItsOwnStack)
{
    GLLogicInstance* mainInstance = NewInstance();
    GLLogicInstance* threadInstance = NewInstance();
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(mainInstance));

    // The first latch holds the main thread until the worker has pushed; the second keeps the
    // worker's entry in place while the main thread looks at its own stack.
    std::latch pushed(1);
    std::latch checked(1);
    // Starts as a non-null pointer, so the null expected at the end must have been written by the
    // thread.
    GLLogicInstance* seenBeforePush = mainInstance;
    GLLogicInstance* seenOnThread = nullptr;
    GLLogicInstance* firstOnThread = nullptr;
    std::thread thread([&] {
        seenBeforePush = GLLogicMgrBC::GetCurrentLogicInstance();
        GLLogicMgrBC::PushLogicInstance(threadInstance);
        seenOnThread = GLLogicMgrBC::GetCurrentLogicInstance();
        firstOnThread = GLLogicMgrBC::GetFirstLogicInstance();
        pushed.count_down();
        checked.wait();
        GLLogicMgrBC::PopLogicInstance();
    });
    pushed.wait();
    EXPECT_EQ(GLLogicMgrBC::GetCurrentLogicInstance(), mainInstance);
    EXPECT_EQ(StackDepth(), 1u);
    checked.count_down();
    // The results are plain variables written by the worker, so they are read only after the join.
    thread.join();

    EXPECT_EQ(seenBeforePush, nullptr);
    EXPECT_EQ(seenOnThread, threadInstance);
    EXPECT_EQ(firstOnThread, threadInstance);
}

} // namespace

} // namespace GLLogicInstanceStackTest_cpp
