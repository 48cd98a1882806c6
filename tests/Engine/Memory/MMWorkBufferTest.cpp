/*
 * Checks a work buffer that hands out blocks as a stack: each Get moves the top up by the size
 * rounded to 16, and each Free moves it back, so blocks are returned in reverse order with the
 * size they were requested with. Requests that don't fit, or come before Init, are served by the
 * heap and leave the used count alone.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Engine/Memory/MMWorkBuffer.h"

namespace MMWorkBufferTest_cpp {

namespace {

bool Inside(const MMWorkBuffer& buffer, const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    // The end is exclusive: an address just past the last byte is outside.
    return b >= buffer.GetBase() && b < buffer.GetBase() + buffer.GetSize();
}

class MMWorkBufferTest : public ::testing::Test {
protected:
    void SetUp() override { mBuffer.Init(256); }
    void TearDown() override { mBuffer.Release(); }
    MMWorkBuffer mBuffer;
};

TEST_F(MMWorkBufferTest, BlocksAreTakenIn16ByteStepsAndGivenBackInReverse)
{
    ASSERT_EQ(mBuffer.GetSize(), 256u);
    void* a = mBuffer.Get(20);
    EXPECT_EQ(a, mBuffer.GetBase());
    EXPECT_EQ(mBuffer.GetUsed(), 32u);
    // A request for 0 bytes gives the current top without moving it, so the next block gets the
    // same address.
    void* top = mBuffer.Get(0);
    EXPECT_EQ(top, mBuffer.GetBase() + 32);
    EXPECT_EQ(mBuffer.GetUsed(), 32u);
    void* b = mBuffer.Get(16);
    EXPECT_EQ(b, top);
    EXPECT_EQ(mBuffer.GetUsed(), 48u);
    mBuffer.Free(0, top);
    mBuffer.Free(16, b);
    EXPECT_EQ(mBuffer.GetUsed(), 32u);
    mBuffer.Free(20, a);
    EXPECT_EQ(mBuffer.GetUsed(), 0u);
    mBuffer.Free(20, nullptr);
    EXPECT_EQ(mBuffer.GetUsed(), 0u);
}

TEST_F(MMWorkBufferTest, RequestThatDoesNotFitComesFromTheHeap)
{
    void* a = mBuffer.Get(200);
    // 200 was rounded to 208, which leaves 48 of the 256 bytes.
    void* overflow = mBuffer.Get(100);
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(Inside(mBuffer, overflow));
    EXPECT_EQ(mBuffer.GetUsed(), 208u);
    mBuffer.Free(100, overflow);
    EXPECT_EQ(mBuffer.GetUsed(), 208u);
    // Exactly the rest still fits.
    void* rest = mBuffer.Get(48);
    EXPECT_TRUE(Inside(mBuffer, rest));
    mBuffer.Free(48, rest);
    mBuffer.Free(200, a);
    EXPECT_EQ(mBuffer.GetUsed(), 0u);
}

TEST(MMWorkBufferEmptyTest, WithoutABufferEveryRequestComesFromTheHeap)
{
    MMWorkBuffer buffer;
    void* p = buffer.Get(16);
    ASSERT_NE(p, nullptr);
    void* q = buffer.Get(1);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(p, q);
    buffer.Free(1, q);
    buffer.Free(16, p);
    EXPECT_EQ(buffer.GetUsed(), 0u);
}

} // namespace

} // namespace MMWorkBufferTest_cpp
