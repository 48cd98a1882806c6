/*
 * Checks keyed curves read from binary parameter records, and the helper that blends between two
 * values along a curve. CurveRecord assembles the bytes in memory and a Curve is then initialised
 * from them, either trusting the stored offset and count or checking them against the record's
 * size. The helper test swaps a global function table for its own and puts the old one back at the
 * end.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Gamelogic/Main/Math/CurveInterpolationHelper.h"

namespace CurveTest_cpp {

namespace {

// A parameter record holding a curve record and its keys, laid out as the
// tools write them: header, curve record, keys.
class CurveRecord {
public:
    CurveRecord(const std::vector<CurveKey>& keys, uint16_t flags = 0)
    {
        const uint32_t keyBytes = static_cast<uint32_t>(keys.size() * sizeof(CurveKey));
        // The full size is reserved before anything is copied, since Record and Args point into
        // this buffer and a later resize could move it.
        mBytes.resize(BaseArgs::kHeaderSize + sizeof(GLCurveArgs) + keyBytes);
        BaseArgs header{static_cast<uint32_t>(mBytes.size()), 1, 1};
        std::memcpy(mBytes.data(), &header, sizeof(header));
        // Keys follow the record: 8 bytes after its byte 4.
        GLCurveArgs args{0, flags, sizeof(GLCurveArgs) - GLCurveArgs::kuiKeyOffsetBase,
                         static_cast<uint32_t>(keys.size())};
        std::memcpy(mBytes.data() + BaseArgs::kHeaderSize, &args, sizeof(args));
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // zero bytes.
        if (keyBytes != 0)
            std::memcpy(mBytes.data() + BaseArgs::kHeaderSize + sizeof(GLCurveArgs), keys.data(), keyBytes);
    }

    const BaseArgs& Record() const { return *reinterpret_cast<const BaseArgs*>(mBytes.data()); }
    // Writable access into the buffer, so a test can change the offset or count after building.
    // The pointer is good only while the record lives.
    GLCurveArgs* Args() { return reinterpret_cast<GLCurveArgs*>(mBytes.data() + BaseArgs::kHeaderSize); }

private:
    std::vector<uint8_t> mBytes;
};

TEST(CurveTest, SamplesBetweenAndBeyondTheKeys)
{
    CurveRecord record({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}}, 0x1234);
    const Curve curve(record.Args());
    // Times before the first key or after the last take that key's value. Between keys the value
    // is linear.
    const std::vector<std::pair<float, float>> cases = {{-1.0f, 0.0f}, {0.0f, 0.0f},  {0.5f, 5.0f}, {1.0f, 10.0f},
                                                        {1.5f, 15.0f}, {2.0f, 20.0f}, {3.0f, 20.0f}};
    for (const auto& [t, value] : cases)
        EXPECT_FLOAT_EQ(curve.Sample(t), value) << t;
    EXPECT_EQ(curve.GetFlags(), 0x1234u);
    EXPECT_EQ(curve.GetKeyCount(), 3u);
    EXPECT_EQ(curve.GetMinTime(), 0.0f);
    EXPECT_EQ(curve.GetMaxTime(), 2.0f);
}

TEST(CurveTest, BinarySearchOverManyKeys)
{
    std::vector<CurveKey> keys;
    for (int i = 0; i < 37; ++i)
        keys.push_back({static_cast<float>(i), static_cast<float>(i * i)});
    CurveRecord record(keys);
    const Curve curve(record.Args());
    for (int i = 0; i < 36; ++i) {
        const float t = static_cast<float>(i) + 0.25f;
        // Linear between the squares: for i = 3 the keys are 9 and 16, so the sample is 9 + 0.25 *
        // 7 = 10.75.
        EXPECT_FLOAT_EQ(curve.Sample(t), static_cast<float>(i * i) + 0.25f * static_cast<float>(2 * i + 1)) << t;
    }
    EXPECT_EQ(curve.GetMinValue(), 0.0f);
    EXPECT_EQ(curve.GetMaxValue(), 1296.0f);
}

TEST(CurveTest, StepKeysTakeTheLaterValueAtTheStep)
{
    // Two keys at time 1 make a jump. The later one wins exactly at the step, and just before it
    // the earlier level still holds.
    CurveRecord record({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 10.0f}});
    const Curve curve(record.Args());
    EXPECT_FLOAT_EQ(curve.Sample(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(curve.Sample(0.999f), 0.0f);
    // Keys less than 1e-6 apart: the nearer one.
    CurveRecord near({{0.0f, 0.0f}, {1.0f, 5.0f}, {1.0000005f, 7.0f}, {2.0f, 7.0f}});
    const Curve nearCurve(near.Args());
    // This time is one float step from the first key and three from the second, so it takes 5.
    // Interpolating would give 5.5.
    EXPECT_FLOAT_EQ(nearCurve.SampleInternal(1.0000001f), 5.0f);
    EXPECT_FLOAT_EQ(nearCurve.SampleInternal(1.0000005f), 7.0f);
}

TEST(CurveTest, FewerThanTwoKeysLeaveTheCurveAsItWas)
{
    CurveRecord one({{0.5f, 3.0f}});
    // A single key is not enough, so its value 3 is never returned and the curve samples as 0.
    const Curve empty(one.Args());
    EXPECT_EQ(empty.Sample(0.5f), 0.0f);
    EXPECT_EQ(empty.GetKeyCount(), 0u);
    EXPECT_EQ(Curve().Sample(1.0f), 0.0f);

    CurveRecord two({{0.0f, 1.0f}, {1.0f, 3.0f}});
    Curve curve(two.Args());
    // Neither a one-key record nor a null pointer clears the curve. The two earlier keys survive
    // and give (1 + 3) / 2.
    curve.Initialize(one.Args());
    curve.Initialize(nullptr);
    EXPECT_FLOAT_EQ(curve.Sample(0.5f), 2.0f);
}

TEST(CurveTest, KeysBeyondTheRecordGiveAnEmptyCurve)
{
    CurveRecord record({{0.0f, 0.0f}, {1.0f, 10.0f}});
    EXPECT_FLOAT_EQ(Curve(record.Args(), record.Record()).Sample(0.5f), 5.0f);
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t count;
    };
    // Offset 8 is the correct one and counts from byte 4 of the curve record. The huge values
    // would wrap in 32-bit arithmetic: 0x20000000 keys of two floats come to 2^32 bytes, which
    // wraps to 0 and would seem to fit.
    const std::vector<Case> cases = {
        {"count past the end", 8, 3},
        {"offset past the end", 16, 2},
        {"huge offset", 0xFFFFFFF0u, 2},
        {"huge count", 8, 0x20000000u},
    };
    for (const Case& c : cases) {
        GLCurveArgs* args = record.Args();
        // Both fields are set for each case, because the cases share one buffer and nothing may
        // carry over.
        args->muiKeyOffset = c.offset;
        args->muiKeyCount = c.count;
        const Curve curve(args, record.Record());
        EXPECT_EQ(curve.GetKeyCount(), 0u) << c.name;
        EXPECT_EQ(curve.Sample(0.5f), 0.0f) << c.name;
    }
}

constexpr ResourceHandle kSquareCurve = 7;

// The Curve family's evaluation over one curve, y = x * x.
float SquareCurve(ResourceHandle handle, float x)
{
    // Any other handle gives 0, which the helper's blend turns into its start value.
    return handle == kSquareCurve ? x * x : 0.0f;
}

TEST(CurveTest, InterpolationHelperIdlesRunsAndHolds)
{
    // The other entries are zeroed, so the helper can rely on this one function only.
    APICurve table = {};
    table.GetYFromXAbs = &SquareCurve;
    APICurve* saved = gpAPICurve;
    gpAPICurve = &table;
    CurveInterpolationHelper helper;
    EXPECT_TRUE(helper.IsIdle());
    EXPECT_EQ(helper.UpdateInterpolation(0.5f), 0.0f);
    helper.StartInterpolation(1.0f, 2.0f, 6.0f);
    // No curve resource resolves: the shape is 0, so the start value.
    EXPECT_EQ(helper.UpdateInterpolation(0.5f), 2.0f);
    // The arguments are time steps that add up: 0.5 + 0.6 passes the duration of 1, so the end
    // value is returned and then held.
    EXPECT_EQ(helper.UpdateInterpolation(0.6f), 6.0f);
    EXPECT_EQ(helper.UpdateInterpolation(0.1f), 6.0f);
    // A finished run is not idle, as it still supplies its end value.
    EXPECT_FALSE(helper.IsIdle());

    // The curve shapes the blend over the duration.
    helper.SetCurve(kSquareCurve);
    // Starting again resets the elapsed time. At half the duration the curve gives 0.25, so the
    // value is 2 + 0.25 * (6 - 2) = 3.
    helper.StartInterpolation(1.0f, 2.0f, 6.0f);
    EXPECT_FLOAT_EQ(helper.UpdateInterpolation(0.5f), 3.0f);
    // The table lives on this function's stack, so leaving the global pointing at it would hand
    // later tests a dead pointer.
    gpAPICurve = saved;
}

} // namespace

} // namespace CurveTest_cpp
