// Animation channels from byte-built resources behind a resource table of
// the test: the layout checks (counts, offsets, strides, exact size,
// 64-bit sums), sampling by time and by ratio for floats, vectors and
// matrices, and the fallbacks of a missing, malformed or mismatched channel.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace AnimChannelHelperTest_cpp {

namespace {

// The test's table hands back the CRC itself as the resource handle, so an id such as this one
// serves as the CRC, the handle and the key into the blob map.
constexpr uint32_t kCurves = 0xC4;
constexpr uint32_t kMissing = 0xC5;
constexpr uint32_t kFloatId = 0xF1;
constexpr uint32_t kVectorId = 0xF2;
constexpr uint32_t kMatrixId = 0xF3;
// Tolerance for sampled values that went through interpolation or trigonometry. Fallbacks and
// single frames are compared exactly instead.
constexpr float kEps = 1e-4f;

// One channel to be written by Build. The stride is in bytes and must be four times the number of
// floats that frame returns (4, 12 and 64 for 1, 3 and 16 floats), because Build computes offsets
// from the stride but writes whatever frame gives.
struct Channel {
    uint32_t id;
    uint32_t stride;
    // Frame k's words.
    std::vector<float> (*frame)(uint32_t k);
};

// Ten per frame, so at 30 frames a second the value is 300 times the time: 0.25 s gives 75.
std::vector<float> FloatFrame(uint32_t k)
{
    return {10.0f * k};
}
std::vector<float> VectorFrame(uint32_t k)
{
    return {float(k), 2.0f * k, -float(k)};
}
// A rotation about y of k/10 radians with translation (k, 0, 0).
std::vector<float> MatrixFrame(uint32_t k)
{
    // The sixteen floats are four rows of four with the translation in the last row, which is why
    // the tests read it from m[3][0].
    const float a = 0.1f * k;
    return {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, float(k), 0, 0, 1};
}

// The data: version, frame count, rate, channel count, the table, then each
// channel's frames in order.
std::vector<uint8_t> Build(uint32_t frames, uint32_t rate, const std::vector<Channel>& channels)
{
    std::vector<uint32_t> words = {3, frames, rate, static_cast<uint32_t>(channels.size())};
    // Offsets count bytes from the start of the data: 16 for the four header words and 12 for each
    // table entry. Two channels therefore start their frames at 40.
    uint32_t offset = 16 + 12 * static_cast<uint32_t>(channels.size());
    for (const Channel& c : channels) {
        words.insert(words.end(), {c.id, c.stride, offset});
        // Channels lie back to back without padding. Four float frames starting at 40 end at 56,
        // where the next channel begins.
        offset += frames * c.stride;
    }
    for (const Channel& c : channels)
        for (uint32_t k = 0; k < frames; ++k)
            for (float f : c.frame(k)) {
                uint32_t w;
                // The float's bits are copied unchanged, so header and frames can share one array
                // of 32-bit words.
                std::memcpy(&w, &f, 4);
                words.push_back(w);
            }
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The offset is a byte position, not a word index, and four bytes must exist from there on, as the
// vector is not grown.
void SetWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// The table's functions are lambdas without captures, so they reach the running test's blobs
// through this pointer. It is set in SetUp and null again after TearDown.
std::map<uint32_t, std::vector<uint8_t>>* gpBlobs = nullptr;

class AnimChannelHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFamily.Init();
        // The table is a copy, so replacing two of its functions leaves the family's own table as
        // it was and keeps the remaining entries.
        mTable = *mFamily.GetAPI();
        mTable.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_BINARY_DATA && gpBlobs->count(crc) ? crc : GLAPIResource::kNotFound;
        };
        mTable.GetBinaryData = [](ResourceHandle handle, uint32_t* size) -> const void* {
            // The pointer given out leads into the stored vector. Adding other ids leaves it
            // valid, since map nodes do not move, but assigning new bytes to the same id does not.
            std::vector<uint8_t>& blob = gpBlobs->at(handle);
            *size = static_cast<uint32_t>(blob.size());
            return blob.data();
        };
        mpPrevious = gpAPIResource;
        gpAPIResource = &mTable;
        gpBlobs = &mBlobs;
    }

    void TearDown() override
    {
        gpAPIResource = mpPrevious;
        gpBlobs = nullptr;
    }

    // Stores the bytes under kCurves in place of the previous ones and reads the state from a
    // newly built helper, so no case depends on the one before it.
    AnimChannelHelper::State_e StateOf(std::vector<uint8_t> bytes)
    {
        mBlobs[kCurves] = std::move(bytes);
        return AnimChannelHelper(kCurves).GetState();
    }

    static std::vector<Channel> AllKinds()
    {
        return {{kFloatId, 4, FloatFrame}, {kVectorId, 12, VectorFrame}, {kMatrixId, 64, MatrixFrame}};
    }

    GLAPIResource mFamily;
    APIResource mTable{};
    APIResource* mpPrevious = nullptr;
    std::map<uint32_t, std::vector<uint8_t>> mBlobs;
};

