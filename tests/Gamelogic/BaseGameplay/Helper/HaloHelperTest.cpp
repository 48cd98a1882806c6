#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/BXVector4.h"

namespace HaloHelperTest_cpp {

namespace {

// One object's halo record, kept by a test 3dObj table.
class HaloHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambdas capture nothing, so they reach the running fixture through these static
        // pointers.
        sHalo = &mHalo;
        sObject = &mhObject;
        // Kept for TearDown: mTable dies with the fixture, and the global pointer must not outlive
        // it.
        mpPrevious = gpAPI3dObj;
        mTable.HaloParamsGet = [](GameObjHandle object, GetObjParams*, HaloParams& out) {
            *sObject = object;
            out = *sHalo;
        };
        mTable.HaloParamsSet = [](GameObjHandle object, GetObjParams*, const HaloParams& in) {
            *sObject = object;
            *sHalo = in;
        };
        gpAPI3dObj = &mTable;
    }

    void TearDown() override
    {
        gpAPI3dObj = mpPrevious;
        sHalo = nullptr;
        sObject = nullptr;
    }

    static inline HaloParams* sHalo = nullptr;
    static inline GameObjHandle* sObject = nullptr;
    HaloParams mHalo;
    GameObjHandle mhObject = kNoGameObjHandle;
    API3dObj mTable{};
    API3dObj* mpPrevious = nullptr;
};

TEST_F(HaloHelperTest, EnableWritesTheWholeRecordDisableOnlyTheSwitch)
{
    HaloHelper halo;
    halo.Init(BXVector4(0.25f, 0.5f, 0.75f, 9.0f), true);
    halo.Enable();
    EXPECT_EQ(mhObject, GOGameObjMgrBC::kHandleCurrentLogic);
    EXPECT_EQ(mHalo.tag, HaloParams::kTag);
    EXPECT_EQ(mHalo.on, 1);
    EXPECT_EQ(mHalo.second, 0);
    EXPECT_EQ(mHalo.third, 1);
    EXPECT_FLOAT_EQ(mHalo.red, 0.25f);
    EXPECT_FLOAT_EQ(mHalo.green, 0.5f);
    EXPECT_FLOAT_EQ(mHalo.blue, 0.75f);
    EXPECT_FLOAT_EQ(mHalo.value, HaloHelper::kHaloValue);

    mHalo.value = 3.0f; // changed by someone else meanwhile
    // Disable has to start from the record as it stands: rewriting it from the helper's own values
    // would turn the 3 back into kHaloValue.
    halo.Disable();
    EXPECT_EQ(mHalo.on, 0);
    EXPECT_EQ(mHalo.third, 1);
    EXPECT_FLOAT_EQ(mHalo.value, 3.0f);
    EXPECT_FLOAT_EQ(mHalo.blue, 0.75f);
}

TEST_F(HaloHelperTest, ColourFromAVector3)
{
    HaloHelper halo;
    // Replaces the target the first test sees by default, kHandleCurrentLogic.
    halo.mhObject = 42;
    halo.Init(BXVector3(1.0f, 0.0f, 0.5f), false);
    halo.Enable();
    EXPECT_EQ(mhObject, 42u);
    EXPECT_EQ(mHalo.third, 0);
    EXPECT_FLOAT_EQ(mHalo.blue, 0.5f);
}

} // namespace

} // namespace HaloHelperTest_cpp
