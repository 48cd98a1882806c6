// Textures read from their chunks: the headers of each chunk version, and
// pixels read into device memory.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../Resources/DeviceMemoryTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "support/writer/ModelWriter.h"

namespace GRTextureTest_cpp {

namespace {

using namespace romwriter;

// Builds chunks in memory and passes them to a texture the way a loader would. Over reads the
// chunk header and then runs the given step on the stream, now placed at the chunk's data; PreLoad
// and Load wrap it for the headers and for the pixels. SetUp prepares device memory before the
// textures' static part.
class GRTextureTest : public DeviceMemoryTest {
protected:
    void SetUp() override
    {
        DeviceMemoryTest::SetUp();
        GRTexture::StaticInit();
    }

    // Runs fn(chunk, stream) over the built chunk, its header read.
    template <class Fn>
    static bool Over(const ChunkWriter& writer, Fn fn)
    {
        // Kept in a local because the stream reads from these bytes and they must live until fn
        // returns. The const_cast serves the constructor's pointer type; the stream is opened for
        // reading.
        const Bytes bytes = writer.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        // If the header can't be read, fn is not run and the result is false, just as when fn
        // itself fails.
        return chunk.Read(stream) && fn(chunk, stream);
    }
    static bool PreLoad(GRTexture& texture, const ChunkWriter& writer)
    {
        return Over(writer, [&](LDChunk& c, BUStream& s) { return texture.PreLoad(c, s); });
    }
    static bool Load(GRTexture& texture, const Bytes& pixels, bool& pending)
    {
        return Over(ChunkWriter(0).Raw(pixels), [&](LDChunk& c, BUStream& s) { return texture.Load(c, s, 0, pending); });
    }
};

// Writes the same texture as chunk versions 1 and 2 and compares the header filled from each.
// Version 1 lacks the reserved bytes, so they must come out zero.
TEST_F(GRTextureTest, EachChunkVersionFillsTheMainHeader)
{
    struct Case {
        const char* name;
        uint16_t version;
        uint8_t format;
        uint8_t byte7;
        uint8_t rgba8888;
    };
    // Each chunk stores 0x5A as its last flag byte. Version 1 replaces it with 1 whatever the
    // format, while version 2 keeps it.
    const Case cases[] = {
        {"version 1, RGB565", 1, 3, 1, 0},
        {"version 1, RGBA8888", 1, 0, 1, 1},
        {"version 2 keeps what is stored", 2, 3, 0x5A, 0},
    };
    for (const Case& test : cases) {
        ChunkWriter chunk(0, test.version);
        chunk.U16(16).U16(8).U8(2).U8(test.format).U8(1).U8(0x5A);
        // These four bytes exist from version 2 on. In a version 1 chunk they would be taken for
        // the start of the second header and shift everything after them.
        if (test.version != 1)
            chunk.U8(0xA1).U8(0xA2).U8(0xA3).U8(0xA4);
        chunk.U16(32).U16(16).U8(1).U8(4).U8(0).U8(0).U32(0);
        GRTexture* texture = new GRTexture;
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(PreLoad(*texture, chunk)) << test.name;
        const CMTextureHeader3DS& h = texture->GetHeader();
        EXPECT_EQ(h.muiWidth, 16) << test.name;
        EXPECT_EQ(h.muiHeight, 8) << test.name;
        EXPECT_EQ(h.mucLevelCount, 2) << test.name;
        EXPECT_EQ(h.mucPixelFormat, test.format) << test.name;
        EXPECT_TRUE(h.IsCubeMap()) << test.name;
        EXPECT_EQ(h.mucByte7, test.byte7) << test.name;
        const uint8_t reserved[4] = {0xA1, 0xA2, 0xA3, 0xA4}, none[4] = {};
        EXPECT_EQ(0, std::memcmp(h.mucReserved, test.version == 1 ? none : reserved, 4)) << test.name;
        EXPECT_EQ(texture->IsRGBA8888(), test.rgba8888 != 0) << test.name;
        // The second header's first word has the width in its low half and the height in its high
        // half: 32 x 16 gives 0x00100020.
        EXPECT_EQ(texture->GetSecondHeader().FirstWord(), 32u | 16u << 16) << test.name;
        // PreLoad reads headers alone, so there is no data offset until Load has brought in
        // pixels.
        EXPECT_EQ(texture->GetDataOffset(), GRTexture::kNoDataOffset) << test.name;
        delete texture;
    }
}

// Follows one texture through its life: headers alone, a refused empty load, a first block of
// pixels, its replacement, and the unload.
TEST_F(GRTextureTest, PixelsAreReadIntoDeviceMemoryAndReplacedWhole)
{
    GRTexture texture;
    ASSERT_TRUE(PreLoad(texture, TextureClassData({4, 4, 1, 8}, false)));
    EXPECT_EQ(texture.GetPhysicalAddress(), 0u);

    // Starts as true so that the refused load can be seen to leave it alone and the successful one
    // to clear it.
    bool pending = true;
    EXPECT_FALSE(Load(texture, Bytes(), pending)) << "an empty sub-chunk with no pixels before it is refused";
    EXPECT_EQ(texture.GetTextureData(), nullptr) << "and changes nothing";
    EXPECT_EQ(texture.GetDataOffset(), GRTexture::kNoDataOffset);
    EXPECT_TRUE(pending);

    Bytes first(16), second(16);
    for (size_t i = 0; i < first.size(); ++i) {
        // The two patterns, 0x00 to 0x0F and 0xF0 to 0xFF, have no byte in common, so leftovers of
        // the first block would show in the second.
        first[i] = uint8_t(i);
        second[i] = uint8_t(0xF0 + i);
    }
    ASSERT_TRUE(Load(texture, first, pending));
    EXPECT_FALSE(pending);
    // The pixels begin right behind the chunk header, so the offset recorded is the header's size.
    EXPECT_EQ(texture.GetDataOffset(), ChunkWriter::kHeaderSize);
    EXPECT_EQ(texture.GetDataSize(), 16u);
    void* firstBlock = texture.GetTextureData();
    ASSERT_NE(firstBlock, nullptr);
    EXPECT_EQ(HeapOf(firstBlock), MEMHEAP_DEVICE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(firstBlock) % GRTexture::kPixelAlign, 0u);
    EXPECT_EQ(texture.GetPhysicalAddress(), RZDeviceData::PhysicalAddress(firstBlock));

    // The second block is read while the first is still held, so they differ.
    ASSERT_TRUE(Load(texture, second, pending));
    EXPECT_NE(texture.GetTextureData(), firstBlock);
    EXPECT_EQ(0, std::memcmp(texture.GetTextureData(), second.data(), second.size()));

    texture.Unload();
    EXPECT_EQ(texture.GetTextureData(), nullptr);
    EXPECT_EQ(texture.GetPhysicalAddress(), 0u) << "nothing to bind once unloaded";
}

// A chunk that ends inside the pixels: the stream fails, the texture keeps
// what was read (the rest zero) and the load reports the failure.
TEST_F(GRTextureTest, ShortReadKeepsWhatWasRead)
{
    GRTexture texture;
    ASSERT_TRUE(PreLoad(texture, TextureClassData({4, 4, 1, 8}, false)));
    const Bytes whole = ChunkWriter(0).Raw(Bytes(16, 0x33)).Build();
    BUMemStream wholeStream(const_cast<uint8_t*>(whole.data()), unsigned(whole.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(wholeStream));
    // Taking 6 bytes off the end leaves 10 of the 16 pixel bytes. Bytes 0 to 9 are then 0x33 and
    // bytes 10 to 15 stay zero, which is why 9, 10 and 15 are checked.
    Bytes cut(whole.begin(), whole.end() - 6);
    BUMemStream stream(cut.data(), unsigned(cut.size()), BUStream::kAccRead);
    // The header was read from the whole stream, so the chunk still promises 16 bytes. The cut
    // stream must be moved past its own header to begin at the pixels.
    stream.SetPos(ChunkWriter::kHeaderSize, BUStream::kOriStart);
    bool pending = true;
    EXPECT_FALSE(texture.Load(chunk, stream, 0, pending));
    const auto* data = static_cast<const uint8_t*>(texture.GetTextureData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[9], 0x33);
    EXPECT_EQ(data[10], 0);
    EXPECT_EQ(data[15], 0);
}

// With device memory full the earlier pixels stay, with their size, and
// the load stays pending.
TEST_F(GRTextureTest, NoDeviceMemoryKeepsTheEarlierPixels)
{
    GRTexture texture;
    ASSERT_TRUE(PreLoad(texture, TextureClassData({4, 4, 1, 8}, false)));
    bool pending = true;
    ASSERT_TRUE(Load(texture, Bytes(16, 0x11), pending));
    void* kept = texture.GetTextureData();

    std::vector<void*> hog;
    // Takes blocks of 16 MB until none is left, then halves the size, down to 16 bytes. When the
    // loop ends not even a 16-byte block can be had, so the 32 bytes asked for below must fail.
    for (unsigned size = 1u << 24; size >= 16; size /= 2)
        while (void* block = mpMgr->TryAlloc(size, 16, MEMHEAP_DEVICE, 0))
            hog.push_back(block);
    // The first load cleared the flag, so it is set again to show that the failed one leaves it
    // set.
    pending = true;
    EXPECT_FALSE(Load(texture, Bytes(32, 0x22), pending));
    EXPECT_TRUE(pending);
    EXPECT_EQ(texture.GetTextureData(), kept);
    // The refused load offered 32 bytes; the size must still be that of the 16 kept, or it would
    // run past their block.
    EXPECT_EQ(texture.GetDataSize(), 16u);
    EXPECT_EQ(static_cast<const uint8_t*>(kept)[0], 0x11);
    // The blocks belong to this test and are released here, so that device memory isn't still full
    // when the fixture is torn down.
    for (void* block : hog)
        RZResourceDiscardable::FreeData(block);
}

} // namespace

} // namespace GRTextureTest_cpp
