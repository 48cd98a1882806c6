/*
 * A newly built BUFrame must belong to nothing, so both links start null.
 */
#include "BaseUtils/Math/BUFrame.h"

#include <gtest/gtest.h>

namespace BUFrameTest_cpp {

TEST(BUFrameTest, LinksAreNullAfterConstruction)
{
    BUFrame frame;
    EXPECT_EQ(frame.mpParent, nullptr);
    EXPECT_EQ(frame.mpOwner, nullptr);
}

} // namespace BUFrameTest_cpp
