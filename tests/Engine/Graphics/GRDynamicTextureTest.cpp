// Dynamic textures: the 32-slot table, their sizes and memory, standing in
// for texture resources, raw buffer copies, the in-game screenshot's
// timeline and their life while the codec thread uses them.
#include <gtest/gtest.h>

#include "Engine/Graphics/GRDynamicTexture.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"
#include "GraphicsMessagesFixture.h"

namespace GRDynamicTextureTest_cpp {

namespace {

using Payloads = std::vector<std::vector<uint8_t>>;

// Drives dynamic textures through the graphics manager by handle and judges them by return values,
// pixels and posted messages. Raw buffers are copied inside the call, while JPEG pictures are
// queued for the codec thread, so those tests wait for the finished message before they look at
// the result. Screenshots advance only with Render: a request is captured by the next frame and
// reported two frames later, or reported as failed in that next frame. The helpers build the
// expected payloads and count camera recordings from the trace.
class GRDynamicTextureTest : public GraphicsMessagesTest {
protected:
    GRGraphicsMgr& Gfx() { return *gpGraphicsMgrPtr; }

    // Only for a handle whose slot is taken: an empty slot gives a null object, which would be
    // dereferenced here.
    GRTexture& TextureOf(DynamicTextureHandle handle) { return Gfx().DynamicTextureGetObject(handle)->GetTexture(); }

    // Payload of message 154.
    static std::vector<uint8_t> Screenshot(DynamicTextureHandle target, bool failed)
    {
        const auto handle = uint32_t(target);
        // The handle goes lowest byte first, then the failure flag and three zero bytes. Handle 32
        // with a failure gives 32, 0, 0, 0, 1, 0, 0, 0, and handle -1 starts with four bytes of
        // 255.
        return {uint8_t(handle), uint8_t(handle >> 8), uint8_t(handle >> 16), uint8_t(handle >> 24),
                uint8_t(failed ? 1 : 0), 0, 0, 0};
    }

    Payloads Screenshots() { return PostedOf(GRImageMessages::kMsgScreenshotFinished); }
    // Each payload is a pair: which operation ended, then its result. The tests see 3 for a raw
    // load, 2 for a raw save, 4 for a JPEG save and 5 for a JPEG load, with result 5 on success.
    Payloads Finished() { return PostedOf(GRImageMessages::kMsgImageOperationFinished); }

