/*
 * Computes how loudly each channel of a sound feeds the four speakers, by two separate routes. The
 * 2D route turns a pan position into linear gains, while the positional route turns a direction
 * into decibels. Both aim at constant total power and follow the engine's current panning rule.
 * With a spread, the positional route samples several directions, sums their power in
 * AddSpeakerVolumesPower and converts the sum to decibels at the end. Init must have filled the
 * sine table before that function is used.
 */
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"

#include <cmath>
#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr int32_t kQuarterTurn = 128;
constexpr int32_t kHalfTurn = 256;
constexpr int32_t kThreeQuarterTurn = 384;
constexpr int32_t kTurn = static_cast<int32_t>(CSeSpeakerPan::kAngleSteps);
// The 2D position of a sound without panner: centred, in front.
constexpr float kCentreX = 0.5f;
constexpr float kFrontY = 1.0f;
// Rear channels of a four-channel sound on headphones: folded on the fronts.
constexpr float kFoldGain = 0.70710677f;
// A source at the listener's place: every speaker gets a quarter of the
// power (speakers), each ear half of it (headphones).
constexpr float kCentredSpeakersDB = -6.0f;
constexpr float kCentredHeadphonesDB = -3.0f;
constexpr float kDecibelsPerLog = 20.0f;
constexpr float kPowerDecibelsPerLog = 10.0f;
constexpr float kPercent = 0.01f;
constexpr float kMaxSpread = 100.0f;

SePanningRule Rule()
{
    return CSeLEngine::m_panningRule;
}

// 20 log10 of a linear gain; silence for nothing.
float GainTodB(float gain)
{
    // Zero has no logarithm, so it maps to the silent floor instead of minus infinity.
    return gain > 0.0f ? kDecibelsPerLog * SeMath::FastLog10(gain) : CSeSpeakerPan::kSilentDB;
}

void SetAll(SeSpeakerVolumes& v, float value)
{
    v = {value, value, value, value};
}

void Multiply(SeSIMDSpeakerVolumes& v, const SeSpeakerVolumes& by)
{
    v.volumes.fFrontLeft *= by.fFrontLeft;
    v.volumes.fFrontRight *= by.fFrontRight;
    v.volumes.fRearLeft *= by.fRearLeft;
    v.volumes.fRearRight *= by.fRearRight;
}

// The direction of (x, z) in radians, in [0, 2 pi).
float DirectionAngle(float x, float z)
{
    // The origin has no direction and is treated as an eighth of a turn, step 64, midway between
    // the two front speakers.
    if (x == 0.0f) {
        if (z > 0.0f)
            return kPi * 0.5f;
        return z == 0.0f ? kPi * 0.25f : kPi * 1.5f;
    }
    const float a = std::atan2(z, x);
    return a < 0.0f ? a + kTwoPi : a;
}

// An angle in steps wrapped into 0..511 (also below 0: spread points left
// of step 0 belong to the end of the turn).
int32_t WrapAngle(float steps)
{
    // The remainder keeps the sign of its left operand: -100 stays -100, and adding a turn gives
    // 412.
    int32_t angle = SeMath::SaturateToS32(static_cast<double>(steps) + 0.5) % kTurn;
    return angle < 0 ? angle + kTurn : angle;
}

} // namespace

// All zeros until Init runs.
float CSeSpeakerPan::m_fSin2[kSin2Size];

// A row runs from the leftmost direction to the rightmost. Three channels go to slots 0, 2, 1, so
// the middle direction lands in slot 2; the zeros after a row's channel count are padding.
const uint16_t CSeSpeakerPan::ChannelIndicesForSpread[kMaxSpreadChannels][kMaxSpreadChannels] = {
    {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 1, 0, 0}, {2, 0, 1, 3, 0}, {3, 0, 2, 1, 4},
};

void CSeSpeakerPan::Init()
{
    for (uint32_t i = 0; i < kSin2Size; ++i) {
        const double s = std::sin(static_cast<double>(i) * std::numbers::pi / kSin2Size);
        m_fSin2[i] = static_cast<float>(s * s);
    }
}

void CSeSpeakerPan::_GetSpeakerVolumes2DPan(SePanningRule rule, float x, float y, SeSpeakerVolumes* out)
{
    // Depth is lost on headphones: y plays no part.
    if (rule == SePanningRule_Headphones) {
        *out = {std::sqrt(1.0f - x), std::sqrt(x), 0.0f, 0.0f};
        return;
    }
    *out = {std::sqrt((1.0f - x) * y), std::sqrt(x * y), std::sqrt((1.0f - x) * (1.0f - y)), std::sqrt(x * (1.0f - y))};
}

