// Material animations read from their chunks: texture-transform values
// carried from key to key, target clamps, the length, the parameter-group
// key of old channel headers, and counts bounded by what the chunk holds.
#include <bit>

#include <gtest/gtest.h>

#include "../Memory/MemoryTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/MaterialWriter.h"

namespace GRMaterialAnimationTest_cpp {

namespace {

using namespace romwriter;
using Key = MaterialKeyFrameData;

// Key values travel as raw 32-bit words, so a float is put into a descriptor as its bit pattern; a
// loaded key reads the same word back through `.f` or `.u`.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Holds one animation at a time. The reference that Load returns dies at the next Load or in
// TearDown, so a test must not keep it across two loads.
class GRMaterialAnimationTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
        GRMaterialAnimation::StaticInit();
    }
    void TearDown() override
    {
        // Deleted before the pool is counted, or the fixture's own animation would show up as
        // live. A test that never loaded anything deletes null, which does nothing.
        delete mpAnimation;
        EXPECT_EQ(GRMaterialAnimation::sPool.GetLive(), 0u);
        SetEngineMemoryMgr(nullptr);
        BUPoolAbandonPages();
        MemoryTest::TearDown();
    }
    const GRMaterialAnimation& Load(const MaterialAnimDesc& desc)
    {
        delete mpAnimation;
        mpAnimation = new GRMaterialAnimation;
        // The bytes and the stream are gone when this method returns, so the checks that follow
        // see only what the animation keeps for itself.
        const Bytes bytes = MaterialAnimChunk(desc).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a reference.
        EXPECT_TRUE(chunk.Read(stream));
        mpAnimation->Load(chunk, stream);
        return *mpAnimation;
    }
    GRMaterialAnimation* mpAnimation = nullptr;
};

TEST_F(GRMaterialAnimationTest, TextureTransformValuesCarryFromKeyToKey)
{
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_TEXTURE_TRANSFORM;
    channel.transformValues = {1, 2, 3, 4};
    // The flags say which words a key holds. The third key stores scale first, then translation:
    // 2, 3, 0.25, 0.75 must land as translation 0.25, 0.75 and scale 2, 3, with the rotation 0.5
    // kept from the key before. The first key has nothing to inherit and gets rotation 0,
    // translation 0 and scale 1.
    channel.keys = {
        {0.0f, 0, {}},
        {1.0f, Key::kFlagRotation, {Bits(0.5f)}},
        {2.0f, Key::kFlagScale | Key::kFlagTranslation, {Bits(2.0f), Bits(3.0f), Bits(0.25f), Bits(0.75f)}},
        {3.0f, 0, {}},
    };
    const GRMaterialAnimation& a = Load({7, -1, {channel}});
    EXPECT_EQ(a.GetValue(), 7u);
    ASSERT_EQ(a.GetChannelCount(), 1u);
    const MaterialAnimChannel& c = a.GetChannels()[0];
    EXPECT_EQ(c.mauiValues[3], 4u);
    ASSERT_EQ(c.muiKeyCount, 4u);
    // rotation, translation u, v, scale u, v
    const float expected[4][5] = {
        {0, 0, 0, 1, 1},
        {0.5f, 0, 0, 1, 1},
        {0.5f, 0.25f, 0.75f, 2, 3},
        {0.5f, 0.25f, 0.75f, 2, 3},
    };
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned v = 0; v < Key::kValues; ++v)
            EXPECT_FLOAT_EQ(c.mpKeys[k].maValues[v].f, expected[k][v]) << "key " << k << " value " << v;
    // The last key stores no value of its own, yet its time still sets the length.
    EXPECT_FLOAT_EQ(a.GetLength(), 3.0f);
}

TEST_F(GRMaterialAnimationTest, TargetsOutOfRangeBecomeZero)
{
    struct Case {
        uint32_t type, target, kept;
    };
    // The limit depends on the channel type: type 0 keeps target 5 but not 6, type 1 keeps 3 but
    // not 7, and type 3 rejects 4. A rejected target becomes 0 and is not cut to the highest
    // allowed one.
    const Case cases[] = {{1, 7, 0}, {1, 3, 3}, {3, 4, 0}, {0, 6, 0}, {0, 5, 5}};
    for (const Case& test : cases) {
        MaterialAnimChannelDesc channel;
        channel.type = test.type;
        channel.target = test.target;
        const GRMaterialAnimation& a = Load({0, -1, {channel}});
        ASSERT_EQ(a.GetChannelCount(), 1u);
        EXPECT_EQ(a.GetChannels()[0].muiTarget, test.kept) << "type " << test.type << " target " << test.target;
    }
}

