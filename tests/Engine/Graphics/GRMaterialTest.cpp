// Materials: shared by key and counted, read from both settings versions,
// their textures resolved by name, their animations found by name id, and
// out-of-range record values limited.
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "../Resources/DeviceMemoryTestFixture.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Resources/RZTexture.h"
#include "GraphicsTestFixture.h"
#include "support/writer/MaterialWriter.h"

namespace GRMaterialTest_cpp {

namespace {

using namespace romwriter;

// Written behind the second material chunk; reading it back shows where the stream stands after
// both loads.
constexpr uint32_t kMarker = 0x4D41524B;
// The id of the one texture that the texture test puts into its library.
constexpr uint32_t kBrick = 0x7E0101;

// Reads the chunk's header and hands it to LoadMaterial.
GRMaterial* LoadFrom(BUStream& stream)
{
    LDChunk chunk;
    return chunk.Read(stream) ? GRMaterial::LoadMaterial(stream, chunk) : nullptr;
}

// Gives the caller one reference, to be returned with ReleaseMaterial. It works on locals only, so
// two threads may call it at the same time with the same writer.
GRMaterial* Load(const ChunkWriter& writer)
{
    const Bytes bytes = writer.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
    return LoadFrom(stream);
}

class GRMaterialTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    void TearDown() override
    {
        // Each test has to release what it loaded; a reference left behind keeps its material in
        // the list and fails here, whatever the test itself checked.
        EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 0) << "every material released";
        RZModelTestT<DeviceMemoryTest>::TearDown();
    }
};

TEST_F(GRMaterialTest, TheSameKeyTwiceIsOneMaterialWhoseSecondChunkIsSkipped)
{
    MaterialDesc first;
    first.key = 0x1122334455667788ull;
    first.flags = GRMaterialImp::kFlagUnlit;
    MaterialDesc second = first;
    // Same key, different flags: the flags read back later tell which of the two chunks supplied
    // the settings.
    second.flags = GRMaterialImp::kFlagDepthWrite;
    // Three chunks back to back in one stream: the first material, the second with the same key,
    // and the marker.
    const Bytes bytes = [&] {
        Bytes out = MaterialChunk(first).Build();
        const Bytes more = MaterialChunk(second).Build();
        out.insert(out.end(), more.begin(), more.end());
        const Bytes marker = ChunkWriter(0).U32(kMarker).Build();
        out.insert(out.end(), marker.begin(), marker.end());
        return out;
    }();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);

    GRMaterial* a = LoadFrom(stream);
    // The key is already in the list, so this load only adds a reference. It must still move the
    // stream past the rest of its chunk, or the marker's header would be read from the middle of
    // the material.
    GRMaterial* b = LoadFrom(stream);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(a->GetKey(), first.key);
    EXPECT_EQ(a->GetFlags(), GRMaterialImp::kFlagUnlit) << "the first chunk's settings";
    LDChunk marker;
    ASSERT_TRUE(marker.Read(stream));
    EXPECT_EQ(stream.ReadInt32(), kMarker) << "the second chunk was passed over whole";

    // The first release takes the count from 2 to 1 and leaves the material listed, which is why
    // `a` can still be read below. The second takes it to 0, which removes it from the list and
    // frees it.
    GRMaterial::ReleaseMaterial(a, false);
    EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    GRMaterial::ReleaseMaterial(b, false);
    EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 0);
    EXPECT_EQ(GRMaterial::sPool.GetLive(), 0u) << "destroyed at once";
}