void CSeSpeakerPan::GetSpeakerVolumes2DPan(float x, float y, float, bool pannerEnabled, SeChannelMask mask,
                                           SeSIMDSpeakerVolumes* out)
{
    const SePanningRule rule = Rule();
    switch (mask & ~SE_SPEAKER_LOW_FREQUENCY) {
    case SE_SPEAKER_SETUP_MONO:
        if (pannerEnabled)
            _GetSpeakerVolumes2DPan(rule, x, y, &out[0].volumes);
        else
            _GetSpeakerVolumes2DPan(rule, kCentreX, kFrontY, &out[0].volumes);
        return;
    case SE_SPEAKER_SETUP_STEREO: {
        out[0].volumes = {1.0f, 0.0f, 0.0f, 0.0f};
        out[1].volumes = {0.0f, 1.0f, 0.0f, 0.0f};
        if (!pannerEnabled)
            return;
        // Opens the rear speaker on the channel's own side, so that the pan can move it backwards;
        // left never crosses to right. At centre front, the pan then scales each channel to 0.707.
        out[0].volumes.fRearLeft = 1.0f;
        out[1].volumes.fRearRight = 1.0f;
        SeSpeakerVolumes pan;
        _GetSpeakerVolumes2DPan(rule, x, y, &pan);
        Multiply(out[0], pan);
        Multiply(out[1], pan);
        return;
    }
    case SE_SPEAKER_SETUP_4: {
        const bool headphones = rule == SePanningRule_Headphones;
        out[0].volumes = {1.0f, 0.0f, 0.0f, 0.0f};
        out[1].volumes = {0.0f, 1.0f, 0.0f, 0.0f};
        out[2].volumes = headphones ? SeSpeakerVolumes{kFoldGain, 0.0f, 0.0f, 0.0f} : SeSpeakerVolumes{0, 0, 1, 0};
        out[3].volumes = headphones ? SeSpeakerVolumes{0.0f, kFoldGain, 0.0f, 0.0f} : SeSpeakerVolumes{0, 0, 0, 1};
        if (!pannerEnabled)
            return;
        SeSpeakerVolumes pan;
        // Uses the speaker rule even on headphones, because the headphone rule gives zero rear
        // gains and there would be nothing to fold.
        _GetSpeakerVolumes2DPan(SePanningRule_Speakers, x, y, &pan);
        if (!headphones) {
            for (uint32_t c = 0; c < 4; ++c)
                Multiply(out[c], pan);
            return;
        }
        // Overwrites the unpanned gains set above. At x = y = 0.5 every pan gain is 0.5, so the
        // front channels get 0.5 and the rear ones 0.354 on the same ears.
        out[0].volumes = {pan.fFrontLeft, 0.0f, 0.0f, 0.0f};
        out[1].volumes = {0.0f, pan.fFrontRight, 0.0f, 0.0f};
        out[2].volumes = {kFoldGain * pan.fRearLeft, 0.0f, 0.0f, 0.0f};
        out[3].volumes = {0.0f, kFoldGain * pan.fRearRight, 0.0f, 0.0f};
        return;
    }
    default:
        return;
    }
}

// Adds a total power of 1 per call, split between two neighbouring outputs, so the caller must
// clear the sums first and normalise them afterwards.
void CSeSpeakerPan::AddSpeakerVolumesPower(int32_t angle, SeSpeakerVolumes* io)
{
    BU_ASSERT(angle >= 0 && angle < kTurn, "pan angle outside the turn");
    if (Rule() == SePanningRule_Headphones) {
        // Mirrors the rear half of the turn onto the front, as two ears cannot tell them apart
        // here: step 384 becomes 128, whose table index 64 gives each ear 0.5.
        const int32_t a = angle >= kHalfTurn ? kTurn - angle : angle;
        // Halving stretches the left-right crossfade over half a turn instead of a quarter.
        const float s = a >= kHalfTurn ? 1.0f : m_fSin2[a / 2];
        io->fFrontLeft += s;
        io->fFrontRight += 1.0f - s;
        return;
    }
    if (angle < kQuarterTurn) {
        const float s = m_fSin2[angle];
        io->fFrontLeft += s;
        io->fFrontRight += 1.0f - s;
    } else if (angle < kHalfTurn) {
        // The sine falls again past step 128, so s runs from 1 down towards 0 as the sound moves
        // from front left to rear left.
        const float s = m_fSin2[angle];
        io->fFrontLeft += s;
        io->fRearLeft += 1.0f - s;
    } else if (angle < kThreeQuarterTurn) {
        // The squared sine repeats every 256 steps, so the second half of the turn reuses the
        // table from its start.
        const float s = m_fSin2[angle - kHalfTurn];
        io->fRearLeft += 1.0f - s;
        io->fRearRight += s;
    } else {
        const float s = m_fSin2[angle - kHalfTurn];
        io->fFrontRight += 1.0f - s;
        io->fRearRight += s;
    }
}

