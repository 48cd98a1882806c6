// Textures: the header read with the class data, the pixels with the
// discardable data, the high-quality refresh asked for once per load, and
// a replacement standing in for the texture.
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/RZTexture.h"
#include "Engine/Streaming/STIOStream.h"
#include "DeviceMemoryTestFixture.h"
#include "RZModelTestFixture.h"

namespace RZTextureTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kWall = 0x7E0001;
constexpr uint32_t kSky = 0x7E0002;
// The table tests count their names upwards from here, as far as kBroken + 6, so this has to stay
// the highest of the three.
constexpr uint32_t kBroken = 0x7E0003;

// Loads texture libraries and then their discardable data as separate steps, so a test can look at
// a texture whose header is known but whose pixels are not there yet.
class RZTextureTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    // Loads a library holding this single record and looks the texture up by name. The header's
    // first four values are width, height, level count and pixel format.
    RZTexture* LoadTexture(uint32_t nameCRC, TextureHeader header, bool highQuality)
    {
        EXPECT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(nameCRC, header, highQuality, -1)}));
        return Find<RZTexture>(CM_RESOURCE_TEXTURE, nameCRC);
    }
    // Refreshes for the high-quality stage wait at the lowest priority, so the length of that
    // queue is the number asked for and not yet carried out.
    unsigned int QueuedRefreshes() const
    {
        return mpResourceMgr->GetDiscardableLoader().GetQueueCount(RZ_DISCARDABLE_PRIORITY_LOWEST);
    }
};

TEST_F(RZTextureTest, PixelsOfTheDataRecordBecomeTheTextureToDraw)
{
    RZTexture* texture = LoadTexture(kWall, {8, 4, 1, 3}, false);
    ASSERT_NE(texture, nullptr);
    GRTexture* object = texture->GetTextureObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHeader().muiWidth, 8);
    EXPECT_EQ(object->GetHeader().muiHeight, 4);
    EXPECT_EQ(object->GetHeader().mucPixelFormat, 3);
    EXPECT_FALSE(object->HasHighQualityStage());
    EXPECT_EQ(texture->GetTexture(false), nullptr) << "nothing to draw before the pixels";

    // Format 3 takes two bytes a pixel, so 8 * 4 * 2 = 64 bytes are needed. Every byte gets a
    // different value, which makes shifted or cut data show up in the comparison.
    Bytes pixels(8 * 4 * 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    ASSERT_TRUE(LoadData(*texture, DiscardableDataChunk(pixels)));
    EXPECT_EQ(texture->GetTexture(false), object);
    ASSERT_EQ(object->GetDataSize(), pixels.size());
    EXPECT_EQ(0, std::memcmp(object->GetTextureData(), pixels.data(), pixels.size()));
    // Three chunk headers come before the first pixel.
    EXPECT_EQ(object->GetDataOffset(), 2 * ChunkWriter::kHeaderSize + ChunkWriter::kHeaderSize);
    EXPECT_TRUE(texture->IsComplete());
    EXPECT_EQ(QueuedRefreshes(), 0u) << "no high-quality stage, no refresh";

    // Unloading drops the pixels but keeps the texture object and its header, so the object
    // pointer can still be asked.
    texture->UnloadDiscardableData();
    EXPECT_EQ(object->GetTextureData(), nullptr);
}

TEST_F(RZTextureTest, FirstDrawAfterALoadQueuesOneHighQualityRefresh)
{
    RZTexture* texture = LoadTexture(kSky, {16, 16, 1, 0}, true);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->GetTextureObject()->HasHighQualityStage());
    // Pixels read leave nothing pending: this platform has no high-quality
    // stage to load.
    ASSERT_TRUE(LoadData(*texture, DiscardableDataChunk(Bytes(16 * 16 * 4, 7))));
    EXPECT_TRUE(texture->IsComplete());
    EXPECT_EQ(texture->GetTexture(false), texture->GetTextureObject());
    EXPECT_EQ(QueuedRefreshes(), 0u);

    // An empty data record leaves the stage pending.
    ASSERT_TRUE(LoadData(*texture, DiscardableDataChunk(Bytes())));
    EXPECT_FALSE(texture->IsComplete());

    // Drawn twice on purpose: the first call queues the refresh, and the second finds it already
    // asked for and adds nothing. The texture stays drawable although it is incomplete.
    EXPECT_EQ(texture->GetTexture(false), texture->GetTextureObject());
    EXPECT_EQ(texture->GetTexture(false), texture->GetTextureObject());
    EXPECT_EQ(QueuedRefreshes(), 1u);
    EXPECT_EQ(texture->GetRefreshFlags(), RZTexture::kRefreshHighQuality);

    // The refresh consumes the request; a second refresh finds none.
    STIOStream stream(STIOStream::PRIORITY_40, 1);
    // Called by hand in place of the loader, which would otherwise take the request from its
    // queue.
    texture->RefreshData(stream, 0);
    EXPECT_EQ(texture->GetRefreshFlags(), 0);
}