    // How often the camera's passes were recorded.
    size_t Recordings(GRMainCamera* camera) const
    {
        // The count runs over the whole trace, so it adds up across frames until mTrace is
        // cleared.
        size_t n = 0;
        for (const TraceEntry& entry : TraceOf({"RenderOctrees"}))
            n += entry.who == static_cast<GRCamera*>(camera);
        return n;
    }
};

TEST_F(GRDynamicTextureTest, SidesRoundUpToPowersOfTwoOfFourBytesAPixel)
{
    struct Case {
        unsigned short width, height;
        uint16_t expectedWidth, expectedHeight;
    };
    // 300 x 200 becomes 512 x 256, which takes 524288 bytes. A side of 0 stays 0 and the texture
    // then has no memory, while sides that are already powers of two, 1 and 1024 among them, are
    // kept.
    for (const Case& c : {Case{300, 200, 512, 256}, Case{0, 0, 0, 0}, Case{1, 1, 1, 1}, Case{1024, 3, 1024, 4}}) {
        const DynamicTextureHandle handle = Gfx().DynamicTextureCreate(c.width, c.height);
        ASSERT_EQ(handle, 0) << c.width;
        const GRTexture& texture = TextureOf(handle);
        const CMTextureHeader3DS& header = texture.GetHeader();
        EXPECT_EQ(header.muiWidth, c.expectedWidth);
        EXPECT_EQ(header.muiHeight, c.expectedHeight);
        EXPECT_EQ(header.mucLevelCount, 1);
        EXPECT_EQ(header.mucPixelFormat, CM_TEXFMT_RGBA8888);
        EXPECT_EQ(header.mucFlags, 0);
        const unsigned size = unsigned(c.expectedWidth) * c.expectedHeight * 4;
        EXPECT_EQ(texture.GetDataSize(), size);
        EXPECT_EQ(texture.GetTextureData() != nullptr, size != 0);
        // Freeing the slot is what lets the next case expect handle 0 again.
        EXPECT_TRUE(Gfx().DynamicTextureFreeHandle(handle));
    }
}

TEST_F(GRDynamicTextureTest, SidesBeyondWhatTheGpuSamplesAreRefusedWithTheSlotLeftFree)
{
    // 1025 is one past the largest accepted side, and 2048 is too large although it is a power of
    // two. 40000 and 65535 would round up to 65536, which no longer fits in 16 bits.
    for (auto [width, height] : {std::pair<unsigned short, unsigned short>{1025, 1}, {1, 2048}, {40000, 2},
                                 {65535, 65535}})
        EXPECT_EQ(Gfx().DynamicTextureCreate(width, height), kNoDynamicTexture) << width << " x " << height;
    EXPECT_EQ(Gfx().DynamicTextureCreate(8, 8), 0);
}

TEST_F(GRDynamicTextureTest, TheTableHoldsThirtyTwoAndGivesTheLowestFreeSlot)
{
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(Gfx().DynamicTextureCreate(4, 4), i);
    EXPECT_EQ(Gfx().DynamicTextureCreate(4, 4), kNoDynamicTexture);
    // A made-up address that is never dereferenced: only because it is not null does the check
    // below show that a failed call clears the pointer.
    GRTexture* texture = reinterpret_cast<GRTexture*>(1);
    EXPECT_EQ(Gfx().DynamicTextureGetNewHandle(&texture), kNoDynamicTexture);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(Gfx().DynamicTextureFreeHandle(5));
    EXPECT_EQ(Gfx().DynamicTextureGetObject(5), nullptr);
    EXPECT_EQ(Gfx().DynamicTextureGetNewHandle(&texture), 5);
    EXPECT_EQ(texture, &TextureOf(5));
}

// Handles come from game code: any value outside the table is an empty slot.
TEST_F(GRDynamicTextureTest, HandlesOutsideTheTableAreEmptySlots)
{
    // With a camera present, the failed screenshots below are due to the handle and not to a
    // screen that nothing draws.
    AddCamera(SCREEN_TOP);
    char name[] = "sdmc:/album/PIC_00001.JPG";
    uint8_t bytes[16] = {};
    GRImageData data{2, 2, bytes, sizeof bytes, GR_IMAGE_FORMAT_RAW};
    for (DynamicTextureHandle handle : {32, -2, 1000, -1}) {
        EXPECT_EQ(Gfx().DynamicTextureGetObject(handle), nullptr) << handle;
        EXPECT_FALSE(Gfx().DynamicTextureDestroy(handle)) << handle;
        EXPECT_FALSE(Gfx().DynamicTextureFreeHandle(handle)) << handle;
        EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, GR_IMAGE_FORMAT_JPEG, name, handle), 4) << handle;
        EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, GR_IMAGE_FORMAT_JPEG, name), 4) << handle;
        EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, data, handle), 4) << handle;
        EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, data), 4) << handle;
        // These two return nothing; the point is that they come back without touching a slot.
        Gfx().DynamicTextureReplaceTexture(handle, 0);
        Gfx().DynamicTextureRestoreTexture(handle, 0);
        mLogic->ClearPosted();
        Gfx().DynamicTextureGrabScreenshot(handle, mhRequester, false);
        Gfx().Render();
        EXPECT_EQ(Screenshots(), Payloads{Screenshot(handle, true)}) << handle;
    }
    // Slot 0 is still the lowest free one, so none of the refused calls has taken it.
    EXPECT_EQ(Gfx().DynamicTextureCreate(4, 4), 0);
}