void CSeSpeakerPan::GetSpeakerVolumesdB(float x, float z, float, SeSpeakerVolumes* out)
{
    const float d = std::sqrt(x * x + z * z);
    if (Rule() == SePanningRule_Headphones) {
        if (d == 0.0f) {
            *out = {kCentredHeadphonesDB, kCentredHeadphonesDB, kSilentDB, kSilentDB};
            return;
        }
        // Rounding may push the ratio just past 1, where acos would return NaN.
        const float cosine = std::fmax(-1.0f, std::fmin(1.0f, x / d));
        // acos covers half a turn only, giving steps 0 to 256; the sign of z is lost, so front and
        // rear sound alike.
        const int32_t angle = SeMath::SaturateToS32(std::acos(cosine) * kAngleSteps / kTwoPi + 0.5f);
        SeSpeakerVolumes power = {0.0f, 0.0f, 0.0f, 0.0f};
        AddSpeakerVolumesPower(angle, &power);
        *out = {GainTodB(std::sqrt(power.fFrontLeft)), GainTodB(std::sqrt(power.fFrontRight)), kSilentDB, kSilentDB};
        return;
    }
    if (d == 0.0f) {
        SetAll(*out, kCentredSpeakersDB);
        return;
    }
    // The unit vector's components serve directly as the gains of the two nearest speakers, since
    // their squares add up to 1. For (3, 4) the front left gets 0.8 (-1.9 dB) and the front right
    // 0.6 (-4.4 dB).
    const float nx = x / d;
    const float nz = z / d;
    SetAll(*out, kSilentDB);
    if (x > 0.0f && z > 0.0f) {
        out->fFrontLeft = GainTodB(nz);
        out->fFrontRight = GainTodB(nx);
    } else if (x > 0.0f) {
        out->fFrontRight = GainTodB(nx);
        out->fRearRight = GainTodB(-nz);
    } else if (z > 0.0f) {
        out->fFrontLeft = GainTodB(nz);
        out->fRearLeft = GainTodB(-nx);
    } else {
        // Also takes points on the negative axes; the zero component then falls to the silent
        // floor and one speaker carries the sound.
        out->fRearLeft = GainTodB(-nx);
        out->fRearRight = GainTodB(-nz);
    }
}

void CSeSpeakerPan::GetSpeakerVolumes(float x, float z, float divergenceCenter, float spread, SeSIMDSpeakerVolumes* out,
                                      uint32_t numChannels)
{
    if (numChannels == 0)
        return;
    // Spread curves come from banks: held to the whole circle.
    spread = std::fmin(spread, kMaxSpread);
    if (!(spread > 0.0f)) {
        GetSpeakerVolumesdB(x, z, divergenceCenter, &out[0].volumes);
        if (numChannels < 2)
            return;
        // Channels placed on the same point divide its power: two channels get about -3 dB each.
        const float share = kPowerDecibelsPerLog * std::log10(1.0f / static_cast<float>(numChannels));
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s)
            out[0][s] += share;
        for (uint32_t c = 1; c < numChannels; ++c)
            out[c] = out[0];
        return;
    }

    const float n = static_cast<float>(numChannels);
    // The arc of one channel in steps. Stereo at a spread of 50 gets 50 * 512 * 0.01 / 2 = 128
    // steps per channel.
    const float width = spread * kAngleSteps * kPercent / n;
    // One point more than the quarter turns in the arc keeps neighbouring points less than 128
    // steps apart, so no speaker inside the arc is skipped. A width of 128 gives two points 64
    // steps apart.
    const uint32_t k = static_cast<uint32_t>(std::ceil(width / kQuarterTurn));
    const uint32_t points = k + 1;
    const float step = width / static_cast<float>(points);
    // Starts at the leftmost channel; the half steps below keep even counts symmetric. For that
    // stereo case straight ahead, 64 + 128 - 64 - 32 = 96: the left channel samples 160 and 96,
    // the right one 32 and -32.
    float centre = DirectionAngle(x, z) * kAngleSteps / kTwoPi + static_cast<float>(numChannels / 2) * width;
    if (numChannels % 2 == 0)
        centre -= width * 0.5f;
    if (points % 2 == 0)
        centre -= step * 0.5f;
    // Every point adds a power of 1, so this division brings the sum over all channels back to 1.
    const float norm = n * static_cast<float>(points);
    for (uint32_t c = 0; c < numChannels; ++c) {
        // Counts beyond the table keep their left-to-right order.
        const uint32_t slot = numChannels <= kMaxSpreadChannels ? ChannelIndicesForSpread[numChannels - 1][c] : c;
        SeSpeakerVolumes power = {0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t j = 0; j < points; ++j) {
            const float p = centre + static_cast<float>(points / 2) * step - static_cast<float>(j) * step;
            AddSpeakerVolumesPower(WrapAngle(p), &power);
        }
        out[slot].volumes = {GainTodB(std::sqrt(power.fFrontLeft / norm)),
                             GainTodB(std::sqrt(power.fFrontRight / norm)), GainTodB(std::sqrt(power.fRearLeft / norm)),
                             GainTodB(std::sqrt(power.fRearRight / norm))};
        centre -= width;
    }
}
