// The voices: allocation with drops by priority, parameters, and the queue
// of wave buffers each one plays.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "host_runtime.h"
#include "snd_internal.h"

namespace nn::snd {
// Each public call locks the shared state's mutex, finds the voice's slot by the index kept in the
// Voice, and reads or changes that slot. AppendWaveBuffer links the caller's own buffers into a
// list in the slot and prepares their samples; CurrentSample then reads at the slot's position and
// Advance moves it on, marking buffers done as they end. The helpers in host::snd take no lock,
// and the Voice methods here hold it when they call them. Dropping, freeing and stopping a voice
// all go through DropQueue, so no buffer stays marked as queued.
inline namespace CTR {

// Reaches the index held inside a Voice. The same index picks the voice in DspState's voices and
// its data in slots.
struct VoiceAccess {
    static uint32_t Slot(const Voice* voice) { return voice->muiSlot; }
    static void SetSlot(Voice& voice, uint32_t slot) { voice.muiSlot = slot; }
};

} // namespace CTR
} // namespace nn::snd

namespace host::snd {

using nn::snd::Voice;
using nn::snd::WaveBuffer;

namespace {

// Positions are fixed point: the low kPositionFractionBits bits are the fraction of a sample, the
// bits above them the sample's index.
constexpr uint64_t kFractionMask = (uint64_t{1} << kPositionFractionBits) - 1;
constexpr float kFractionScale = 1.0f / static_cast<float>(uint64_t{1} << kPositionFractionBits);

// The index must be below the buffer's sampleLength. samples is set at append, to decoded data or
// to the caller's own memory.
int16_t SampleAt(const WaveBuffer* buffer, uint64_t index)
{
    return buffer->samples[index];
}

// Decodes an ADPCM buffer at append: from its context when it has one, else
// from where the buffer before it ended. A looping buffer plays the same
// decoded samples on every pass.
void DecodeAdpcmBuffer(VoiceSlot& slot, WaveBuffer* buffer)
{
    SystemAllocationScope system;
    if (buffer->pAdpcmContext != nullptr)
        slot.adpcmHistory = {buffer->pAdpcmContext->yn1, buffer->pAdpcmContext->yn2};
    DecodedBuffer decoded{buffer, std::vector<int16_t>(static_cast<size_t>(buffer->sampleLength))};
    // The address is the frame's first sample: one byte past its header.
    const uint8_t* frame = static_cast<const uint8_t*>(buffer->bufferAddress) - 1;
    host::DecodeDspAdpcm(frame, static_cast<uint32_t>(buffer->sampleLength), slot.adpcm.coef, slot.adpcmHistory,
                         decoded.samples.data());
    // Taken before the move: a moved vector keeps its storage, so the pointer stays good for as
    // long as the entry is in the list.
    buffer->samples = decoded.samples.data();
    slot.decoded.push_back(std::move(decoded));
}

// Frees the decoded samples of an ADPCM buffer. A PCM buffer has no entry, and then nothing
// happens.
void ForgetDecoded(VoiceSlot& slot, const WaveBuffer* buffer)
{
    SystemAllocationScope system;
    auto found = std::find_if(slot.decoded.begin(), slot.decoded.end(),
                              [buffer](const DecodedBuffer& entry) { return entry.buffer == buffer; });
    if (found != slot.decoded.end())
        slot.decoded.erase(found);
}

// The length in position units. It is widened to 64 bits before the shift so that no high bits are
// lost.
uint64_t LengthOf(const WaveBuffer* buffer)
{
    return static_cast<uint64_t>(buffer->sampleLength) << kPositionFractionBits;
}

// Takes the head off the queue and hands it back to the caller as done. The queue must not be
// empty. The position is left alone, so callers adjust it themselves.
void FinishHead(VoiceSlot& slot)
{
    WaveBuffer* done = slot.head;
    // The link is read before it is cleared below; the other way round would lose the rest of the
    // queue.
    slot.head = done->next;
    if (slot.head == nullptr)
        slot.tail = nullptr;
    done->next = nullptr;
    done->status = WaveBuffer::STATUS_DONE;
    ForgetDecoded(slot, done);
}

// The sample after index of the head buffer: the loop's start, the next
// buffer's first sample, or the last one again at the end of the queue.
int16_t SampleAfter(const VoiceSlot& slot, uint64_t index)
{
    const WaveBuffer* head = slot.head;
    if (index + 1 < static_cast<uint64_t>(head->sampleLength))
        return SampleAt(head, index + 1);
    // The loop is tested before the next buffer, because a looping head repeats even when others
    // wait behind it. With 4 samples, index 3 is followed by sample 0.
    if (head->loopTaken)
        return SampleAt(head, 0);
    if (head->next != nullptr)
        return SampleAt(head->next, 0);
    return SampleAt(head, index);
}

} // namespace

// Built once, on first use, with each voice given its own index for good. It is never deleted, so
// it can still be used while static objects are destroyed at exit.
DspState& SharedState()
{
    static DspState* state = [] {
        SystemAllocationScope system;
        DspState* made = new DspState;
        for (uint32_t i = 0; i < kVoiceCount; ++i)
            nn::snd::VoiceAccess::SetSlot(made->voices[i], i);
        return made;
    }();
    return *state;
}

VoiceSlot& SlotOf(DspState& state, const Voice* voice)
{
    return state.slots[nn::snd::VoiceAccess::Slot(voice)];
}

// Marks every queued buffer done, looping ones too, and rewinds so that the next buffer starts at
// its first sample.
void DropQueue(VoiceSlot& slot)
{
    while (slot.head != nullptr)
        FinishHead(slot);
    slot.position = 0;
}

// The queue goes first: overwriting the slot alone would leave its buffers marked as waiting or
// playing, and AppendWaveBuffer would refuse them from then on. The fresh slot counts as free,
// which AllocVoice relies on.
void ResetSlot(VoiceSlot& slot)
{
    DropQueue(slot);
    SystemAllocationScope system;
    slot = VoiceSlot{};
}

// Gives the value at the current position without moving it. Returns false and leaves sample alone
// when the queue is empty.
bool CurrentSample(VoiceSlot& slot, float& sample)
{
    WaveBuffer* head = slot.head;
    if (head == nullptr)
        return false;
    head->status = WaveBuffer::STATUS_PLAY;
    const uint64_t index = slot.position >> kPositionFractionBits;
    const float first = SampleAt(head, index);
    const float second = SampleAfter(slot, index);
    // Linear interpolation: between 100 and 200, a quarter of the way along, the result is 125.
    sample = first + (second - first) * (static_cast<float>(slot.position & kFractionMask) * kFractionScale);
    return true;
}

// Moves on by step, in position units, and carries what is left over into the next buffer or pass.
// With a buffer of 4 samples, position 3.5 and a step of 1 give 4.5, which becomes 0.5. A long
// step may pass several short buffers.
void Advance(VoiceSlot& slot, uint64_t step)
{
    slot.position += step;
    // This ends even for a looping buffer, since AppendWaveBuffer queues only lengths above zero.
    while (slot.head != nullptr && slot.position >= LengthOf(slot.head)) {
        // Subtracted before FinishHead, which changes the head and with it the length.
        slot.position -= LengthOf(slot.head);
        if (!slot.head->loopTaken)
            FinishHead(slot);
    }
}

} // namespace host::snd