// Deactivating the package asks again for a refresh that was asked for:
// the high-quality stage of an incomplete texture, once.
TEST_F(RZTextureTest, DeactivationRefreshesOnlyWhatWasAskedFor)
{
    RZTexture* sky = LoadTexture(kSky, {16, 16, 1, 0}, true);
    RZTexture* wall = LoadTexture(kWall, {8, 8, 1, 0}, false);
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(wall, nullptr);
    // Pixels, then an empty record that leaves the high-quality stage pending.
    ASSERT_TRUE(LoadData(*sky, DiscardableDataChunk(Bytes(16 * 16 * 4, 7))));
    ASSERT_TRUE(LoadData(*sky, DiscardableDataChunk(Bytes())));
    // An incomplete texture is not enough. Until a draw has asked for the refresh, deactivation
    // has nothing to repeat.
    EXPECT_FALSE(sky->PrepareDeactivationRefresh()) << "no refresh asked for yet";
    // Called for its side effect: drawing the incomplete texture asks for the refresh that the
    // next lines consume.
    sky->GetTexture(false);
    STIOStream stream(STIOStream::PRIORITY_40, 1);
    sky->RefreshData(stream, 0);
    ASSERT_EQ(sky->GetRefreshFlags(), 0);

    // The refresh cleared its flag but left the texture incomplete, so deactivation sets the flag
    // again. It does so without marking a request, as the IsRefreshRequested check shows, and a
    // second call reports nothing new.
    EXPECT_TRUE(sky->PrepareDeactivationRefresh());
    EXPECT_EQ(sky->GetRefreshFlags(), RZTexture::kRefreshHighQuality);
    EXPECT_FALSE(sky->IsRefreshRequested());
    EXPECT_FALSE(sky->PrepareDeactivationRefresh()) << "once";
    EXPECT_FALSE(wall->PrepareDeactivationRefresh()) << "no high-quality stage";
}

TEST_F(RZTextureTest, ReplacementIsDrawnAndHeldUntilReplacedAgain)
{
    RZTexture* wall = LoadTexture(kWall, {8, 8, 1, 0}, false);
    RZTexture* sky = LoadTexture(kSky, {4, 4, 1, 0}, false);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(LoadData(*sky, DiscardableDataChunk(Bytes(4 * 4 * 4, 1))));
    // Taken as a baseline, since other holders may already count. Only the change caused by the
    // replacement is checked.
    const int32_t held = sky->GetRefCount();

    wall->TextureReplace(sky);
    EXPECT_EQ(sky->GetRefCount(), held + 1);
    EXPECT_EQ(wall->GetTexture(false), sky->GetTextureObject());
    // Load state is answered by the replacement too, so the wall, which has no pixels itself,
    // reports what the sky reports.
    EXPECT_EQ(wall->IsSpecificSubResourcesLoaded(false), sky->IsResLoaded(false));

    // Null ends the replacement and gives its reference back. The wall then has nothing to draw
    // again, because its own pixels were never loaded.
    wall->TextureReplace(nullptr);
    EXPECT_EQ(sky->GetRefCount(), held);
    EXPECT_EQ(wall->GetTexture(false), nullptr);
}

