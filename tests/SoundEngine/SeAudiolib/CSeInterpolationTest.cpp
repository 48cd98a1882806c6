/*
 * Checks the interpolation tables, the fade curves and the gain to decibel conversion against
 * reference formulas. kTables pairs a table of the global g_Interpol with its function and key
 * range; one test compares the stored entries exactly, another compares lookups between entries
 * within a tolerance. The tests share g_Interpol, so those that call Term build the full set again
 * before they end.
 */
#include "SoundEngine/SeAudiolib/CSeInterpolation.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"

namespace CSeInterpolationTest_cpp {

namespace {

constexpr uint16_t kTableSize = 333;
// Pi rounded to float and widened again; the sine entries are compared exactly, so a more precise
// pi could change a last bit.
constexpr double kPi32 = 3.1415927410125732;
// Entries of the muting table lie 192.6 / 332, about 0.58, apart, so the last one before either
// end is near 95.72; beyond it a lookup blends with the clamped end value.
constexpr float kMutingSmooth = 95.7f;

struct TableCase {
    const char* name;
    const CSeInterpolationTable CSeInterpolation::*table;
    double (*function)(double);
    float min;
    float max;
    // Largest error of a lookup between two entries.
    double tolerance;
};

// Symmetric about zero: -48.15 gives 20 * log10(0.5), about -6.02, and 48.15 gives +6.02. kK is 1
// / 96.3. The clamps keep the logarithm's argument from reaching 0 at the ends, and 0 is returned
// outright so that rounding leaves no residue.
double Muting(double x)
{
    constexpr double kK = 0.010384215991692628;
    if (x == 0.0)
        return 0.0;
    if (x >= 96.3)
        return 96.3;
    if (x <= -96.3)
        return -96.3;
    return x < 0.0 ? 20.0 * std::log10((x + 96.3) * kK) : -20.0 * std::log10((96.3 - x) * kK);
}

const TableCase kTables[] = {
    {"dB to real", &CSeInterpolation::m_tableDBtoReal, [](double x) { return std::pow(10.0, x * 0.05); }, -96.3f, 96.3f,
     0.06},
    {"real to dB", &CSeInterpolation::m_tableRealToDB, [](double x) { return 20.0 * std::log10(x); }, 1.0f, 10.0f,
     2e-3},
    {"exp1", &CSeInterpolation::m_tableExp1, [](double x) { return std::pow(x, 1.41); }, 0.0f, 1.0f, 1e-3},
    {"sine", &CSeInterpolation::m_tableSine, [](double x) { return 1.0 - std::sin((1.0 - x) * kPi32 / 2.0); }, 0.0f,
     1.0f, 1e-5},
    {"exp3", &CSeInterpolation::m_tableExp3, [](double x) { return x * x * x; }, 0.0f, 1.0f, 1e-5},
    {"muting", &CSeInterpolation::m_tableLinearMutingTodBMuting96, Muting, -96.3f, 96.3f, 0.6},
    {"frequency", &CSeInterpolation::m_tableLinearToFrequency_20_20000,
     [](double x) {
         // The constants are log10(20) and 3 / 19980, so the exponent climbs three decades between
         // 20 and 20000; the ends are returned directly to be exact.
         return x >= 20000.0 ? 20000.0
                : x <= 20.0  ? 20.0
                             : std::pow(10.0, 1.3010299956639813 + (x - 20.0) * 0.00015015015015015014);
     },
     20.0f, 20000.0f, 15.0},
};

class CSeInterpolationTest : public SeEngineTest {};

TEST_F(CSeInterpolationTest, EveryEntryIsTheFunctionInDoubleStoredAsF32)
{
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const CSeInterpolationTable& table = g_Interpol.*c.table;
        ASSERT_EQ(table.Size(), kTableSize);
        // Widened before subtracting so that the step is computed in double; 333 entries span 332
        // steps. Keys use i * scale because a running sum would gather rounding error.
        const double scale = (static_cast<double>(c.max) - c.min) / (kTableSize - 1);
        for (uint16_t i = 0; i < kTableSize; ++i)
            ASSERT_EQ(table.Entry(i), static_cast<float>(c.function(c.min + i * scale))) << "entry " << i;
        EXPECT_EQ(table.Entry(0), static_cast<float>(c.function(c.min)));
        EXPECT_EQ(table.Entry(kTableSize - 1), static_cast<float>(c.function(c.max)));
    }
}

TEST_F(CSeInterpolationTest, LookupsBetweenEntriesStayNearTheFunction)
{
    // 997 is prime and shares no factor with the 332 steps, so apart from the two ends the samples
    // fall between entries.
    constexpr int kSamples = 997;
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const CSeInterpolationTable& table = g_Interpol.*c.table;
        for (int s = 0; s <= kSamples; ++s) {
            const float key = c.min + (c.max - c.min) * static_cast<float>(s) / kSamples;
            // The muting function falls to minus infinity inside its end
            // segments: no table follows it there.
            if (c.table == &CSeInterpolation::m_tableLinearMutingTodBMuting96 && std::fabs(key) > kMutingSmooth)
                continue;
            const double expected = c.function(key);
            // The dB-to-real table's error grows with its value.
            const double tolerance = c.tolerance * (c.table == &CSeInterpolation::m_tableDBtoReal ? expected : 1.0);
            EXPECT_NEAR(table.GetNoCheck(key), expected, tolerance) << "key " << key;
            EXPECT_EQ(table.Get(key), table.GetNoCheck(key));
        }
    }
}

