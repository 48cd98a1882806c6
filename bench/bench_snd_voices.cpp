// Voices mixed per DSP frame: the sound engine's lower engine playing N
// looping mono bank sounds (PCM16, or DSP-ADPCM) at pitches spread over
// -1200..+1200 cents, volumes and pans spread too, each frame its update
// (`Perform`) and the host DSP's mix (`SendParameterToDsp`); against a plain
// mix loop over the same samples with the same step, gains and pan: linear
// resampling, one Q15 gain per output channel, summed into a stereo int32
// accumulator, no engine objects. The host decodes DSP-ADPCM buffers as they
// are queued, not per sample, so the reference mixes samples decoded in the
// set-up.
//
// Counters: "ratio" (engine over reference), "voices_per_ms" (voices mixed
// per millisecond of CPU time), "dsp_frame_share" and "game_frame_share"
// (one frame's CPU time over a 160-sample DSP frame and over a 1/60 s game
// frame), and for the engine "perform_game_frame_share", the lower engine's
// update alone (without the host mix) over a game frame. Most of the
// engine's time is the host DSP's mix, which stands in for the handheld's
// DSP: "engine_share" and "host_mix_share" split each frame's time between
// the sound engine's own update and that mix, and "engine_ns_per_frame" is
// the update's time alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BenchRatio.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "SeTestBytes.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "host/host.h"
#include "nn/os.h"
#include "nn/snd.h"

