// Particle types: the record's values, the axes across the emission
// direction, the frame table filled between stored frames, the curve
// segments and samples, pivots and the description record.
#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZParticleType.h"
#include "support/writer/EmitterWriter.h"

namespace RZParticleTypeTest_cpp {

using namespace romwriter;

namespace {

// Tolerance for values that come out of interpolation or a division. Values that are copied
// straight from the record are compared exactly instead.
constexpr float kEps = 1e-5f;

// Runs the fields through the real chunk format, so each test covers the reader as well. The
// ASSERT only returns from this helper: if the header cannot be read, the calling test goes on
// with a type that was not loaded.
void Load(RZParticleType& type, const ParticleTypeFields& fields)
{
    Bytes bytes = ParticleTypeDataChunk(fields).Build();
    // Leaves one zeroed header's worth of bytes behind the chunk, so a header read just past its
    // end still stays inside the buffer.
    bytes.resize(bytes.size() + ChunkWriter::kHeaderSize, 0);
    BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
    LDChunk root;
    ASSERT_TRUE(root.Read(stream));
    type.Load(root, stream);
}

TEST(RZParticleTypeTest, StoredFramesHoldUntilTheNextStoredOne)
{
    ParticleTypeFields fields;
    fields.frameCount = 5;
    // Only frames 0 and 3 of 5 are stored. Frames 1 and 2 repeat frame 0, and frame 4 repeats
    // frame 3 to the end of the table.
    fields.frames = {{0, {0.5f, 0, 0, 0, 0, 0, 0, 0}}, {3, {3.5f, 0, 0, 0, 0, 0, 0, 0}}};
    RZParticleType type(1);
    Load(type, fields);
    ASSERT_EQ(type.GetFrameCount(), 5u);
    const float want[5] = {0.5f, 0.5f, 0.5f, 3.5f, 3.5f};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(type.GetFrames()[i].index, i);
        EXPECT_EQ(type.GetFrames()[i].uv[0], want[i]) << i;
    }
}

TEST(RZParticleTypeTest, AFrameTableThatDoesNotFitLeavesNone)
{
    ParticleTypeFields fields;
    fields.frameCount = 2;
    // Three stored frames against a count of 2: the whole table is refused, count and pointer
    // together, rather than cut to the first two.
    fields.frames = {{0, {}}, {1, {}}, {2, {}}};
    RZParticleType type(1);
    Load(type, fields);
    EXPECT_EQ(type.GetFrameCount(), 0u);
    EXPECT_EQ(type.GetFrames(), nullptr);
}

TEST(RZParticleTypeTest, AxesLieAcrossTheEmissionDirection)
{
    const struct Case {
        Vec3 direction;
        BUVector3 a, b;
    } cases[] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    // In each case B x A gives the direction back, which fixes the handedness: for (0, 1, 0), (0,
    // 0, 1) x (1, 0, 0) = (0, 1, 0). Turning the direction round therefore flips only one axis.
    for (const Case& c : cases) {
        ParticleTypeFields fields;
        fields.direction = c.direction;
        RZParticleType type(1);
        Load(type, fields);
        EXPECT_EQ(type.GetAxisA(), c.a) << c.direction[0] << c.direction[1];
        EXPECT_EQ(type.GetAxisB(), c.b) << c.direction[0] << c.direction[1];
    }
}

TEST(RZParticleTypeTest, TheFlagThatCannotStandWithTheOtherIsDropped)
{
    ParticleTypeFields fields;
    // Of the pair 0x40 and 0x200000 the lower bit wins. The unrelated bit 0x1 shows that the other
    // flags pass through.
    fields.flags = 0x40 | 0x200000 | 0x1;
    RZParticleType type(1);
    Load(type, fields);
    EXPECT_EQ(type.GetFlags(), 0x41u);
}

// Key scales of lengths 1, 3, 3, 5 and alphas 0, 1, 1, 0.5 at 0, 0.25,
// 0.5 and 0.75 of the life.
TEST(RZParticleTypeTest, CurveSamplesAndSegmentsFollowTheKeys)
{
    ParticleTypeFields fields;
    // The last pair (3, 4) has length 5 but a largest component of 4, which tells apart the code
    // that uses the length from the code that uses the component.
    fields.keyPairs = {{{1, 0}, {3, 0}, {0, 3}, {3, 4}}};
    fields.keyColours = {{{0, 0, 0, 0.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0.5f}}};
    RZParticleType type(1);
    Load(type, fields);
    const RZParticleTypeBC::CurveSample* samples = type.ComputeParticleCurveSample();
    ASSERT_NE(samples, nullptr);
    // A second call hands back the same table, so callers may keep the pointer between calls.
    EXPECT_EQ(type.ComputeParticleCurveSample(), samples);
    // Sample 4 stands for 0.140625 of the life: between keys 0 and 1.
    EXPECT_NEAR(samples[4].size, 1.0f + 2.0f * 0.5625f, kEps);
    EXPECT_NEAR(samples[4].opacity, 0.5625f, kEps);
    // Samples sit in the middle of 32 equal steps: 12.5 / 32 = 0.39 lies between keys 1 and 2,
    // both of length 3.
    EXPECT_NEAR(samples[12].size, 3.0f, kEps);
    // 31.5 / 32 = 0.98 is past the last key at 0.75, so that key's values hold.
    EXPECT_NEAR(samples[31].size, 5.0f, kEps);
    EXPECT_NEAR(samples[31].opacity, 0.5f, kEps);
    // The largest single component of the pairs, not the largest length, which would be 5.
    EXPECT_FLOAT_EQ(type.GetMaxKeyScale(), 4.0f);
    // Alpha: 0 -> 1 over the first quarter, then flat, then falling.
    const RZParticleType::Segment& first = type.GetSegment(0);
    constexpr unsigned kAlpha = 5;
    EXPECT_NEAR(first.slope[kAlpha], 4.0f, kEps);
    EXPECT_NEAR(first.start[kAlpha], 0.0f, kEps);
    // A segment is a line over the whole life, value = start + slope * life, so start is the value
    // extended back to life 0. From 1 at 0.5 to 0.5 at 0.75 the slope is -2 and the start 1 + 2 *
    // 0.5 = 2.
    EXPECT_NEAR(type.GetSegment(2).slope[kAlpha], -2.0f, kEps);
    EXPECT_NEAR(type.GetSegment(2).start[kAlpha], 2.0f, kEps);
    // No key follows the last one, so its segment is flat at the key's own value.
    EXPECT_EQ(type.GetSegment(3).slope[kAlpha], 0.0f);
    EXPECT_EQ(type.GetSegment(3).start[kAlpha], 0.5f);
}

TEST(RZParticleTypeTest, PivotsFollowTheGridFlags)
{
    const struct Case {
        unsigned flags, pivot;
    } cases[] = {{0, 4},
                 {0x8000, 4},
                 {0x8000 | 0x40000, 1},
                 {0x8000 | 0x80000, 7},
                 {0x8000 | 0x10000, 3},
                 {0x8000 | 0x20000, 5},
                 {0x40000 | 0x10000, 0},
                 {0x40000, 2},
                 {0x80000 | 0x10000, 6},
                 {0x80000, 8}};
    // The pivot is row * 3 + column. 0x40000 picks row 0 and 0x80000 row 2; 0x10000 picks column
    // 0. With a row flag but no column flag, 0x8000 decides between column 1 (pivot 1) and column
    // 2 (pivot 2).
    for (const Case& c : cases)
        EXPECT_EQ(RZParticleTypeBC::GetParticlePivot(c.flags), c.pivot) << std::hex << c.flags;
}

TEST(RZParticleTypeTest, TheDescriptionRoundTripsAndRenewsTheCurves)
{
    ParticleTypeFields fields;
    fields.flags = 0x12;
    fields.lifeMin = 1.0f;
    fields.lifeMax = 2.0f;
    fields.sizeMin = 3.0f;
    fields.sizeMax = 4.0f;
    fields.frameRate = 5.0f;
    fields.loopCount = 6.0f;
    fields.keyValues = {7, 8, 9, 10};
    RZParticleType type(1);
    Load(type, fields);
    ParticleTypeDesc desc;
    // The tag belongs to the caller: GetDesc fills in the other values and must leave it as it
    // was.
    desc.tag = 0x1234;
    type.GetDesc(&desc);
    EXPECT_EQ(desc.tag, 0x1234u);
    EXPECT_EQ(desc.flags, 0x12u);
    EXPECT_EQ(desc.lifeMin, 1.0f);
    EXPECT_EQ(desc.lifeMax, 2.0f);
    EXPECT_EQ(desc.sizeMin, 3.0f);
    EXPECT_EQ(desc.sizeMax, 4.0f);
    EXPECT_EQ(desc.frameRate, 5.0f);
    EXPECT_EQ(desc.loopCount, 6.0f);
    // Key 3 stands at 0.75 of the life, so the index into keyTimes runs one behind the key's
    // number.
    EXPECT_EQ(desc.keyTimes[2], 0.75f);
    EXPECT_EQ(desc.keyValues[3], 10.0f);
    desc.keyValues[0] = 0.0f;
    desc.keyValues[1] = 1.0f;
    type.SetDesc(&desc);
    constexpr unsigned kValue = 6;
    EXPECT_NEAR(type.GetSegment(0).slope[kValue], 4.0f, kEps);
}

} // namespace

} // namespace RZParticleTypeTest_cpp
