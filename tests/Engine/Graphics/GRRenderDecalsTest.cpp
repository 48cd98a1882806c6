// The decal pass: batches at their device-memory offsets with 8- or 16-bit
// indices, and the state its end gives back.
#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"
#include "GraphicsTestFixture.h"

namespace GRRenderDecalsTest_cpp {

namespace {

class GRRenderDecalsTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mWorld.SetIdentity();
        // The active buffer is static state shared between tests, so TearDown has to set it back
        // to null.
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
    }

    void TearDown() override
    {
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        GraphicsTest::TearDown();
    }

    GRMainCamera* mCamera = nullptr;
};

TEST_F(GRRenderDecalsTest, TheEightBitFlagSelectsTheIndexSizeAndEndRestoresTheDefaults)
{
    // A reference to the live cache, so each expectation sees the state left by the latest call.
    const GRCmdCache& c = GRRenderState::Cache();
    GRRenderDecals::Begin(mCamera);
    EXPECT_EQ(c.mCommon.primitiveMode, 3u);
    EXPECT_FALSE(c.mFB.depthWrite);
    EXPECT_EQ(c.mCommon.cullMode, 0u);
    EXPECT_EQ(c.mVtxElem.strides[0], 24u);
    // Running both sizes in a row shows that every call sets the index size itself instead of
    // keeping the previous batch's.
    for (const bool index8 : {true, false}) {
        // The first offset of the pair is the vertices', the second the indices'.
        GRRenderDecals::Render(GRPhysAddr{0x100, 0x200}, 36, index8);
        EXPECT_EQ(c.mCommon.index16, !index8);
        EXPECT_EQ(c.mCommon.vertexCount, 36u);
        EXPECT_EQ(c.mCommon.indexOffset, 0x200u);
        EXPECT_EQ(c.mVtxArray.offsets[0], 0x100u);
    }
    GRRenderDecals::SetupTextureAndCombiners(nullptr, true);
    EXPECT_EQ(c.mFB.dstRgb, 1u) << "additive";
    GRRenderDecals::End();
    // Begin had changed these three to 3, off and 0; leaving them would alter the draws that
    // follow.
    EXPECT_EQ(c.mCommon.primitiveMode, 1u);
    EXPECT_TRUE(c.mFB.depthWrite);
    EXPECT_EQ(c.mCommon.cullMode, 1u);
}

} // namespace

} // namespace GRRenderDecalsTest_cpp
