// Texture cameras over texture resources read from a library: which
// textures a camera takes, pixels asked back while discarded, the size
// given back, and a cleared view copied into the texture on the host GPU.
#include <cstring>

#include <gtest/gtest.h>

#include "../../Resources/RZModelTestFixture.h"
#include "../GraphicsTestFixture.h"
#include "Engine/Graphics/Cameras/3ds/GRTextureCamera.h"
#include "Engine/Resources/RZTexture.h"

namespace GRTextureCameraTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kScreenTexture = 0x7E0101;
constexpr uint16_t kSide = 64;
// RGBA8888, in the texture and in the colour target alike.
constexpr uint32_t kBytesPerPixel = 4;
constexpr uint32_t kBytes = kSide * kSide * kBytesPerPixel;
constexpr uint32_t kClearColour = 0x3366CCu;

class GRTextureCameraTest : public RZModelTestT<GraphicsTest> {
protected:
    void TearDown() override
    {
        // The cameras give their textures back before the resources go.
        gpCameraMgrPtr->FreeCameras(true);
        RZModelTestT<GraphicsTest>::TearDown();
    }

    // A texture of the library, with its pixels (all zero) when withPixels.
    RZTexture* LoadTexture(bool withPixels, const TextureHeader& header = {kSide, kSide, 1, CM_TEXFMT_RGBA8888},
                           uint32_t name = kScreenTexture)
    {
        EXPECT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(name, header, false, -1)}));
        auto* texture = Find<RZTexture>(CM_RESOURCE_TEXTURE, name);
        if (texture != nullptr && withPixels)
            ReadPixels(*texture);
        return texture;
    }

    // As the loader thread reads the pixels and marks them in memory.
    void ReadPixels(RZTexture& texture)
    {
        const uint32_t bytes = texture.GetTextureObject()->GetHeader().DataBytes();
        EXPECT_TRUE(LoadData(texture, DiscardableDataChunk(Bytes(bytes, 0))));
        texture.SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
    }

    // As the loader thread drops the pixels of a texture nothing holds.
    static void DiscardPixels(RZTexture& texture)
    {
        texture.UnloadDiscardableData();
        texture.ClearFlags(RZResource::kFlagsDataDropped);
    }

    GOCamera& NewGameCamera()
    {
        GOCamera& owner = mCameras.emplace_back(std::make_unique<GameCamera>())->camera;
        owner.flags = GOGameObj::kFlagsFullyActive;
        owner.worldMatrix.SetIdentity();
        owner.RenderUpdate();
        return owner;
    }

    // The slot of a texture camera of the owner over the whole upper
    // screen, or -1.
    static int SetTextureCam(GOCamera& owner, const RZTexture& texture)
    {
        const BURect whole(0.0f, 0.0f, 1.0f, 1.0f);
        return gpCameraMgrPtr->SetTextureCam(&owner, unsigned(texture.GetHandle()), &whole);
    }

    // The texture camera of a new game camera.
    GRTextureCamera* AddTextureCamera(const RZTexture& texture)
    {
        GOCamera& owner = NewGameCamera();
        EXPECT_GE(SetTextureCam(owner, texture), 0);
        return static_cast<GRTextureCamera*>(gpCameraMgrPtr->FindGRCamera(&owner, CAMERA_TEXTURE));
    }

    // A frame recorded, then run on the host GPU by the next one's flip.
    static void DrawFrame()
    {
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, kClearColour);
        gpGraphicsMgrPtr->Render();
        gpGraphicsMgrPtr->Render();
    }

    // Texels of the clear colour, opaque, as the colour buffer stores it.
    static uint32_t ClearedTexels(const RZTexture& texture)
    {
        const uint8_t cleared[kBytesPerPixel] = {uint8_t(kClearColour >> 16), uint8_t(kClearColour >> 8),
                                                 uint8_t(kClearColour), 0xFF};
        const auto* texels = static_cast<const uint8_t*>(texture.GetTextureObject()->GetTextureData());
        uint32_t matching = 0;
        for (uint32_t i = 0; i < kSide * kSide; ++i)
            matching += std::memcmp(texels + i * kBytesPerPixel, cleared, kBytesPerPixel) == 0 ? 1 : 0;
        return matching;
    }
};

