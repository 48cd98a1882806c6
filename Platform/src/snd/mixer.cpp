// One DSP frame: every playing voice resampled to the output rate with
// linear interpolation, weighted by gains ramped over the frame from the
// last frame's, filtered by the voice's one-pole filter, summed on the four
// main-bus channels and the two auxiliary buses (returned into the main bus
// at their return volumes), then written to the output as 16-bit samples
// (stereo as front + rear on each side, mono as the mean of the two sides
// on both, or the four channels in surround mode).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/host.h"
#include "host_runtime.h"
#include "snd_internal.h"

namespace host::snd {

namespace {

constexpr uint32_t kSurroundChannels = 4;
constexpr double kPositionOne = static_cast<double>(uint64_t{1} << kPositionFractionBits);
// Resampling steps beyond this many samples per output sample are clamped.
constexpr double kMaxStep = 65536.0;
enum BusChannel : uint32_t { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };
// Each side's share of the mono mix.
constexpr float kMonoShare = 0.5f;

using Bus = float[kBusChannels][kFrameSamples];

// Fixed-point samples of the voice's buffers per output sample.
uint64_t StepOf(const VoiceSlot& slot)
{
    const double ratio = static_cast<double>(slot.sampleRate) * slot.pitch / kOutputRate;
    if (!(ratio > 0.0))
        return 0;
    return static_cast<uint64_t>(std::llround(std::min(ratio, kMaxStep) * kPositionOne));
}

// The sample through the voice's one-pole filter, when it has one.
float Filtered(VoiceSlot& slot, float sample)
{
    if (slot.filterType != nn::snd::FILTER_TYPE_MONO)
        return sample;
    const int64_t in = std::lrint(sample);
    const int64_t out = (in * slot.filter.a0 + int64_t{slot.filterHistory} * slot.filter.b1) >> kFilterShift;
    slot.filterHistory = static_cast<int32_t>(std::clamp<int64_t>(out, INT16_MIN, INT16_MAX));
    return static_cast<float>(slot.filterHistory);
}

// Adds sample x gains ramped from start to target at step i of the frame.
void AddRamped(Bus& bus, uint32_t i, float sample, const float* start, const float* target, float ramp)
{
    for (uint32_t c = 0; c < kBusChannels; ++c)
        bus[c][i] += sample * (start[c] + (target[c] - start[c]) * ramp);
}

// A stop inside a frame: the voice stops once it has played its samples.
void CountDownStop(VoiceSlot& slot, uint32_t played)
{
    slot.stopAfter -= static_cast<int32_t>(played);
    if (slot.stopAfter > 0)
        return;
    DropQueue(slot);
    slot.state = nn::snd::Voice::STATE_STOP;
    slot.stopAfter = kNoStopAfter;
}

void MixVoice(VoiceSlot& slot, Bus& bus, Bus (&aux)[kAuxBusCount])
{
    const float* target = slot.mix.mainBus;
    const float* auxTarget[kAuxBusCount] = {slot.mix.auxBusA, slot.mix.auxBusB};
    const float* start = slot.hasPreviousGains ? slot.previousGains : target;
    const float* auxStart[kAuxBusCount];
    for (uint32_t b = 0; b < kAuxBusCount; ++b)
        auxStart[b] = slot.hasPreviousGains ? slot.previousAux[b] : auxTarget[b];
    const uint64_t step = StepOf(slot);
    const bool stops = slot.stopAfter != kNoStopAfter;
    const uint32_t samples = stops && static_cast<uint32_t>(slot.stopAfter) < kFrameSamples
                                 ? static_cast<uint32_t>(slot.stopAfter)
                                 : kFrameSamples;
    for (uint32_t i = 0; i < samples; ++i) {
        float sample;
        if (!CurrentSample(slot, sample))
            break;
        sample = Filtered(slot, sample);
        const float ramp = static_cast<float>(i + 1) / kFrameSamples;
        AddRamped(bus, i, sample, start, target, ramp);
        for (uint32_t b = 0; b < kAuxBusCount; ++b)
            AddRamped(aux[b], i, sample, auxStart[b], auxTarget[b], ramp);
        Advance(slot, step);
    }
    std::copy(target, target + kBusChannels, slot.previousGains);
    for (uint32_t b = 0; b < kAuxBusCount; ++b)
        std::copy(auxTarget[b], auxTarget[b] + kBusChannels, slot.previousAux[b]);
    slot.hasPreviousGains = true;
    if (stops)
        CountDownStop(slot, samples);
}

// The auxiliary buses return into the main bus at their return volumes,
// through their effects (unless --fx off passes the sends through).
void ReturnAux(const DspState& state, Bus (&aux)[kAuxBusCount], Bus& bus)
{
    for (uint32_t b = 0; b < kAuxBusCount; ++b) {
        if (state.effects[b] != nullptr && Config().fx) {
            float* const channels[kBusChannels] = {aux[b][0], aux[b][1], aux[b][2], aux[b][3]};
            nn::snd::FxAccess::Apply(*state.effects[b], channels);
        }
        const float volume = state.auxReturn[b];
        for (uint32_t c = 0; c < kBusChannels; ++c)
            for (uint32_t i = 0; i < kFrameSamples; ++i)
                bus[c][i] += aux[b][c][i] * volume;
    }
}

int16_t ToSample(float value)
{
    const long rounded = std::lrint(value);
    return static_cast<int16_t>(std::clamp<long>(rounded, INT16_MIN, INT16_MAX));
}

// Surround writes the four channels as they are; stereo folds each rear
// channel into its front one; mono gives both sides the mean of the two.
void Convert(const Bus& bus, nn::snd::OutputMode mode, int16_t* out)
{
    for (uint32_t i = 0; i < kFrameSamples; ++i) {
        if (mode == nn::snd::OUTPUT_MODE_SURROUND) {
            for (uint32_t c = 0; c < kBusChannels; ++c)
                *out++ = ToSample(bus[c][i]);
            continue;
        }
        const float left = bus[kFrontLeft][i] + bus[kRearLeft][i];
        const float right = bus[kFrontRight][i] + bus[kRearRight][i];
        if (mode == nn::snd::OUTPUT_MODE_MONO) {
            const int16_t both = ToSample((left + right) * kMonoShare);
            *out++ = both;
            *out++ = both;
            continue;
        }
        *out++ = ToSample(left);
        *out++ = ToSample(right);
    }
}

} // namespace

void SetUpOutput(DspState& state)
{
    SystemAllocationScope system;
    state.outputMode = static_cast<nn::snd::OutputMode>(Config().soundMode);
    state.channels = state.outputMode == nn::snd::OUTPUT_MODE_SURROUND ? kSurroundChannels : kStereoChannels;
    state.ring.assign(size_t{DspHost::kRingFrames} * kFrameSamples * state.channels, 0);
    state.ringFrames = 0;
}

void MixFrame(DspState& state, bool heard)
{
    if (state.channels == 0)
        SetUpOutput(state);
    Bus bus = {};
    Bus aux[kAuxBusCount] = {};
    for (VoiceSlot& slot : state.slots) {
        if (slot.allocated && slot.state == nn::snd::Voice::STATE_PLAY)
            MixVoice(slot, bus, aux);
    }
    ReturnAux(state, aux, bus);
    const size_t frameValues = size_t{kFrameSamples} * state.channels;
    int16_t* out = state.ring.data() + (state.ringFrames % DspHost::kRingFrames) * frameValues;
    Convert(bus, state.outputMode, out);
    if (!heard)
        return;
    ++state.ringFrames;
    state.wav.Write(out, kFrameSamples);
    if (state.frameObserver)
        state.frameObserver(out, kFrameSamples, state.channels);
}

} // namespace host::snd