TEST_F(GRDynamicTextureTest, AReplacingTextureIsDestroyedOnlyOnceTheResourceIsRestored)
{
    RZTexture::StaticInit();
    RZTexture* resource = new RZTexture(0x7E57);
    ASSERT_NE(resource, nullptr);
    // The test's own reference, given back by Release at the end. Replacing and restoring must
    // leave the count at this 1.
    resource->Get();
    resource->SetHandle(RZResourceMgrBC::TakeHandle(resource));
    const ResourceHandle handle = resource->GetHandle();
    const DynamicTextureHandle dynamic = Gfx().DynamicTextureCreate(16, 16);
    GRDynamicTexture* object = Gfx().DynamicTextureGetObject(dynamic);

    Gfx().DynamicTextureReplaceTexture(dynamic, handle);
    EXPECT_EQ(object->miReplacementCount, 1);
    EXPECT_EQ(resource->GetTexture(false), &object->GetTexture());
    // While the count is not zero the texture is still in use by a resource, so Destroy refuses
    // and the slot stays taken.
    EXPECT_FALSE(Gfx().DynamicTextureDestroy(dynamic));
    Gfx().DynamicTextureRestoreTexture(dynamic, handle);
    EXPECT_EQ(object->miReplacementCount, 0);
    EXPECT_EQ(resource->GetTexture(false), nullptr);
    // Restoring what was never replaced counts below zero and changes nothing.
    Gfx().DynamicTextureRestoreTexture(dynamic, handle);
    EXPECT_EQ(object->miReplacementCount, -1);
    EXPECT_EQ(resource->GetTexture(false), nullptr);
    // A stale resource handle changes nothing.
    Gfx().DynamicTextureReplaceTexture(dynamic, handle + 1);
    EXPECT_EQ(object->miReplacementCount, -1);
    // A count below zero blocks Destroy just as one above it does, which is why the test sets it
    // back to 0 by hand.
    EXPECT_FALSE(Gfx().DynamicTextureDestroy(dynamic));
    object->miReplacementCount = 0;
    EXPECT_TRUE(Gfx().DynamicTextureDestroy(dynamic));
    EXPECT_EQ(resource->GetRefCount(), 1);

    const DynamicTextureHandle held = Gfx().DynamicTextureCreate(16, 16);
    Gfx().DynamicTextureReplaceTexture(held, handle);
    // Unlike Destroy, FreeHandle succeeds while the texture still stands in for a resource. The
    // test therefore clears the override itself before it lets the resource go.
    EXPECT_TRUE(Gfx().DynamicTextureFreeHandle(held));
    resource->SetOverrideTexture(nullptr);
    resource->Release();
    delete resource;
}

// Raw pixels are copied at once: a record must hold the whole texture to
// load it, and no more than the texture is copied out.
TEST_F(GRDynamicTextureTest, RawBuffersAreCopiedAtOnceWhenTheSizesAllowIt)
{
    const DynamicTextureHandle handle = Gfx().DynamicTextureCreate(8, 8);
    GRTexture& texture = TextureOf(handle);
    // 8 x 8 pixels take 256 bytes. The output has one more, set to 0xEE, which must survive the
    // copy out.
    std::vector<uint8_t> in(texture.GetDataSize()), out(texture.GetDataSize() + 1, 0xEE);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i * 7);
    GRImageData shortRecord{8, 8, in.data(), uint32_t(in.size() - 1), GR_IMAGE_FORMAT_RAW};
    EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, shortRecord, handle), 4);
    // The source has 7 at this index, so a 0 here shows that the refused load copied nothing, not
    // even the part that would fit.
    EXPECT_EQ(static_cast<uint8_t*>(texture.GetTextureData())[1], 0);
    GRImageData whole{8, 8, in.data(), uint32_t(in.size()), GR_IMAGE_FORMAT_RAW};
    EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, whole, handle), 5);
    EXPECT_EQ(std::memcmp(texture.GetTextureData(), in.data(), in.size()), 0);

    // The size rules run in opposite directions: 255 bytes are too few to load from, 257 are too
    // many to save into, and 256 pass both ways.
    const GRImageData tooLarge{8, 8, out.data(), uint32_t(out.size()), GR_IMAGE_FORMAT_RAW};
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, tooLarge), 4);
    const GRImageData fits{8, 8, out.data(), uint32_t(in.size()), GR_IMAGE_FORMAT_RAW};
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, fits), 5);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size()), 0);
    EXPECT_EQ(out.back(), 0xEE);
    // Only the two copies that went through are announced, in call order; the refused calls post
    // nothing.
    EXPECT_EQ(Finished(), (Payloads{{3, 5}, {2, 5}}));
}

