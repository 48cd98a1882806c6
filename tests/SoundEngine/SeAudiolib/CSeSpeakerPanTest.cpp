/*
 * Checks the speaker gains that CSeSpeakerPan computes, in decibels for positioned sources and as
 * linear factors for 2D panning. Most tests walk a table of cases: they set the panning rule, run
 * one panning call and compare the four speakers of each output channel with values worked out by
 * hand. The rule is static engine state and not an argument, so it has to be set before the call
 * it applies to. Spread results are judged by their summed power, since a spread moves power
 * between speakers without changing the sum.
 */
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace CSeSpeakerPanTest_cpp {

namespace {

constexpr float kSilent = CSeSpeakerPan::kSilentDB;
// FastLog10 is within a hundredth of a decibel.
constexpr float kDbTolerance = 0.02f;
// The same error in power, and between two such values.
constexpr float kPowerTolerance = 0.005f;
// Two computed values can err in opposite directions, so their difference may be off by twice the
// error of one.
constexpr float kDbDifferenceTolerance = 2.0f * kDbTolerance;
// The 2D gains are linear and compared directly, so the margin for the approximate logarithm is
// not needed here.
constexpr float kGainTolerance = 1e-5f;
// Half the power in decibels: 10 log10(0.5) = -3.0103. It is the same level as the linear gain
// kRootHalf.
constexpr float kHalfPowerDB = -3.0103f;
constexpr float kRootHalf = 0.70710677f;

float PowerOf(float dB)
{
    // The divisor is 10 because the result is power, not amplitude: -3.0103 gives 0.5. Values at
    // or below the floor count as exactly zero, including a floor lowered further by a channel's
    // share, so silent speakers add nothing to a total.
    return dB <= kSilent ? 0.0f : std::pow(10.0f, dB / 10.0f);
}

float TotalPower(const SeSIMDSpeakerVolumes* channels, uint32_t n)
{
    float total = 0.0f;
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s)
            total += PowerOf(channels[c][s]);
    }
    return total;
}

std::string Text(const SeSpeakerVolumes& v)
{
    return std::to_string(v.fFrontLeft) + " " + std::to_string(v.fFrontRight) + " " + std::to_string(v.fRearLeft) +
           " " + std::to_string(v.fRearRight);
}

// Uses EXPECT rather than ASSERT, so one wrong speaker does not hide the other three or the
// remaining cases. All four gains are printed with each failure.
void ExpectNear(const SeSpeakerVolumes& actual, const SeSpeakerVolumes& expected, float tolerance,
                const std::string& what)
{
    EXPECT_NEAR(actual.fFrontLeft, expected.fFrontLeft, tolerance) << what << ": " << Text(actual);
    EXPECT_NEAR(actual.fFrontRight, expected.fFrontRight, tolerance) << what << ": " << Text(actual);
    EXPECT_NEAR(actual.fRearLeft, expected.fRearLeft, tolerance) << what << ": " << Text(actual);
    EXPECT_NEAR(actual.fRearRight, expected.fRearRight, tolerance) << what << ": " << Text(actual);
}

// 20 log10 of the square root of sin^2 at a step of the table.
float Sin2dB(int step)
{
    // A half turn is 256 steps. Step 64 gives sin^2 = 0.5, or -3.01 dB, and step 128 gives 0 dB.
    // Step 0 would take the logarithm of zero, so callers must pass a step whose sine is not zero.
    const double s = std::sin(step * std::numbers::pi / 256.0);
    return static_cast<float>(20.0 * std::log10(std::fabs(s)));
}

} // namespace

class CSeSpeakerPanTest : public ::testing::Test {
protected:
    void SetUp() override { CSeSpeakerPan::Init(); }
    // The rule outlives the test object, so a headphone case that ran last would otherwise carry
    // over into the next test.
    void TearDown() override { CSeLEngine::m_panningRule = SePanningRule_Speakers; }
};