// A version-5 record lacks the second flags; every later field is read
// from four bytes earlier.
TEST_F(GRMaterialTest, BothSettingsVersionsGiveTheSameFields)
{
    // The fields get mostly distinct, non-zero values, so that a read four bytes off in either
    // version shows up as a wrong value instead of passing by chance.
    MaterialDesc desc;
    desc.secondFlags = GRMaterialImp::kSecondFlagFade;
    desc.flags = GRMaterialImp::kFlagNoDepthTest | GRMaterialImp::kFlagNormalMap;
    desc.contexts[1][0] = 2;    // texture count
    desc.contexts[1][1] = 1;    // unit 0 shows slot 1
    desc.contexts[1][5] = 4;    // stage count
    desc.contexts[1][8] = 0xAB; // buffer colour, low byte
    // The stage constants lie 16 bytes apart, stage 0's at byte 12, so stage 3's begins at 12 + 48
    // = 60. With only the low byte set it reads back as 0x44.
    desc.contexts[1][12 + 16 * 3] = 0x44; // stage 3's constant, low byte
    // Comes back as mucLightingScaleStage.
    desc.contexts[1][111] = 5;
    desc.alphaRef = 0x80;
    desc.normalMapSlot = 2;
    desc.blend = CM_BLEND_ALPHA;
    desc.uvSets = {0, 1, 255};
    desc.uvAddressing = {0, 1, 1};
    desc.context2Stage = 3;
    desc.storedBytes = {1, 2, 3, 4};
    desc.storedWords = {0xCAFE, 0xF00D};
    for (uint16_t version : {5, 6}) {
        // Each version gets its own key, since a load that finds its key in the list returns the
        // existing material without reading the new settings.
        desc.key = version;
        desc.settingsVersion = version;
        GRMaterial* m = Load(MaterialChunk(desc));
        ASSERT_NE(m, nullptr) << version;
        // The descriptor asks for the fade flag both times, but a version-5 record has no room for
        // it, and the material then reports 0.
        EXPECT_EQ(m->GetSecondFlags(), version == 6 ? GRMaterialImp::kSecondFlagFade : 0u) << version;
        EXPECT_EQ(m->GetFlags(), desc.flags) << version;
        const CMMaterialContext3DS& c = m->GetContext(CM_MATERIAL_CONTEXT_BLOOM);
        EXPECT_EQ(c.mucTextureCount, 2) << version;
        EXPECT_EQ(c.maucUnitSlots[0], 1) << version;
        EXPECT_EQ(c.mucStageCount, 4) << version;
        EXPECT_EQ(c.muiBufferColor, 0xABu) << version;
        EXPECT_EQ(c.maCombiners[3].muiConstant, 0x44u) << version;
        EXPECT_EQ(c.mucLightingScaleStage, 5) << version;
        EXPECT_EQ(m->GetAlphaRef(), 0x80) << version;
        EXPECT_EQ(m->GetNormalMapSlot(), 2) << version;
        EXPECT_EQ(m->GetBlendMode(), CM_BLEND_ALPHA) << version;
        EXPECT_EQ(m->GetUVSet(1), 1) << version;
        EXPECT_EQ(m->GetUVSet(2), 255) << version;
        EXPECT_EQ(m->GetUVAddressing(2), CM_UV_ADDRESS_CLAMP) << version;
        EXPECT_EQ(m->GetContext2ColorStage(), 3) << version;
        EXPECT_EQ(m->GetStoredBytes()[3], 4) << version;
        EXPECT_EQ(m->GetStoredWord(1), 0xF00Du) << version;
        GRMaterial::ReleaseMaterial(m, false);
    }
}

TEST_F(GRMaterialTest, TextureIdsResolveToReferencedTexturesOrThePerDrawFlag)
{
    ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kBrick, {8, 8, 1, 0}, false, -1)}));
    RZTexture* brick = Find<RZTexture>(CM_RESOURCE_TEXTURE, kBrick);
    ASSERT_NE(brick, nullptr);
    // The library may hold references of its own, so the checks below compare against this
    // starting count and not against fixed numbers.
    const int32_t held = brick->GetRefCount();

    struct Case {
        uint32_t id;
        bool texture;
        uint8_t slotFlags;
    };
    // Ids 0 and 0xFFFFFFFF mean no texture. 0xFFFFFFFE also gives no texture but marks the slot as
    // filled per draw. The last id is well formed but not in the library, and ends up like no
    // texture at all, without a flag and without failing the load.
    const Case cases[] = {
        {0, false, 0},
        {0xFFFFFFFFu, false, 0},
        {0xFFFFFFFEu, false, GRMaterialImp::kSlotPerDrawTexture},
        {kBrick, true, 0},
        {0x7EDEAD, false, 0},
    };
    for (const Case& test : cases) {
        MaterialDesc desc;
        desc.key = test.id;
        // The id under test sits in the middle slot, so a slot index off by one would find an
        // empty neighbour.
        desc.textures = {0, test.id, 0};
        GRMaterial* m = Load(MaterialChunk(desc));
        ASSERT_NE(m, nullptr) << std::hex << test.id;
        EXPECT_EQ(m->GetTexture(1), test.texture ? brick : nullptr) << std::hex << test.id;
        EXPECT_EQ(m->GetSlotFlags(1), test.slotFlags) << std::hex << test.id;
        // A resolved texture gains exactly one reference from the material, given back when the
        // material is released.
        EXPECT_EQ(brick->GetRefCount(), held + (test.texture ? 1 : 0)) << std::hex << test.id;
        // A material that refers to no texture has nothing to wait for and counts as preloaded;
        // the one showing the brick does not.
        EXPECT_EQ(m->IsAllResPreloaded(), !test.texture) << "pixels not loaded yet";
        GRMaterial::ReleaseMaterial(m, false);
        EXPECT_EQ(brick->GetRefCount(), held) << std::hex << test.id;
    }
}