namespace nn::snd {
inline namespace CTR {

using host::snd::DspState;
using host::snd::SharedState;
using host::snd::VoiceSlot;

namespace {

// The slot of the held voice a request of priority may drop: the lowest
// priority, the newest among equals; kVoiceNum when none is lower.
uint32_t DropCandidate(const DspState& state, int32_t priority)
{
    // kVoiceCount stands for "none yet". Only called once no slot is free, so allocated is not
    // tested. With priorities 3, 1, 1 and serials 5, 6, 7, a request of 2 picks the last; a
    // request of 1 finds none, as equals are not dropped.
    uint32_t candidate = host::snd::kVoiceCount;
    for (uint32_t i = 0; i < host::snd::kVoiceCount; ++i) {
        const VoiceSlot& slot = state.slots[i];
        if (slot.priority >= priority)
            continue;
        if (candidate == host::snd::kVoiceCount || slot.priority < state.slots[candidate].priority ||
            (slot.priority == state.slots[candidate].priority && slot.serial > state.slots[candidate].serial))
            candidate = i;
    }
    return candidate;
}

// Takes the first free slot in index order, or returns null when all are held.
Voice* TakeFreeSlot(DspState& state, int32_t priority, VoiceDropCallbackFunc callback, uintptr_t userArg)
{
    for (uint32_t i = 0; i < host::snd::kVoiceCount; ++i) {
        VoiceSlot& slot = state.slots[i];
        if (slot.allocated)
            continue;
        host::snd::ResetSlot(slot);
        slot.allocated = true;
        // Serials grow with each allocation, which is how DropCandidate tells the newest voice.
        slot.serial = state.nextSerial++;
        slot.priority = priority;
        slot.callback = callback;
        slot.userArg = userArg;
        return &state.voices[i];
    }
    return nullptr;
}

} // namespace

// Needed before the first append, which reads status to tell whether the buffer is queued. Calling
// it on a queued buffer would wipe the link to those behind it.
void InitializeWaveBuffer(WaveBuffer* buffer)
{
    *buffer = WaveBuffer{};
    buffer->status = WaveBuffer::STATUS_FREE;
}

// Tries a free slot first, then drops one voice of lower priority. Returns null when there is none
// to drop.
Voice* AllocVoice(int32_t priority, VoiceDropCallbackFunc callback, uintptr_t userArg)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    if (Voice* voice = TakeFreeSlot(state, priority, callback, userArg))
        return voice;
    const uint32_t victim = DropCandidate(state, priority);
    if (victim == host::snd::kVoiceCount)
        return nullptr;
    VoiceSlot& dropped = state.slots[victim];
    // Copied out now, because ResetSlot clears both. The callback then runs with the mutex held,
    // when the voice's buffers are already done and its slot is free.
    const VoiceDropCallbackFunc droppedCallback = dropped.callback;
    const uintptr_t droppedArg = dropped.userArg;
    host::snd::ResetSlot(dropped);
    if (droppedCallback != nullptr)
        droppedCallback(&state.voices[victim], droppedArg);
    // The callback may have taken the slot again.
    return TakeFreeSlot(state, priority, callback, userArg);
}

// Gives the slot back and marks its queued buffers done. The drop callback is not called; null is
// ignored.
void FreeVoice(Voice* voice)
{
    if (voice == nullptr)
        return;
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    host::snd::ResetSlot(SlotOf(state, voice));
}

void Voice::SetChannelCount(int32_t count)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).channels = count;
}