TEST_F(CSeInterpolationTest, GetHoldsTheEndsAndTheTopKeyReadsTheLastEntry)
{
    const CSeInterpolationTable& table = g_Interpol.m_tableDBtoReal;
    const float last = table.Entry(kTableSize - 1);
    EXPECT_EQ(table.GetNoCheck(table.MaxValue()), last);
    EXPECT_EQ(table.GetNoCheck(std::nextafter(table.MaxValue(), 0.0f)), table.GetNoCheck(table.MaxValue() - 1e-5f));
    EXPECT_EQ(table.Get(1000.0f), last);
    EXPECT_EQ(table.Get(std::numeric_limits<float>::infinity()), last);
    EXPECT_EQ(table.Get(-1000.0f), table.Entry(0));
    // NaN fails ordered comparisons, so the clamp has to be arranged to send it to the bottom
    // entry, about 1.5e-5 here.
    EXPECT_EQ(table.Get(std::numeric_limits<float>::quiet_NaN()), table.Entry(0));
}

TEST_F(CSeInterpolationTest, CurvesAtTheMiddleOfAFade)
{
    // The values follow from t = 0.5: 1 - 0.5^3 = 0.875, sin(pi / 4) = 0.7071 and 0.5^1.41 =
    // 0.37631. Constant and the unknown value 200 stay at the start.
    const struct {
        SeCurveInterpolation curve;
        float expected;
    } cases[] = {
        {SeCurveInterpolation_Log3, 0.875f},
        {SeCurveInterpolation_Sine, 0.70710678f},
        {SeCurveInterpolation_Log1, 1.0f - 0.37631f},
        {SeCurveInterpolation_InvSCurve, 0.5f},
        {SeCurveInterpolation_Linear, 0.5f},
        {SeCurveInterpolation_SCurve, 0.5f},
        {SeCurveInterpolation_Exp1, 0.37631f},
        {SeCurveInterpolation_SineRecip, 1.0f - 0.70710678f},
        {SeCurveInterpolation_Exp3, 0.125f},
        {SeCurveInterpolation_Constant, 0.0f},
        {200, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.curve});
        EXPECT_NEAR(g_Interpol.InterpolateNoCheck(0.5f, 0.0f, 1.0f, c.curve), c.expected, 1e-3);
        // From 2 to 6: the same shape scaled.
        EXPECT_NEAR(g_Interpol.InterpolateNoCheck(0.5f, 2.0f, 6.0f, c.curve), 2.0f + 4.0f * c.expected, 4e-3);
    }
}

TEST_F(CSeInterpolationTest, EveryCurveRunsFromStartToTargetAndMirrorsItsPartner)
{
    for (SeCurveInterpolation curve = SeCurveInterpolation_Log3; curve <= SeCurveInterpolation_Exp3; ++curve) {
        SCOPED_TRACE(int{curve});
        EXPECT_NEAR(g_Interpol.InterpolateNoCheck(0.0f, 3.0f, 7.0f, curve), 3.0f, 1e-5);
        EXPECT_NEAR(g_Interpol.InterpolateNoCheck(1.0f, 3.0f, 7.0f, curve), 7.0f, 1e-5);
        // These two are their own partners, as checked after the loop, so the mirrored numbering
        // does not fit them.
        if (curve == SeCurveInterpolation_InvSCurve || curve == SeCurveInterpolation_SCurve)
            continue;
        const SeCurveInterpolation partner = SeReciprocalCurve(curve);
        EXPECT_EQ(partner, SeCurveInterpolation_Exp3 - curve);
        for (float t : {0.1f, 0.3f, 0.7f}) {
            EXPECT_NEAR(g_Interpol.InterpolateNoCheck(t, 0.0f, 1.0f, curve),
                        1.0f - g_Interpol.InterpolateNoCheck(1.0f - t, 0.0f, 1.0f, partner), 1e-5);
        }
    }
    EXPECT_EQ(SeReciprocalCurve(SeCurveInterpolation_SCurve), SeCurveInterpolation_SCurve);
    EXPECT_EQ(SeReciprocalCurve(SeCurveInterpolation_InvSCurve), SeCurveInterpolation_InvSCurve);
    EXPECT_EQ(SeReciprocalCurve(SeCurveInterpolation_Constant), SeCurveInterpolation_Constant);
}

