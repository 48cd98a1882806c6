#include "BaseUtils/Math/BUFrame.h"

#include <gtest/gtest.h>

TEST(BUFrameTest, LinksAreNullAfterConstruction)
{
    BUFrame frame;
    EXPECT_EQ(frame.mpParent, nullptr);
    EXPECT_EQ(frame.mpOwner, nullptr);
}