// AppendWaveBuffer reads the format, so set it before appending; buffers already queued were
// prepared under the old one.
void Voice::SetSampleFormat(SampleFormat format)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).format = format;
}

// The coefficients are used when a buffer is decoded at append, so they too must be set first.
void Voice::SetAdpcmParam(const AdpcmParam& param)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).adpcm = param;
}

void Voice::SetSampleRate(int32_t rate)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).sampleRate = rate;
}

void Voice::SetPitch(float pitch)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).pitch = pitch;
}

// Counts from the next AllocVoice that has to drop a voice. The serial stays, and so does the
// voice's age among equals.
void Voice::SetPriority(int32_t priority)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).priority = priority;
}

int32_t Voice::GetPriority() const
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    return SlotOf(state, this).priority;
}

void Voice::SetState(State newState)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    VoiceSlot& slot = SlotOf(state, this);
    if (newState == STATE_STOP)
        host::snd::DropQueue(slot);
    // A start from stop forgets the gains of the playback before it; resuming from pause keeps
    // them.
    if (newState == STATE_PLAY && slot.state != STATE_PLAY && slot.state != STATE_PAUSE)
        slot.hasPreviousGains = false;
    slot.state = newState;
    // Any state change cancels a pending StopAfterSamples, so that call must come after SetState.
    slot.stopAfter = host::snd::kNoStopAfter;
}

