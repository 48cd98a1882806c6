/*
 * Converts between time units and samples, and allocates arrays with a checked size.
 */
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace {

constexpr double kHalf = 0.5;
constexpr double kMsToSeconds = 0.001;

int64_t RoundHalfAway(double value)
{
    // The cast truncates toward zero, so half is added away from it first: 2.5 gives 3 and -2.5
    // gives -3.
    return static_cast<int64_t>(value > 0.0 ? value + kHalf : value - kHalf);
}

} // namespace

int64_t SeMusicMsToSamples(double ms)
{
    return RoundHalfAway(ms * SE_CORE_SAMPLERATE * kMsToSeconds);
}

int64_t SeMusicSecondsToSamples(double seconds)
{
    return RoundHalfAway(seconds * SE_CORE_SAMPLERATE);
}

int32_t SeMusicMsToSamplesTruncated(int32_t ms)
{
    // The product is formed in 64 bits, as it could overflow 32 before the division.
    return static_cast<int32_t>(static_cast<int64_t>(ms) * SE_CORE_SAMPLERATE / SE_MS_PER_SECOND);
}

int32_t SeMusicSamplesToMs(int64_t samples)
{
    return static_cast<int32_t>(RoundHalfAway(static_cast<double>(samples) * SE_MS_PER_SECOND / SE_CORE_SAMPLERATE));
}

void* SeMusicAllocArray(uint32_t count, size_t size)
{
    // An empty array also yields null, so null alone does not prove memory ran out.
    const uint64_t bytes = uint64_t{count} * size;
    if (bytes == 0 || bytes > UINT32_MAX)
        return nullptr;
    return SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes));
}
