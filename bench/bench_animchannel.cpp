// Sampling an animation channel by time, as a boss sequence or the hero's
// web rush does every frame, against a reference that blends the same
// frames from a plain float array without the channel's checks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

// Times AnimChannelHelper's sampling by time against Lerp, which reads the same frames directly.
// Data() builds one channel resource in memory, and Setup points the global resource API at a
// table whose lookup functions serve that resource, so the helper initialises from it. Both
// benchmarks then step through the same list of times, wrapping after kTimes entries.
constexpr uint32_t kFrames = 600;
constexpr uint32_t kRate = 30;
constexpr uint32_t kResource = 0xC4;
constexpr uint32_t kTimes = 1024;

// One vector channel: version, counts, the table entry, then the frames.
std::vector<uint32_t>& Data()
{
    static std::vector<uint32_t> words = [] {
        // BM_AnimChannelReference skips exactly these seven words to reach the frames, so its
        // offset has to change with this header.
        std::vector<uint32_t> w = {3, kFrames, kRate, 1, 0xF2, 12, 28};
        for (uint32_t k = 0; k < kFrames * 3; ++k) {
            const float value = std::sin(0.01f * static_cast<float>(k));
            uint32_t word;
            // Copies the float's bits into the word unchanged, without a numeric conversion.
            std::memcpy(&word, &value, sizeof(word));
            w.push_back(word);
        }
        return w;
    }();
    return words;
}

// The CRC itself serves as the handle, and the resource type is ignored.
ResourceHandle Find(CMResourceTypes_e, uint32_t crc)
{
    return crc == kResource ? crc : GLAPIResource::kNotFound;
}
const void* Binary(ResourceHandle, uint32_t* size)
{
    *size = static_cast<uint32_t>(Data().size() * sizeof(uint32_t));
    return Data().data();
}

class Setup {
public:
    Setup()
    {
        mFamily.Init();
        // Starts from a copy of the family's table, so only the two functions replaced below
        // differ.
        mTable = *mFamily.GetAPI();
        mTable.FindResourceFromCRC = &Find;
        mTable.GetBinaryData = &Binary;
        mpPrevious = gpAPIResource;
        gpAPIResource = &mTable;
        // Comes after the table swap, so that resource lookups through gpAPIResource reach Find
        // and Binary.
        mHelper.Initialize(kResource);
        // The last time is 1023 * 0.0191 = 19.54 seconds, inside the channel's 600 / 30 = 20
        // seconds.
        for (uint32_t i = 0; i < kTimes; ++i)
            mTimes.push_back(static_cast<float>(i) * 0.0191f);
    }
    ~Setup() { gpAPIResource = mpPrevious; }

    GLAPIResource mFamily;
    APIResource mTable{};
    APIResource* mpPrevious = nullptr;
    AnimChannelHelper mHelper;
    std::vector<float> mTimes;
};

// Reference: the frames' floats read in place and blended.
BXVector3 Lerp(const float* frames, float t)
{
    const float f = t * static_cast<float>(kRate);
    // The clamp to frame 598 keeps the second frame, i + 1, inside the 600. For t = 0.0191, f is
    // 0.573, so frames 0 and 1 mix at weight 0.573. Times must not be negative, because f is cast
    // to unsigned.
    const uint32_t i = std::min(static_cast<uint32_t>(f), kFrames - 2);
    const float w = f - static_cast<float>(i);
    const float* a = frames + i * 3;
    const float* b = a + 3;
    return BXVector3(a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1]), a[2] + w * (b[2] - a[2]));
}

void BM_AnimChannelReference(benchmark::State& state)
{
    Setup setup;
    const auto* frames = reinterpret_cast<const float*>(Data().data() + 7);
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(Lerp(frames, setup.mTimes[next++ % kTimes]));
    RecordReference(state, "animchannel/vector", timer.NsPerIteration(state));
}
BENCHMARK(BM_AnimChannelReference);

void BM_AnimChannelSample(benchmark::State& state)
{
    Setup setup;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        BXVector3 out;
        setup.mHelper.GetByIndexFromTime(0, setup.mTimes[next++ % kTimes], out);
        benchmark::DoNotOptimize(out);
    }
    ReportRatio(state, "ratio", "animchannel/vector", timer.NsPerIteration(state));
}
BENCHMARK(BM_AnimChannelSample);

} // namespace