// A point source in the listener's frame (turned by 45 degrees under the
// speaker rule, so that (1, 1) is straight ahead).
TEST_F(CSeSpeakerPanTest, PointSourceGainsPerRuleAndDirection)
{
    struct Case {
        const char* name;
        SePanningRule rule;
        float x, z;
        SeSpeakerVolumes dB;
    };
    const float cos60 = 0.5f, sin60 = 0.8660254f;
    // Only the direction counts, not the distance: under the speaker rule (3, 4) has length 5, so
    // front left gets 4/5 = -1.9382 dB and front right 3/5 = -4.4370 dB. Headphones fold sources
    // behind onto the front pair. At the listener there is no direction, and the speakers in use
    // share evenly: four at -6 dB or two at -3 dB.
    const Case cases[] = {
        {"speakers ahead", SePanningRule_Speakers, 1, 1, {kHalfPowerDB, kHalfPowerDB, kSilent, kSilent}},
        {"speakers front right", SePanningRule_Speakers, 1, 0, {kSilent, 0, kSilent, kSilent}},
        {"speakers front left", SePanningRule_Speakers, 0, 1, {0, kSilent, kSilent, kSilent}},
        {"speakers right", SePanningRule_Speakers, 1, -1, {kSilent, kHalfPowerDB, kSilent, kHalfPowerDB}},
        {"speakers left", SePanningRule_Speakers, -1, 1, {kHalfPowerDB, kSilent, kHalfPowerDB, kSilent}},
        {"speakers behind", SePanningRule_Speakers, -2, -2, {kSilent, kSilent, kHalfPowerDB, kHalfPowerDB}},
        {"speakers 3-4-5", SePanningRule_Speakers, 3, 4, {-1.9382f, -4.4370f, kSilent, kSilent}},
        {"speakers at the listener", SePanningRule_Speakers, 0, 0, {-6, -6, -6, -6}},
        {"headphones ahead", SePanningRule_Headphones, 0, 1, {kHalfPowerDB, kHalfPowerDB, kSilent, kSilent}},
        {"headphones behind", SePanningRule_Headphones, 0, -5, {kHalfPowerDB, kHalfPowerDB, kSilent, kSilent}},
        {"headphones right", SePanningRule_Headphones, 1, 0, {kSilent, 0, kSilent, kSilent}},
        {"headphones left", SePanningRule_Headphones, -1, 0, {0, kSilent, kSilent, kSilent}},
        // acos(0.5) is 85.3 steps: 85, table entry 42.
        {"headphones 60 degrees",
         SePanningRule_Headphones,
         cos60,
         sin60,
         {Sin2dB(42), Sin2dB(128 - 42), kSilent, kSilent}},
        {"headphones at the listener", SePanningRule_Headphones, 0, 0, {-3, -3, kSilent, kSilent}},
    };
    for (const Case& c : cases) {
        CSeLEngine::m_panningRule = c.rule;
        SeSpeakerVolumes out;
        CSeSpeakerPan::GetSpeakerVolumesdB(c.x, c.z, 0.0f, &out);
        ExpectNear(out, c.dB, kDbTolerance, c.name);
        // One channel without spread is the point source.
        SeSIMDSpeakerVolumes channel;
        CSeSpeakerPan::GetSpeakerVolumes(c.x, c.z, 0.0f, 0.0f, &channel, 1);
        ExpectNear(channel.volumes, c.dB, kDbTolerance, c.name);
    }
}

TEST_F(CSeSpeakerPanTest, TwoDimensionalGainsPerChannelLayout)
{
    constexpr float h = kRootHalf;
    // At x = 0.25 and y = 0.5 the left side takes 0.75 of the power and each row 0.5; the gain is
    // the root of the product. e is the same for the right side.
    constexpr float q = 0.61237244f; // sqrt(0.75 x 0.5)
    constexpr float e = 0.35355339f; // sqrt(0.25 x 0.5)
    // No expected gain is negative, so this value can only be the one the output was filled with
    // before the call.
    constexpr float n = -1.0f;       // left as it was
    struct Case {
        const char* name;
        SePanningRule rule;
        SeChannelMask mask;
        bool panner;
        float x, y;
        SeSpeakerVolumes channels[4];
    };
    // On headphones y has no effect: mono at x = 0.25 gives sqrt(0.75) = 0.866 and sqrt(0.25) =
    // 0.5. Rear channels fold to the front at h, on top of their panned gain. Without the panner,
    // mono is centred although x is 0. The three-channel mask expects every output untouched.
    const Case cases[] = {
        {"mono centred", SePanningRule_Speakers, 0x4, false, 0.0f, 0.0f, {{h, h, 0, 0}, {n, n, n, n}}},
        {"mono panned", SePanningRule_Speakers, 0x4, true, 0.25f, 0.5f, {{q, e, q, e}, {n, n, n, n}}},
        {"mono with LFE", SePanningRule_Speakers, 0xC, true, 0.25f, 0.5f, {{q, e, q, e}, {n, n, n, n}}},
        {"mono headphones", SePanningRule_Headphones, 0x4, true, 0.25f, 0.5f, {{0.8660254f, 0.5f, 0, 0}, {n, n, n, n}}},
        {"stereo without panner", SePanningRule_Speakers, 0x3, false, 0.0f, 0.0f, {{1, 0, 0, 0}, {0, 1, 0, 0}}},
        {"stereo panned", SePanningRule_Speakers, 0x3, true, 0.5f, 0.5f, {{0.5f, 0, 0.5f, 0}, {0, 0.5f, 0, 0.5f}}},
        {"stereo headphones panned", SePanningRule_Headphones, 0x3, true, 0.5f, 0.5f, {{h, 0, 0, 0}, {0, h, 0, 0}}},
        {"four channels",
         SePanningRule_Speakers,
         0x33,
         false,
         0.0f,
         0.0f,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"four channels on headphones",
         SePanningRule_Headphones,
         0x33,
         false,
         0.0f,
         0.0f,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {h, 0, 0, 0}, {0, h, 0, 0}}},
        {"four channels panned",
         SePanningRule_Speakers,
         0x33,
         true,
         0.25f,
         0.5f,
         {{q, 0, 0, 0}, {0, e, 0, 0}, {0, 0, q, 0}, {0, 0, 0, e}}},
        {"four channels on headphones panned",
         SePanningRule_Headphones,
         0x33,
         true,
         0.25f,
         0.5f,
         {{q, 0, 0, 0}, {0, e, 0, 0}, {h * q, 0, 0, 0}, {0, h * e, 0, 0}}},
        {"three channels", SePanningRule_Speakers, 0x7, true, 0.5f, 0.5f, {{n, n, n, n}, {n, n, n, n}, {n, n, n, n}}},
    };
    for (const Case& c : cases) {
        CSeLEngine::m_panningRule = c.rule;
        SeSIMDSpeakerVolumes out[4];
        for (SeSIMDSpeakerVolumes& channel : out)
            channel.Set(n);
        CSeSpeakerPan::GetSpeakerVolumes2DPan(c.x, c.y, 50.0f, c.panner, c.mask, out);
        // The LFE bit is dropped before counting, so mask 0xC compares one channel, as 0x4 does.
        // Rows past the count are not read.
        for (uint32_t ch = 0; ch < SeChannelCount(c.mask & ~SE_SPEAKER_LOW_FREQUENCY); ++ch)
            ExpectNear(out[ch].volumes, c.channels[ch], kGainTolerance,
                       std::string(c.name) + " ch" + std::to_string(ch));
    }
}

// Spread shares the power over several directions; all of it stays. Near
// the +x axis some of them lie below step 0 and wrap to the end of the turn.
TEST_F(CSeSpeakerPanTest, SpreadKeepsTheTotalPowerAtEveryDirection)
{
    struct Case {
        const char* name;
        SePanningRule rule;
        float x, z, spread;
        uint32_t channels;
        bool everySpeaker;
    };
    const Case cases[] = {
        {"mono full spread ahead", SePanningRule_Speakers, 1, 1, 100, 1, true},
        {"mono full spread on +x", SePanningRule_Speakers, 1, 0, 100, 1, true},
        {"mono full spread just below +x", SePanningRule_Speakers, 1, -0.01f, 100, 1, true},
        {"mono full spread on +x, headphones", SePanningRule_Headphones, 1, 0, 100, 1, false},
        {"mono half spread on +x", SePanningRule_Speakers, 1, 0, 50, 1, false},
        {"stereo full spread on +x", SePanningRule_Speakers, 1, 0, 100, 2, false},
        {"four channels 30 % on x = 0", SePanningRule_Speakers, 0, 0, 30, 4, false},
        {"five channels full spread behind", SePanningRule_Speakers, -1, -1, 100, 5, false},
        {"spread past 100 % held", SePanningRule_Speakers, 1, 0, 1e30f, 1, true},
    };
    for (const Case& c : cases) {
        CSeLEngine::m_panningRule = c.rule;
        SeSIMDSpeakerVolumes out[5];
        CSeSpeakerPan::GetSpeakerVolumes(c.x, c.z, 0.0f, c.spread, out, c.channels);
        // The sum runs over all channels together, because each one carries only its share of the
        // power.
        EXPECT_NEAR(TotalPower(out, c.channels), 1.0f, kPowerTolerance) << c.name;
        // Holds for the single-channel speaker-rule cases at full spread, where each speaker must
        // get more than -20 dB, a hundredth of the power.
        if (c.everySpeaker) {
            for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s)
                EXPECT_GT(out[0][s], -20.0f) << c.name << " speaker " << s;
        }
    }
}

TEST_F(CSeSpeakerPanTest, WithoutSpreadEveryChannelIsThePointSourceLoweredByItsShare)
{
    SeSIMDSpeakerVolumes out[3];
    CSeSpeakerPan::GetSpeakerVolumes(1, 1, 0.0f, 0.0f, out, 3);
    // A third of the power is -4.77 dB, so the front speakers end at about -7.78 dB. The silent
    // floor is lowered by the same amount and not held at kSilent.
    const float share = 10.0f * std::log10(1.0f / 3.0f);
    for (const SeSIMDSpeakerVolumes& channel : out)
        ExpectNear(channel.volumes, {kHalfPowerDB + share, kHalfPowerDB + share, kSilent + share, kSilent + share},
                   kDbTolerance, "three channels");

    // No channel: nothing written.
    SeSIMDSpeakerVolumes untouched;
    // A marker compared with zero tolerance, so any write shows.
    untouched.Set(7.0f);
    CSeSpeakerPan::GetSpeakerVolumes(1, 1, 0.0f, 100.0f, &untouched, 0);
    ExpectNear(untouched.volumes, {7, 7, 7, 7}, 0.0f, "no channel");
}

// A spread of two channels puts each on its own side of the direction, in
// the order the output slots give.
TEST_F(CSeSpeakerPanTest, SpreadChannelsGoToTheirSlots)
{
    SeSIMDSpeakerVolumes out[2];
    // Straight ahead: channel 0 lies to the left, channel 1 to the right.
    CSeSpeakerPan::GetSpeakerVolumes(1, 1, 0.0f, 50.0f, out, 2);
    EXPECT_GT(out[0].volumes.fFrontLeft, out[0].volumes.fFrontRight);
    EXPECT_GT(out[1].volumes.fFrontRight, out[1].volumes.fFrontLeft);
    // The two channels mirror each other about straight ahead. Both sides are computed values,
    // hence the doubled tolerance.
    EXPECT_NEAR(out[0].volumes.fFrontLeft, out[1].volumes.fFrontRight, kDbDifferenceTolerance);
}

} // namespace CSeSpeakerPanTest_cpp