TEST_F(AnimChannelHelperTest, OnlyDataOfTheExactLayoutIsTaken)
{
    const std::vector<Channel> two = {{kFloatId, 4, FloatFrame}, {kVectorId, 12, VectorFrame}};
    // The float frames fill bytes 40 to 55 and the vector frames 56 to 103, 104 bytes in all. The
    // cases below each change one word of this layout.
    const std::vector<uint8_t> good = Build(4, 30, two);
    ASSERT_EQ(StateOf(good), AnimChannelHelper::STATE_VALID);

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Header at 0, table entries at 16 and 28 ({id, stride, offset}), frames from 40.
    const Case cases[] = {
        {"version 2", 0, 2},
        {"no frames", 4, 0},
        {"65000 frames", 4, 65000},
        {"rate 0", 8, 0},
        {"rate 100", 8, 100},
        {"no channels", 12, 0},
        {"128 channels", 12, 128},
        {"frames inside the table", 24, 36},
        {"offset not a multiple of 4", 36, 58},
        {"stride 0", 20, 0},
        {"stride 6", 20, 6},
        {"frames past the end", 36, 60},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        SetWord(bytes, c.offset, c.value);
        EXPECT_EQ(StateOf(bytes), AnimChannelHelper::STATE_INVALID) << c.what;
    }

    std::vector<uint8_t> spare = good;
    spare.push_back(0);
    EXPECT_EQ(StateOf(spare), AnimChannelHelper::STATE_INVALID) << "one spare byte";
    std::vector<uint8_t> shortOne = good;
    shortOne.pop_back();
    EXPECT_EQ(StateOf(shortOne), AnimChannelHelper::STATE_INVALID) << "one byte short";
    // Twelve bytes end inside the 16-byte header, and twenty end inside the first table entry.
    EXPECT_EQ(StateOf(std::vector<uint8_t>(good.begin(), good.begin() + 12)), AnimChannelHelper::STATE_INVALID);
    EXPECT_EQ(StateOf(std::vector<uint8_t>(good.begin(), good.begin() + 20)), AnimChannelHelper::STATE_INVALID)
        << "the table cut short";

    // Two frames of stride 2^31 make 2^32 bytes, which 32-bit sums take for 0:
    // with no frame data at all the sizes would seem to add up.
    std::vector<uint8_t> wrap = Build(2, 30, {{kFloatId, 4, FloatFrame}});
    // Header and one entry take 28 bytes, so this drops both frames while the entry's offset of 28
    // points exactly at the end. Word 20 is that entry's stride.
    wrap.resize(28);
    SetWord(wrap, 20, 0x80000000u);
    EXPECT_EQ(StateOf(wrap), AnimChannelHelper::STATE_INVALID) << "a wrapping stride";

    AnimChannelHelper missing(kMissing);
    EXPECT_EQ(missing.GetState(), AnimChannelHelper::STATE_NOT_FOUND);
    AnimChannelHelper unset;
    EXPECT_EQ(unset.GetState(), AnimChannelHelper::STATE_NOT_INITIALIZED);
}

