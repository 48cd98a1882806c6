/*
 * Evaluates fade curves and decibel conversions from precomputed tables. Init samples the
 * functions below into the tables, and must succeed before the interpolation calls read them.
 * Three base shapes, all rising from 0 to 1, serve the non-linear curves: the others come from
 * mirroring or halving them. InterpolateDBNoCheck chains the curve evaluation with RealTodB.
 */
#include "SoundEngine/SeAudiolib/CSeInterpolation.h"

#include <cmath>

namespace {

constexpr float kCurveMin = 0.0f;
constexpr float kCurveMax = 1.0f;
constexpr float kRealToDBMin = 1.0f;
constexpr float kRealToDBMax = 10.0f;
constexpr float kFrequencyMin = 20.0f;
constexpr float kFrequencyMax = 20000.0f;
constexpr float kHalf = 0.5f;

constexpr double kDBToAmplitude = 0.05;
constexpr double kDBPerDecade = 20.0;
constexpr double kExp1Power = 1.41;
// The f32 value of pi, as the sine curve uses it.
constexpr double kPi = 3.1415927410125732;
constexpr double kMuting = 96.3;
constexpr double kOneOnMuting = 0.010384215991692628;
// log10(20) and the decades per hertz of the 20 Hz to 20 kHz sweep.
constexpr double kLog10Of20 = 1.3010299956639813;
constexpr double kDecadesPerHertz = 0.00015015015015015014;

// RealTodB brings its value into [1, 10] one decade at a time.
constexpr float kDecade = 10.0f;
constexpr float kTenth = 0.1f;
constexpr float kDBPerDecadeF = 20.0f;

double DBToReal(double x)
{
    // Twenty decibels make a factor of ten: -20 gives 10^-1 = 0.1.
    return std::pow(10.0, x * kDBToAmplitude);
}
double RealToDB(double x)
{
    return kDBPerDecade * std::log10(x);
}
double Exp1(double x)
{
    return std::pow(x, kExp1Power);
}
double Sine(double x)
{
    // Starts flat and ends steep: 0 gives 0, 0.5 gives about 0.293 and 1 gives 1.
    return 1.0 - std::sin((1.0 - x) * kPi / 2.0);
}
double Exp3(double x)
{
    return x * x * x;
}

// Symmetric about 0. For a negative value the distance from full muting is taken as an amplitude:
// -48.15 is half of 96.3, so it gives 20 * log10(0.5), about -6.02. The early returns at both ends
// keep log10 away from 0.
double LinearMutingToDBMuting(double x)
{
    if (x == 0.0)
        return 0.0;
    if (x >= kMuting)
        return kMuting;
    if (x <= -kMuting)
        return -kMuting;
    if (x < 0.0)
        return kDBPerDecade * std::log10((x + kMuting) * kOneOnMuting);
    return -kDBPerDecade * std::log10((kMuting - x) * kOneOnMuting);
}

double LinearToFrequency(double x)
{
    if (x >= kFrequencyMax)
        return kFrequencyMax;
    if (x <= kFrequencyMin)
        return kFrequencyMin;
    // Equal steps in give equal ratios out: the midpoint 10010 gives 20 * 10^1.5, about 632 Hz.
    return std::pow(10.0, kLog10Of20 + (x - kFrequencyMin) * kDecadesPerHertz);
}

} // namespace

SeCurveInterpolation SeReciprocalCurve(SeCurveInterpolation curve)
{
    if (curve == SeCurveInterpolation_InvSCurve || curve == SeCurveInterpolation_SCurve ||
        curve > SeCurveInterpolation_Last)
        return curve;
    // Relies on the enumeration placing each curve and its mirror equally far from the two ends.
    // Applying it twice gives the first curve back.
    return static_cast<SeCurveInterpolation>(SeCurveInterpolation_Last - curve);
}

