/*
 * Passes whenever the test program compiles, links and starts.
 */
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_TRUE(true); }
