// Depth fog: its mode and colour follow the camera, and its table is built
// from the camera's planes and the fog's curve only when those change.
#include <cmath>

#include <gtest/gtest.h>

#include "Engine/GameObj/3ds/GOCameraImp.h"
#include "Engine/Graphics/3ds/GRRenderFog.h"
#include "RenderPassFixture.h"

namespace GRRenderFogTest_cpp {

namespace {

// The fog table's values as the GPU holds them (11 fraction bits from bit 13).
std::vector<float> FogTable()
{
    // One value per table entry, with the lower 13 bits dropped. The field tops out at 2047, so
    // the largest value that can be read back is 2047 / 2048 and not 1.
    std::vector<float> values;
    for (uint32_t entry : host::Gpu().State().fog)
        values.push_back(float(entry >> 13 & 0x7FF) / 2048.0f);
    return values;
}

class GRRenderFogTest : public RenderPassTest {
protected:
    // The fog runs from 10 to 50 between planes at 1 and 100, and reaches a density of 0.75, which
    // leaves 0.25 of the scene's colour from the end on. Tests copy mFog and mParams and change
    // single fields.
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GRRenderFog::StaticInit();
        mFog.values[0] = 10.0f;  // start
        mFog.values[1] = 50.0f;  // end
        mFog.values[5] = 0.75f;  // density
        mFog.gamma = 1.0f;       // a straight curve
        mParams.mbEnabled = true;
        mParams.mfNear = 1.0f;
        mParams.mfFar = 100.0f;
        mParams.mpFog = &mFog;
    }

    // StaticInit puts the static state back first, so that the result depends on params and not on
    // an earlier SetupFog. RunMain has to come before FogTable, because the table is read from the
    // GPU's state and gets there only when the recorded commands run.
    std::vector<float> TableOf(const GRRenderFogParams& params)
    {
        GRRenderFog::StaticInit();
        GRRenderFog().SetupFog(&params);
        RunMain();
        return FogTable();
    }

    PostFx_Fog mFog;
    GRRenderFogParams mParams;
};

TEST_F(GRRenderFogTest, TheTableIsClearBeforeTheStartAndFullFromTheEnd)
{
    const std::vector<float> table = TableOf(mParams);
    ASSERT_EQ(table.size(), GRRenderFog::kEntries);
    // z(d) = a + b / d with a = 100 / 99, b = -a.
    const float a = 100.0f / 99.0f;
    // Maps a distance to its place among 128 entries: 1 gives 0 and 100 gives 128. Distance 10
    // gives 116.4 and 50 gives 126.7, so rounding up makes i0 = 117, the first entry past the
    // start, and truncating makes i1 = 126.
    const auto index = [a](float d) { return 128.0f * (a - a / d); };
    const uint32_t i0 = uint32_t(index(10.0f) + 0.9999f), i1 = uint32_t(index(50.0f));
    // 1.0 is held as the format's largest value, 2047 / 2048.
    EXPECT_EQ(table[0], 2047.0f / 2048);
    EXPECT_EQ(table[i0 - 1], 2047.0f / 2048) << "no fog before the start";
    EXPECT_LT(table[i0], table[i0 - 1]);
    EXPECT_NEAR(table[i1], 0.25f, 1.0f / 2048) << "1 - density from the end on";
    EXPECT_NEAR(table[127], 0.25f, 1.0f / 2048);
    for (uint32_t k = i0; k < i1; ++k) {
        // The inverse of index. Entry 117 stands for a distance of about 10.52, where the expected
        // value is 1 - 0.75 * 0.52 / 40, or about 0.990. The tolerance is two steps of the table's
        // format.
        const float d = -a / (float(k) / 128.0f - a);
        EXPECT_NEAR(table[k], 1.0f - 0.75f * (d - 10.0f) / 40.0f, 1.0f / 1024) << k;
    }
    EXPECT_EQ(Cache().mFB.fogMode, 5);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderFogTest, DegenerateDistancesGiveAFiniteTable)
{
    PostFx_Fog nearStart = mFog;
    nearStart.values[0] = 0.1f;
    PostFx_Fog atNear = mFog;
    atNear.values[0] = 1.0f;
    GRRenderFogParams params = mParams;
    params.mpFog = &nearStart;
    const std::vector<float> fromNearStart = TableOf(params);
    params.mpFog = &atNear;
    EXPECT_EQ(fromNearStart, TableOf(params)) << "a start nearer than the near plane starts at the near plane";

    PostFx_Fog wall = mFog;
    // A start equal to the end leaves a ramp of zero width, where a division by end - start would
    // give infinities or NaN. The last entry must still show the full density, 1 - 0.75.
    wall.values[0] = wall.values[1] = 20.0f;
    params.mpFog = &wall;
    const std::vector<float> table = TableOf(params);
    for (float value : table)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(table.back(), 0.25f, 1.0f / 2048);
}

TEST_F(GRRenderFogTest, OnlyTheDistancesAndCurveRebuildTheTable)
{
    // Builds the table once, so that its key is the one the following changes are compared with.
    GRRenderFog().SetupFog(&mParams);
    PostFx_Fog recoloured = mFog;
    recoloured.values[2] = 0.5f;
    GRRenderFogParams params = mParams;
    params.mpFog = &recoloured;
    EXPECT_FALSE(Writes([&] {
        const uint32_t key = GRRenderFog::smuiLastKey;
        GRRenderFog().SetupFog(&params);
        EXPECT_EQ(GRRenderFog::smuiLastKey, key);
        // The new colour marks common state as changed. Those marks are cleared inside the lambda
        // so that only a table being written could make Writes report something.
        Cache().ClearDirty(kDirtyCommon, Cache().Dirty(kDirtyCommon));
    })) << "a colour change builds no table";
    // 0.5 * 255 = 127.5, cut to 127: the colour did arrive although the table was kept.
    EXPECT_EQ(Cache().muiFogColor[0], 127);

    PostFx_Fog curved = mFog;
    curved.gamma = 2.0f;
    params.mpFog = &curved;
    const uint32_t before = GRRenderFog::smuiLastKey;
    GRRenderFog().SetupFog(&params);
    EXPECT_NE(GRRenderFog::smuiLastKey, before);

    GRRenderFogParams off;
    GRRenderFog().SetupFog(&off);
    EXPECT_EQ(Cache().mFB.fogMode, 0);
}

TEST_F(GRRenderFogTest, ACameraWithFogSetsItUpForItsPassesAndBloomHalvesTheColour)
{
    struct Case {
        uint32_t postFx;
        uint8_t mode, red;
    };
    const Case cases[] = {
        {GOCameraImp::kPostFxFog, 5, 255},
        {GOCameraImp::kPostFxFog | GOCameraImp::kPostFxBloom, 5, 127},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a colour left by the one before cannot satisfy the check.
        Cache().muiFogColor[0] = 0;
        WhileRecording(c.postFx, [&](GRMainCamera* camera) {
            // Full red is 255 without bloom; with it the half, 127.5, is cut to 127.
            camera->mpOwner->fog.values[2] = 1.0f;
            gpGraphicsMgrPtr->SetFog(camera);
            EXPECT_EQ(Cache().mFB.fogMode, c.mode) << c.postFx;
            EXPECT_EQ(Cache().muiFogColor[0], c.red) << c.postFx;
        });
        EXPECT_EQ(Cache().mFB.fogMode, 0) << "off again after the camera";
    }
    WhileRecording(0, [&](GRMainCamera* camera) {
        gpGraphicsMgrPtr->SetFog(camera);
        EXPECT_EQ(Cache().mFB.fogMode, 0) << "a camera without fog";
        // The flag outlasts the cameras of the loop above: it stays set although this camera has
        // no fog and the mode is 0.
        EXPECT_TRUE(gpGraphicsMgrPtr->IsFogActive()) << "fog was set up for a camera";
    });
}

} // namespace

} // namespace GRRenderFogTest_cpp