TEST_F(GRDynamicTextureTest, PicturesGoThroughTheCodecThread)
{
    const DynamicTextureHandle handle = Gfx().DynamicTextureCreate(64, 32);
    const uint8_t orange[4] = {240, 140, 10, 255};
    FillTiled(TextureOf(handle).GetTextureData(), 64, 32, orange);
    char name[] = "sdmc:/album/PIC_00001.JPG";
    // Files are written and read as JPEG only: the raw format is turned down with 1, while 0 below
    // means the work has been queued.
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, GR_IMAGE_FORMAT_RAW, name), 1);
    EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, GR_IMAGE_FORMAT_RAW, name, handle), 1);
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, GR_IMAGE_FORMAT_JPEG, name), 0);
    ASSERT_TRUE(WaitUntil([&] { return Finished().size() == 1; }));
    EXPECT_EQ(PostedOf(GRImageMessages::kMsgPictureSaved).size(), 1u);
    // Wiping the pixels proves that the colour found later comes from the file. It must wait for
    // the save to finish, since the encoder reads this same memory.
    std::memset(TextureOf(handle).GetTextureData(), 0, TextureOf(handle).GetDataSize());
    EXPECT_EQ(Gfx().DynamicTextureLoadImage(mhRequester, GR_IMAGE_FORMAT_JPEG, name, handle), 0);
    ASSERT_TRUE(WaitUntil([&] { return Finished().size() == 2; }));
    EXPECT_EQ(Finished(), (Payloads{{4, 5}, {5, 5}}));
    const auto* texel = static_cast<const uint8_t*>(TextureOf(handle).GetTextureData());
    // JPEG is lossy, hence the tolerance. It stores no alpha, so the last channel can be exactly
    // 255. The picture has a single colour, so the first texel stands for the rest.
    EXPECT_NEAR(texel[0], orange[0], 16);
    EXPECT_NEAR(texel[1], orange[1], 16);
    EXPECT_EQ(texel[3], 255);
}

