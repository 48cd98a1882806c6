/*
 * Checks a buffer that allocates an array of default-constructed elements, and the requests for
 * which it holds null instead.
 */
#include <gtest/gtest.h>

#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace WorkBufferTest_cpp {

namespace {

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

TEST(WorkBufferTest, ElementsAreDefaultConstructedWithTag1)
{
    for (MemAllocType_e type : {MEMALLOCTYPE_OBJECT, MEMALLOCTYPE_OBJECT_3}) {
        WorkBuffer<Point> buffer(5, type);
        ASSERT_NE(buffer.Get(), nullptr);
        for (unsigned int i = 0; i < 5; ++i)
            EXPECT_EQ(buffer[i].x + buffer[i].y + buffer[i].z, 0.0f);
        // The allocation header lies directly before the first element, so stepping back by its
        // size reaches the recorded size, tag and type.
        const auto* header = reinterpret_cast<const AllocUtil::Header*>(
            reinterpret_cast<const unsigned char*>(buffer.Get()) - AllocUtil::kuiHeaderSize);
        EXPECT_EQ(header->muiSize, 5 * sizeof(Point));
        EXPECT_EQ(header->muiTag, 1);
        EXPECT_EQ(header->muiType, type);
    }
}

TEST(WorkBufferTest, NoCountUnknownTypeOrOverflowingSizeGiveNull)
{
    WorkBuffer<Point> none(0, MEMALLOCTYPE_OBJECT);
    WorkBuffer<Point> unknown(4, static_cast<MemAllocType_e>(4));
    // 0x40000000 elements of 12 bytes make 0x300000000, which wraps to 0 in 32 bits, so an
    // unchecked product would look like a tiny request.
    WorkBuffer<Point> huge(0x40000000u, MEMALLOCTYPE_OBJECT);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(unknown.Get(), nullptr);
    EXPECT_EQ(huge.Get(), nullptr);
}

} // namespace

} // namespace WorkBufferTest_cpp
