// The web pass: counts of a web's draw by its points and level of detail
// (webs whose counts pass 16 bits are not drawn), the draw of the geometry
// the web writes, and the colour halved under bloom.
#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include <vector>

#include "Engine/Graphics/FX/GRWeb.h"
#include "GraphicsTestFixture.h"

namespace GRRenderWebTest_cpp {

namespace {

// Level 4 is the level whose counts come to 2 x 32 + 4 = 68 indices per point, the figure behind
// the rows of the count table.
constexpr uint8_t kLOD32 = 4;
constexpr uint8_t kSourcePrevious = 15;
// At level 4 these anchors need 900 x 68 = 61200 indices, which still fits in 16 bits, while the
// vertex capacity is held at 5000. The web is therefore drawn, but its geometry runs out of
// vertices first.
constexpr unsigned kZigzagAnchors = 900;

class GRRenderWebTest : public GraphicsTest {
protected:
    // The active command buffer is a static pointer, so the fixture points it at the top screen
    // camera's buffer once the base class has made the graphics objects.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mWorld.SetIdentity();
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
    }

    void TearDown() override
    {
        // Cleared before the base class tears down, so the static pointer doesn't outlast the
        // camera's buffer and reach the next test.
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
    // With 68 indices per point, 963 points give 65484, the largest count here that fits in 16
    // bits. 2100 points would need 142800; like 964, they report 65536 and are refused. One point
    // at level 0 gives 10 indices and 3 vertices, and no points give no draw.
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
    // A zigzag keeps every anchor as a sample; its first anchor is one unit
    // from the camera, so it has the finest level.
    std::vector<BUVector3> anchors;
    // x grows by one per anchor and y switches between 0 and 1, so no three neighbouring anchors
    // lie on a line and each one is a corner.
    for (unsigned i = 0; i < kZigzagAnchors; ++i)
        anchors.emplace_back(float(i), float(i % 2), 1.0f);
    GRWeb web;
    web.SetLOD(GRWEBLOD_4);
    web.muiMaxSamplesPerSegment = 0;
    web.RefreshBasePositions(int(anchors.size()), anchors.data());
    web.Update();
    // Both values are asserted before going on, because the buffers below are sized from this
    // sample count and level.
    ASSERT_EQ(web.GetSampleCount(), kZigzagAnchors);
    ASSERT_EQ(web.GetCurrentLOD(), kLOD32);
    const uint8_t colour[4] = {0x44, 0x33, 0x22, 0x11};
    std::copy(colour, colour + 4, web.maColour);
    uint32_t indexCapacity = 0, vertexCapacity = 0;
    ASSERT_TRUE(GRRenderWeb::Counts(kZigzagAnchors, kLOD32, indexCapacity, vertexCapacity));
    std::vector<WebVertex> vertices(vertexCapacity);
    std::vector<unsigned short> indices(indexCapacity);
    // Both counts go in as capacities and come back as the amounts written. The narrowing loses
    // nothing, as 61200 and 5000 fit in 16 bits.
    unsigned short vertexCount = uint16_t(vertexCapacity), indexCount = uint16_t(indexCapacity);
    web.GenerateVertices(mCamera, vertexCount, vertices.data(), indexCount, indices.data());
    ASSERT_GT(indexCount, 0u);
    ASSERT_LT(indexCount, indexCapacity) << "the vertex cap stops the tube early";

    GRRenderWeb::Begin(mCamera);
    EXPECT_EQ(c.mCommon.cullMode, 2u);
    EXPECT_EQ(c.mVtxElem.strides[0], 20u);
    GRRenderWeb::Render(&web, mCamera, 1.0f);
    EXPECT_TRUE(c.mCommon.index16);
    EXPECT_EQ(c.mCommon.vertexCount, indexCount) << "the counts the web lowered";
    // The bytes 44 33 22 11 read as a little-endian word are 0x11223344; the combiner constant
    // holds them in the opposite order.
    EXPECT_EQ(c.mCombiner.stages[0].constant, 0x44332211u) << "colour byte-swapped";
    web.muiFlags = GRWebBC::kFlagHidden;
    // The web is rebuilt from two anchors, so a draw of it would record a count of its own. The
    // cached count still being the first web's shows that nothing was drawn.
    web.RefreshBasePositions(2, anchors.data());
    web.Update();
    GRRenderWeb::Render(&web, mCamera, 1.0f);
    EXPECT_EQ(c.mCommon.vertexCount, indexCount);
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
    // End has to turn stage 1 back into a plain pass of the previous result, or whatever is drawn
    // next would be halved as well.
    EXPECT_EQ(c.mCombiner.stages[1].rgbMode, 0u);
    EXPECT_EQ(c.mCombiner.stages[1].rgbSources[1], kSourcePrevious);
    EXPECT_EQ(c.mFB.dstRgb, 0u) << "blending back to one, zero";
}

} // namespace

} // namespace GRRenderWebTest_cpp
