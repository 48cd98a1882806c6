// Camera keys of the advanced focus camera: loading (and refusing) key data,
// the lines chain, the triangles with their outline, and the key blends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Gamelogic/Common/Camera/CameraKeySet.h"

namespace CameraKeySetTest_cpp {

namespace {

struct KeySpec {
    float x, y;
};

// Key data as the tools lay it out. Key i sits at its key-plane point and
// places the camera at (10 i, 0, 0) with a turn of 10 i degrees about y.
class KeyData {
public:
    explicit KeyData(const std::vector<KeySpec>& keys) : mKeyCount(static_cast<uint32_t>(keys.size()))
    {
        U32(mKeyCount);
        for (size_t i = 0; i < keys.size(); ++i) {
            F32(keys[i].x);
            F32(keys[i].y);
            F32(10.0f * i), F32(0), F32(0);
            const float a = 10.0f * i * 0.017453292f;
            F32(std::cos(a)), F32(0), F32(-std::sin(a));
            F32(0), F32(1), F32(0);
            F32(std::sin(a)), F32(0), F32(std::cos(a));
        }
    }
    KeyData& Lines(float dx, float dy, const std::vector<std::vector<float>>& lines)
    {
        U32(static_cast<uint32_t>(lines.size()));
        F32(dx), F32(dy);
        for (const auto& l : lines) {
            U32(static_cast<uint32_t>(l[0])), U32(static_cast<uint32_t>(l[1]));
            F32(l[2]);
        }
        return *this;
    }
    KeyData& Triangles(const std::vector<std::vector<uint32_t>>& triangles)
    {
        U32(static_cast<uint32_t>(triangles.size()));
        for (const auto& t : triangles)
            U32(t[0]), U32(t[1]), U32(t[2]);
        return *this;
    }
    void U32(uint32_t v)
    {
        for (int b = 0; b < 4; ++b)
            mBytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    std::vector<unsigned char> mBytes;
    uint32_t mKeyCount;
};

bool Load(CameraKeySet& set, const KeyData& data)
{
    return set.Load(data.mBytes.data(), data.mBytes.size());
}

TEST(CameraKeySetTest, OneKeyOnlyIsAlwaysTaken)
{
    KeyData data({{3, 1}});
    data.Lines(1, 0, {}).Triangles({});
    CameraKeySet set;
    ASSERT_TRUE(Load(set, data));
    CameraKeySet::CameraKey out;
    for (const BXVector2& k : {BXVector2(-50, 2), BXVector2(3, 1), BXVector2(90, -9)}) {
        ASSERT_EQ(set.Select(k, out), CameraKeySet::kResultKey);
        EXPECT_EQ(out.mPosition.x, 0.0f);
        EXPECT_EQ(out.mOrientation.GetRow(2).z, 1.0f);
    }
    CameraKeySet empty;
    EXPECT_EQ(empty.Select(BXVector2(0, 0), out), CameraKeySet::kResultNone) << "no data: the camera stays";
}

TEST(CameraKeySetTest, LinesChainTable)
{
    // Keys along x at 0, 4 and 8; two lines of length 4.
    KeyData data({{0, 0}, {4, 0}, {8, 0}});
    data.Lines(1, 0, {{0, 1, 4}, {1, 2, 4}}).Triangles({});
    CameraKeySet set;
    ASSERT_TRUE(Load(set, data));
    struct Case {
        float kx, ky;
        float positionX;
    };
    const Case cases[] = {
        {-1, 0, 0},  // before the first line: its first key
        {0, 5, 0},   // c = 0 counts as before
        {2, 3, 5},   // c = 2 of 4: halfway between keys 0 and 1 (height ignored)
        {4, 0, 10},  // end of the first line: start of the second
        {7, 0, 17.5f},
        {8, 0, 20},  // beyond every line: the last line's second key
        {30, 0, 20},
    };
    for (const Case& c : cases) {
        CameraKeySet::CameraKey out;
        ASSERT_EQ(set.Select(BXVector2(c.kx, c.ky), out), CameraKeySet::kResultKey);
        EXPECT_NEAR(out.mPosition.x, c.positionX, 1e-4f) << c.kx;
    }
    CameraKeySet::CameraKey half;
    set.Select(BXVector2(2, 0), half);
    EXPECT_NEAR(std::atan2(half.mOrientation.GetRow(2).x, half.mOrientation.GetRow(2).z), 5 * 0.017453292f, 1e-4f)
        << "orientation slerped halfway";
}

// A 4 x 4 square outline of keys 0..3 with only the lower-right triangle.
class CameraKeyTrianglesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyData data({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        data.Lines(1, 0, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}).Triangles({{0, 0, 1}, {0, 1, 2}});
        ASSERT_TRUE(Load(mSet, data));
    }
    CameraKeySet mSet;
};

TEST_F(CameraKeyTrianglesTest, InsideATriangleBlendsItsThreeKeys)
{
    CameraKeySet::CameraKey out;
    ASSERT_EQ(mSet.Select(BXVector2(3, 1), out), CameraKeySet::kResultKey);
    // Weights of keys 0, 1, 2 at (3, 1): 1/4, 1/2, 1/4 -> x 0 + 5 + 5.
    EXPECT_NEAR(out.mPosition.x, 10.0f, 1e-4f);
}

TEST_F(CameraKeyTrianglesTest, InsideTheOutlineInNoTriangleLeavesTheCameraStill)
{
    CameraKeySet::CameraKey out;
    EXPECT_EQ(mSet.Select(BXVector2(1, 3), out), CameraKeySet::kResultNone)
        << "the degenerate triangle (0, 0, 1) must never qualify";
}

TEST_F(CameraKeyTrianglesTest, OutsideTakesTheNearestOutlineLine)
{
    struct Case {
        float kx, ky;
        float positionX;
    };
    const Case cases[] = {
        {2, -2, 5},     // below edge 0-1, halfway
        {5, 1, 12.5f},  // right of edge 1-2, a quarter along
        {-3, 3, 22.5f}, // left of edge 3-0 (keys 3 -> 0), a quarter along: 30 + (0 - 30) / 4
    };
    for (const Case& c : cases) {
        CameraKeySet::CameraKey out;
        ASSERT_EQ(mSet.Select(BXVector2(c.kx, c.ky), out), CameraKeySet::kResultKey);
        EXPECT_NEAR(out.mPosition.x, c.positionX, 1e-4f) << c.kx << ", " << c.ky;
    }
}

TEST(CameraKeySetTest, ThreeKeyBlendWithoutAPairWeightTakesTheThirdOrientation)
{
    CameraKeySet::CameraKey a{}, b{}, c{}, out{};
    a.mOrientation.SetIdentity();
    b.mOrientation.SetIdentity();
    c.mOrientation.SetRow(0, BXVector3(0, 0, -1));
    c.mOrientation.SetRow(1, BXVector3(0, 1, 0));
    c.mOrientation.SetRow(2, BXVector3(1, 0, 0));
    a.mPosition = BXVector3(1, 0, 0);
    c.mPosition = BXVector3(0, 0, 3);
    CameraKeySet::IntepolateBy3Keys(a, b, c, BXVector3(0, 0, 1), out);
    EXPECT_EQ(out.mOrientation.GetRow(2).x, 1.0f);
    EXPECT_NEAR(out.mPosition.z, 3.0f, 1e-6f);
    CameraKeySet::IntepolateBy3Keys(a, b, c, BXVector3(0.5f, 0.5f, 0), out);
    EXPECT_NEAR(out.mPosition.x, 0.5f, 1e-6f);
    EXPECT_NEAR(out.mOrientation.GetRow(2).z, 1.0f, 1e-5f);
}

TEST(CameraKeySetTest, MalformedDataLoadsNothing)
{
    KeyData good({{0, 0}, {4, 0}, {4, 4}});
    good.Lines(1, 0, {{0, 1, 4}, {1, 2, 4}, {2, 0, 4}}).Triangles({{0, 1, 2}});

    std::vector<std::vector<unsigned char>> bad;
    // Short by one byte.
    bad.emplace_back(good.mBytes.begin(), good.mBytes.end() - 1);
    // Cut inside the keys.
    bad.emplace_back(good.mBytes.begin(), good.mBytes.begin() + 30);
    {
        KeyData d({{0, 0}, {4, 0}});
        d.Lines(1, 0, {{0, 2, 4}}).Triangles({});
        bad.push_back(d.mBytes); // line index = n
    }
    {
        KeyData d({{0, 0}, {4, 0}, {4, 4}});
        d.Lines(1, 0, {{0, 1, 4}, {1, 2, 4}, {2, 0, 4}}).Triangles({{0, 1, 3}});
        bad.push_back(d.mBytes); // triangle index = n
    }
    {
        KeyData d({{0, 0}, {4, 0}, {4, 4}});
        d.Lines(1, 0, {}).Triangles({{0, 1, 2}});
        bad.push_back(d.mBytes); // triangles without an outline
    }
    {
        KeyData d({{0, 0}, {4, 0}, {4, 4}});
        d.Lines(1, 0, {{0, 1, 4}, {1, 2, 4}}).Triangles({{0, 1, 2}});
        bad.push_back(d.mBytes); // an outline of two lines
    }
    {
        // 56 n wraps to a small number in 32 bits.
        KeyData d({});
        d.mBytes.clear();
        d.U32(0x4924925u); // 56 * this = 0x100000018
        for (int i = 0; i < 40; ++i)
            d.U32(0);
        bad.push_back(d.mBytes);
    }
    {
        KeyData d({{0, 0}});
        d.Lines(1, 0, {}).Triangles({});
        d.mBytes.resize(d.mBytes.size() - 4);
        d.mBytes.push_back(0xFF), d.mBytes.push_back(0xFF), d.mBytes.push_back(0xFF), d.mBytes.push_back(0x0F);
        bad.push_back(d.mBytes); // huge triangle count
    }

    CameraKeySet set;
    ASSERT_TRUE(Load(set, good));
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(set.Load(bad[i].data(), bad[i].size())) << i;
        EXPECT_EQ(set.GetKeyCount(), 0u) << i;
        EXPECT_EQ(set.GetLineCount(), 0u) << i;
        EXPECT_EQ(set.GetTriangleCount(), 0u) << i;
        CameraKeySet::CameraKey out;
        EXPECT_EQ(set.Select(BXVector2(1, 1), out), CameraKeySet::kResultNone) << i;
    }
    EXPECT_FALSE(set.Load(nullptr, 0));
}

} // namespace

} // namespace CameraKeySetTest_cpp
