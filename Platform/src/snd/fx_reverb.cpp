// The host's reverb, on the front channels: a pre-delay line, an early
// reflection tapped after it, two parallel feedback combs with a damping
// low-pass whose gains make them fall by 60 dB over the fused time, then an
// all-pass of the coloration gain. Output = early x early gain + all-pass x
// fused gain.
#include <cmath>
#include <cstring>

#include "snd_internal.h"

namespace nn::snd {
// Reverberates a frame in place, with every delay line carved out of one buffer lent by the
// caller. SetParam decides the line lengths, GetRequiredMemSize totals them, and AssignWorkBuffer
// fixes the layout and comb gains that Apply then relies on. Parameters can change only while no
// buffer is held, so lengths, gains and memory stay in step. Both channels share the line
// positions but have their own lines and low-pass states.
inline namespace CTR {

namespace {

constexpr uint32_t kFrontChannels = 2;
constexpr uint32_t kCombs = 2;
constexpr uint64_t kMsPerSecond = 1000;
// A comb's gain after one pass of a fused time: -60 dB.
constexpr double kFusedDecayExponent = -3.0;
constexpr float kCombMix = 1.0f / kCombs;

uint32_t MsToSamples(uint32_t ms)
{
    return static_cast<uint32_t>(uint64_t{ms} * NN_SND_SAMPLE_RATE / kMsPerSecond);
}

bool Finite(const FxReverb::Param& param)
{
    return std::isfinite(param.coloration) && std::isfinite(param.damping) && std::isfinite(param.earlyGain) &&
           std::isfinite(param.fusedGain);
}

bool SizeInRange(uint32_t samples)
{
    return samples != 0 && samples <= FxReverb::MAX_FILTER_SIZE;
}

// One sample through a line: what went in `length` samples ago comes out.
float Through(float* line, uint32_t length, uint32_t position, float in)
{
    // A zero length is a line without delay; it has no memory of its own and must not be touched.
    if (length == 0)
        return in;
    const float out = line[position];
    line[position] = in;
    return out;
}

} // namespace

const FxReverb::FilterSize FxReverb::DEFAULT_FILTER_SIZE = {host::snd::kDefaultComb0, host::snd::kDefaultComb1,
                                                            host::snd::kDefaultAllPass};

FxReverb::FxReverb()
    : mParam{host::snd::kDefaultEarlyTime,  host::snd::kDefaultFusedTime,     host::snd::kDefaultPreDelay,
             host::snd::kDefaultColoration, host::snd::kDefaultReverbDamping, nullptr,
             host::snd::kDefaultEarlyGain,  host::snd::kDefaultFusedGain},
      mFilterSize(DEFAULT_FILTER_SIZE)
{}

bool FxReverb::SetParam(const Param& param)
{
    if (mpWork != nullptr || !Finite(param))
        return false;
    if (param.preDelayTime > MAX_DELAY_TIME || param.earlyReflectionTime > MAX_DELAY_TIME)
        return false;
    if (param.coloration < 0.0f || param.coloration >= 1.0f || param.damping < 0.0f || param.damping > 1.0f)
        return false;
    // A null pointer selects the default sizes, not the ones set before.
    const FilterSize& sizes = param.pFilterSize != nullptr ? *param.pFilterSize : DEFAULT_FILTER_SIZE;
    // The combs and the all-pass are read directly in Apply, without the zero-length case of
    // Through, so they need at least one sample. The pre-delay and early times may be 0.
    if (!SizeInRange(sizes.comb0) || !SizeInRange(sizes.comb1) || !SizeInRange(sizes.allPass))
        return false;
    mParam = param;
    mFilterSize = sizes;
    // Points at the effect's own copy, so the caller's sizes need not outlive the call. GetParam
    // hands out this same pointer, whose contents follow later SetParam calls.
    mParam.pFilterSize = &mFilterSize;
    return true;
}

void FxReverb::GetParam(Param& param) const
{
    param = mParam;
}

void FxReverb::LineLengths(uint32_t (&lengths)[LINE_COUNT]) const
{
    lengths[LINE_PRE_DELAY] = MsToSamples(mParam.preDelayTime);
    lengths[LINE_EARLY] = MsToSamples(mParam.earlyReflectionTime);
    lengths[LINE_COMB0] = mFilterSize.comb0;
    lengths[LINE_COMB1] = mFilterSize.comb1;
    lengths[LINE_ALL_PASS] = mFilterSize.allPass;
}

size_t FxReverb::GetRequiredMemSize() const
{
    uint32_t lengths[LINE_COUNT];
    LineLengths(lengths);
    size_t samples = 0;
    for (uint32_t length : lengths)
        samples += length;
    return samples * kFrontChannels * sizeof(float);
}

// Lines lie channel by channel, in enum order within each. With lengths 10, 20, 30, 40 and 50, the
// second line of channel 1 starts at 150 + 10 = 160 floats. It reads mLength, so it holds only
// once AssignWorkBuffer has filled that.
float* FxReverb::LineOf(uint32_t channel, Line line) const
{
    size_t offset = 0;
    for (uint32_t c = 0; c <= channel; ++c)
        for (uint32_t l = 0; l < LINE_COUNT; ++l) {
            if (c == channel && l == line)
                return mpWork + offset;
            offset += mLength[l];
        }
    return nullptr;
}

bool FxReverb::AssignWorkBuffer(uintptr_t buffer, size_t size)
{
    if (mpWork != nullptr || buffer == 0 || buffer % alignof(float) != 0 || size < GetRequiredMemSize())
        return false;
    mpWork = reinterpret_cast<float*>(buffer);
    LineLengths(mLength);
    const double fused = static_cast<double>(MsToSamples(mParam.fusedTime));
    const uint32_t combs[kCombs] = {mLength[LINE_COMB0], mLength[LINE_COMB1]};
    // A sample passes a comb fused / length times in the fused time, and the exponents add up to
    // -3. A comb of 3000 samples and a fused time of 12000 give 10^-0.75, about 0.178; four passes
    // make 0.001, or -60 dB. A fused time of 0 turns the feedback off instead of dividing by zero.
    for (uint32_t k = 0; k < kCombs; ++k)
        mCombGain[k] = fused > 0.0 ? static_cast<float>(std::pow(10.0, kFusedDecayExponent * combs[k] / fused)) : 0.0f;
    Clear();
    return true;
}

void FxReverb::ReleaseWorkBuffer()
{
    mpWork = nullptr;
}

void FxReverb::Clear()
{
    if (mpWork != nullptr)
        std::memset(mpWork, 0, GetRequiredMemSize());
    for (uint32_t& position : mPosition)
        position = 0;
    for (auto& channel : mLowPass)
        for (float& value : channel)
            value = 0.0f;
}

void FxReverb::Apply(float* const channels[NN_SND_CHANNEL_NUM])
{
    if (mpWork == nullptr)
        return;
    host::snd::FoldRearIntoFront(channels);
    float* lines[kFrontChannels][LINE_COUNT];
    // The layout is fixed while the buffer is held, so the line starts are looked up once per
    // frame rather than per sample.
    for (uint32_t c = 0; c < kFrontChannels; ++c)
        for (uint32_t l = 0; l < LINE_COUNT; ++l)
            lines[c][l] = LineOf(c, static_cast<Line>(l));
    const float g = mParam.coloration;
    for (uint32_t i = 0; i < host::snd::kFrameSamples; ++i) {
        for (uint32_t c = 0; c < kFrontChannels; ++c) {
            float* const* line = lines[c];
            const float delayed =
                Through(line[LINE_PRE_DELAY], mLength[LINE_PRE_DELAY], mPosition[LINE_PRE_DELAY], channels[c][i]);
            // Fed by the pre-delay's output, so the two times add: 100 ms and 60 ms put the
            // reflection 160 ms after the input. The combs take the same pre-delayed signal, not
            // the reflection.
            const float early = Through(line[LINE_EARLY], mLength[LINE_EARLY], mPosition[LINE_EARLY], delayed);
            float fused = 0.0f;
            for (uint32_t k = 0; k < kCombs; ++k) {
                // Counts on the second comb following the first in the line enum.
                float* comb = line[LINE_COMB0 + k];
                const uint32_t position = mPosition[LINE_COMB0 + k];
                const float out = comb[position];
                float& lowPass = mLowPass[c][k];
                lowPass = out + mParam.damping * (lowPass - out);
                // The low-pass sits only in the feedback path; the undamped output goes to the
                // mix.
                comb[position] = delayed + mCombGain[k] * lowPass;
                fused += out;
            }
            fused *= kCombMix;
            // Schroeder all-pass: v = x + g v[M]; y = v[M] - g v.
            float* allPass = line[LINE_ALL_PASS];
            // Read before the slot is overwritten. With g = 0.5, an impulse of 1 gives v = 1 and y
            // = -0.5; when it comes back, v = 0.5 and y = 1 - 0.25 = 0.75.
            const float held = allPass[mPosition[LINE_ALL_PASS]];
            const float v = fused + g * held;
            allPass[mPosition[LINE_ALL_PASS]] = v;
            channels[c][i] = early * mParam.earlyGain + (held - g * v) * mParam.fusedGain;
        }
        // Positions move once both channels are done with them. An empty line stays at 0, since
        // its incremented position could not meet a length of 0 to wrap.
        for (uint32_t l = 0; l < LINE_COUNT; ++l)
            if (mLength[l] != 0 && ++mPosition[l] == mLength[l])
                mPosition[l] = 0;
    }
}

} // namespace CTR
} // namespace nn::snd