// Tests in this fixture tear the engine heap down: no SCOPED_TRACE.
TEST_F(GRTextureCameraTest, OnlyATextureThatWasLoadedAndCanTakeTheColourBufferIsTaken)
{
    struct Case {
        const char* name;
        bool load;
        TextureHeader header;
        bool pixels;
        bool taken;
    };
    const Case cases[] = {
        {"no resource", false, {}, false, false},
        {"pixels never read", true, {kSide, kSide, 1, CM_TEXFMT_RGBA8888}, false, false},
        {"RGBA8888 with pixels", true, {kSide, kSide, 1, CM_TEXFMT_RGBA8888}, true, true},
        {"another format", true, {kSide, kSide, 1, CM_TEXFMT_RGB565}, true, false},
        {"wider than the colour buffer", true, {512, 8, 1, CM_TEXFMT_RGBA8888}, true, false},
    };
    uint32_t name = kScreenTexture;
    for (const Case& c : cases) {
        RZTexture* texture = c.load ? LoadTexture(c.pixels, c.header, ++name) : nullptr;
        const unsigned handle = texture != nullptr ? unsigned(texture->GetHandle()) : 0x12345u;
        const int32_t refs = texture != nullptr ? texture->GetRefCount() : 0;
        {
            GRTextureCamera camera(handle, nullptr);
            EXPECT_EQ(camera.HasTexture(), c.taken) << c.name;
            EXPECT_FALSE(camera.HasRequestedData()) << c.name;
        }
        if (texture != nullptr) {
            EXPECT_EQ(texture->GetRefCount(), refs) << c.name << ": the resource is given back";
        }
    }
}

TEST_F(GRTextureCameraTest, TheTextureGetsItsSizeBackWhenTheCameraGoes)
{
    RZTexture* texture = LoadTexture(true);
    ASSERT_NE(texture, nullptr);
    GRTexture* object = texture->GetTextureObject();
    {
        GRTextureCamera camera(unsigned(texture->GetHandle()), nullptr);
        ASSERT_TRUE(camera.HasTexture());
        CMTextureHeader3DS header = object->GetHeader();
        header.muiWidth = header.muiHeight = kSide / 2;
        object->SetTextureHeader(header, object->GetDataSize());
    }
    EXPECT_EQ(object->GetHeader().muiWidth, kSide);
    EXPECT_EQ(object->GetHeader().muiHeight, kSide);
    EXPECT_EQ(object->GetDataSize(), kBytes);
}

// The camera's viewport, cleared to the screen's colour, is what the
// texture holds after the frame; a texture camera of the upper screen draws
// before its main camera.
TEST_F(GRTextureCameraTest, AClearedViewEndsUpInTheTexture)
{
    RZTexture* texture = LoadTexture(true);
    ASSERT_NE(texture, nullptr);
    GRTextureCamera* camera = AddTextureCamera(*texture);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->HasTexture());
    GRMainCamera* main = AddCamera(SCREEN_TOP);
    gpCameraMgrPtr->UpdateCameras();
    uint32_t count = 0;
    GRCameraBC* const* listed = gpCameraMgrPtr->GetScreenCameras(SCREEN_TOP, count);
    EXPECT_EQ(std::vector<GRCameraBC*>(listed, listed + count), (std::vector<GRCameraBC*>{camera, main}));

    DrawFrame();
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    EXPECT_EQ(ClearedTexels(*texture), uint32_t(kSide * kSide));
}

// Discarded pixels are asked back; the views until they are in copy
// nothing, the first after lands in them, and the camera gives the request
// up when it goes.
TEST_F(GRTextureCameraTest, DiscardedPixelsAreAskedBackAndFilledOnceIn)
{
    RZTexture* texture = LoadTexture(true);
    ASSERT_NE(texture, nullptr);
    DiscardPixels(*texture);
    ASSERT_EQ(texture->GetRefArray().GetLoadCount(), 0);

    GRTextureCamera* camera = AddTextureCamera(*texture);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->HasTexture());
    EXPECT_TRUE(camera->HasRequestedData());
    // The request goes through the reference-request thread.
    while (mpResourceMgr->GetRefResRequestThread().ProcessResRefRequest() != 0) {
    }
    EXPECT_EQ(texture->GetRefArray().GetLoadCount(), 1);
    DrawFrame();
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    EXPECT_EQ(texture->GetTextureObject()->GetTextureData(), nullptr);

    ReadPixels(*texture);
    DrawFrame();
    EXPECT_EQ(ClearedTexels(*texture), uint32_t(kSide * kSide));

    gpCameraMgrPtr->RemoveRenderCam(camera->mpOwner);
    gpCameraMgrPtr->FreeCameras(true);
    EXPECT_EQ(texture->GetRefArray().GetLoadCount(), 0);
}

