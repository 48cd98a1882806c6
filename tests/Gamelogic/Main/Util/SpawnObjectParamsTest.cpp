#include "Gamelogic/Main/Util/SpawnObjectParams.h"

#include <gtest/gtest.h>

namespace SpawnObjectParamsTest_cpp {

namespace {

TEST(SpawnObjectParamsTest, Defaults)
{
    const SpawnObjectParams params;
    EXPECT_EQ(params.muiObject, 0xFFFFFFFFu);
    EXPECT_EQ(params.muiFirstArg, 0xFFFFFFFFu);
    EXPECT_EQ(params.muiSecondArg, 0u);
    EXPECT_EQ(params.mfMaxDistance, 0.0f);
    EXPECT_EQ(params.mUp, BXVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(params.mForward, BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(params.mOffset, BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.mucFlag, 0u);
    EXPECT_EQ(params.muiValue, 0xFFFFFFFFu);
    EXPECT_EQ(params.muiSecondValue, 255u);
}

} // namespace

} // namespace SpawnObjectParamsTest_cpp
