// One DSP frame: every playing voice resampled to the output rate with
// linear interpolation, weighted by gains ramped over the frame from the
// last frame's, summed on the four main-bus channels, then written to the
// output as 16-bit samples (stereo as front + rear on each side, or the
// four channels in surround mode).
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

using Bus = float[kBusChannels][kFrameSamples];

// Fixed-point samples of the voice's buffers per output sample.
uint64_t StepOf(const VoiceSlot& slot)
{
    const double ratio = static_cast<double>(slot.sampleRate) * slot.pitch / kOutputRate;
    if (!(ratio > 0.0))
        return 0;
    return static_cast<uint64_t>(std::llround(std::min(ratio, kMaxStep) * kPositionOne));
}

void MixVoice(VoiceSlot& slot, Bus& bus)
{
    const float* target = slot.mix.mainBus;
    const float* start = slot.hasPreviousGains ? slot.previousGains : target;
    const uint64_t step = StepOf(slot);
    for (uint32_t i = 0; i < kFrameSamples; ++i) {
        float sample;
        if (!CurrentSample(slot, sample))
            break;
        const float ramp = static_cast<float>(i + 1) / kFrameSamples;
        for (uint32_t c = 0; c < kBusChannels; ++c)
            bus[c][i] += sample * (start[c] + (target[c] - start[c]) * ramp);
        Advance(slot, step);
    }
    std::copy(target, target + kBusChannels, slot.previousGains);
    slot.hasPreviousGains = true;
}

int16_t ToSample(float value)
{
    const long rounded = std::lrint(value);
    return static_cast<int16_t>(std::clamp<long>(rounded, INT16_MIN, INT16_MAX));
}

void Convert(const Bus& bus, uint32_t channels, int16_t* out)
{
    for (uint32_t i = 0; i < kFrameSamples; ++i) {
        if (channels == kSurroundChannels) {
            for (uint32_t c = 0; c < kBusChannels; ++c)
                *out++ = ToSample(bus[c][i]);
            continue;
        }
        *out++ = ToSample(bus[kFrontLeft][i] + bus[kRearLeft][i]);
        *out++ = ToSample(bus[kFrontRight][i] + bus[kRearRight][i]);
    }
}

} // namespace

void SetUpOutput(DspState& state)
{
    SystemAllocationScope system;
    state.channels = Config().soundMode == nn::snd::OUTPUT_MODE_SURROUND ? kSurroundChannels : kStereoChannels;
    state.ring.assign(size_t{DspHost::kRingFrames} * kFrameSamples * state.channels, 0);
    state.ringFrames = 0;
}

void MixFrame(DspState& state)
{
    if (state.channels == 0)
        SetUpOutput(state);
    Bus bus = {};
    for (VoiceSlot& slot : state.slots) {
        if (slot.allocated && slot.state == nn::snd::Voice::STATE_PLAY && slot.format == nn::snd::SAMPLE_FORMAT_PCM16)
            MixVoice(slot, bus);
    }
    const size_t frameValues = size_t{kFrameSamples} * state.channels;
    int16_t* out = state.ring.data() + (state.ringFrames % DspHost::kRingFrames) * frameValues;
    Convert(bus, state.channels, out);
    ++state.ringFrames;
    state.wav.Write(out, kFrameSamples);
    if (state.frameObserver)
        state.frameObserver(out, kFrameSamples, state.channels);
}

} // namespace host::snd