// Headers that give nothing to draw leave the resource without a texture
// object, and its data record is refused.
TEST_F(RZTextureTest, UnusableHeaderIsRefused)
{
    struct Case {
        const char* name;
        ChunkWriter classData;
    };
    // Each header breaks one rule and is otherwise usable, for example 12 is not a power of two
    // and 2048 exceeds 1024. The last case declares version 2 but ends after 2 + 2 + 1 + 1 + 4 + 2
    // + 4 = 16 bytes, before its second header is complete.
    const Case cases[] = {
        {"zero width", TextureClassData({0, 8, 1, 0}, false)},
        {"zero height", TextureClassData({8, 0, 1, 0}, false)},
        {"no level", TextureClassData({8, 8, 0, 0}, false)},
        {"side not a power of two", TextureClassData({8, 12, 1, 0}, false)},
        {"side above 1024", TextureClassData({2048, 8, 1, 0}, false)},
        {"unknown format", TextureClassData({8, 8, 1, 14}, false)},
        {"second header cut short", ChunkWriter(kChunkTextureData, 2).U16(8).U16(8).U8(1).U8(0).U32(0).U16(0).U32(0)},
    };
    uint32_t name = kBroken;
    for (const Case& test : cases) {
        // Starts from a valid 1 by 1 record and swaps only the class data, so the refusal can come
        // from nothing else.
        ResourceRecord record = TextureRecord(name, {1, 1, 1, 0}, false, -1);
        record.classData = test.classData;
        // A bad header does not fail the library. The resource is still created and found by name,
        // only without a texture object.
        ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {record})) << test.name;
        RZTexture* texture = Find<RZTexture>(CM_RESOURCE_TEXTURE, name++);
        ASSERT_NE(texture, nullptr) << test.name;
        EXPECT_EQ(texture->GetTextureObject(), nullptr) << test.name;
        EXPECT_FALSE(LoadData(*texture, DiscardableDataChunk(Bytes(4, 0)))) << test.name;
        EXPECT_EQ(texture->GetTexture(false), nullptr) << test.name;
    }
}

TEST_F(RZTextureTest, SingleHeaderVersionHasNoHighQualityStage)
{
    ResourceRecord record = TextureRecord(kWall, {2, 2, 1, 0}, false, -1);
    // Class data of this version carries one header only. The texture must still get its object,
    // with the high-quality stage absent.
    record.classData = TextureClassData({2, 2, 1, 0}, false, GRTexture::kVersion1);
    ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {record}));
    RZTexture* texture = Find<RZTexture>(CM_RESOURCE_TEXTURE, kWall);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetTextureObject(), nullptr);
    EXPECT_FALSE(texture->GetTextureObject()->HasHighQualityStage());
}

// Pixels fewer than the header needs (every level, six faces of a cube map),
// none included, are refused: the texture then has none and binds as the null texture.
TEST_F(RZTextureTest, PixelsShorterThanTheHeaderNeedsAreRefused)
{
    struct Case {
        const char* name;
        TextureHeader header;
        unsigned needed;
    };
    // The sizes are exact. RGBA8888 needs 8 * 8 * 4 = 256 bytes, and the three RGB565 levels have
    // 64 + 16 + 4 = 84 pixels, so 168 bytes. ETC1 at half a byte a pixel needs 16 * 8 / 2 = 64,
    // and six A8 faces need 6 * 64 = 384.
    const Case cases[] = {
        {"RGBA8888", {8, 8, 1, 0}, 256},
        {"three levels of RGB565", {8, 8, 3, 3}, (64 + 16 + 4) * 2},
        {"ETC1 at 4 bits", {16, 8, 1, 12}, 64},
        {"cube map of A8", {8, 8, 1, 8, 1}, 6 * 64},
    };
    uint32_t name = kBroken;
    for (const Case& test : cases) {
        RZTexture* texture = LoadTexture(name++, test.header, false);
        ASSERT_NE(texture, nullptr) << test.name;
        EXPECT_FALSE(LoadData(*texture, DiscardableDataChunk(Bytes()))) << test.name << ": no pixels at all";
        EXPECT_EQ(texture->GetTexture(false), nullptr) << test.name << ": not marked loaded";
        // One byte short is the closest case that must still be refused, and it must leave neither
        // pixels nor an address behind.
        EXPECT_FALSE(LoadData(*texture, DiscardableDataChunk(Bytes(test.needed - 1, 9)))) << test.name;
        EXPECT_EQ(texture->GetTextureObject()->GetTextureData(), nullptr) << test.name;
        EXPECT_EQ(texture->GetTextureObject()->GetPhysicalAddress(), 0u) << test.name;
        EXPECT_TRUE(LoadData(*texture, DiscardableDataChunk(Bytes(test.needed, 9)))) << test.name;
        EXPECT_NE(texture->GetTextureObject()->GetTextureData(), nullptr) << test.name;
        // The same short data after a good load. The texture must not go on showing the old
        // pixels, so a refused load also clears what was there.
        EXPECT_FALSE(LoadData(*texture, DiscardableDataChunk(Bytes(test.needed - 1, 9)))) << test.name;
        EXPECT_EQ(texture->GetTextureObject()->GetTextureData(), nullptr) << test.name << ": earlier pixels dropped";
    }
}

} // namespace

} // namespace RZTextureTest_cpp