TEST_F(AnimChannelHelperTest, ChannelsAreSampledByTimeAndByRatio)
{
    mBlobs[kCurves] = Build(31, 30, AllKinds());
    AnimChannelHelper helper(kCurves);
    ASSERT_EQ(helper.GetState(), AnimChannelHelper::STATE_VALID);
    // Duration counts the intervals between frames, not the frames: 31 frames at 30 a second span
    // 30/30 = 1 second.
    EXPECT_FLOAT_EQ(helper.GetDuration(), 1.0f);
    const int f = helper.FindIndexById(kFloatId);
    const int v = helper.FindIndexById(kVectorId);
    const int m = helper.FindIndexById(kMatrixId);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(helper.FindIndexById(0x99), -1);

    struct Case {
        float t;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.25 s is frame 7.5; negative, NaN and huge times take the last frame.
    const Case cases[] = {{0.0f, 0.0f},    {0.25f, 75.0f}, {0.5f, 150.0f},  {1.0f, 300.0f},
                          {-0.1f, 300.0f}, {nan, 300.0f},  {1e30f, 300.0f}, {2.0f, 300.0f}};
    // The vector channel is checked from the same table: its x is the frame number, a tenth of the
    // float value, y is twice that and z its negative. At 0.25 s that gives 7.5, 15 and -7.5.
    for (const Case& c : cases) {
        EXPECT_NEAR(helper.GetByIndexFromTime(f, c.t), c.value, kEps) << c.t;
        BXVector3 out;
        helper.GetByIndexFromTime(v, c.t, out);
        EXPECT_NEAR(out.x, c.value / 10.0f, kEps) << c.t;
        EXPECT_NEAR(out.y, c.value / 5.0f, kEps) << c.t;
        EXPECT_NEAR(out.z, -c.value / 10.0f, kEps) << c.t;
    }

    BXVector3 last;
    helper.GetByIndexFromRatio(v, 1.0f, last);
    EXPECT_NEAR(last.x, 30.0f, kEps);
    BXMatrix4 half;
    // A ratio runs over the 30 intervals, so 0.5 is frame 15 with an angle of 1.5 radians.
    helper.GetByIndexFromRatio(m, 0.5f, half);
    EXPECT_NEAR(half.m[3][0], 15.0f, kEps) << "frame 15";
    EXPECT_NEAR(half.m[0][0], std::cos(1.5f), kEps);
    EXPECT_NEAR(half.m[2][0], std::sin(1.5f), kEps);
    BXMatrix4 between;
    helper.GetByIndexFromRatio(m, 0.25f, between);
    EXPECT_NEAR(between.m[3][0], 7.5f, kEps) << "halfway between frames 7 and 8";
    // Averaging the two matrices element by element would give cos(0.75) times cos(0.05), about
    // 0.0009 too small, so the tolerance of 0.0001 tells a blended rotation from blended elements.
    EXPECT_NEAR(between.m[0][0], std::cos(0.75f), kEps) << "the rotation blended too";
}

TEST_F(AnimChannelHelperTest, ASingleFrameIsEveryAnswer)
{
    mBlobs[kCurves] = Build(1, 30, AllKinds());
    AnimChannelHelper helper(kCurves);
    ASSERT_EQ(helper.GetState(), AnimChannelHelper::STATE_VALID);
    // One frame has no interval, so the duration is exactly 0 and any time or ratio, negative ones
    // too, must still land on frame 0. There the float is 0 and the matrix is the identity.
    EXPECT_EQ(helper.GetDuration(), 0.0f);
    for (float t : {0.0f, 0.5f, -1.0f}) {
        EXPECT_EQ(helper.GetByIndexFromTime(0, t), 0.0f);
        BXMatrix4 only;
        helper.GetByIndexFromRatio(2, t, only);
        EXPECT_EQ(only.m[0][0], 1.0f) << t;
        EXPECT_EQ(only.m[3][3], 1.0f) << t;
    }
}

TEST_F(AnimChannelHelperTest, AChannelOfAnotherKindOrNoneGivesTheFallback)
{
    mBlobs[kCurves] = Build(4, 30, AllKinds());
    // Three bytes cannot hold even the header, so this entry is found but rejected.
    mBlobs[kCurves + 1] = {1, 2, 3};
    for (uint32_t id : {kCurves, kCurves + 1, kMissing}) {
        AnimChannelHelper helper(id);
        // Starting from nines shows that the fallback writes the output rather than leaving it
        // alone. In the valid data channel 0 holds floats, so a vector read from it is a mismatch.
        BXVector3 vector(9, 9, 9);
        helper.GetByIndexFromTime(0, 0.1f, vector);
        EXPECT_EQ(vector.x, 0.0f);
        EXPECT_EQ(vector.y, 0.0f);
        EXPECT_EQ(vector.z, 0.0f);
        helper.GetByIndexFromRatio(7, 0.5f, vector);
        EXPECT_EQ(vector.x, 0.0f) << "no such channel";
        EXPECT_EQ(helper.GetByIndexFromTime(1, 0.1f), 0.0f);
        BXMatrix4 matrix;
        // The fallback matrix is all zero except m[3][3]. Starting from the identity makes the
        // other three diagonal ones visible if they were not cleared.
        matrix.SetIdentity();
        helper.GetByIndexFromRatio(1, 0.5f, matrix);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(matrix.m[r][c], r == 3 && c == 3 ? 1.0f : 0.0f) << id;
    }
    AnimChannelHelper invalid(kCurves + 1);
    EXPECT_EQ(invalid.GetState(), AnimChannelHelper::STATE_INVALID);
    EXPECT_EQ(invalid.GetDuration(), 0.0f);
    EXPECT_EQ(invalid.FindIndexById(kFloatId), -1);
}

} // namespace

} // namespace AnimChannelHelperTest_cpp
