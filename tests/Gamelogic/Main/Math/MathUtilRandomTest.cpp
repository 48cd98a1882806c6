/*
 * Tests the random generator behind MathUtil and the helpers that turn its draws into floats and
 * positions. The fixture seeds the shared generator, MathUtil::smRandGen, while local RandGen
 * objects act as references that can be stepped without touching it. The tests pin the raw
 * sequence, the bounds of scaled draws and the number of draws a helper uses, then check positions
 * by geometry and against exact values. Draw counts matter because the helpers share one state: an
 * extra draw shifts the results of later calls.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/MathUtil.h"
#include "MathTestUtil.h"

namespace MathUtilRandomTest_cpp {

namespace {

class MathUtilRandomTest : public ::testing::Test {
protected:
    // The generator is static and outlives a test. SeededPositionsRepeatExactly relies on starting
    // from state 0 with no draws made before it.
    void SetUp() override { MathUtil::smRandGen.SetSeed(0); }
    void TearDown() override { MathUtil::smRandGen.SetSeed(0); }

    // Draws one generator step makes from a given state.
    static unsigned DrawsMadeBy(void (*call)())
    {
        MathUtil::smRandGen.SetSeed(12345);
        call();
        const uint32_t after = MathUtil::smRandGen.GetState();
        RandGen reference(12345);
        // Steps a second generator from the same seed until the states match. Zero means the call
        // drew nothing, nine is the highest count that can be found, and 99 means none of the ten
        // states compared fits.
        for (unsigned draws = 0; draws < 10; ++draws) {
            if (reference.GetState() == after)
                return draws;
            reference.Rand();
        }
        return 99;
    }
};

TEST_F(MathUtilRandomTest, GeneratorSequenceFromZero)
{
    RandGen generator;
    // A draw comes from the upper bits of the state after the step: 2531011 / 65536 is 38.6, which
    // gives 38, and 505908858 / 65536 is 7719.6, which gives 7719.
    EXPECT_EQ(generator.Rand(), 38u);
    EXPECT_EQ(generator.GetState(), 2531011u);
    EXPECT_EQ(generator.Rand(), 7719u);
    EXPECT_EQ(generator.GetState(), 505908858u);
    EXPECT_EQ(generator.Rand(), 21238u);
    EXPECT_EQ(generator.Rand(), 2437u);
}

TEST_F(MathUtilRandomTest, FloatDrawBounds)
{
    RandGen generator(77);
    EXPECT_EQ(generator.Randf(5.0f, 5.0f), 5.0f);
    for (int i = 0; i < 2000; ++i) {
        // Swapped bounds mirror the half-open range: a draw of 0 gives 1.0 and the largest draw
        // stops just above 0. SafeRandNbrf below gets the same swapped bounds but must stay in [0,
        // 1).
        const float reversed = generator.Randf(1.0f, 0.0f);
        EXPECT_GT(reversed, 0.0f);
        EXPECT_LE(reversed, 1.0f);
        const float safe = MathUtil::SafeRandNbrf(1.0f, 0.0f);
        EXPECT_GE(safe, 0.0f);
        EXPECT_LT(safe, 1.0f);
        const float plain = MathUtil::RandNbrf(-2.0f, 2.0f);
        EXPECT_GE(plain, -2.0f);
        EXPECT_LT(plain, 2.0f);
    }
    // The extreme draws: 0 and 32767.
    EXPECT_EQ(0.0f + (0.0f * 1.0f) * RandGen::DrawScale(), 0.0f);
    EXPECT_LT(32767.0f * RandGen::DrawScale(), 1.0f);
    // Rules out a scale of 1/32768, whose largest result would be 32767/32768, about 0.99997.
    EXPECT_GT(32767.0f * RandGen::DrawScale(), 0.9999995f);
}

TEST_F(MathUtilRandomTest, ReversedBoundsDecreaseAsTheDrawGrows)
{
    RandGen a(1000);
    RandGen b(1000);
    for (int i = 0; i < 100; ++i) {
        // The copy reads the next draw without advancing b; b.Rand() below then keeps b level with
        // a, as Randf uses one draw.
        RandGen probe = b;
        const uint32_t r = probe.Rand();
        EXPECT_FLOAT_EQ(a.Randf(1.0f, 0.0f), 1.0f - static_cast<float>(r) * RandGen::DrawScale());
        b.Rand();
    }
}

TEST_F(MathUtilRandomTest, DrawCounts)
{
    EXPECT_EQ(DrawsMadeBy([] {
                  MathUtil::RandPositionOnBoxSurface({}, BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ,
                                                     BXVector3::sOne);
              }),
              4u);
    EXPECT_EQ(DrawsMadeBy([] {
                  MathUtil::RandPositionInBoxVolume({}, BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ,
                                                    BXVector3::sOne);
              }),
              3u);
    EXPECT_EQ(DrawsMadeBy([] { MathUtil::RandPositionInSphereVolume({}, 2.0f); }), 4u);
    EXPECT_EQ(DrawsMadeBy([] { MathUtil::RandPositionOnSphereSurface({}, 2.0f); }), 3u);
    EXPECT_EQ(
        DrawsMadeBy([] { MathUtil::RandPositionOnCircleSurface({}, BXVector3::sUnitX, BXVector3::sUnitZ, 2.0f); }), 3u);
    EXPECT_EQ(DrawsMadeBy([] { MathUtil::RandPositionOnCircleSurface({}, BXVector3::sUnitY, 2.0f); }), 3u);
    EXPECT_EQ(DrawsMadeBy([] { MathUtil::RandNbrf(0.0f, 1.0f); }), 1u);
    EXPECT_EQ(DrawsMadeBy([] { MathUtil::SafeRandNbrf(0.0f, 1.0f); }), 1u);
}

TEST_F(MathUtilRandomTest, PositionsLieWhereTheyShould)
{
    const BXVector3 center(1.0f, 2.0f, 3.0f);
    const BXVector3 size(2.0f, 4.0f, 6.0f);
    for (int i = 0; i < 300; ++i) {
        const BXVector3 onSphere = MathUtil::RandPositionOnSphereSurface(center, 2.5f);
        EXPECT_NEAR((onSphere - center).Length(), 2.5f, 1e-5f);
        const BXVector3 inSphere = MathUtil::RandPositionInSphereVolume(center, 2.5f);
        EXPECT_LE((inSphere - center).Length(), 2.5f + 1e-5f);
        const BXVector3 disc = MathUtil::RandPositionOnCircleSurface(center, BXVector3::sUnitY, 2.0f);
        EXPECT_EQ(disc.y, center.y);
        EXPECT_LE((disc - center).Length(), 2.0f + 1e-5f);
        const BXVector3 tilted =
            MathUtil::RandPositionOnCircleSurface(center, BXVector3(1.0f, 1.0f, 0.0f) * 0.70710677f, 2.0f);
        // Vector times vector is a dot product here; a result near zero means the offset has no
        // part along the tilted normal.
        EXPECT_NEAR((tilted - center) * BXVector3(1.0f, 1.0f, 0.0f), 0.0f, 1e-5f);
        const BXVector3 inBox =
            MathUtil::RandPositionInBoxVolume(center, BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ, size);
        const BXVector3 d = inBox - center;
        // The size holds full edge lengths, so offsets reach half of (2, 4, 6) on either side.
        EXPECT_TRUE(std::fabs(d.x) <= 1.0f && std::fabs(d.y) <= 2.0f && std::fabs(d.z) <= 3.0f);
        const BXVector3 onBox =
            MathUtil::RandPositionOnBoxSurface(center, BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ, size);
        const BXVector3 e = onBox - center;
        const bool onFace = std::fabs(e.x) == 1.0f || std::fabs(e.y) == 2.0f || std::fabs(e.z) == 3.0f;
        EXPECT_TRUE(onFace);
        EXPECT_TRUE(std::fabs(e.x) <= 1.0f && std::fabs(e.y) <= 2.0f && std::fabs(e.z) <= 3.0f);
    }
}

TEST_F(MathUtilRandomTest, SeededPositionsRepeatExactly)
{
    // The first draws from state 0 are 38, 7719, 21238, 2437, 8855, 11797,
    // 8365, 32285, ... so the golden positions follow from the formulas.
    const float k = RandGen::DrawScale();
    // Repeats the helpers' order of operations, since the exact comparison leaves no room for
    // different rounding. For example, 38 in [-1, 1] gives -1 + 76 * k, about -0.9977.
    const auto draw = [k](float r, float min, float max) { return min + (r * (max - min)) * k; };
    const BXVector3 first = MathUtil::RandPositionInBoxVolume({}, BXVector3::sUnitX, BXVector3::sUnitY,
                                                              BXVector3::sUnitZ, BXVector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(first, BXVector3(draw(38, -1, 1), draw(7719, -1, 1), draw(21238, -1, 1)));
    // Continues at the fourth draw: 2437, 8855 and 11797 for x, y and z, then 8365 for the face.
    // Coordinates are drawn from 0 to the edge length and then shifted by half of it, unlike in
    // the box volume.
    const BXVector3 second = MathUtil::RandPositionOnBoxSurface({}, BXVector3::sUnitX, BXVector3::sUnitY,
                                                                BXVector3::sUnitZ, BXVector3(2.0f, 2.0f, 2.0f));
    // y is drawn, then replaced by the face: 8365 mod 6 = 1, y = -1.
    EXPECT_EQ(second, BXVector3(draw(2437, 0, 2) - 1.0f, -1.0f, draw(11797, 0, 2) - 1.0f));

    // Twenty positions of every kind, twice from one seed, are identical.
    const auto run = [] {
        std::vector<BXVector3> positions;
        for (int i = 0; i < 20; ++i) {
            positions.push_back(MathUtil::RandPositionInSphereVolume(BXVector3::sOne, 3.0f));
            positions.push_back(MathUtil::RandPositionOnCircleSurface(BXVector3::sZero, BXVector3::sUnitZ, 1.0f));
            positions.push_back(MathUtil::RandPositionOnBoxSurface(
                BXVector3::sZero, BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ, BXVector3::sOne));
        }
        return positions;
    };
    MathUtil::smRandGen.SetSeed(0x1234u);
    const std::vector<BXVector3> a = run();
    MathUtil::smRandGen.SetSeed(0x1234u);
    const std::vector<BXVector3> b = run();
    EXPECT_EQ(a, b);
}

} // namespace

} // namespace MathUtilRandomTest_cpp