// With both screens' main cameras in slots 0 and 1, texture cameras fill
// slots 2 to 15 and the seventeenth camera is refused. Removing the one in
// slot 5 touches neither screen's entry.
TEST_F(GRTextureCameraTest, TextureCamerasFillTheSlotsAfterTheScreensAndLeaveThemAlone)
{
    RZTexture* texture = LoadTexture(true);
    ASSERT_NE(texture, nullptr);
    AddCamera(SCREEN_TOP);
    AddCamera(SCREEN_BOTTOM);
    GOCamera* const upper = gpCameraMgrPtr->GetScreenGameCamera(0);
    GOCamera* const lower = gpCameraMgrPtr->GetScreenGameCamera(1);
    std::vector<GOCamera*> owners;
    for (int slot = 2; slot < int(GRCameraMgr::kMaxCameras); ++slot) {
        owners.push_back(&NewGameCamera());
        EXPECT_EQ(SetTextureCam(*owners.back(), *texture), slot);
    }
    EXPECT_EQ(SetTextureCam(*owners[3], *texture), 5) << "asked twice: the same camera";
    EXPECT_EQ(gpCameraMgrPtr->GetLiveCount(), GRCameraMgr::kMaxCameras);
    EXPECT_EQ(SetTextureCam(NewGameCamera(), *texture), -1) << "a seventeenth camera";
    EXPECT_EQ(gpCameraMgrPtr->GetLiveCount(), GRCameraMgr::kMaxCameras);
    EXPECT_EQ(gpCameraMgrPtr->GetTextureCamCount(), GRCameraMgr::kMaxCameras - 2);
    EXPECT_EQ(gpCameraMgrPtr->GetAssignedCount(), GRCameraMgr::kMaxCameras);

    const unsigned handle = gpCameraMgrPtr->GetCameraInSlot(5)->muiHandle;
    EXPECT_EQ(gpCameraMgrPtr->GetRenderCamIdx(handle), 5);
    gpCameraMgrPtr->RemoveRenderCam(owners[3]);
    EXPECT_EQ(gpCameraMgrPtr->GetCameraInSlot(5), nullptr);
    EXPECT_EQ(gpCameraMgrPtr->GetRenderCamIdx(handle), -1);
    EXPECT_EQ(gpCameraMgrPtr->GetScreenGameCamera(0), upper);
    EXPECT_EQ(gpCameraMgrPtr->GetScreenGameCamera(1), lower);
    EXPECT_EQ(gpCameraMgrPtr->GetAssignedCount(), GRCameraMgr::kMaxCameras - 1);
    EXPECT_EQ(gpCameraMgrPtr->GetTextureCamCount(), GRCameraMgr::kMaxCameras - 3);
    EXPECT_EQ(SetTextureCam(*owners[3], *texture), 5) << "the freed slot is taken again";
}

// Alone, a texture camera takes slot 1 and stands as the lower screen's
// game camera; a main camera set there later replaces it, and the game
// camera can have a texture camera again without being listed twice.
TEST_F(GRTextureCameraTest, AMainCameraReplacesATextureCameraInItsScreensSlot)
{
    RZTexture* texture = LoadTexture(true);
    ASSERT_NE(texture, nullptr);
    GOCamera& drawing = NewGameCamera();
    ASSERT_EQ(SetTextureCam(drawing, *texture), 1);
    EXPECT_EQ(gpCameraMgrPtr->GetScreenGameCamera(1), &drawing);

    GOCamera& lower = NewGameCamera();
    lower.screen = 1;
    gpCameraMgrPtr->SetRenderCam(&lower, 1);
    EXPECT_TRUE(gpCameraMgrPtr->GetCameraInSlot(1)->IsOfType(CAMERA_MAIN));
    EXPECT_EQ(gpCameraMgrPtr->FindGRCamera(&drawing, CAMERA_ANY), nullptr);
    EXPECT_EQ(gpCameraMgrPtr->GetTextureCamCount(), 0u);
    EXPECT_EQ(gpCameraMgrPtr->GetAssignedCount(), 1u);

    EXPECT_EQ(SetTextureCam(drawing, *texture), 0);
    EXPECT_EQ(gpCameraMgrPtr->GetTextureCamCount(), 1u);
    gpCameraMgrPtr->RemoveRenderCam(&drawing);
    EXPECT_EQ(gpCameraMgrPtr->GetTextureCamCount(), 0u);
    EXPECT_EQ(gpCameraMgrPtr->GetScreenGameCamera(0), nullptr);
    EXPECT_EQ(gpCameraMgrPtr->GetAssignedCount(), 1u);
}

} // namespace

} // namespace GRTextureCameraTest_cpp
