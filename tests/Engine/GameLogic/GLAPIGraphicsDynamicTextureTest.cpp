// The graphics family's dynamic-texture slots on the graphics manager:
// game code makes, shows, captures, loads, saves and deletes through them,
// and the answers reach the object the call names.
#include <gtest/gtest.h>

#include "../Graphics/GraphicsMessagesFixture.h"
#include "Engine/GameLogic/GLAPIGraphics.h"

namespace GLAPIGraphicsDynamicTextureTest_cpp {

namespace {

using Payloads = std::vector<std::vector<uint8_t>>;

class GLAPIGraphicsDynamicTextureTest : public GraphicsMessagesTest {
protected:
    // The base fixture is set up first, and the family is initialised before its table is taken
    // for the tests.
    void SetUp() override
    {
        GraphicsMessagesTest::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // Collects the payloads of the finished messages posted so far. It is read again on each call,
    // so it can be polled while an operation is still running.
    Payloads Finished() { return PostedOf(GRImageMessages::kMsgImageOperationFinished); }

    GLAPIGraphics mFamily;
    APIGraphics* mpAPI = nullptr;
};

TEST_F(GLAPIGraphicsDynamicTextureTest, ATextureMadeThroughTheFamilyIsTheGraphicsManagersUntilDestroyed)
{
    const DynamicTextureHandle texture = mpAPI->DynamicTextureCreate(300, 200);
    ASSERT_NE(texture, kNoDynamicTexture);
    const GRDynamicTexture* object = gpGraphicsMgrPtr->DynamicTextureGetObject(texture);
    ASSERT_NE(object, nullptr);
    // Each side is rounded up to a power of two: 300 becomes 512 and 200 becomes 256.
    EXPECT_EQ(object->GetTexture().GetHeader().muiWidth, 512);
    EXPECT_EQ(object->GetTexture().GetHeader().muiHeight, 256);
    EXPECT_TRUE(mpAPI->DynamicTextureDestroy(texture));
    EXPECT_EQ(gpGraphicsMgrPtr->DynamicTextureGetObject(texture), nullptr);
    // The handle is dead after the first call, so a second destroy reports false, as the null
    // handle does.
    EXPECT_FALSE(mpAPI->DynamicTextureDestroy(texture));
    EXPECT_FALSE(mpAPI->DynamicTextureDestroy(kNoDynamicTexture));
}

// A capture is refused at once for a texture that does not exist, so that
// the caller never waits for a message that will not come.
TEST_F(GLAPIGraphicsDynamicTextureTest, AScreenshotIsAskedOnlyIntoATextureThatExists)
{
    const DynamicTextureHandle texture = mpAPI->DynamicTextureCreate(240, 400);
    EXPECT_FALSE(mpAPI->DynamicTextureGrabScreenshot(kNoDynamicTexture, mhRequester, nullptr, true));
    // One past the only handle made here, so it looks valid but names no texture.
    EXPECT_FALSE(mpAPI->DynamicTextureGrabScreenshot(texture + 1, mhRequester, nullptr, true));
    // Checked before the accepted call: a refused capture must not leave the HUD hidden.
    EXPECT_FALSE(gpGraphicsMgrPtr->IsHUDHiddenForScreenshot());
    EXPECT_TRUE(mpAPI->DynamicTextureGrabScreenshot(texture, mhRequester, nullptr, true));
    EXPECT_TRUE(gpGraphicsMgrPtr->IsHUDHiddenForScreenshot());
}

TEST_F(GLAPIGraphicsDynamicTextureTest, ImageOperationsAnswerTheNamedObject)
{
    const DynamicTextureHandle texture = mpAPI->DynamicTextureCreate(8, 8);
    // Four bytes for each of the 8 by 8 pixels, 256 in all, with one value throughout so that any
    // byte can be sampled.
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x5A);
    GRImageData raw{8, 8, pixels.data(), uint32_t(pixels.size()), GR_IMAGE_FORMAT_RAW};
    // Raw pixels in memory are handled within the call, so the texture can be inspected on the
    // next line.
    EXPECT_EQ(mpAPI->DynamicTextureLoadImage(mhRequester, nullptr, raw, texture), GR_IMAGE_RESULT_DONE);
    EXPECT_EQ(static_cast<const uint8_t*>(
                  gpGraphicsMgrPtr->DynamicTextureGetObject(texture)->GetTexture().GetTextureData())[9],
              0x5A);
    // Starts as zeros, so matching the 0x5A pixels afterwards shows that the save filled the whole
    // buffer.
    std::vector<uint8_t> out(pixels.size(), 0);
    const GRImageData back{8, 8, out.data(), uint32_t(out.size()), GR_IMAGE_FORMAT_RAW};
    EXPECT_EQ(mpAPI->DynamicTextureSaveImage(mhRequester, nullptr, texture, back), GR_IMAGE_RESULT_DONE);
    EXPECT_EQ(out, pixels);

    char picture[] = "sdmc:/album/PIC_00009.JPG";
    // The texture and the path are given, so it is the raw format that a file save does not
    // support. The null paths and the unknown texture below are failures instead.
    EXPECT_EQ(mpAPI->DynamicTextureSaveToFile(mhRequester, nullptr, texture, GR_IMAGE_FORMAT_RAW, picture),
              GR_IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(mpAPI->DynamicTextureLoadFromFile(mhRequester, nullptr, GR_IMAGE_FORMAT_JPEG, nullptr, texture),
              GR_IMAGE_RESULT_FAILED);
    EXPECT_EQ(mpAPI->DynamicTextureDeleteFile(mhRequester, nullptr, nullptr), GR_IMAGE_RESULT_FAILED);
    EXPECT_EQ(mpAPI->DynamicTextureLoadImage(mhRequester, nullptr, raw, texture + 1), GR_IMAGE_RESULT_FAILED);
    // Only queued: the result comes later as a message, which is why the test has to wait.
    EXPECT_EQ(mpAPI->DynamicTextureDeleteFile(mhRequester, nullptr, picture), GR_IMAGE_RESULT_QUEUED);
    // Seven operations were asked for and three messages are expected, which fits the two that
    // were done and the one queued; the four refused calls are answered by their return value
    // alone. Fatal on a timeout, because the payloads are indexed next.
    ASSERT_TRUE(WaitUntil([&] { return Finished().size() == 3; }));
    const Payloads finished = Finished();
    // The messages come in the order of the calls. The first two are compared whole, the last one
    // only by its first byte.
    EXPECT_EQ(finished[0], (std::vector<uint8_t>{3, 5}));
    EXPECT_EQ(finished[1], (std::vector<uint8_t>{2, 5}));
    EXPECT_EQ(finished[2][0], 7);
}

} // namespace

} // namespace GLAPIGraphicsDynamicTextureTest_cpp
