// The Camera family's texture cameras: a camera object draws into a texture
// resource of a library, in the slot the render-camera manager gives it,
// until the texture -1 takes its camera away.
#include <memory>

#include <gtest/gtest.h>

#include "../Graphics/GraphicsTestFixture.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace GLAPICameraTextureTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kTextureName = 0x7E0202;
constexpr uint16_t kSide = 64;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// The fixture publishes its own object manager through gpGameObjMgrPtr, because the API calls name
// cameras and textures by handle instead of taking pointers.
class GLAPICameraTextureTest : public RZModelTestT<GraphicsTest> {
protected:
    void SetUp() override
    {
        RZModelTestT<GraphicsTest>::SetUp();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // The cameras give their textures back before the resources go.
    void TearDown() override
    {
        // The manager goes while gpGameObjMgrPtr still holds its address. The pointer is cleared
        // next, and only then are the render cameras freed, all ahead of the base TearDown.
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        gpCameraMgrPtr->FreeCameras(true);
        RZModelTestT<GraphicsTest>::TearDown();
    }

    // Builds a library of one 64 by 64 texture record, then feeds it zeroed pixels. The byte count
    // is read from the loaded header, so it follows any change to the size or format above.
    // Returns null if the library does not yield the texture, which the test asserts on.
    RZTexture* LoadTexture()
    {
        const TextureHeader header{kSide, kSide, 1, CM_TEXFMT_RGBA8888};
        EXPECT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kTextureName, header, false, -1)}));
        auto* texture = Find<RZTexture>(CM_RESOURCE_TEXTURE, kTextureName);
        if (texture == nullptr)
            return nullptr;
        const uint32_t bytes = texture->GetTextureObject()->GetHeader().DataBytes();
        EXPECT_TRUE(LoadData(*texture, DiscardableDataChunk(Bytes(bytes, 0))));
        // The flags are set by hand, so the texture counts as loaded with its data in memory.
        texture->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        return texture;
    }

    // The fixture never deletes the camera itself; it is registered with the manager, which
    // TearDown destroys.
    GOCamera* NewCamera()
    {
        auto* camera = new GOCamera(0);
        camera->flags |= GOGameObj::kFlagsFullyActive;
        camera->worldMatrix.SetIdentity();
        mObjects->Register(camera);
        return camera;
    }

    std::unique_ptr<GOGameObjMgr> mObjects;
    GLAPICamera mFamily;
    APICamera* mpAPI = nullptr;
};

TEST_F(GLAPICameraTextureTest, ACameraObjectDrawsIntoATextureUntilTheTextureIsTakenAway)
{
    RZTexture* texture = LoadTexture();
    ASSERT_NE(texture, nullptr);
    GOCamera* camera = NewCamera();
    const BURect half(0.0f, 0.0f, 0.5f, 0.5f);

    const uint32_t slot = mpAPI->SetRenderToTextureCamera(camera->GetHandle(), nullptr, texture->GetHandle(), &half);
    ASSERT_NE(slot, kNoSlot);
    EXPECT_NE(gpCameraMgrPtr->FindGRCamera(camera, CAMERA_TEXTURE), nullptr);
    EXPECT_EQ(camera->viewRect, (GOCameraRect{0.0f, 0.0f, 0.5f, 0.5f}));
    EXPECT_EQ(mpAPI->SetRenderToTextureCamera(camera->GetHandle(), nullptr, texture->GetHandle(), nullptr), slot)
        << "asked twice: the same camera";

    // The handle 0xFFFFFFFF is -1 as an unsigned value. The call answers with the same bits,
    // meaning no slot, and the manager no longer finds a texture camera for this object.
    EXPECT_EQ(mpAPI->SetRenderToTextureCamera(camera->GetHandle(), nullptr, 0xFFFFFFFFu, nullptr), kNoSlot);
    EXPECT_EQ(gpCameraMgrPtr->FindGRCamera(camera, CAMERA_TEXTURE), nullptr);
}

} // namespace

} // namespace GLAPICameraTextureTest_cpp
