// A 3D object in a frame: registered with the visibility manager, clipped
// for the screen's render camera and drawn by the camera's objects pass, as
// the GPU runs the frame's commands.
#include <gtest/gtest.h>

#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/GameObj/GORenderPosOverride.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "ObjectPassFixture.h"

namespace GRObjectFrameTest_cpp {

namespace {

using namespace romwriter;

// The quad's strip: four 16-bit indices (the screen's own quads have 8-bit ones).
constexpr uint32_t kQuadIndices = 4;

// A model of one quad with one plain material.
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
            if (!draw.clear && draw.index16 && draw.count == kQuadIndices)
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

// Logic of an override object: counts the offers of message 160 and lifts
// every offered object by kLift.
class LiftLogic : public GOLogicStandIn::Hooks {
public:
    static constexpr float kLift = 2.0f;

    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        if (id != GORenderPosOverride::kMsgRenderPosOverride)
            return 0;
        auto* message = static_cast<GORenderPosOverride::Message*>(payload);
        ++mMessages;
        for (uint32_t r = 0; r < message->count; ++r) {
            mOffers.push_back(message->records[r].handle);
            message->records[r].matrix[3][1] = kLift;
        }
        return 0;
    }

    unsigned mMessages = 0;
    std::vector<uint32_t> mOffers;
};

TEST_F(GRObjectFrameTest, AnObjectUnderTheRenderPositionOverrideIsDrawnWhereTheOverrideObjectPutsIt)
{
    mpObject = Object(LoadedModel(0x30DE, Quad()));
    mpObject->clipSphere.mpEntry = nullptr;
    mpObject->Register();
    MoveTo(BUVector3(0, 0, 5));
    LiftLogic logic;
    GOLogicStandIn::SetHooks(&logic);
    GOGameObj overrider(0, GAMEOBJ_BASE);
    overrider.flags |= GOGameObj::kFlagsFullyActive;
    overrider.AddLogicInstance(new GLLogicInstance);
    mManager->SetRenderPosOverrideMgr(overrider.GetHandle());
    mManager->AddRenderPosOverrideObj(mpObject);

    // The world matrix goes to the vertex constants transposed: row 1 ends
    // with the translation's y.
    std::vector<float> drawnHeights;
    host::Gpu().SetDrawObserver([&drawnHeights](const host::DrawRecord& draw, const host::GpuState& state) {
        if (!draw.clear && draw.index16 && draw.count == kQuadIndices)
            drawnHeights.push_back(state.floatUniforms[GRMeshConstants::kWorld + 1][3]);
    });
    constexpr unsigned kFrames = 2;
    for (unsigned frame = 0; frame < kFrames; ++frame)
        gpGraphicsMgrPtr->Render();
    host::Gpu().SetDrawObserver(nullptr);
    const float heightAfter = mpObject->worldMatrix.m[3][1];
    mManager->RemoveRenderPosOverrideObj(mpObject);
    mManager->SetRenderPosOverrideMgr(kNoGameObjHandle);
    GOLogicStandIn::SetHooks(nullptr);

    EXPECT_EQ(logic.mMessages, kFrames) << "one offer a frame";
    EXPECT_EQ(logic.mOffers, std::vector<uint32_t>(kFrames, mpObject->GetHandle()));
    ASSERT_FALSE(drawnHeights.empty());
    for (const float height : drawnHeights)
        EXPECT_FLOAT_EQ(height, LiftLogic::kLift) << "drawn where the override object put it";
    EXPECT_FLOAT_EQ(heightAfter, 0.0f) << "back at its own place after the frame";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRObjectFrameTest_cpp
