// The web pass: counts of a web's draw by its points and level of detail
// (webs whose counts pass 16 bits are not drawn), the draw of the geometry
// the web writes, and the colour halved under bloom.
#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/GRWebStandIn.h"
#include "GraphicsTestFixture.h"

namespace GRRenderWebTest_cpp {

namespace {

constexpr uint8_t kLOD32 = 4;
constexpr uint8_t kSourcePrevious = 15;
// The fake geometry writes whole rings of 32 up to the capacity, two
// indices a vertex.
constexpr uint32_t kWrittenIndices = 2 * (GRRenderWeb::kMaxVertices / 32) * 32;

class GRRenderWebTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mWorld.SetIdentity();
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
    }

    void TearDown() override
    {
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        GraphicsTest::TearDown();
    }

    GRMainCamera* mCamera = nullptr;
};

TEST(GRRenderWebCountsTest, CapacityAndIndexCountsAndTheWebsNotDrawn)
{
    struct Case {
        unsigned points;
        uint8_t lod;
        bool drawn;
        uint32_t indices, capacity;
    };
    const Case cases[] = {
        {900, kLOD32, true, 61200, 5000},
        {2100, kLOD32, false, 65536, 5000},
        // (2 x 32 + 4) x 964 = 65552 would wrap to 16 in 16 bits.
        {964, kLOD32, false, 65536, 5000},
        {963, kLOD32, true, 65484, 5000},
        {1, 0, true, 10, 3},
        {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t indices = 0, capacity = 0;
        EXPECT_EQ(GRRenderWeb::Counts(c.points, c.lod, indices, capacity), c.drawn) << c.points;
        EXPECT_EQ(indices, c.indices) << c.points;
        EXPECT_EQ(capacity, c.capacity) << c.points;
    }
}

TEST_F(GRRenderWebTest, AWebDrawsWhatItsGeometryWroteAndAHiddenOneNothing)
{
    const GRCmdCache& c = GRRenderState::Cache();
    GRWeb web;
    web.muiPointCount = 900;
    web.mucLOD = kLOD32;
    web.muiColour = 0x11223344;
    GRRenderWeb::Begin(mCamera);
    EXPECT_EQ(c.mCommon.cullMode, 2u);
    EXPECT_EQ(c.mVtxElem.strides[0], 20u);
    GRRenderWeb::Render(&web, mCamera, 1.0f);
    EXPECT_TRUE(c.mCommon.index16);
    EXPECT_EQ(c.mCommon.vertexCount, kWrittenIndices) << "the counts the web lowered";
    EXPECT_EQ(c.mCombiner.stages[0].constant, 0x44332211u) << "colour byte-swapped";
    web.muiFlags = GRWeb::kFlagHidden;
    web.muiPointCount = 1;
    GRRenderWeb::Render(&web, mCamera, 1.0f);
    EXPECT_EQ(c.mCommon.vertexCount, kWrittenIndices);
    GRRenderWeb::End();
    EXPECT_EQ(c.mCommon.cullMode, 1u);
}

TEST_F(GRRenderWebTest, BloomHalvesTheColourInStageOneAndEndRestoresIt)
{
    const GRCmdCache& c = GRRenderState::Cache();
    GRRenderWeb::SetupCombiners(true, 0xFF0000FF, true);
    const GRCombinerStage& half = c.mCombiner.stages[1];
    EXPECT_EQ(half.constant, GRRenderWeb::kBloomHalf);
    EXPECT_EQ(half.rgbMode, 1u) << "modulate";
    EXPECT_EQ(half.rgbSources[0], kSourcePrevious);
    EXPECT_EQ(half.alphaSources[0], kSourcePrevious) << "alpha passes";
    EXPECT_EQ(c.mCombiner.stages[0].rgbMode, 1u) << "constant x texture";
    GRRenderWeb::End();
    EXPECT_EQ(c.mCombiner.stages[1].rgbMode, 0u);
    EXPECT_EQ(c.mCombiner.stages[1].rgbSources[1], kSourcePrevious);
    EXPECT_EQ(c.mFB.dstRgb, 0u) << "blending back to one, zero";
}

} // namespace

} // namespace GRRenderWebTest_cpp