namespace {

constexpr uint32_t kFrame = SE_LE_FRAMES;
constexpr uint32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr uint32_t kStereo = 2;
// Frames timed in each run.
constexpr int64_t kTimedFrames = 2000;
// Frames both sides render in the set-up to compare their samples.
constexpr uint32_t kCheckFrames = 24;
// Media length: whole DSP-ADPCM frames (14 samples) and 16-frame blocks.
constexpr uint32_t kMediaFrames = 3584;
// DSP-ADPCM passes decoded for the reference: the first and the one every
// later pass repeats.
constexpr uint32_t kAdpcmPasses = 2;
constexpr float kLowestCents = -1200.0f;
constexpr float kCentsRange = 2400.0f;
constexpr float kCentsPerOctave = 1200.0f;
// Volumes spread over [-kVolumeRangeDb, 0] dB, pans over the whole range.
constexpr float kVolumeRangeDb = 6.0f;
constexpr float kPanRange = 100.0f;
constexpr double kToneAmplitude = 2000.0;
constexpr double kShortestPeriod = 37.0;
constexpr double kTwoPi = 6.283185307179586;
// The reference's fixed point: positions 32.32 (the host voice's), gains
// and interpolation fractions Q15.
constexpr uint32_t kPositionBits = 32;
constexpr uint32_t kQ15Bits = 15;
constexpr int32_t kQ15One = 1 << kQ15Bits;
constexpr int32_t kQ15Half = kQ15One / 2;
// Each voice's side may differ by its rounding in the reference (the
// interpolation, the gain's quantisation and the product, each at most half
// a unit) plus the engine's float rounding: at most 2 LSB per voice.
constexpr int32_t kToleranceLsbPerVoice = 2;
constexpr double kNsPerMs = 1e6;
constexpr double kDspFrameNs = 1e9 * kFrame / kRate;
constexpr double kGameFrameNs = 1e9 / 60.0;
// The engine's memory as the start-up hook lays it out.
constexpr unsigned kHeapBytes = 0x400000;
constexpr unsigned kDeviceBytes = 0x2000000;
constexpr unsigned kManagerSize = (sizeof(MMMemoryMgr) + 15u) & ~15u;
constexpr uint32_t kMaxPools = 64;

enum Codec : int64_t { kPcm16 = 0, kAdpcm = 1 };

int64_t ThreadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// A voice's tone: a sine of its own period, so that no two voices are alike.
std::vector<int16_t> Tone(uint32_t voice)
{
    std::vector<int16_t> samples(kMediaFrames);
    const double period = kShortestPeriod + 11.0 * voice;
    for (uint32_t i = 0; i < kMediaFrames; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(kToneAmplitude * std::sin(kTwoPi * i / period)));
    return samples;
}

float Spread(uint32_t voice, uint32_t count)
{
    return count > 1 ? static_cast<float>(voice) / static_cast<float>(count - 1) : 0.0f;
}

// One voice's media as queued and the samples the DSP plays from it: the
// first pass, then passes from loopStart to the end over and over.
struct VoiceMedia {
    std::vector<uint8_t> file;
    std::vector<int16_t> played;
    uint32_t loopStart = 0;
    float cents;
    float volumeDb;
    float pan;
};

VoiceMedia MakeMedia(uint32_t voice, uint32_t count, Codec codec)
{
    VoiceMedia media;
    const std::vector<int16_t> tone = Tone(voice);
    if (codec == kPcm16) {
        media.file = SeMonoPCM16Media(tone, kRate);
        media.played = tone;
    } else {
        const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(tone.data(), tone.size());
        media.file = SeRiffWriter()
                         .FmtADPCMMedia(1, kRate, kMediaFrames, encoding.coef, {encoding.firstHeader})
                         .Data(encoding.bytes)
                         .Build();
        // Each pass goes on from the decoder state the one before ended
        // with: the first from the record's zero state, the second from the
        // first's end; the state at the second's end is the same again, so
        // every later pass repeats the second.
        media.played.resize(size_t{kAdpcmPasses} * kMediaFrames);
        host::AdpcmHistory history = {};
        for (uint32_t pass = 0; pass < kAdpcmPasses; ++pass)
            host::DecodeDspAdpcm(encoding.bytes.data(), kMediaFrames, encoding.coef, history,
                                 media.played.data() + size_t{pass} * kMediaFrames);
        media.loopStart = kMediaFrames;
    }
    const float at = Spread(voice, count);
    media.cents = kLowestCents + kCentsRange * at;
    media.volumeDb = -kVolumeRangeDb * at;
    media.pan = kPanRange * (2.0f * Spread((voice * 7) % count, count) - 1.0f);
    return media;
}

// The engine's memory manager over the mapped heap, installed as the
// engine's, and the sound engine's memory manager and lower engine on it,
// for one run; everything brought down again at its end.
class SoundWorld {
public:
    SoundWorld()
    {
        host::TestOptions options;
        options.mapMemory = true;
        host::TestStartUp(options);
        mpPreviousRecord = BUThreadDataMgr::GetTlsValue();
        mRecord.PushHeap(MEMHEAP_MAIN);
        BUThreadDataMgr::SetTlsValue(&mRecord);
        auto* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
        if (heap == nullptr)
            return;
        BUPoolAbandonPages();
        mpMgr = new (heap) MMMemoryMgr;
        mpMgr->Init(heap + kManagerSize, kHeapBytes);
        unsigned char* bases[2] = {heap + kManagerSize,
                                   reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
        unsigned sizes[2] = {kHeapBytes, kDeviceBytes};
        unsigned map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
        if (!mpMgr->InitHeaps(bases, sizes, map))
            return;
        SetEngineMemoryMgr(mpMgr);
        SeMemSettings settings;
        settings.uMaxNumPools = kMaxPools;
        if (SE::MemoryMgr::Init(&settings) != SE_Success)
            return;
        mMemoryReady = true;
        host::Dsp().Reset();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        mEngineReady = CSeLEngine::Init() == SE_Success;
    }

    ~SoundWorld()
    {
        if (mEngineReady) {
            CSeLEngine::Stop();
            CSeLEngine::Term();
        }
        host::Dsp().Reset();
        if (mMemoryReady) {
            // The contexts the lower engine ended left notifications for a
            // renderer that never ran: they go before their pool.
            CSeURenderer::m_CtxNotifQueue.Term();
            SE::MemoryMgr::Term();
            g_DefaultPoolId = SE_INVALID_POOL_ID;
        }
        SetEngineMemoryMgr(nullptr);
        if (mpMgr != nullptr)
            mpMgr->~MMMemoryMgr();
        BUThreadDataMgr::SetTlsValue(mpPreviousRecord);
        host::TestShutDown();
    }

    SoundWorld(const SoundWorld&) = delete;
    SoundWorld& operator=(const SoundWorld&) = delete;

    bool Ready() const { return mEngineReady; }

private:
    // The compiler assumes that a new-expression's operators read no
    // global: the fences keep the store to gpMemoryMgr where it is written.
    static void SetEngineMemoryMgr(MMMemoryMgr* mgr)
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gpMemoryMgr = mgr;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    MMMemoryMgr* mpMgr = nullptr;
    MTThreadData mRecord;
    void* mpPreviousRecord = nullptr;
    bool mMemoryReady = false;
    bool mEngineReady = false;
};

// The reference: a voice is its samples (looping from loopStart to the
// end), a 32.32 position and step, and a Q15 gain per output side.
struct PlainVoice {
    const int16_t* samples;
    uint64_t length;
    uint64_t loopStart;
    uint64_t position;
    uint64_t step;
    int32_t gain[kStereo];
};

void PlainMix(std::vector<PlainVoice>& voices, int32_t (&accumulator)[kFrame][kStereo], int16_t* out)
{
    std::fill(&accumulator[0][0], &accumulator[0][0] + kFrame * kStereo, 0);
    constexpr uint64_t kFractionToQ15 = kPositionBits - kQ15Bits;
    constexpr uint64_t kQ15Mask = kQ15One - 1;
    for (PlainVoice& v : voices) {
        const uint64_t end = v.length << kPositionBits;
        const uint64_t loop = (v.length - v.loopStart) << kPositionBits;
        for (uint32_t i = 0; i < kFrame; ++i) {
            const uint64_t index = v.position >> kPositionBits;
            const int32_t a = v.samples[index];
            const int32_t b = v.samples[index + 1 == v.length ? v.loopStart : index + 1];
            const int32_t fraction = static_cast<int32_t>((v.position >> kFractionToQ15) & kQ15Mask);
            const int32_t x = a + (((b - a) * fraction + kQ15Half) >> kQ15Bits);
            accumulator[i][0] += (x * v.gain[0] + kQ15Half) >> kQ15Bits;
            accumulator[i][1] += (x * v.gain[1] + kQ15Half) >> kQ15Bits;
            v.position += v.step;
            if (v.position >= end)
                v.position -= loop;
        }
    }
    for (uint32_t i = 0; i < kFrame; ++i)
        for (uint32_t s = 0; s < kStereo; ++s)
            *out++ = static_cast<int16_t>(std::clamp<int32_t>(accumulator[i][s], INT16_MIN, INT16_MAX));
}

int32_t ToQ15(float gain)
{
    return static_cast<int32_t>(std::lrint(gain * static_cast<float>(kQ15One)));
}

// The voices of a run: media, playing instances, and the reference's view
// of them (the step and gains the engine gave each host voice).
struct Run {
    std::vector<VoiceMedia> media;
    SeTestPBIs pbis;
    std::vector<PlainVoice> plain;
    std::vector<int16_t> engineOut;
    std::vector<int16_t> plainOut;
    int32_t maxDifference = 0;
};

std::string Key(const benchmark::State& state)
{
    return "voices/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1));
}

void Prepare(Run& run, uint32_t count, Codec codec)
{
    host::SystemAllocationScope system;
    for (uint32_t v = 0; v < count; ++v)
        run.media.push_back(MakeMedia(v, count, codec));
    for (const VoiceMedia& m : run.media) {
        SeTestPBI* pbi = run.pbis.Make();
        pbi->m_pDataPtr = m.file.data();
        pbi->m_uDataSize = static_cast<uint32_t>(m.file.size());
        pbi->m_LoopCount = 0;
        SeTestPBIs::SetBankSource(pbi, codec == kAdpcm ? SE_CODECID_ADPCM : SE_CODECID_PCM);
        pbi->m_EffectiveParams.Pitch = m.cents;
        pbi->m_EffectiveParams.Volume = m.volumeDb;
        pbi->m_BasePosParams.bIsPannerEnabled = true;
        pbi->m_BasePosParams.m_fPAN_RL = m.pan;
    }
    run.engineOut.resize(size_t{kCheckFrames} * kFrame * kStereo);
    run.plainOut.resize(run.engineOut.size());
}

// Starts every voice and renders the check frames through the engine;
// false when a voice did not get its DSP voice.
bool StartEngine(Run& run)
{
    for (const auto& pbi : run.pbis.All())
        if (CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi.get()) != SE_Success)
            return false;
    for (uint32_t f = 0; f < kCheckFrames; ++f) {
        CSeLEngine::Perform();
        nn::snd::SendParameterToDsp();
    }
    host::SystemAllocationScope system;
    const std::vector<int16_t> out = host::Dsp().LastFrames(kCheckFrames);
    std::copy(out.begin(), out.end(), run.engineOut.begin());
    return CSeLEngine::m_uNumHWVoices == run.pbis.All().size();
}

// The reference voices from the engine's own: the same samples, the host
// voice's step for the media rate at the voice's pitch, and its gains (front
// and rear of each side summed, as the stereo output sums them).
void StartPlain(Run& run)
{
    host::SystemAllocationScope system;
    for (size_t v = 0; v < run.pbis.All().size(); ++v) {
        const nn::snd::MixParam& mix = run.pbis.All()[v]->m_pCbx->FirstSource()->m_pHwVoice[0]->GetMixParam();
        const double ratio = std::exp2(run.media[v].cents / kCentsPerOctave);
        PlainVoice voice;
        voice.samples = run.media[v].played.data();
        voice.length = run.media[v].played.size();
        voice.loopStart = run.media[v].loopStart;
        voice.position = 0;
        voice.step = static_cast<uint64_t>(std::llround(ratio * static_cast<double>(uint64_t{1} << kPositionBits)));
        voice.gain[0] = ToQ15(mix.mainBus[0] + mix.mainBus[2]);
        voice.gain[1] = ToQ15(mix.mainBus[1] + mix.mainBus[3]);
        run.plain.push_back(voice);
    }
    int32_t accumulator[kFrame][kStereo];
    for (uint32_t f = 0; f < kCheckFrames; ++f)
        PlainMix(run.plain, accumulator, run.plainOut.data() + size_t{f} * kFrame * kStereo);
}

// Both sides' check frames agree within the stated rounding.
bool SameSamples(benchmark::State& state, Run& run)
{
    for (size_t i = 0; i < run.engineOut.size(); ++i)
        run.maxDifference = std::max(run.maxDifference, std::abs(run.engineOut[i] - run.plainOut[i]));
    const int32_t tolerance = kToleranceLsbPerVoice * static_cast<int32_t>(run.pbis.All().size());
    bool silent = true;
    for (int16_t s : run.engineOut)
        silent = silent && s == 0;
    return FailUnlessSameWork(state, !silent && run.maxDifference <= tolerance,
                              silent ? std::string("the engine's mix is silent")
                                     : "samples differ by " + std::to_string(run.maxDifference) + " LSB, more than " +
                                           std::to_string(tolerance));
}

void SetCounters(benchmark::State& state, double ns)
{
    host::SystemAllocationScope system;
    const double voices = static_cast<double>(state.range(0));
    state.counters["voices_per_ms"] = ns > 0.0 ? voices * kNsPerMs / ns : 0.0;
    state.counters["dsp_frame_share"] = ns / kDspFrameNs;
    state.counters["game_frame_share"] = ns / kGameFrameNs;
}

// Both sides are set up in every run, so that the check sees the same
// samples the reference then mixes.
bool SetUpRun(benchmark::State& state, SoundWorld& world, Run& run)
{
    if (!world.Ready()) {
        state.SkipWithError("the lower engine did not start");
        return false;
    }
    Prepare(run, static_cast<uint32_t>(state.range(0)), static_cast<Codec>(state.range(1)));
    if (!StartEngine(run)) {
        state.SkipWithError("not every voice got a DSP voice");
        return false;
    }
    StartPlain(run);
    return SameSamples(state, run);
}

void BM_PlainVoiceMix(benchmark::State& state)
{
    // The instances outlive the engine, which ends their contexts.
    Run run;
    SoundWorld world;
    if (!SetUpRun(state, world, run))
        return;
    int32_t accumulator[kFrame][kStereo];
    int16_t out[kFrame * kStereo];
    BenchTimer timer;
    for (auto _ : state) {
        PlainMix(run.plain, accumulator, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    const double ns = timer.NsPerIteration(state);
    RecordReference(state, Key(state), ns);
    SetCounters(state, ns);
}

void BM_LowerEngineVoiceMix(benchmark::State& state)
{
    // The instances outlive the engine, which ends their contexts.
    Run run;
    SoundWorld world;
    if (!SetUpRun(state, world, run))
        return;
    int64_t performNs = 0;
    int64_t mixNs = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const int64_t start = ThreadCpuNs();
        CSeLEngine::Perform();
        const int64_t performed = ThreadCpuNs();
        nn::snd::SendParameterToDsp();
        performNs += performed - start;
        mixNs += ThreadCpuNs() - performed;
    }
    const double ns = timer.NsPerIteration(state);
    ReportRatio(state, "ratio", Key(state), ns);
    SetCounters(state, ns);
    host::SystemAllocationScope system;
    state.counters["perform_game_frame_share"] =
        static_cast<double>(performNs) / static_cast<double>(state.iterations()) / kGameFrameNs;
    state.counters["check_max_diff_lsb"] = run.maxDifference;
    const double parts = static_cast<double>(performNs + mixNs);
    state.counters["engine_share"] = parts > 0.0 ? static_cast<double>(performNs) / parts : 0.0;
    state.counters["host_mix_share"] = parts > 0.0 ? static_cast<double>(mixNs) / parts : 0.0;
    state.counters["engine_ns_per_frame"] = static_cast<double>(performNs) / static_cast<double>(state.iterations());
}

// N PCM16 voices at 8, 16 and 24 (every DSP voice), and 24 DSP-ADPCM voices.
void VoiceCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"voices", "adpcm"});
    b->Args({8, kPcm16})->Args({16, kPcm16})->Args({24, kPcm16})->Args({24, kAdpcm});
    b->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_PlainVoiceMix)->Apply(VoiceCases);
BENCHMARK(BM_LowerEngineVoiceMix)->Apply(VoiceCases);