void Voice::StopAfterSamples(int32_t samples)
{
    // Zero or less stops at once. SetState takes the mutex itself, so it is called before the lock
    // below.
    if (samples <= 0) {
        SetState(STATE_STOP);
        return;
    }
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).stopAfter = samples;
}

Voice::State Voice::GetState() const
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    return SlotOf(state, this).state;
}

// False also for a voice in STATE_PLAY whose queue has run dry.
bool Voice::IsPlaying() const
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    const VoiceSlot& slot = SlotOf(state, this);
    return slot.state == STATE_PLAY && slot.head != nullptr;
}

// Whole samples into the head buffer, not since the start: Advance takes off a buffer's length at
// each end or loop.
uint32_t Voice::GetPlayPosition() const
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    return static_cast<uint32_t>(SlotOf(state, this).position >> host::snd::kPositionFractionBits);
}

// The queue links the caller's object itself, so the buffer, and for PCM its sample memory, must
// stay in place until its status is done.
void Voice::AppendWaveBuffer(WaveBuffer* buffer)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    // A buffer already queued somewhere stays where it is.
    if (buffer->status == WaveBuffer::STATUS_WAIT || buffer->status == WaveBuffer::STATUS_PLAY)
        return;
    buffer->next = nullptr;
    // Playback looks only at this copy, so a later change of loopFlag has no effect until
    // UpdateWaveBuffer.
    buffer->loopTaken = buffer->loopFlag;
    // Nothing to play: done at once.
    if (buffer->bufferAddress == nullptr || buffer->sampleLength <= 0) {
        buffer->status = WaveBuffer::STATUS_DONE;
        return;
    }
    buffer->status = WaveBuffer::STATUS_WAIT;
    VoiceSlot& slot = SlotOf(state, this);
    if (slot.format == SAMPLE_FORMAT_ADPCM)
        host::snd::DecodeAdpcmBuffer(slot, buffer);
    else
        buffer->samples = static_cast<const int16_t*>(buffer->bufferAddress);
    // tail is null exactly when head is, which FinishHead keeps true.
    if (slot.tail != nullptr)
        slot.tail->next = buffer;
    else
        slot.head = buffer;
    slot.tail = buffer;
}

// Takes over a changed loopFlag for a queued buffer. Clearing the flag and calling this lets a
// looping buffer end after its current pass, and the next one follows.
void Voice::UpdateWaveBuffer(WaveBuffer* buffer)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    if (buffer->status == WaveBuffer::STATUS_WAIT || buffer->status == WaveBuffer::STATUS_PLAY)
        buffer->loopTaken = buffer->loopFlag;
}

void Voice::SetMixParam(const MixParam& param)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    SlotOf(state, this).mix = param;
}

const MixParam& Voice::GetMixParam() const
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    return SlotOf(state, this).mix;
}

void Voice::SetStartMixParam(const MixParam& param)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    VoiceSlot& slot = SlotOf(state, this);
    std::copy(param.mainBus, param.mainBus + host::snd::kBusChannels, slot.previousGains);
    std::copy(param.auxBusA, param.auxBusA + host::snd::kBusChannels, slot.previousAux[0]);
    std::copy(param.auxBusB, param.auxBusB + host::snd::kBusChannels, slot.previousAux[1]);
    slot.hasPreviousGains = true;
}

void Voice::SetFilterType(FilterType type)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    VoiceSlot& slot = SlotOf(state, this);
    // The history belongs to the old filter. Setting the same type again keeps it, so the filter
    // runs on undisturbed.
    if (slot.filterType != type)
        slot.filterHistory = 0;
    slot.filterType = type;
}

// Also selects the mono filter. New coefficients alone keep the history, so they can change during
// play.
void Voice::SetMonoFilterCoefficients(const MonoFilterCoefficients& coefficients)
{
    DspState& state = SharedState();
    std::lock_guard lock(state.mutex);
    VoiceSlot& slot = SlotOf(state, this);
    if (slot.filterType != FILTER_TYPE_MONO)
        slot.filterHistory = 0;
    slot.filterType = FILTER_TYPE_MONO;
    slot.filter = coefficients;
}

} // namespace CTR
} // namespace nn::snd
