// The DSP sound library: 24 voices that play queues of wave buffers, mixed
// once per DSP frame (160 samples at 32,728 Hz) into the output.
//
// The audio thread runs one pass per frame: WaitForDspSync(), set the
// voices' parameters, SendParameterToDsp(); the frame is mixed inside
// SendParameterToDsp with the parameters set during that pass.
//
//   Voice* voice = AllocVoice(priority, OnDrop, user);
//   voice->SetSampleFormat(SAMPLE_FORMAT_PCM16);
//   voice->SetSampleRate(32728);
//   voice->AppendWaveBuffer(&buffer);
//   voice->SetState(Voice::STATE_PLAY);
#pragma once

#include <cstddef>
#include <cstdint>

#include "nn/result.h"

namespace nn::snd {
inline namespace CTR {

constexpr int32_t NN_SND_SAMPLES_PER_FRAME = 160;
constexpr int32_t NN_SND_SAMPLE_RATE = 32728;
constexpr int32_t NN_SND_VOICE_NUM = 24;
constexpr int32_t NN_SND_AUX_BUS_NUM = 2;
// Main-bus channels: front left, front right, rear left, rear right.
constexpr int32_t NN_SND_CHANNEL_NUM = 4;

enum OutputMode { OUTPUT_MODE_MONO = 0, OUTPUT_MODE_STEREO = 1, OUTPUT_MODE_SURROUND = 2 };

// The mixer plays 16-bit PCM and DSP-ADPCM: 8-byte frames of a header byte
// (coefficient pair << 4 | scale) and 14 four-bit samples.
enum SampleFormat { SAMPLE_FORMAT_PCM16 = 1, SAMPLE_FORMAT_ADPCM = 2 };

// The auxiliary buses a voice sends to.
enum AuxBusId { AUX_BUS_A = 0, AUX_BUS_B = 1 };

// A voice's filter: none, or one pole.
enum FilterType { FILTER_TYPE_NONE = 0, FILTER_TYPE_MONO = 1 };

// One-pole coefficients in Q15: y = (x * a0 + y1 * b1) >> 15.
struct MonoFilterCoefficients {
    int16_t a0;
    int16_t b1;
};

// Decoder state of a DSP-ADPCM buffer.
struct AdpcmContext {
    uint16_t pred_scale;
    int16_t yn1;
    int16_t yn2;
};

// The eight coefficient pairs (Q11) of a DSP-ADPCM voice.
struct AdpcmParam {
    int16_t coef[16];
};

// One buffer of samples in a voice's queue. Its status moves from waiting
// to playing to done; a buffer with the loop flag repeats until the flag is
// cleared and UpdateWaveBuffer is called. The library keeps the buffer
// until it is done or its voice is stopped or freed.
//
// DSP-ADPCM buffers start on a frame: the address is the frame's first byte
// + 1 (the nibble address of its first sample, halved). The first buffer of
// a voice carries the decoder context; later ones continue from the one
// before. A looping buffer starts each pass from the state it started with.
struct WaveBuffer {
    enum Status { STATUS_FREE = 0, STATUS_WAIT = 1, STATUS_PLAY = 2, STATUS_DONE = 3 };

    const void* bufferAddress;
    int32_t sampleLength;
    AdpcmContext* pAdpcmContext;
    uintptr_t userParam;
    bool loopFlag;
    Status status;

    // The library's: the next buffer of the queue, the loop flag as the
    // voice last took it up (at append and at UpdateWaveBuffer), and the
    // 16-bit samples it plays (the buffer itself, or its decoded ADPCM).
    WaveBuffer* next;
    bool loopTaken;
    const int16_t* samples;
};

// Empties a buffer for use: no samples, no loop, status free.
void InitializeWaveBuffer(WaveBuffer* buffer);

// Gains of a voice on the main bus and the two auxiliary buses, one per
// channel, reached by the end of the next frame.
struct MixParam {
    float mainBus[NN_SND_CHANNEL_NUM];
    float auxBusA[NN_SND_CHANNEL_NUM];
    float auxBusB[NN_SND_CHANNEL_NUM];
};

class Voice {
public:
    enum State { STATE_PLAY = 0, STATE_STOP = 1, STATE_PAUSE = 2 };

    // Voices are mono.
    void SetChannelCount(int32_t count);
    void SetSampleFormat(SampleFormat format);
    // Coefficients of an ADPCM voice; set before its buffers are appended.
    void SetAdpcmParam(const AdpcmParam& param);
    // Samples per second of the buffers.
    void SetSampleRate(int32_t rate);
    // Playback speed factor on top of the sample rate.
    void SetPitch(float pitch);
    // A higher value keeps the voice against a drop.
    void SetPriority(int32_t priority);
    int32_t GetPriority() const;
    // Stopping drops the queue (its buffers become done) and rewinds.
    void SetState(State state);
    // The voice plays on for this many more output samples, then stops as
    // SetState(STATE_STOP) does: a stop inside a frame. 0 or less stops now.
    void StopAfterSamples(int32_t samples);
    State GetState() const;
    // Playing with a buffer waiting or playing.
    bool IsPlaying() const;
    // Samples into the buffer that plays now.
    uint32_t GetPlayPosition() const;
    void AppendWaveBuffer(WaveBuffer* buffer);
    // Takes up a change of a queued buffer's loop flag.
    void UpdateWaveBuffer(WaveBuffer* buffer);
    void SetMixParam(const MixParam& param);
    const MixParam& GetMixParam() const;
    // Gains the next frame ramps from (by default the last frame's; a voice's
    // first frame otherwise starts at its set gains).
    void SetStartMixParam(const MixParam& param);
    void SetFilterType(FilterType type);
    // Also switches the filter on (one pole).
    void SetMonoFilterCoefficients(const MonoFilterCoefficients& coefficients);

    // Voices are the library's: AllocVoice hands them out.
    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

private:
    friend struct VoiceAccess;
    uint32_t muiSlot = 0;
};

// Called when a voice is dropped for one of higher priority; the voice is
// already released.
using VoiceDropCallbackFunc = void (*)(Voice* voice, uintptr_t userArg);

// An effect the DSP runs on an auxiliary bus: what the bus returns into the
// main bus is the effect's output instead of the sends. It works in the
// memory its owner assigns and never allocates; the owner detaches it
// (ClearEffect) before releasing that memory or destroying it.
class FxBase {
public:
    virtual ~FxBase() = default;

protected:
    FxBase() = default;
    FxBase(const FxBase&) = delete;
    FxBase& operator=(const FxBase&) = delete;

    // One frame of each bus channel, in place. The library's.
    virtual void Apply(float* const channels[NN_SND_CHANNEL_NUM]) = 0;

private:
    friend struct FxAccess;
};

// A feedback delay: echoes every delay time, each the last one times the
// feedback gain, through a low-pass of the damping amount (0 none, towards 1
// darker). Without surround it runs on the front channels, the rear sends
// folded into them.
class FxDelay : public FxBase {
public:
    // Longest delay time, milliseconds.
    static constexpr uint32_t MAX_DELAY_TIME = 2000;

    struct Param {
        uint32_t delayTime; // milliseconds, 1..MAX_DELAY_TIME
        float feedbackGain; // [0, 1)
        float damping;      // [0, 1]
        bool isEnableSurround;
    };

    FxDelay();
    // False (parameters unchanged) for a value out of its range, or while a
    // work buffer is assigned.
    bool SetParam(const Param& param);
    void GetParam(Param& param) const;
    // Bytes of work memory the current parameters need.
    size_t GetRequiredMemSize() const;
    // False when the buffer is null, too small or one is assigned already.
    bool AssignWorkBuffer(uintptr_t buffer, size_t size);
    void ReleaseWorkBuffer();
    bool HasWorkBuffer() const { return mpLine != nullptr; }

protected:
    void Apply(float* const channels[NN_SND_CHANNEL_NUM]) override;

private:
    // Empties the work memory: no echoes, no tail.
    void Clear();
    uint32_t Channels() const;
    uint32_t LineSamples() const;

    Param mParam;
    float* mpLine = nullptr; // LineSamples() per channel, channel after channel
    uint32_t muiPosition = 0;
    float mLowPass[NN_SND_CHANNEL_NUM] = {};
};

// A reverb: the sends are delayed by the pre-delay, an early reflection
// follows after the early reflection time, and two parallel feedback combs
// and an all-pass make the fused reverb, which falls by 60 dB over the fused
// time. It runs on the front channels, the rear sends folded into them.
class FxReverb : public FxBase {
public:
    // Longest pre-delay and early reflection time, milliseconds.
    static constexpr uint32_t MAX_DELAY_TIME = 2000;
    // Longest comb and all-pass filter, samples.
    static constexpr uint32_t MAX_FILTER_SIZE = 32768;

    // Filter lengths in samples, 1..MAX_FILTER_SIZE.
    struct FilterSize {
        uint32_t comb0;
        uint32_t comb1;
        uint32_t allPass;
    };
    // The library's filter lengths, used while a parameter set names none.
    static const FilterSize DEFAULT_FILTER_SIZE;

    struct Param {
        uint32_t earlyReflectionTime;  // milliseconds
        uint32_t fusedTime;            // milliseconds
        uint32_t preDelayTime;         // milliseconds
        float coloration;              // all-pass gain, [0, 1)
        float damping;                 // comb feedback low-pass, [0, 1]
        const FilterSize* pFilterSize; // null: DEFAULT_FILTER_SIZE
        float earlyGain;
        float fusedGain;
    };

    FxReverb();
    // False (parameters unchanged) for a non-finite or out-of-range value,
    // or while a work buffer is assigned. The filter sizes are copied.
    bool SetParam(const Param& param);
    void GetParam(Param& param) const;
    size_t GetRequiredMemSize() const;
    bool AssignWorkBuffer(uintptr_t buffer, size_t size);
    void ReleaseWorkBuffer();
    bool HasWorkBuffer() const { return mpWork != nullptr; }

protected:
    void Apply(float* const channels[NN_SND_CHANNEL_NUM]) override;

private:
    // Empties the work memory: no echoes, no tail.
    void Clear();
    // The delay lines of one channel, in the order of the work buffer.
    enum Line : uint32_t { LINE_PRE_DELAY, LINE_EARLY, LINE_COMB0, LINE_COMB1, LINE_ALL_PASS, LINE_COUNT };

    void LineLengths(uint32_t (&lengths)[LINE_COUNT]) const;
    float* LineOf(uint32_t channel, Line line) const;

    Param mParam;
    FilterSize mFilterSize;
    float* mpWork = nullptr;
    uint32_t mLength[LINE_COUNT] = {};
    uint32_t mPosition[LINE_COUNT] = {};
    float mCombGain[2] = {};
    float mLowPass[2][2] = {}; // per front channel, per comb
};

// Runs the effect on the auxiliary bus in place of the one there; false for
// an effect without work memory or a bus out of range. With the host's
// --fx off the bus passes its sends through all the same.
bool SetEffect(AuxBusId bus, FxReverb* effect);
bool SetEffect(AuxBusId bus, FxDelay* effect);
// The bus passes its sends through again.
void ClearEffect(AuxBusId bus);

Result Initialize();
Result Finalize();

// Blocks until the DSP is ready for the next frame.
void WaitForDspSync();
// Hands the voices' parameters to the DSP, which mixes the frame.
Result SendParameterToDsp();
OutputMode GetSoundOutputMode();
// The gain of an auxiliary bus's return into the main bus (1 at start).
void SetAuxReturnVolume(AuxBusId bus, float volume);
float GetAuxReturnVolume(AuxBusId bus);

// A free voice (stopped, empty, default parameters), or, when all are held,
// the one of the lowest priority if it is lower than priority: it is
// released and its callback called first. Null otherwise.
Voice* AllocVoice(int32_t priority, VoiceDropCallbackFunc callback, uintptr_t userArg);
void FreeVoice(Voice* voice);

// Makes sample data the processor wrote visible to the DSP. The host's DSP
// reads the processor's memory directly, so there is nothing to flush.
Result FlushDataCache(uintptr_t address, size_t size);

} // namespace CTR
} // namespace nn::snd