// The capture is taken while the first upper camera records (which then
// records again) and told about two frames later, once the GPU has run it.
TEST_F(GRDynamicTextureTest, TheScreenshotMessageArrivesTwoFramesAfterTheCapture)
{
    GRMainCamera* upper = AddCamera(SCREEN_TOP);
    const DynamicTextureHandle target = Gfx().DynamicTextureCreate(240, 400);
    Gfx().DynamicTextureGrabScreenshot(target, mhRequester, true);
    EXPECT_TRUE(Gfx().IsHUDHiddenForScreenshot());
    Gfx().Render();
    // One recording for the capture and one for the frame's normal picture.
    EXPECT_EQ(Recordings(upper), 2u);
    EXPECT_FALSE(Gfx().IsHUDHiddenForScreenshot());
    Gfx().Render();
    EXPECT_TRUE(Screenshots().empty());
    Gfx().Render();
    EXPECT_EQ(Screenshots(), Payloads{Screenshot(target, false)});
    Gfx().Render();
    // The capture frame recorded twice and the three that followed once each: 2 + 3 = 5.
    EXPECT_EQ(Recordings(upper), 5u);
    EXPECT_EQ(Screenshots().size(), 1u);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The screen's picture as wide as the texture the dynamic-texture manager
// lends (400 x 240 rounded up) is taken like one of the target's shape.
TEST_F(GRDynamicTextureTest, AScreenshotIntoAWideTextureSucceeds)
{
    AddCamera(SCREEN_TOP);
    const DynamicTextureHandle wide = Gfx().DynamicTextureCreate(400, 240);
    ASSERT_EQ(TextureOf(wide).GetHeader().muiWidth, 512);
    Gfx().DynamicTextureGrabScreenshot(wide, mhRequester, false);
    for (int frame = 0; frame < 3; ++frame)
        Gfx().Render();
    EXPECT_EQ(Screenshots(), Payloads{Screenshot(wide, false)});
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRDynamicTextureTest, AScreenshotIntoATargetThatCannotTakeItFailsAtOnce)
{
    GRMainCamera* upper = AddCamera(SCREEN_TOP);
    // In turn: more pixels than the render target holds, no memory at all, a handle whose slot was
    // given back, and no handle.
    const DynamicTextureHandle large = Gfx().DynamicTextureCreate(512, 512);
    const DynamicTextureHandle empty = Gfx().DynamicTextureCreate(0, 0);
    const DynamicTextureHandle freed = Gfx().DynamicTextureCreate(8, 8);
    Gfx().DynamicTextureFreeHandle(freed);
    for (DynamicTextureHandle target : {large, empty, freed, kNoDynamicTexture}) {
        mLogic->ClearPosted();
        mTrace.clear();
        Gfx().DynamicTextureGrabScreenshot(target, mhRequester, false);
        Gfx().Render();
        EXPECT_EQ(Screenshots(), Payloads{Screenshot(target, true)}) << target;
        // A single recording means that the frame was drawn normally, with no capture pass before
        // it.
        EXPECT_EQ(Recordings(upper), 1u) << target;
    }
}

TEST_F(GRDynamicTextureTest, ARequestBeforeTheMessageIsTakenInstead)
{
    GRMainCamera* upper = AddCamera(SCREEN_TOP);
    const DynamicTextureHandle first = Gfx().DynamicTextureCreate(240, 400);
    const DynamicTextureHandle second = Gfx().DynamicTextureCreate(240, 400);
    Gfx().DynamicTextureGrabScreenshot(first, mhRequester, false);
    Gfx().Render();
    Gfx().DynamicTextureGrabScreenshot(second, mhRequester, false);
    for (int frame = 0; frame < 4; ++frame)
        Gfx().Render();
    // The first request's frame records twice, the second's does too, and three plain frames
    // follow: 2 + 2 + 3 = 7. The first capture was made, but its message is never sent.
    EXPECT_EQ(Recordings(upper), 7u);
    EXPECT_EQ(Screenshots(), Payloads{Screenshot(second, false)});
}

// A texture destroyed while the codec thread still has to encode it stays
// until the encode has run, however many frames pass.
TEST_F(GRDynamicTextureTest, ATextureDestroyedWhileQueuedForEncodingOutlivesTheEncode)
{
    GRImageCodecMgr& codec = Gfx().GetImageCodecMgr();
    // With the thread stopped the encode stays queued, so the texture is needed for as long as the
    // test likes.
    codec.Stop();
    const DynamicTextureHandle handle = Gfx().DynamicTextureCreate(64, 64);
    const GRDynamicTexture* object = Gfx().DynamicTextureGetObject(handle);
    char name[] = "unused";
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, GR_IMAGE_FORMAT_JPEG, name), 0);
    EXPECT_TRUE(Gfx().DynamicTextureDestroy(handle));
    for (int frame = 0; frame < 5; ++frame)
        Gfx().Render();
    // Five frames exceed the deletion delay, so age alone would have let the object go. Reading
    // through the raw pointer is valid only because the pending encode still holds it; after the
    // restart below it must not be used.
    EXPECT_FALSE(object->CanBeDeleted());
    codec.Init();
    ASSERT_TRUE(WaitUntil([&] { return Finished().size() == 1; }));
    EXPECT_EQ(Finished(), (Payloads{{4, 5}}));
    // These frames give the delayed deletion time to release the texture now that the encode is
    // done.
    for (int frame = 0; frame < 5; ++frame)
        Gfx().Render();
}

// The same while the thread runs: the frames that release the texture and
// the encode that reads it overlap.
TEST_F(GRDynamicTextureTest, ATextureDestroyedDuringItsEncodeIsReleasedSafely)
{
    const DynamicTextureHandle handle = Gfx().DynamicTextureCreate(256, 256);
    char name[] = "unused";
    EXPECT_EQ(Gfx().DynamicTextureSaveImage(mhRequester, handle, GR_IMAGE_FORMAT_JPEG, name), 0);
    EXPECT_TRUE(Gfx().DynamicTextureDestroy(handle));
    // Rendering inside the wait keeps the frame counter moving while the encode may still be
    // reading the pixels.
    ASSERT_TRUE(WaitUntil([&] {
        Gfx().Render();
        return !Finished().empty();
    }));
    for (int frame = 0; frame < 5; ++frame)
        Gfx().Render();
    EXPECT_EQ(Finished(), (Payloads{{4, 5}}));
}

} // namespace

} // namespace GRDynamicTextureTest_cpp