TEST_F(GRMaterialTest, AnimationsAreFoundByNameIdInUnsignedOrder)
{
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> index;
        uint32_t id;
        int expected;
    };
    // Each pair is a name id and the number of its animation, sorted by id. The numbers run
    // against the order, so id 1, first in the list, must give 4 and not its position 0. As signed
    // values 0x80000001 and 0xF0000000 would be negative and sort before 1, so a signed comparison
    // would lose its way. The misses cover an empty index, an id past the end and ids that fall
    // between two entries.
    const Case cases[] = {
        {{}, 5, -1},
        {{{5, 0}}, 5, 0},
        {{{5, 0}}, 6, -1},
        {{{5, 1}, {9, 0}}, 5, 1},
        {{{5, 1}, {9, 0}}, 9, 0},
        {{{5, 1}, {9, 0}}, 7, -1},
        {{{1, 4}, {3, 3}, {5, 2}, {0x80000001u, 1}, {0xF0000000u, 0}}, 0x80000001u, 1},
        {{{1, 4}, {3, 3}, {5, 2}, {0x80000001u, 1}, {0xF0000000u, 0}}, 0xF0000000u, 0},
        {{{1, 4}, {3, 3}, {5, 2}, {0x80000001u, 1}, {0xF0000000u, 0}}, 1, 4},
        {{{1, 4}, {3, 3}, {5, 2}, {0x80000001u, 1}, {0xF0000000u, 0}}, 3, 3},
        {{{1, 4}, {3, 3}, {5, 2}, {0x80000001u, 1}, {0xF0000000u, 0}}, 4, -1},
    };
    uint64_t key = 1;
    for (const Case& test : cases) {
        MaterialDesc desc;
        desc.key = key++;
        desc.index = test.index;
        // One empty animation per index entry, so that every number in the index names one that
        // exists.
        desc.animations.resize(test.index.size());
        GRMaterial* m = Load(MaterialChunk(desc));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->FindMatAnimIndexFromCRC(test.id), test.expected) << test.index.size() << " entries, id " << test.id;
        EXPECT_EQ(m->GetAnimationCount(), test.index.size());
        GRMaterial::ReleaseMaterial(m, false);
    }
}

// Index entries past the sub-chunk are not read; an entry whose animation
// chunk is missing still names an (empty) animation.
TEST_F(GRMaterialTest, CountsAreBoundedByTheChunks)
{
    MaterialDesc desc;
    desc.key = 7;
    desc.index = {{1, 0}, {2, 1}};
    // Claims 1000 entries where two are present; the entry count must come out as 2.
    desc.claimedIndexEntries = 1000;
    MaterialAnimDesc animation;
    animation.channels.push_back({});
    animation.channels[0].type = CM_MATANIM_SCALAR_A;
    animation.channels[0].keys = {{2.0f, 0, {0}}};
    desc.animations = {animation};
    GRMaterial* m = Load(MaterialChunk(desc));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetIndexEntryCount(), 2);
    // The number of animations follows the index entries read, here two, although only one
    // animation chunk was written.
    ASSERT_EQ(m->GetAnimationCount(), 2u);
    EXPECT_FLOAT_EQ(m->GetAnimation(0)->GetLength(), 2.0f);
    // The second entry gets a real object without channels, so code that looks an animation up by
    // its name id does not meet a null pointer.
    ASSERT_NE(m->GetAnimation(1), nullptr);
    EXPECT_EQ(m->GetAnimation(1)->GetChannelCount(), 0u);
    GRMaterial::ReleaseMaterial(m, false);
}

