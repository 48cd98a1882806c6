// Motion-trail types: the record's values, the frame capacity, the curve
// rows the trail shader takes, and records that are short or hostile.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "support/writer/MotionTrailWriter.h"

namespace RZMotionTrailTest_cpp {

using namespace romwriter;

namespace {

// Each test describes a record as MotionTrailFields, usually a changed Plain(), which Load turns
// into chunk bytes and passes here; the short-record test passes its own bytes. Zero bytes the
// size of one header are added after the chunk, so a read just past its end meets zeros inside the
// buffer. The ASSERT leaves only this function, not the calling test, which would go on with a
// type that was never loaded.
void LoadBytes(RZMotionTrail& type, Bytes bytes)
{
    bytes.resize(bytes.size() + ChunkWriter::kHeaderSize, 0);
    BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
    LDChunk root;
    ASSERT_TRUE(root.Read(stream));
    type.Load(root, stream);
}

void Load(RZMotionTrail& type, const MotionTrailFields& fields)
{
    LoadBytes(type, MotionTrailDataChunk(fields).Build());
}

// A well-formed record that needs no repair: its section ends already rise. A life of 0.5 at 30
// samples gives trunc(15) + 1 = 16 frames, the capacity that the short-record test expects to
// survive.
MotionTrailFields Plain()
{
    MotionTrailFields fields;
    fields.frameLife = 0.5f;
    fields.sampleFrequency = 30;
    fields.sectionEnds = {0.25f, 0.5f, 1.0f};
    return fields;
}

TEST(RZMotionTrailTest, TheRecordWritesItsFieldsWhereTheLoaderReadsThem)
{
    // Compares the total length only; the next test checks the fields by their values.
    EXPECT_EQ(MotionTrailDataChunk(Plain()).Payload().size(), RZMotionTrail::kRecordSize);
}

TEST(RZMotionTrailTest, TheRecordGivesTheTrailItsValues)
{
    // The numbers set below all differ from one another, so two fields read from each other's
    // place would show up.
    MotionTrailFields fields = Plain();
    fields.flags = RZMotionTrail::kFlagAdditive;
    fields.superSamples = 2;
    fields.maxLength = 12;
    fields.uScrollRate = 0.75f;
    fields.fadeStart = 10.0f;
    fields.fadeEnd = 20.0f;
    fields.fullLength = 3.0f;
    fields.minLength = 1.0f;
    fields.samplingDistance = 4.0f;
    RZMotionTrail type(1);
    Load(type, fields);
    const RZMotionTrail::Values& v = type.GetValues();
    EXPECT_EQ(v.flags, RZMotionTrail::kFlagAdditive);
    EXPECT_FLOAT_EQ(v.frameLife, 0.5f);
    // The frequency goes in as the whole number 30 and comes out as a float.
    EXPECT_FLOAT_EQ(v.sampleFrequency, 30.0f);
    EXPECT_EQ(v.superSamples, 2u);
    EXPECT_FLOAT_EQ(v.maxLength, 12.0f);
    EXPECT_FLOAT_EQ(v.uScrollRate, 0.75f);
    EXPECT_FLOAT_EQ(v.fadeStartDistance, 10.0f);
    EXPECT_FLOAT_EQ(v.fadeEndDistance, 20.0f);
    // Past the fade's end it is neither drawn nor sampled.
    EXPECT_FLOAT_EQ(v.drawDistance, 20.0f);
    EXPECT_FLOAT_EQ(v.pauseDistance, 20.0f);
    EXPECT_FLOAT_EQ(v.fullLength, 3.0f);
    EXPECT_FLOAT_EQ(v.minLength, 1.0f);
    EXPECT_FLOAT_EQ(v.samplingDistance, 4.0f);
    // (trunc(0.5 x 30) + 1) x (2 + 1).
    EXPECT_EQ(type.GetCapacity(), 48u);
    EXPECT_EQ(type.GetTexture(), nullptr);
}

TEST(RZMotionTrailTest, SectionEndsAreMadeNonNegativeAndNonDecreasing)
{
    // Each end is raised to the largest one before it, starting from 0: 0.5, 0.2, 0.9 becomes 0.5,
    // 0.5, 0.9, and -1, 0.3, 0.1 becomes 0, 0.3, 0.3. A NaN counts as 0 and does not spread to the
    // ends after it.
    const struct Case {
        std::array<float, 3> stored, want;
    } cases[] = {
        {{0.5f, 0.2f, 0.9f}, {0.5f, 0.5f, 0.9f}},
        {{-1.0f, 0.3f, 0.1f}, {0.0f, 0.3f, 0.3f}},
        {{std::numeric_limits<float>::quiet_NaN(), 0.4f, 1.0f}, {0.0f, 0.4f, 1.0f}},
    };
    for (const Case& c : cases) {
        MotionTrailFields fields = Plain();
        fields.sectionEnds = c.stored;
        RZMotionTrail type(1);
        Load(type, fields);
        for (unsigned i = 0; i < RZMotionTrail::kSections; ++i)
            EXPECT_FLOAT_EQ(type.GetValues().sectionEnds[i], c.want[i]) << c.stored[0] << " " << i;
    }
}

TEST(RZMotionTrailTest, CapacityFollowsTheSamplingAndStopsAt1024)
{
    // The capacity is (trunc(extent x frequency) + 1) x (superSamples + 1), at most 1024. The
    // extent is the life, or the sampling distance when the distance flag is set: 3.5 x 2 gives 7
    // + 1 = 8, and 100 x 2 with one super sample gives 201 x 2 = 402. The fifth case passes the
    // limit through its super samples alone, 11 x 201 = 2211.
    const struct Case {
        uint32_t flags;
        float life;
        uint32_t frequency, superSamples;
        float distance;
        uint32_t want;
    } cases[] = {
        {0, 0.5f, 30, 0, 0.0f, 16},
        {RZMotionTrail::kFlagDistanceSampling, 0.5f, 2, 0, 3.5f, 8},
        // A sampling distance of 0 counts as 100.
        {RZMotionTrail::kFlagDistanceSampling, 0.5f, 2, 1, 0.0f, 402},
        {0, 100.0f, 100, 0, 0.0f, 1024},
        {0, 1.0f, 10, 200, 0.0f, 1024},
        // No life: one frame and its super samples.
        {0, -3.0f, 30, 3, 0.0f, 4},
    };
    for (const Case& c : cases) {
        MotionTrailFields fields = Plain();
        fields.flags = c.flags;
        fields.frameLife = c.life;
        fields.sampleFrequency = c.frequency;
        fields.superSamples = c.superSamples;
        fields.samplingDistance = c.distance;
        RZMotionTrail type(1);
        Load(type, fields);
        EXPECT_EQ(type.GetCapacity(), c.want) << c.life << " " << c.frequency << " " << c.superSamples;
    }
}

TEST(RZMotionTrailTest, CurveRowsHoldEachSectionsStartAndStep)
{
    // The square of k makes every section's step different: component 3 of curve 0 has the keys 3,
    // 13, 43 and 93, so the steps are 10, 30 and 50. A row taken from the wrong section, curve or
    // component then gives a wrong number.
    MotionTrailFields fields = Plain();
    for (unsigned c = 0; c < RZMotionTrail::kCurves; ++c)
        for (unsigned k = 0; k < RZMotionTrail::kKeys; ++k)
            for (unsigned i = 0; i < 4; ++i)
                fields.curves[c][k][i] = float(100 * c + 10 * k * k + i);
    RZMotionTrail type(1);
    Load(type, fields);
    const auto& rows = type.GetValues().curveRows;
    for (unsigned c = 0; c < RZMotionTrail::kCurves; ++c)
        for (unsigned s = 0; s < RZMotionTrail::kSections; ++s)
            for (unsigned i = 0; i < 4; ++i) {
                // Each section takes two rows, its start and then its step. The step is the plain
                // difference of two keys, not divided by the section's length, although Plain()'s
                // sections are not equally long.
                const unsigned row = c * RZMotionTrail::kRowsPerCurve + 2 * s;
                EXPECT_FLOAT_EQ(rows[row][i], fields.curves[c][s][i]) << c << s << i;
                EXPECT_FLOAT_EQ(rows[row + 1][i], fields.curves[c][s + 1][i] - fields.curves[c][s][i]) << c << s << i;
            }
}

TEST(RZMotionTrailTest, TheMinimumLengthNeverPassesTheFullLength)
{
    MotionTrailFields fields = Plain();
    fields.fullLength = 2.0f;
    fields.minLength = 5.0f;
    RZMotionTrail type(1);
    Load(type, fields);
    // The full length stays at 2 and the minimum of 5 is lowered to it.
    EXPECT_FLOAT_EQ(type.GetValues().minLength, 2.0f);
}

// Each frame spreads into superSamples + 1 frames: a count past the ring
// would spin the trail for billions of frames.
TEST(RZMotionTrailTest, HostileRecordsAreRefusedOrBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MotionTrailFields huge = Plain();
    // Adding 1 to this count in 32 bits would wrap to 0. Held to kMaxCapacity - 1, the count plus
    // one is at most the ring's size, and the capacity stays at its limit.
    huge.superSamples = 0xFFFFFFFFu;
    MotionTrailFields odd = Plain();
    odd.frameLife = nan;
    odd.uScrollRate = inf;
    odd.fadeEnd = -inf;
    odd.fullLength = nan;
    odd.samplingDistance = nan;
    {
        RZMotionTrail type(1);
        Load(type, huge);
        EXPECT_EQ(type.GetValues().superSamples, RZMotionTrail::kMaxCapacity - 1);
        EXPECT_EQ(type.GetCapacity(), RZMotionTrail::kMaxCapacity);
    }
    {
        RZMotionTrail type(1);
        Load(type, odd);
        const RZMotionTrail::Values& v = type.GetValues();
        // Values that are not finite become 0. With a life of 0 and no super samples, the capacity
        // is (0 + 1) x (0 + 1) = 1, so there is still one frame.
        EXPECT_EQ(v.frameLife, 0.0f);
        EXPECT_EQ(v.uScrollRate, 0.0f);
        EXPECT_EQ(v.fadeEndDistance, 0.0f);
        EXPECT_EQ(v.fullLength, 0.0f);
        EXPECT_EQ(v.samplingDistance, 0.0f);
        EXPECT_EQ(type.GetCapacity(), 1u);
    }
}

TEST(RZMotionTrailTest, AShortRecordLeavesTheTypeAsItWas)
{
    RZMotionTrail type(1);
    // The first load gives the type known values, which the refused second load must leave in
    // place.
    Load(type, Plain());
    const uint32_t before = type.GetCapacity();
    ChunkWriter shortChunk(kChunkMotionTrailData);
    // Four bytes short and filled with 0xFF, which reads as NaN in a float: any field taken from
    // this record would replace the 0.5 checked below.
    shortChunk.Raw(Bytes(RZMotionTrail::kRecordSize - 4, 0xFF));
    LoadBytes(type, shortChunk.Build());
    EXPECT_EQ(type.GetCapacity(), before);
    EXPECT_FLOAT_EQ(type.GetValues().frameLife, 0.5f);
}

} // namespace

} // namespace RZMotionTrailTest_cpp
