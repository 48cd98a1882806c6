/*
 * Checks that releases are counted and that one successful wait uses up one release. WaitFor(0)
 * serves as the probe of what is left.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUSemaphore.h"

namespace BUSemaphoreTest_cpp {

namespace {

TEST(BUSemaphoreTest, WaitForZeroTriesAndReturnsAtOnce)
{
    BUSemaphore semaphore;
    EXPECT_FALSE(semaphore.WaitFor(0));
    semaphore.Release();
    semaphore.Release();
    EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_FALSE(semaphore.WaitFor(0));
}

TEST(BUSemaphoreTest, WaitForOtherValuesWaitsForARelease)
{
    BUSemaphore semaphore;
    BUSemaphore waiterReady;
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        waiterReady.Release();
        passed = semaphore.WaitFor(1);
    });
    // This shows that the waiter has started, not that it is already waiting. Either order works,
    // because an early release is kept for it.
    waiterReady.WaitFor(1);
    semaphore.Release();
    waiter.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(semaphore.WaitFor(0));
}

} // namespace

} // namespace BUSemaphoreTest_cpp