TEST_F(CSeInterpolationTest, RealTodBNormalisesByDecades)
{
    // The table spans gains 1 to 10, so others are scaled by tens and corrected by 20 dB for each:
    // 0.5 is 5 / 10, giving 13.979 - 20 = -6.0206. Zero, negative and NaN gains give the floor
    // exactly.
    const struct {
        float gain;
        float dB;
        float tolerance;
    } cases[] = {
        {1.0f, 0.0f, 0.0f},      {0.5f, -6.0206f, 2e-3f},    {0.0f, -96.3f, 0.0f},
        {-1.0f, -96.3f, 0.0f},   {100.0f, 40.0f, 1e-4f},     {10.0f, 20.0f, 1e-4f},
        {0.001f, -60.0f, 1e-3f}, {2.0e-5f, -93.979f, 2e-3f}, {std::numeric_limits<float>::quiet_NaN(), -96.3f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        EXPECT_NEAR(g_Interpol.RealTodB(c.gain), c.dB, c.tolerance);
    }
    // Dividing infinity by ten never brings it into the table's range, so it needs its own answer.
    EXPECT_EQ(g_Interpol.RealTodB(std::numeric_limits<float>::infinity()), CSeInterpolation::kMaxDecibel);
}

TEST_F(CSeInterpolationTest, DecibelInterpolationRunsBetweenGains)
{
    const float from = g_Interpol.m_tableDBtoReal.Get(-96.3f);
    const float to = g_Interpol.m_tableDBtoReal.Get(0.0f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_EQ(g_Interpol.InterpolateDBNoCheck(t, from, to, SeCurveInterpolation_Linear),
                  g_Interpol.RealTodB(g_Interpol.InterpolateNoCheck(t, from, to, SeCurveInterpolation_Linear)));
    }
    // The gains are blended before conversion: halfway between nearly 0 and 1 is 0.5, or -6.02 dB.
    // Blending the decibels would give -48.15.
    EXPECT_NEAR(g_Interpol.InterpolateDBNoCheck(0.5f, from, to, SeCurveInterpolation_Linear), -6.0206f, 2e-3);
}

TEST_F(CSeInterpolationTest, TermFreesTheTablesAndInitBuildsThemAgain)
{
    g_Interpol.Term();
    EXPECT_FALSE(g_Interpol.IsInitialized());
    // Only the Exp3 table is asked for, so the sine table stays empty, yet dB-to-real is built as
    // well.
    ASSERT_EQ(g_Interpol.Init(kTableSize, kTableSize, SeITable_Exp3), SE_Success);
    EXPECT_EQ(g_Interpol.m_tableExp3.Size(), kTableSize);
    EXPECT_EQ(g_Interpol.m_tableSine.Size(), 0u);
    EXPECT_EQ(g_Interpol.m_tableDBtoReal.Size(), kTableSize);
    g_Interpol.Term();
    ASSERT_EQ(g_Interpol.Init(kTableSize, kTableSize, SeITable_All), SE_Success);
}

TEST_F(CSeInterpolationTest, WithoutMemoryInitFails)
{
    g_Interpol.Term();
    // Taken after Term, so the baseline holds no tables.
    const uint32_t before = Used();
    FillDevice();
    EXPECT_EQ(g_Interpol.Init(kTableSize, kTableSize, SeITable_All), SE_Fail);
    // Term has to free whatever the failed Init managed to build, and the fill must go too before
    // memory use is compared.
    g_Interpol.Term();
    ReleaseFill();
    EXPECT_EQ(Used(), before);
    ASSERT_EQ(g_Interpol.Init(kTableSize, kTableSize, SeITable_All), SE_Success);
}

} // namespace

} // namespace CSeInterpolationTest_cpp