SERESULT CSeInterpolation::Init(uint16_t size, uint16_t dBSize, uint32_t tables)
{
    const struct {
        CSeInterpolationTable* table;
        uint32_t flag;
    } shapes[] = {{&m_tableExp1, SeITable_Exp1}, {&m_tableSine, SeITable_Sine}, {&m_tableExp3, SeITable_Exp3}};
    // Must keep the order of the shapes above, as one index picks from both.
    const CSeInterpolationTable::Function shapeFunctions[] = {Exp1, Sine, Exp3};
    for (uint32_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
        // Only the shapes asked for are built, while the four conversion tables below are always
        // built. A curve may be used only if its shape was requested; both S curves need the sine.
        if ((tables & shapes[i].flag) &&
            shapes[i].table->Init(shapeFunctions[i], kCurveMin, kCurveMax, size) != SE_Success)
            return SE_Fail;
    }
    if (m_tableDBtoReal.Init(DBToReal, kMinDecibel, kMaxDecibel, dBSize) != SE_Success ||
        m_tableRealToDB.Init(RealToDB, kRealToDBMin, kRealToDBMax, dBSize) != SE_Success ||
        m_tableLinearMutingTodBMuting96.Init(LinearMutingToDBMuting, kMinDecibel, kMaxDecibel, dBSize) != SE_Success ||
        m_tableLinearToFrequency_20_20000.Init(LinearToFrequency, kFrequencyMin, kFrequencyMax, dBSize) != SE_Success)
        return SE_Fail;
    return SE_Success;
}

void CSeInterpolation::Term()
{
    m_tableDBtoReal.Term();
    m_tableRealToDB.Term();
    m_tableExp1.Term();
    m_tableSine.Term();
    m_tableExp3.Term();
    m_tableLinearMutingTodBMuting96.Term();
    m_tableLinearToFrequency_20_20000.Term();
}

// t must lie within 0 to 1, the range the shape tables cover; nothing here clamps it. A curve the
// switch does not know gives from. With t = 0.5 from 0 to 8, Exp3 gives 0.125 * 8 = 1 and its
// mirror Log3 gives 0.875 * 8 = 7.
float CSeInterpolation::InterpolateNoCheck(float t, float from, float to, SeCurveInterpolation curve) const
{
    float y = 0.0f;
    switch (curve) {
    case SeCurveInterpolation_Log3:
        y = 1.0f - m_tableExp3.GetNoCheck(1.0f - t);
        break;
    case SeCurveInterpolation_Sine:
        y = 1.0f - m_tableSine.GetNoCheck(1.0f - t);
        break;
    case SeCurveInterpolation_Log1:
        y = 1.0f - m_tableExp1.GetNoCheck(1.0f - t);
        break;
    case SeCurveInterpolation_InvSCurve:
        // Steep at both ends and flat in the middle: 0.25 gives about 0.354, and both halves meet
        // at 0.5.
        y = t < kHalf ? (1.0f - m_tableSine.GetNoCheck(1.0f - 2.0f * t)) * kHalf
                      : kHalf + m_tableSine.GetNoCheck(2.0f * t - 1.0f) * kHalf;
        break;
    case SeCurveInterpolation_Linear:
        y = t;
        break;
    case SeCurveInterpolation_SCurve:
        // Flat at both ends and steep in the middle: 0.25 gives about 0.146 and 0.75 about 0.854.
        y = t < kHalf ? m_tableSine.GetNoCheck(2.0f * t) * kHalf
                      : kHalf + (1.0f - m_tableSine.GetNoCheck(2.0f - 2.0f * t)) * kHalf;
        break;
    case SeCurveInterpolation_Exp1:
        y = m_tableExp1.GetNoCheck(t);
        break;
    case SeCurveInterpolation_SineRecip:
        y = m_tableSine.GetNoCheck(t);
        break;
    case SeCurveInterpolation_Exp3:
        y = m_tableExp3.GetNoCheck(t);
        break;
    default:
        break;
    }
    return from + y * (to - from);
}

float CSeInterpolation::InterpolateDBNoCheck(float t, float from, float to, SeCurveInterpolation curve) const
{
    // from and to are amplitudes; the blend is made on them and only the result is turned into
    // decibels.
    return RealTodB(InterpolateNoCheck(t, from, to, curve));
}

float CSeInterpolation::RealTodB(float x) const
{
    // Also refuses NaN, which no decade step would bring into range.
    if (!(x > 0.0f))
        return kMinDecibel;
    // Infinity stays infinite however often it is scaled down, so the loop below would never end.
    if (std::isinf(x))
        return kMaxDecibel;
    float offset = 0.0f;
    // Each decade moved is worth 20 dB. 250 becomes 2.5 with an offset of 40, giving about 47.96;
    // 0.05 becomes 5 with an offset of -40, giving about -26.02.
    while (x > kDecade) {
        x *= kTenth;
        offset += kDBPerDecadeF;
    }
    while (x < kRealToDBMin) {
        x *= kDecade;
        offset -= kDBPerDecadeF;
    }
    return m_tableRealToDB.GetNoCheck(x) + offset;
}