TEST_F(GRMaterialAnimationTest, LengthIsTheLatestLastKey)
{
    // The channels end at 2.5, at 4.0 and, without keys, nowhere. The length is the largest of
    // these ends, neither their sum nor the end of the last channel.
    MaterialAnimChannelDesc early, late, empty;
    early.type = CM_MATANIM_SCALAR_A;
    early.keys = {{0.0f, 0, {0}}, {2.5f, 0, {0}}};
    late.type = CM_MATANIM_COLOR;
    late.keys = {{4.0f, 0, {0xFF0000FF}}};
    empty.type = CM_MATANIM_PARAMS_A;
    const GRMaterialAnimation& a = Load({0, -1, {early, late, empty}});
    ASSERT_EQ(a.GetChannelCount(), 3u);
    EXPECT_FLOAT_EQ(a.GetLength(), 4.0f);
    // A colour key stays a packed word and is compared as an integer, not as a float.
    EXPECT_EQ(a.GetChannels()[1].mpKeys[0].maValues[0].u, 0xFF0000FFu);
    EXPECT_EQ(a.GetChannels()[2].muiKeyCount, 0u);
}

// Parameter groups: before version 3 a key is one byte-sized word (value 3
// = word / 255, the others 0); from version 3 four floats.
TEST_F(GRMaterialAnimationTest, ParameterGroupKeysFollowTheHeaderVersion)
{
    MaterialAnimChannelDesc old, current;
    old.type = current.type = CM_MATANIM_PARAM_GROUP;
    // The version belongs to the channel, so both key layouts can occur in one animation. Here the
    // old key's 51 gives 51 / 255 = 0.2 in value 3.
    old.headerVersion = 2;
    old.keys = {{1.0f, 0, {51}}};
    current.keys = {{1.0f, 0, {Bits(1), Bits(2), Bits(3), Bits(4)}}};
    const GRMaterialAnimation& a = Load({0, -1, {old, current}});
    ASSERT_EQ(a.GetChannelCount(), 2u);
    const Key& k = a.GetChannels()[0].mpKeys[0];
    EXPECT_FLOAT_EQ(k.maValues[3].f, 0.2f);
    EXPECT_EQ(k.maValues[0].u, 0u);
    EXPECT_EQ(k.maValues[1].u, 0u);
    EXPECT_EQ(k.maValues[2].u, 0u);
    const Key& four = a.GetChannels()[1].mpKeys[0];
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(four.maValues[v].f, float(v + 1)) << v;
}

TEST_F(GRMaterialAnimationTest, MissingPartsAndOverstatedCountsGiveNoKeysOfTheirOwn)
{
    MaterialAnimChannelDesc noHeader, noKeys, overstated, cutTransform, after;
    noHeader.withHeader = false;
    noKeys.type = CM_MATANIM_SCALAR_B;
    noKeys.claimedKeys = 5;
    noKeys.withKeys = false;
    overstated.type = CM_MATANIM_COLOR;
    overstated.claimedKeys = 1000000;
    overstated.keys = {{1.0f, 0, {1}}, {2.0f, 0, {2}}};
    // The second key names a rotation its chunk does not hold.
    cutTransform.type = CM_MATANIM_TEXTURE_TRANSFORM;
    cutTransform.claimedKeys = 2;
    cutTransform.keys = {{1.0f, 0, {}}, {2.0f, Key::kFlagRotation, {}}};
    after.type = CM_MATANIM_SCALAR_C;
    after.keys = {{5.0f, 0, {Bits(9.0f)}}};
    // The animation claims 40 channels and holds five. The last one is intact, so its value 9.0
    // shows that reading finds the next channel again after each damaged one.
    const GRMaterialAnimation& a = Load({0, 40, {noHeader, noKeys, overstated, cutTransform, after}});
    ASSERT_EQ(a.GetChannelCount(), 5u) << "no more channels than are present";
    const MaterialAnimChannel* c = a.GetChannels();
    EXPECT_EQ(c[0].muiKeyCount, 0u);
    EXPECT_EQ(c[1].muiKeyCount, 0u);
    EXPECT_EQ(c[1].mpKeys, nullptr);
    EXPECT_EQ(c[2].muiKeyCount, 2u);
    // The first key needs no words and is kept; the second is dropped whole, its time included.
    EXPECT_EQ(c[3].muiKeyCount, 1u);
    ASSERT_EQ(c[4].muiKeyCount, 1u);
    EXPECT_FLOAT_EQ(c[4].mpKeys[0].maValues[0].f, 9.0f);
    EXPECT_FLOAT_EQ(a.GetLength(), 5.0f);
}

TEST_F(GRMaterialAnimationTest, NoHeaderLeavesTheAnimationEmpty)
{
    const Bytes bytes = ChunkWriter(0).Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    // Stored in the member so that TearDown frees it and the pool check covers this test too.
    mpAnimation = new GRMaterialAnimation;
    mpAnimation->Load(chunk, stream);
    EXPECT_EQ(mpAnimation->GetChannelCount(), 0u);
    EXPECT_FLOAT_EQ(mpAnimation->GetLength(), 0.0f);
}

} // namespace

} // namespace GRMaterialAnimationTest_cpp
