// A 3D object in a frame: registered with the visibility manager, clipped
// for the screen's render camera and drawn by the camera's objects pass, as
// the GPU runs the frame's commands.
#include <gtest/gtest.h>

#include "ObjectPassFixture.h"

namespace {

using namespace romwriter;

constexpr uint32_t kQuadIndices = 6;

// A model of one quad (six indices) with one plain material.
Geometry Quad()
{
    Geometry quad;
    quad.sphere = {0.0f, 0.5f, 0.0f, 1.0f};
    MaterialDesc material;
    material.key = 0xC0;
    material.contexts[0] = ContextDesc{}.Encode();
    quad.materials = {MaterialChunk(material)};
    quad.materialNames = {{0x3A70, 0}};
    quad.lods = {QuadLOD()};
    return quad;
}

class GRObjectFrameTest : public ObjectPassTest {
protected:
    void TearDown() override
    {
        if (mpObject != nullptr)
            mpObject->Unregister(false);
        ObjectPassTest::TearDown();
    }

    // The object's draws the GPU ran over a few frames.
    unsigned QuadDrawsOverFrames()
    {
        unsigned draws = 0;
        host::Gpu().SetDrawObserver([&draws](const host::DrawRecord& draw, const host::GpuState&) {
            if (!draw.clear && draw.count == kQuadIndices)
                ++draws;
        });
        for (int frame = 0; frame < 3; ++frame)
            gpGraphicsMgrPtr->Render();
        host::Gpu().SetDrawObserver(nullptr);
        return draws;
    }

    void MoveTo(const BUVector3& position)
    {
        mpObject->localMatrix.SetIdentity();
        mpObject->localMatrix.SetRow(3, position);
        mpObject->UpdateFrame();
    }

    GO3dObj* mpObject = nullptr;
};

TEST_F(GRObjectFrameTest, AnObjectTheCameraSeesIsDrawnInTheFrame)
{
    mpObject = Object(LoadedModel(0x30DE, Quad()));
    mpObject->clipSphere.mpEntry = nullptr;
    mpObject->Register();
    MoveTo(BUVector3(0, 0, -5));
    EXPECT_EQ(QuadDrawsOverFrames(), 0u) << "behind the camera";

    MoveTo(BUVector3(0, 0, 5));
    EXPECT_GT(QuadDrawsOverFrames(), 0u) << "in front of the camera";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace
