/*
 * Checks the values a new spawn parameter block holds before anyone fills it in: all-ones handles,
 * zero package, distance and position, an up vector along +Y and an at vector along +Z.
 */
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

#include <gtest/gtest.h>

namespace SpawnObjectParamsTest_cpp {

namespace {

TEST(SpawnObjectParamsTest, Defaults)
{
    const SpawnObjectParams params;
    EXPECT_EQ(params.mhSpawner, 0xFFFFFFFFu);
    EXPECT_EQ(params.mhTemplate, 0xFFFFFFFFu);
    EXPECT_EQ(params.muiPackage, 0u);
    EXPECT_EQ(params.mfMaxDistance, 0.0f);
    EXPECT_EQ(params.mUp, BXVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(params.mAt, BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(params.mPosition, BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.mbKeepPosOri, 0u);
    EXPECT_EQ(params.mhParent, 0xFFFFFFFFu);
    EXPECT_EQ(params.muiBone, 255u);
}

} // namespace

} // namespace SpawnObjectParamsTest_cpp
