// The host's feedback delay: one circular line per channel of the delay
// time's length; each sample read back is the effect's output and, through
// the damping low-pass and times the feedback, goes back in with the send.
#include <cmath>
#include <cstring>

#include "snd_internal.h"

namespace nn::snd {
// Delays a frame of samples in place, using memory the caller lends. Parameters come first, since
// they fix the line length and channel count and so the size to ask for; then a buffer is
// assigned, and Apply runs once per frame. While a buffer is held the parameters are locked, which
// keeps the layout within it.
inline namespace CTR {

namespace {

constexpr uint32_t kFrontChannels = 2;
constexpr uint64_t kMsPerSecond = 1000;

} // namespace

FxDelay::FxDelay()
    : mParam{host::snd::kDefaultDelayTime, host::snd::kDefaultFeedback, host::snd::kDefaultDamping, false}
{}

bool FxDelay::SetParam(const Param& param)
{
    if (mpLine != nullptr)
        return false;
    if (param.delayTime == 0 || param.delayTime > MAX_DELAY_TIME)
        return false;
    // NaN would pass both range comparisons, hence the finite test. A gain below 1 makes the
    // repeats die away.
    if (!std::isfinite(param.feedbackGain) || param.feedbackGain < 0.0f || param.feedbackGain >= 1.0f)
        return false;
    if (!std::isfinite(param.damping) || param.damping < 0.0f || param.damping > 1.0f)
        return false;
    mParam = param;
    return true;
}

void FxDelay::GetParam(Param& param) const
{
    param = mParam;
}

uint32_t FxDelay::Channels() const
{
    return mParam.isEnableSurround ? static_cast<uint32_t>(NN_SND_CHANNEL_NUM) : kFrontChannels;
}

uint32_t FxDelay::LineSamples() const
{
    return static_cast<uint32_t>(uint64_t{mParam.delayTime} * NN_SND_SAMPLE_RATE / kMsPerSecond);
}

size_t FxDelay::GetRequiredMemSize() const
{
    return size_t{LineSamples()} * Channels() * sizeof(float);
}

bool FxDelay::AssignWorkBuffer(uintptr_t buffer, size_t size)
{
    if (mpLine != nullptr || buffer == 0 || buffer % alignof(float) != 0 || size < GetRequiredMemSize())
        return false;
    // Must be set before Clear, which skips the line memory when there is no buffer. The memory
    // stays the caller's.
    mpLine = reinterpret_cast<float*>(buffer);
    Clear();
    return true;
}

void FxDelay::ReleaseWorkBuffer()
{
    mpLine = nullptr;
}

void FxDelay::Clear()
{
    if (mpLine != nullptr)
        std::memset(mpLine, 0, GetRequiredMemSize());
    muiPosition = 0;
    for (float& value : mLowPass)
        value = 0.0f;
}

void FxDelay::Apply(float* const channels[NN_SND_CHANNEL_NUM])
{
    if (mpLine == nullptr)
        return;
    const uint32_t count = Channels();
    if (count == kFrontChannels)
        host::snd::FoldRearIntoFront(channels);
    const uint32_t length = LineSamples();
    for (uint32_t i = 0; i < host::snd::kFrameSamples; ++i) {
        for (uint32_t c = 0; c < count; ++c) {
            float* line = mpLine + size_t{c} * length;
            const float delayed = line[muiPosition];
            // Damping 0 follows the line exactly, 1 never moves from its old value. With damping
            // 0.5, a state of 0 and a delayed 100 the result is 50, and a feedback of 0.4 returns
            // 20.
            mLowPass[c] = delayed + mParam.damping * (mLowPass[c] - delayed);
            line[muiPosition] = channels[c][i] + mParam.feedbackGain * mLowPass[c];
            channels[c][i] = delayed;
        }
        // One position serves all the channels, so it moves only after each has read and written
        // its slot.
        if (++muiPosition == length)
            muiPosition = 0;
    }
}

} // namespace CTR
} // namespace nn::snd