TEST_F(GRMaterialTest, OutOfRangeCountsAndSlotsAreLimited)
{
    // Counts and slots are limited differently. Counts are cut to their maximum: 7 textures become
    // 3, and 9 stages become 6. A slot number past the three becomes kNoSlot, because cutting it
    // to 2 would silently show another texture.
    MaterialDesc desc;
    desc.key = 9;
    desc.contexts[0][0] = 7;   // texture count
    desc.contexts[0][1] = 3;   // unit 0: a slot past the three
    desc.contexts[0][2] = 255; // unit 1: none
    // A valid slot next to two unusable ones, which must survive unchanged.
    desc.contexts[0][3] = 2;
    desc.contexts[0][5] = 9; // stage count
    desc.normalMapSlot = 4;
    GRMaterial* m = Load(MaterialChunk(desc));
    ASSERT_NE(m, nullptr);
    const CMMaterialContext3DS& c = m->GetContext(CM_MATERIAL_CONTEXT_NORMAL);
    EXPECT_EQ(c.mucTextureCount, 3);
    EXPECT_EQ(c.mucStageCount, 6);
    EXPECT_EQ(c.maucUnitSlots[0], CMMaterialContext3DS::kNoSlot);
    EXPECT_EQ(c.maucUnitSlots[1], CMMaterialContext3DS::kNoSlot);
    EXPECT_EQ(c.maucUnitSlots[2], 2);
    EXPECT_EQ(m->GetNormalMapSlot(), GRMaterialImp::kNoSlot);
    GRMaterial::ReleaseMaterial(m, false);
}

// Two loading threads with the same key: one material, two references.
TEST_F(GRMaterialTest, TwoThreadsLoadingOneKeyShareOneMaterial)
{
    MaterialDesc desc;
    desc.key = 0xABCDEF;
    desc.index = {{1, 0}};
    desc.animations.resize(1);
    // Built once and only read afterwards; each Load makes its own bytes and its own stream from
    // it.
    const ChunkWriter chunk = MaterialChunk(desc);
    GRMaterial* loaded[2] = {};
    // Each thread writes its own array element, and the join comes before either is read, so the
    // test adds no race of its own. Which thread creates the material and which one finds it is
    // left open.
    std::thread other([&] { loaded[1] = Load(chunk); });
    loaded[0] = Load(chunk);
    other.join();
    ASSERT_NE(loaded[0], nullptr);
    // Also covers a failed load in the other thread, as the first pointer is already known not to
    // be null.
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(loaded[0]->GetRefCount(), 2);
    EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 1);
    GRMaterial::ReleaseMaterial(loaded[0], false);
    GRMaterial::ReleaseMaterial(loaded[1], false);
}

TEST_F(GRMaterialTest, AChunkWithoutAKeyGivesNoMaterial)
{
    // The chunk holds a single sub-chunk of one word and no key. The load must give null, and
    // TearDown confirms that nothing stayed in the list.
    EXPECT_EQ(Load(ChunkWriter(0).Sub(ChunkWriter(0).U32(1))), nullptr);
}

// A delayed release outlives the frames that may still draw the material.
class GRMaterialFrameTest : public GraphicsTest {};

TEST_F(GRMaterialFrameTest, ADelayedReleaseGoesThreeFramesLater)
{
    MaterialDesc desc;
    desc.key = 42;
    desc.index = {{1, 0}};
    MaterialAnimDesc animation;
    animation.channels.push_back({});
    animation.channels[0].keys = {{1.0f, 0x20, {0}}};
    desc.animations = {animation};
    gpGraphicsMgrPtr->Render();
    gpGraphicsMgrPtr->Render();
    GRMaterial* m = Load(MaterialChunk(desc));
    ASSERT_NE(m, nullptr);
    // The last reference goes here, but with the delay the material only leaves the list; the
    // object itself and its animation stay alive.
    GRMaterial::ReleaseMaterial(m, true);
    EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 0) << "out of the table at once";
    // The pool is checked before each frame runs: the material is still live going into frames 1,
    // 2 and 3, and gone after the third update.
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(GRMaterial::sPool.GetLive(), 1u) << "frame " << frame;
        gpGraphicsMgrPtr->Render();
        gpGraphicsMgrPtr->UpdateDelayedDeletion(2);
    }
    EXPECT_EQ(GRMaterial::sPool.GetLive(), 0u);
    // The animation belongs to the material and goes with it, not earlier and not later.
    EXPECT_EQ(GRMaterialAnimation::sPool.GetLive(), 0u);
}

} // namespace

} // namespace GRMaterialTest_cpp
