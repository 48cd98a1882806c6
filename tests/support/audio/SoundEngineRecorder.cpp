/*
 * Stands in for the sound engine in tests: calls enter through the table EntryPoints returns,
 * change one shared State under its lock, and mostly leave a line in a trace that tests read back.
 * RenderAudio drives time: it hands one frame to the audio thread and waits, and that frame runs
 * down stops, ages sounds and reaches the cues tests have scripted. In render mode the frame also
 * runs DSP frames, in which held media play on nn::snd voices with a gain and pan taken from the
 * positions. Callbacks are collected under the lock and made after its release. Init starts the
 * thread, Term stops it, and Reset stops it and clears the state; without a running thread
 * RenderAudio runs the frame on its caller's thread.
 */
#include "support/audio/SoundEngineRecorder.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "host_runtime.h"
#include "nn/snd.h"
#include "support/audio/AudioInputPluginRecorder.h"
#include "support/audio/StreamMgrRecorder.h"

namespace SoundEngineRecorder {

namespace {

// The play position a test gives to a playing id. The list is separate from the playing sounds:
// only SetSourcePlayPosition adds to it, so a posted sound has no position until a test sets one.
struct Source {
    SePlayingID id = 0;
    SeTimeMs extrapolated = 0;
    SeTimeMs exact = 0;
    // Extrapolated asks still to be refused; each refusal takes one off. With 2 here, two asks
    // fail and the third gets the position.
    unsigned int failures = 0;
    // Counts the extrapolated asks, refused ones included; asks for the exact position do not
    // count.
    unsigned int asks = 0;
};

// A media image held from its load on. The double owns the image then: GESndReleaseSingleMedia or
// Reset frees it.
struct Media {
    uint32_t nameCRC = 0;
    unsigned char* image = nullptr;
    uint32_t size = 0;
};

// Render mode: the voice a sound plays on and what it plays.
struct Voicing {
    // Destroying a Voicing does not free its voice, so ReleaseVoice has to run before the sound
    // leaves the list.
    nn::snd::Voice* voice = nullptr;
    nn::snd::WaveBuffer buffer = {};
    nn::snd::AdpcmContext context = {};
    // Compared by address when media are released, to find the sounds that play this image.
    const unsigned char* image = nullptr;
    uint32_t rate = 0;
    // Samples of the media played so far, and the markers still to pass.
    double played = 0.0;
    // Pairs of sample position and label text. A marker is erased as it is passed, so a looping
    // sound reports it once.
    std::vector<std::pair<uint32_t, std::string>> markers;
    // The event's radius: the gain falls linearly to 0 there (0 = no fall).
    float radius = 0.0f;
    bool mediaGone = false;
};

// A scripted happening of an event, due when a sound of that event reaches the given age. Ages
// count from 1: frame 1 is the first unpaused audio frame after the post.
struct Cue {
    uint32_t eventId = 0;
    SeCallbackType type = SE_EndOfEvent;
    unsigned frame = 0;
    std::string label;
    float milliseconds = 0.0f;
};

// A posted sound. It leaves the list by a stop that has run down, by an end cue, or in render mode
// when its voice runs out or its media go.
struct Playing {
    SePlayingID id = 0;
    uint32_t eventId = 0;
    SeGameObjectID object = 0;
    uint32_t flags = 0;
    SeCallbackFunc callback = nullptr;
    void* cookie = nullptr;
    // Frames played (paused frames do not count) and the cues still due.
    unsigned age = 0;
    std::vector<Cue> cues;
    bool paused = false;
    // Frames left before a stop ends the sound; -1 while none is asked.
    int stopIn = -1;
    // Render mode only: held apart so that the DSP's view of the buffer
    // stays put while the list of sounds moves.
    std::unique_ptr<Voicing> voicing;
    // Render mode: the sample still to be held (its media loads after the
    // post), and the event's radius; 0 once looked for.
    uint32_t awaitedSample = 0;
    float awaitedRadius = 0.0f;
};

// A callback to make once the lock is released.
struct Call {
    // The info's label pointer stays unset until the callback is made, as the text lives in this
    // struct and moves with it when the list of calls grows.
    SeCallbackFunc callback = nullptr;
    SeCallbackType type = SE_EndOfEvent;
    SeCallbackInfo info;
    std::string label;
};

constexpr float kDefaultFrameMs = 1000.0f / 30.0f;
// The trace starts over when it holds this many lines.
constexpr size_t kTraceLimit = 4096;

// One entry per object, kept so by SetPosition; MixOf reads it on every DSP frame.
struct Position {
    SeGameObjectID object = 0;
    SeVector position;
};

// A listener takes part in the mix only once it has been set; until then MixOf passes over it.
struct ListenerPlace {
    bool set = false;
    SeVector position;
    SeVector front{0.0f, 0.0f, 1.0f};
    SeVector top{0.0f, 1.0f, 0.0f};
};

// Host DSP frames of one millisecond.
constexpr double kDspFramesPerMs =
    double(nn::snd::NN_SND_SAMPLE_RATE) / double(nn::snd::NN_SND_SAMPLES_PER_FRAME) / 1000.0;
constexpr unsigned kListenerCount = 2;
// Render voices take this priority (no sound of ours drops another).
constexpr int32_t kRenderVoicePriority = 64;

// All the double remembers. Helpers that take a State reference do not lock: their caller already
// holds the lock.
struct State {
    BUCriticalSection lock; // everything below but the audio thread's hand-over; held over each DSP frame
    std::vector<Source> sources;
    std::vector<Media> media;
    bool refuseMedia = false;
    std::vector<uint32_t> banks;
    std::vector<std::string> trace;
    std::vector<uint32_t> registered;
    std::vector<Playing> playing;
    std::vector<Cue> cues;
    std::vector<uint32_t> refused;
    std::vector<std::pair<uint32_t, float>> radii;
    std::string failStep;
    SePlayingID nextId = 1;
    unsigned frame = 0;
    float frameMs = kDefaultFrameMs;
    // Render mode: object positions, listeners, and the DSP frames owed to
    // the audio frames run so far.
    bool render = false;
    std::vector<Position> positions;
    // Render mode: the gain each object keeps, 1 - max(obstruction, occlusion).
    std::vector<std::pair<SeGameObjectID, float>> openness;
    ListenerPlace listeners[kListenerCount];
    double dspOwed = 0.0;
};

// The audio thread and its hand-over of frames.
struct AudioThread {
    std::mutex lock; // the counters and the stop flag
    std::condition_variable wake;
    std::thread thread;
    unsigned requested = 0;
    unsigned done = 0;
    bool stop = false;
    bool running = false;
};

// Built on first use, so entry points called while other static objects are still being
// constructed find it ready.
State& Get()
{
    static State state;
    return state;
}

AudioThread& Thread()
{
    static AudioThread thread;
    return thread;
}

// Adds one line that starts with the frame number, such as "f3 RenderAudio". The caller holds the
// lock. Lines longer than the buffer are cut, not overrun, since the space left after the prefix
// is what vsnprintf gets.
void Trace(State& state, const char* format, ...)
{
    char line[256];
    const int prefix = std::snprintf(line, sizeof line, "f%u ", state.frame);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + prefix, sizeof line - prefix, format, args);
    va_end(args);
    if (state.trace.size() >= kTraceLimit)
        state.trace.clear();
    state.trace.emplace_back(line);
}

bool Contains(const std::vector<uint32_t>& values, uint32_t value)
{
    for (uint32_t v : values) {
        if (v == value)
            return true;
    }
    return false;
}

// A life-cycle step: traced, and failed once when a test asked for it.
int Step(const char* name, const char* format = "", ...)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    char details[160] = "";
    va_list args;
    va_start(args, format);
    std::vsnprintf(details, sizeof details, format, args);
    va_end(args);
    Trace(state, "%s%s", name, details);
    // The name has to match the step's exactly, as in "MusicEngine::Init". The request is cleared
    // as it is met, so a second try of the same step succeeds. The step is traced in both cases.
    if (state.failStep == name) {
        state.failStep.clear();
        return kResultNoPosition;
    }
    return kResultSuccess;
}

// Copies what the callback needs out of the sound, so the call can still be made after the sound
// has been erased.
Call MakeCall(const Playing& sound, SeCallbackType type)
{
    Call call;
    call.callback = sound.callback;
    call.type = type;
    call.info.pCookie = sound.cookie;
    call.info.gameObjID = sound.object;
    call.info.playingID = sound.id;
    call.info.eventID = sound.eventId;
    return call;
}

// ---- Render mode ----

uint32_t Word32(const unsigned char* at)
{
    // Little-endian and read byte by byte, so the address needs no alignment: 44 AC 00 00 gives
    // 0xAC44, a rate of 44100. The casts come before the shifts to keep a high top byte out of
    // signed arithmetic.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t Word16(const unsigned char* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

// Mono media the render mode plays: 16-bit PCM (format tag 1 or 0xFFFE) or
// DSP-ADPCM (tag 2: the total sample count at byte 24 of the format, then
// the channel's 16 coefficients and its start state).
constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint16_t kTagADPCM = 2;
constexpr uint32_t kRiffHeader = 12;
constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kListType = 4;
constexpr uint32_t kFormatMin = 16;
constexpr uint32_t kPCMBits = 16;
constexpr uint32_t kADPCMTotalAt = 24;
constexpr uint32_t kADPCMCoefsAt = 28;
constexpr uint32_t kADPCMCoefCount = 16;
// 28 + 2 * 16 = 60, so the format has to hold at least 68 bytes for the coefficients and the 8
// bytes of start state.
constexpr uint32_t kADPCMStateAt = kADPCMCoefsAt + 2 * kADPCMCoefCount;
constexpr uint32_t kADPCMFormatMin = kADPCMStateAt + 8;
constexpr uint32_t kADPCMFrameBytes = 8;
constexpr uint32_t kADPCMFrameSamples = 14;
// A sample chunk with a loop ({count at 28, 36-byte head, then loops}).
constexpr uint32_t kSmplLoopsAt = 28;
constexpr uint32_t kSmplHead = 36;
// Cue points: {count, then 24 bytes each: id, position, ...}.
constexpr uint32_t kCuePointBytes = 24;

// What ParseMedia found. The pointers lead into the image and hold only as long as it does; cues
// and labels are joined by id in StartVoice.
struct MediaInfo {
    uint16_t tag = 0;
    uint32_t rate = 0;
    const unsigned char* format = nullptr;
    uint32_t formatSize = 0;
    const unsigned char* data = nullptr;
    uint32_t dataSize = 0;
    bool loop = false;
    std::vector<std::pair<uint32_t, uint32_t>> cues; // id, sample position
    std::vector<std::pair<uint32_t, std::string>> labels;
};

bool IsChunk(const unsigned char* at, const char* id)
{
    return std::memcmp(at, id, 4) == 0;
}

// Media come from packages: every size is checked against the image.
bool ParseMedia(const unsigned char* image, uint32_t size, MediaInfo& info)
{
    // The image's own size bounds the walk; the size field of the RIFF header is not read.
    if (image == nullptr || size < kRiffHeader || !IsChunk(image, "RIFF") || !IsChunk(image + 8, "WAVE"))
        return false;
    // 64-bit, so that adding a payload near 0xFFFFFFFF cannot wrap round and pass the bounds check
    // below.
    uint64_t at = kRiffHeader;
    while (at + kChunkHeader <= size) {
        const unsigned char* chunk = image + at;
        const uint64_t payload = Word32(chunk + 4);
        const uint64_t body = at + kChunkHeader;
        // A list is entered rather than skipped: only its header and type are passed, and its
        // chunks are then read like the outer ones. A list at 100 goes on at 112. That is how
        // labels held within a list are reached.
        if (IsChunk(chunk, "LIST")) {
            at = body + kListType;
            continue;
        }
        if (body + payload > size)
            return false;
        const unsigned char* data = image + body;
        if (IsChunk(chunk, "fmt ") && payload >= kFormatMin) {
            info.tag = Word16(data);
            info.rate = Word32(data + 4);
            info.format = data;
            info.formatSize = uint32_t(payload);
            // Two bytes in lies the channel count; anything but mono is refused, since a sound
            // plays on one single-channel voice.
            if (Word16(data + 2) != 1)
                return false;
        } else if (IsChunk(chunk, "smpl") && payload >= kSmplHead) {
            info.loop = Word32(data + kSmplLoopsAt) != 0;
        } else if (IsChunk(chunk, "cue ") && payload >= 4) {
            const uint64_t count = Word32(data);
            // Divides instead of multiplying the count, so a huge count cannot overflow. A payload
            // of 52 bytes has room for (52 - 4) / 24 = 2 points; a count of 3 refuses the whole
            // media.
            if (count > (payload - 4) / kCuePointBytes)
                return false;
            for (uint64_t i = 0; i < count; ++i) {
                const unsigned char* point = data + 4 + i * kCuePointBytes;
                info.cues.emplace_back(Word32(point), Word32(point + 4));
            }
        } else if (IsChunk(chunk, "labl") && payload >= 4) {
            const char* text = reinterpret_cast<const char*>(data + 4);
            // The text may lack its closing zero, so its length is bounded by what the chunk holds
            // after the 4-byte id.
            info.labels.emplace_back(Word32(data), std::string(text, strnlen(text, size_t(payload - 4))));
        } else if (IsChunk(chunk, "data")) {
            info.data = data;
            info.dataSize = uint32_t(payload);
        }
        // Chunks start on even offsets: a payload of 5 bytes is followed by one of padding, which
        // puts the next chunk 14 bytes on from this one's header.
        at = body + payload + (payload & 1);
    }
    if (info.format == nullptr || info.data == nullptr || info.rate == 0)
        return false;
    if (info.tag == kTagPCM || info.tag == kTagExtensible)
        return Word16(info.format + 14) == kPCMBits && info.dataSize >= 2;
    return info.tag == kTagADPCM && info.formatSize >= kADPCMFormatMin;
}

// Returns the first entry of that name, or null. The pointer leads into the list and is good only
// until media are added or removed, so it is used under the same hold of the lock.
const Media* FindMedia(const State& state, uint32_t nameCRC)
{
    for (const Media& media : state.media) {
        if (media.nameCRC == nameCRC)
            return &media;
    }
    return nullptr;
}

// May be called for any sound, voiced or not, and more than once: the pointer is cleared after the
// voice is freed. The Voicing itself stays.
void ReleaseVoice(Playing& sound)
{
    if (sound.voicing != nullptr && sound.voicing->voice != nullptr) {
        nn::snd::FreeVoice(sound.voicing->voice);
        sound.voicing->voice = nullptr;
    }
}

SeVector Minus(const SeVector& a, const SeVector& b)
{
    return SeVector{a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const SeVector& a, const SeVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SeVector Cross(const SeVector& a, const SeVector& b)
{
    return SeVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Below this distance a sound sits on the listener: centred, full gain.
constexpr float kNearDistance = 1e-3f;
constexpr float kQuarterTurn = 1.5707963f;
// Main-bus channels of a voice's mix.
enum MixChannel : uint32_t { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };

// Gains of a sound: a linear fall to the event's radius from the nearest
// listener, and an equal-power pan by the side (top x front) the sound lies
// on. With surround output a second equal-power pan by how far ahead it lies
// shares it between the front and rear pairs; otherwise it plays on the
// front pair. Sounds of objects without a position play centred, in front.
nn::snd::MixParam MixOf(const State& state, const Playing& sound)
{
    // These defaults describe a sound straight ahead at full gain. They stay when the object has
    // no position, no listener is set, or the sound sits on the listener.
    float gain = 1.0f;
    float side = 0.0f;
    float ahead = 1.0f;
    const Position* place = nullptr;
    for (const Position& p : state.positions) {
        if (p.object == sound.object)
            place = &p;
    }
    const ListenerPlace* nearest = nullptr;
    float nearestDistance = 0.0f;
    if (place != nullptr) {
        for (const ListenerPlace& listener : state.listeners) {
            if (!listener.set)
                continue;
            const SeVector to = Minus(place->position, listener.position);
            const float distance = std::sqrt(Dot(to, to));
            // The strict comparison keeps the lower-numbered listener when two are equally near.
            if (nearest == nullptr || distance < nearestDistance) {
                nearest = &listener;
                nearestDistance = distance;
            }
        }
    }
    if (nearest != nullptr && nearestDistance > kNearDistance) {
        // With top (0, 1, 0) and front (0, 0, 1) this gives (1, 0, 0), so positive x is the right
        // side.
        const SeVector right = Cross(nearest->top, nearest->front);
        const float rightLength = std::sqrt(Dot(right, right));
        const SeVector to = Minus(place->position, nearest->position);
        // Dividing by both lengths makes this the cosine of the angle to the right, whatever the
        // length of the given vectors. A zero vector is passed over, which avoids dividing by
        // zero. For a sound at (3, 0, 4) from a listener facing z the side is 3 / 5 = 0.6 and
        // ahead is 0.8.
        if (rightLength > kNearDistance)
            side = std::fmax(-1.0f, std::fmin(1.0f, Dot(to, right) / (rightLength * nearestDistance)));
        const float frontLength = std::sqrt(Dot(nearest->front, nearest->front));
        if (frontLength > kNearDistance)
            ahead = std::fmax(-1.0f, std::fmin(1.0f, Dot(to, nearest->front) / (frontLength * nearestDistance)));
        // Needs the sound's voicing, so MixOf may be called only for sounds that have one. At a
        // distance of 5 a radius of 10 gives a gain of 0.5; from 10 on it is 0.
        const float radius = sound.voicing->radius;
        if (radius > 0.0f)
            gain = std::fmax(0.0f, 1.0f - nearestDistance / radius);
    }
    for (const std::pair<SeGameObjectID, float>& open : state.openness) {
        if (open.first == sound.object)
            gain *= open.second;
    }
    // Maps the side from -1..1 to an angle of 0 to a quarter turn. The squares of cosine and sine
    // add up to 1, so the power stays even across the pan: a centred sound gets about 0.707 on
    // each channel. A side of 0.6 gives 72 degrees, about 0.31 left and 0.95 right before the
    // gain.
    const float angle = (side + 1.0f) * 0.5f * kQuarterTurn;
    const float left = gain * std::cos(angle);
    const float right = gain * std::sin(angle);
    nn::snd::MixParam mix = {};
    if (nn::snd::GetSoundOutputMode() != nn::snd::OUTPUT_MODE_SURROUND) {
        mix.mainBus[kFrontLeft] = left;
        mix.mainBus[kFrontRight] = right;
        return mix;
    }
    // Straight ahead gives 0 and leaves the rear silent, beside the listener the pairs share
    // equally, and straight behind everything goes to the rear. An ahead of 0.8 gives 9 degrees:
    // about 0.99 front and 0.16 rear.
    const float rearAngle = (1.0f - ahead) * 0.5f * kQuarterTurn;
    mix.mainBus[kFrontLeft] = left * std::cos(rearAngle);
    mix.mainBus[kFrontRight] = right * std::cos(rearAngle);
    mix.mainBus[kRearLeft] = left * std::sin(rearAngle);
    mix.mainBus[kRearRight] = right * std::sin(rearAngle);
    return mix;
}

// Starts a voice on the event's first sample when it is held media the
// render mode plays; the sound keeps its scripted behaviour otherwise.
void StartVoice(State& state, Playing& sound, uint32_t sampleCRC, float radius)
{
    // Each early return below leaves the voicing null, and RunDspFrame then passes the sound over:
    // only its cues and stops end it.
    BU_ASSERT(sound.voicing == nullptr, "a sound plays on one voice");
    const Media* media = FindMedia(state, sampleCRC);
    MediaInfo info;
    if (media == nullptr || !ParseMedia(media->image, media->size, info))
        return;
    auto voicing = std::make_unique<Voicing>();
    voicing->image = media->image;
    voicing->rate = info.rate;
    voicing->radius = radius;
    // Joins cue points to their texts by id. A cue point without a label makes no marker.
    for (const auto& [id, position] : info.cues) {
        for (const auto& [labelId, text] : info.labels) {
            if (labelId == id)
                voicing->markers.emplace_back(position, text);
        }
    }
    nn::snd::Voice* voice = nn::snd::AllocVoice(kRenderVoicePriority, nullptr, 0);
    if (voice == nullptr)
        return;
    // The buffer and the ADPCM context live in the heap-held Voicing, so the addresses given to
    // the voice stay good when the unique_ptr moves into the sound.
    nn::snd::WaveBuffer& buffer = voicing->buffer;
    nn::snd::InitializeWaveBuffer(&buffer);
    buffer.loopFlag = info.loop;
    if (info.tag == kTagADPCM) {
        nn::snd::AdpcmParam param = {};
        for (uint32_t i = 0; i < kADPCMCoefCount; ++i)
            param.coef[i] = int16_t(Word16(info.format + kADPCMCoefsAt + 2 * i));
        const unsigned char* start = info.format + kADPCMStateAt;
        // The start state's last three 16-bit words, at bytes 62, 64 and 66 of the format; the
        // word at 60 is not used.
        voicing->context = {Word16(start + 2), int16_t(Word16(start + 4)), int16_t(Word16(start + 6))};
        const uint32_t frames = info.dataSize / kADPCMFrameBytes;
        // A frame of 8 bytes holds 14 samples, so 80 bytes of data hold at most 140. The smaller
        // of that and the stated total is played, which keeps the voice from reading beyond the
        // data.
        const uint32_t total = std::min(Word32(info.format + kADPCMTotalAt), frames * kADPCMFrameSamples);
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_ADPCM);
        voice->SetAdpcmParam(param);
        // The first sample's nibble address, halved: past the frame's header.
        buffer.bufferAddress = info.data + 1;
        buffer.sampleLength = int32_t(total);
        buffer.pAdpcmContext = &voicing->context;
    } else {
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_PCM16);
        buffer.bufferAddress = info.data;
        buffer.sampleLength = int32_t(info.dataSize / 2);
    }
    // Nothing to play. The voice has to be freed by hand here, since the local Voicing goes away
    // without doing so.
    if (buffer.sampleLength <= 0) {
        nn::snd::FreeVoice(voice);
        return;
    }
    voice->SetChannelCount(1);
    voice->SetSampleRate(int32_t(info.rate));
    voice->SetPriority(kRenderVoicePriority);
    voicing->voice = voice;
    // Handed over before the mix is worked out, because MixOf reads the radius through the sound.
    sound.voicing = std::move(voicing);
    const nn::snd::MixParam mix = MixOf(state, sound);
    voice->SetMixParam(mix);
    voice->SetStartMixParam(mix);
    voice->AppendWaveBuffer(&buffer);
    voice->SetState(nn::snd::Voice::STATE_PLAY);
}

// One DSP frame of the render mode: the voices take their gains, the DSP
// mixes, markers passed and voices run out are reported.
void RunDspFrame(State& state, std::vector<Call>& calls)
{
    for (Playing& sound : state.playing) {
        // Looks for media that have come in since the post. The wait ends on the first find,
        // whether or not a voice can be started; a sound already stopping takes none.
        if (sound.awaitedSample != 0 && FindMedia(state, sound.awaitedSample) != nullptr) {
            const uint32_t sample = sound.awaitedSample;
            sound.awaitedSample = 0;
            if (sound.stopIn < 0)
                StartVoice(state, sound, sample, sound.awaitedRadius);
        }
    }
    // Gains are worked out anew for every DSP frame, so a moved object or listener is heard from
    // the next one on. They are set before the parameters go to the DSP.
    for (Playing& sound : state.playing) {
        if (sound.voicing != nullptr && sound.voicing->voice != nullptr)
            sound.voicing->voice->SetMixParam(MixOf(state, sound));
    }
    nn::snd::SendParameterToDsp();
    for (auto it = state.playing.begin(); it != state.playing.end();) {
        Playing& sound = *it;
        Voicing* voicing = sound.voicing.get();
        // Sounds without a voicing belong to their script, and stopping ones are left to RunFrame,
        // so a sound is ended and reported by one of the two only.
        if (voicing == nullptr || sound.stopIn >= 0) {
            ++it;
            continue;
        }
        if (voicing->voice != nullptr && !sound.paused) {
            // Counts in samples of the media, not of the DSP: media at half the DSP's rate advance
            // half a frame's samples each time. The count runs on through loops.
            voicing->played += double(nn::snd::NN_SND_SAMPLES_PER_FRAME) * voicing->rate / nn::snd::NN_SND_SAMPLE_RATE;
            for (auto marker = voicing->markers.begin(); marker != voicing->markers.end();) {
                // Reported once the frame that plays its sample is mixed.
                if (marker->first >= voicing->played) {
                    ++marker;
                    continue;
                }
                if ((sound.flags & SE_Marker) != 0) {
                    Call call = MakeCall(sound, SE_Marker);
                    call.label = marker->second;
                    Trace(state, "~Marker playing=%u", sound.id);
                    calls.push_back(call);
                }
                // Erased even when the post did not ask for markers, as it has been passed either
                // way.
                marker = voicing->markers.erase(marker);
            }
        }
        // A paused voice is not taken for one that has run out, but lost media end the sound even
        // while it is paused.
        const bool ended =
            voicing->mediaGone || (voicing->voice != nullptr && !sound.paused && !voicing->voice->IsPlaying());
        if (!ended) {
            ++it;
            continue;
        }
        ReleaseVoice(sound);
        Trace(state, "~End playing=%u", sound.id);
        if ((sound.flags & SE_EndOfEvent) != 0)
            calls.push_back(MakeCall(sound, SE_EndOfEvent));
        it = state.playing.erase(it);
    }
}

// One audio frame: stops run down, unpaused sounds age and reach their
// cues; ended sounds leave. The callbacks are collected for the caller.
void RunFrame(State& state, std::vector<Call>& calls)
{
    for (auto it = state.playing.begin(); it != state.playing.end();) {
        Playing& sound = *it;
        bool ended = false;
        if (sound.stopIn >= 0) {
            // A stop of 0 or 1 ends the sound on the coming frame; 3 ends it on the third, as the
            // count goes 3, 2, 1. A stop runs down even while the sound is paused, and cues are no
            // longer reached.
            ended = sound.stopIn <= 1;
            --sound.stopIn;
        } else if (!sound.paused) {
            ++sound.age;
            // Cues of the same age are taken in the order they were scripted. An end cue closes
            // the loop, so a marker scripted after it for that same frame is not reported.
            for (auto cue = sound.cues.begin(); cue != sound.cues.end() && !ended;) {
                if (cue->frame != sound.age) {
                    ++cue;
                    continue;
                }
                if (cue->type == SE_EndOfEvent) {
                    ended = true;
                } else if ((sound.flags & cue->type) != 0) {
                    Call call = MakeCall(sound, cue->type);
                    call.label = cue->label;
                    call.info.fDuration = cue->milliseconds;
                    Trace(state, "~%s playing=%u", cue->type == SE_Marker ? "Marker" : "Duration", sound.id);
                    calls.push_back(call);
                }
                // Cues the post's flags did not ask for are dropped here too, without a trace line
                // or a call.
                cue = sound.cues.erase(cue);
            }
        }
        if (!ended) {
            ++it;
            continue;
        }
        ReleaseVoice(sound);
        Trace(state, "~End playing=%u", sound.id);
        if ((sound.flags & SE_EndOfEvent) != 0)
            calls.push_back(MakeCall(sound, SE_EndOfEvent));
        it = state.playing.erase(it);
    }
}

// One audio frame; in render mode, also the DSP frames of its length. The
// DSP waits for its sync outside the lock (a test may hold it back).
void RunFrameAndCall()
{
    std::vector<Call> calls;
    unsigned dspFrames = 0;
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        // Comes before the DSP frames, so a sound whose stop runs out now has given up its voice
        // before anything is mixed.
        RunFrame(state, calls);
        if (state.render) {
            // An audio frame is rarely a whole number of DSP frames, so the remainder is carried
            // over. If each frame owed 6.8, the first would run 6 and keep 0.8, and the second
            // would owe 7.6 and run 7.
            state.dspOwed += double(state.frameMs) * kDspFramesPerMs;
            dspFrames = unsigned(state.dspOwed);
            state.dspOwed -= dspFrames;
        }
    }
    for (unsigned i = 0; i < dspFrames; ++i) {
        nn::snd::WaitForDspSync();
        State& state = Get();
        BUScopedLock guard(state.lock);
        RunDspFrame(state, calls);
    }
    // Made with the lock released and after the last DSP frame, so a callback can call the engine
    // again, for instance to post the next event, without changing a list that is being walked.
    for (Call& call : calls) {
        if (call.callback == nullptr)
            continue;
        // Pointed at only now that the list no longer grows. The text is valid for the length of
        // the callback; whoever wants it later has to copy it.
        call.info.strLabel = call.type == SE_Marker ? call.label.c_str() : nullptr;
        call.callback(call.type, &call.info);
    }
}

void AudioThreadMain()
{
    AudioThread& thread = Thread();
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(thread.lock);
            // Waits on the counters rather than on the signal alone, so a request made before the
            // thread got here is not lost. A stop wins over frames still pending.
            thread.wake.wait(guard, [&] { return thread.stop || thread.requested != thread.done; });
            if (thread.stop)
                return;
        }
        RunFrameAndCall();
        {
            std::lock_guard<std::mutex> guard(thread.lock);
            // Counted after the callbacks have returned, so RenderAudio comes back only when they
            // are all made.
            ++thread.done;
        }
        // RenderAudio waits on the same condition variable as this thread, hence waking all.
        thread.wake.notify_all();
    }
}

void StartAudioThread()
{
    AudioThread& thread = Thread();
    std::lock_guard<std::mutex> guard(thread.lock);
    // A second start is a no-op. The counters start again at zero so that a new thread finds no
    // frame left from an earlier one.
    if (thread.running)
        return;
    thread.stop = false;
    thread.requested = thread.done = 0;
    thread.running = true;
    thread.thread = std::thread(AudioThreadMain);
}

void StopAudioThread()
{
    AudioThread& thread = Thread();
    {
        std::lock_guard<std::mutex> guard(thread.lock);
        if (!thread.running)
            return;
        thread.stop = true;
        thread.running = false;
    }
    thread.wake.notify_all();
    // Joined outside the lock, as the thread needs that lock to finish its frame and to see the
    // stop flag. For the same reason no caller may hold the State lock here.
    thread.thread.join();
}

// The first live sound matching the event and object (any instance when
// the playing id is 0), or every one when all is set.
template <class Fn>
void ForSounds(State& state, uint32_t eventId, SeGameObjectID object, SePlayingID id, Fn fn)
{
    // A playing id other than 0 decides alone, and event and object are then ignored. With 0, each
    // sound of the event on the object is visited. The function may change a sound but not the
    // list.
    for (Playing& sound : state.playing) {
        if (id != 0 ? sound.id == id : (sound.eventId == eventId && sound.object == object))
            fn(sound);
    }
}

Source* Find(State& state, SePlayingID id)
{
    for (Source& source : state.sources) {
        if (source.id == id)
            return &source;
    }
    return nullptr;
}

} // namespace

int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr || position == nullptr)
        return kResultNoPosition;
    // The exact position is given without touching the failure count or the count of asks.
    if (!extrapolate) {
        *position = source->exact;
        return kResultSuccess;
    }
    ++source->asks;
    if (source->failures != 0) {
        --source->failures;
        return kResultNoPosition;
    }
    *position = source->extrapolated;
    return kResultSuccess;
}

// Setting an id again replaces the positions and the failure count but keeps its count of asks.
void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr) {
        state.sources.push_back(Source{id});
        source = &state.sources.back();
    }
    source->extrapolated = extrapolated;
    source->exact = exact;
    source->failures = failures;
}

unsigned int GetExtrapolatedAsks(SePlayingID id)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    const Source* source = Find(state, id);
    return source != nullptr ? source->asks : 0;
}

int GESndLoadSingleMedia(uint32_t, uint32_t, uint32_t nameCRC, unsigned char* image, uint32_t size, bool, bool, bool)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // Refused media are not recorded, so the double never frees their image.
    if (state.refuseMedia)
        return kResultMediaRefused;
    // Names are not checked for duplicates: loading a name twice makes two entries, and each
    // release takes away the first one left.
    state.media.push_back(Media{nameCRC, image, size});
    return kResultSuccess;
}

void GESndReleaseSingleMedia(uint32_t nameCRC)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (auto it = state.media.begin(); it != state.media.end(); ++it) {
        if (it->nameCRC == nameCRC) {
            // Voices playing the image stop first; their sounds end.
            for (Playing& sound : state.playing) {
                if (sound.voicing != nullptr && sound.voicing->image == it->image) {
                    // The voice has to go before FreeData, since it reads from the image. The flag
                    // lets the next DSP frame erase the sound and report its end, so no callback
                    // is made from this call.
                    ReleaseVoice(sound);
                    sound.voicing->mediaGone = true;
                }
            }
            RZResourceDiscardable::FreeData(it->image);
            state.media.erase(it);
            return;
        }
    }
}

// The bank id lies in the image's bank header: "BKHD", its size, the
// version, then the id.
int LoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId)
{
    constexpr uint32_t kBankIdOffset = 12;
    constexpr uint32_t kBankIdEnd = kBankIdOffset + 4;
    if (image == nullptr || size < kBankIdEnd || std::memcmp(image, "BKHD", 4) != 0)
        return kResultInvalidFile;
    // Written before the search for duplicates, so a caller told that the bank is already loaded
    // still learns its id. Only the id is kept, not the image.
    bankId = uint32_t(image[kBankIdOffset]) | uint32_t(image[kBankIdOffset + 1]) << 8 |
             uint32_t(image[kBankIdOffset + 2]) << 16 | uint32_t(image[kBankIdOffset + 3]) << 24;
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (uint32_t loaded : state.banks) {
        if (loaded == bankId)
            return kResultBankAlreadyLoaded;
    }
    state.banks.push_back(bankId);
    return kResultSuccess;
}

int UnloadBank(uint32_t bankId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (auto it = state.banks.begin(); it != state.banks.end(); ++it) {
        if (*it == bankId) {
            state.banks.erase(it);
            return kResultSuccess;
        }
    }
    return kResultIDNotFound;
}

bool IsBankLoaded(uint32_t bankId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (uint32_t loaded : state.banks) {
        if (loaded == bankId)
            return true;
    }
    return false;
}

unsigned int LoadedBankCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return static_cast<unsigned int>(state.banks.size());
}

void RefuseSingleMedia(bool refuse)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.refuseMedia = refuse;
}

const unsigned char* HeldSingleMedia(uint32_t nameCRC)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const Media& media : state.media) {
        if (media.nameCRC == nameCRC)
            return media.image;
    }
    return nullptr;
}

unsigned int HeldSingleMediaCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return static_cast<unsigned int>(state.media.size());
}

int MemoryMgrInit(unsigned maxPools)
{
    return Step("MemoryMgr::Init", " pools=%u", maxPools);
}

// The engine's state goes with its memory: the storage may come from a
// heap that does not outlive the program's run.
void MemoryMgrTerm()
{
    // Reset also frees media still held and stops the audio thread if Term was not called.
    Reset();
}

int StreamMgrCreate()
{
    return Step("StreamMgr::Create");
}

void StreamMgrDestroy()
{
    Step("StreamMgr::Destroy");
}

int Init(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize)
{
    const int result =
        Step("Init", " pool=0x%X queue=0x%X lowerPool=0x%X", defaultPoolSize, commandQueueSize, lowerEnginePoolSize);
    // A failed Init leaves no thread running; RenderAudio then runs its frames on the caller's
    // thread.
    if (result == kResultSuccess)
        StartAudioThread();
    return result;
}

void Term()
{
    // The thread is joined first, so no frame or callback can come after the Term line in the
    // trace.
    StopAudioThread();
    Step("Term");
}

int MusicEngineInit()
{
    return Step("MusicEngine::Init");
}

void MusicEngineTerm()
{
    Step("MusicEngine::Term");
}

int RegisterPlugin(uint32_t kind, uint32_t company, uint32_t id)
{
    return Step("RegisterPlugin", " kind=%u company=%u id=%u", kind, company, id);
}

void SetAudioInputCallbacks()
{
    Step("SetAudioInputCallbacks");
}

void FailLifeCycleStep(const char* step)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.failStep = step;
}

int RegisterGameObj(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "RegisterGameObj obj=0x%X", object);
    // Registering an object again is harmless, and one unregistration is enough to remove it.
    if (!Contains(state.registered, object))
        state.registered.push_back(object);
    return kResultSuccess;
}

int UnregisterGameObj(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "UnregisterGameObj obj=0x%X", object);
    // Sounds already playing on the object go on; only new posts on it are refused. Its position
    // is forgotten as well, so a voiced sound is then mixed as one without a position.
    for (auto it = state.registered.begin(); it != state.registered.end();) {
        if (object == kAllGameObjects || *it == object)
            it = state.registered.erase(it);
        else
            ++it;
    }
    for (auto it = state.positions.begin(); it != state.positions.end();) {
        if (object == kAllGameObjects || it->object == object)
            it = state.positions.erase(it);
        else
            ++it;
    }
    return kResultSuccess;
}

namespace {

// The name of an event's first sample: from the bank manager's event
// registry while it holds the list, else from the event resource that took
// it over.
bool FirstSampleOfEvent(uint32_t eventId, uint32_t& sampleCRC, float& radius)
{
    if (gpAudioBankMgrPtr == nullptr)
        return false;
    const ADSndAudioEvent* record = gpAudioBankMgrPtr->FindAudioEvent(eventId);
    if (record == nullptr)
        return false;
    radius = record->mfRadius;
    if (record->mpSampleCRCs != nullptr && record->muiSampleCount != 0) {
        sampleCRC = record->mpSampleCRCs[0];
        return true;
    }
    if (gpResourceMgrPtr == nullptr)
        return false;
    // The resource comes with a reference to give back, so the sample's name is read before
    // Release and both outcomes pass through it.
    RZResource* resource = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_EVENT, eventId, false);
    if (resource == nullptr)
        return false;
    const RZAudioSample* sample = static_cast<RZAudioEvent*>(resource)->GetSample(0);
    const bool found = sample != nullptr;
    if (found)
        sampleCRC = sample->GetNameCRC();
    resource->Release();
    return found;
}

} // namespace

SePlayingID PostEvent(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                      void* cookie)
{
    bool render = false;
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        render = state.render;
    }
    // Looked up outside the double's lock: the bank manager calls in
    // while it holds its own.
    uint32_t sampleCRC = 0;
    float radius = 0.0f;
    const bool withSample = render && FirstSampleOfEvent(eventId, sampleCRC, radius);
    State& state = Get();
    BUScopedLock guard(state.lock);
    // A refused post uses up no playing id. Tests see it in the trace as "-> 0".
    if (Contains(state.refused, eventId) || !Contains(state.registered, object)) {
        Trace(state, "PostEvent ev=0x%08X obj=0x%X flags=0x%X -> 0", eventId, object, callbackFlags);
        return kInvalidPlayingID;
    }
    Playing sound;
    sound.id = state.nextId++;
    sound.eventId = eventId;
    sound.object = object;
    sound.flags = callbackFlags;
    sound.callback = callback;
    sound.cookie = cookie;
    // The sound gets its own copy of the cues, so a script set later changes only later posts.
    for (const Cue& cue : state.cues) {
        if (cue.eventId == eventId)
            sound.cues.push_back(cue);
    }
    Trace(state, "PostEvent ev=0x%08X obj=0x%X flags=0x%X -> %u", eventId, object, callbackFlags, sound.id);
    const SePlayingID id = sound.id;
    state.playing.push_back(std::move(sound));
    // Render mode is asked again because the lock was let go during the lookup and a test may have
    // switched it meanwhile.
    if (withSample && state.render) {
        // Taken from the list, as the local sound has been moved from. The reference is good while
        // the list does not grow.
        Playing& posted = state.playing.back();
        // Media the post asked for may still be loading: it starts once held.
        if (FindMedia(state, sampleCRC) != nullptr) {
            StartVoice(state, posted, sampleCRC, radius);
        } else {
            posted.awaitedSample = sampleCRC;
            posted.awaitedRadius = radius;
        }
    }
    return id;
}

int ExecuteActionOnEvent(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                         SePlayingID playingId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "ExecuteActionOnEvent ev=0x%08X action=%u obj=0x%X fade=%d curve=%u playing=%u", eventId, action,
          object, fadeMs, curve, playingId);
    // Rounded up, so a fade lasts no shorter than asked: 50 ms at the default of about 33.3 ms a
    // frame gives 1.5, hence 2 frames. The fade sets only when the sound ends; its gain does not
    // fall meanwhile.
    const int fadeFrames = fadeMs > 0 ? int(std::ceil(float(fadeMs) / state.frameMs)) : 0;
    ForSounds(state, eventId, object, playingId, [&](Playing& sound) {
        if (action == kActionStop)
            sound.stopIn = fadeFrames;
        else if (action == kActionBreak)
            sound.stopIn = 0;
        else if (action == kActionPause)
            sound.paused = true;
        else if (action == kActionResume)
            sound.paused = false;
        // Brings the voice in line with the pause flag after any action. A stopping voice is not
        // cut here; RunFrame releases it when the stop has run down.
        if (sound.voicing != nullptr && sound.voicing->voice != nullptr)
            sound.voicing->voice->SetState(sound.paused ? nn::snd::Voice::STATE_PAUSE : nn::snd::Voice::STATE_PLAY);
    });
    return kResultSuccess;
}

int StopAll(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "StopAll obj=0x%X", object);
    for (Playing& sound : state.playing) {
        // Only marks the sounds: they end, and report it, on the next audio frame.
        if (object == kAllGameObjects || sound.object == object)
            sound.stopIn = 0;
    }
    return kResultSuccess;
}

// Traced only, with no effect on the sounds; SetSwitch, SetState and SetActiveListeners do the
// same.
int SetRTPCValue(uint32_t id, float value, SeGameObjectID object, int rampMs, uint32_t curve)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetRTPCValue id=0x%X value=%.2f obj=0x%X ramp=%d curve=%u", id, value, object, rampMs, curve);
    return kResultSuccess;
}

int SetSwitch(uint32_t group, uint32_t value, SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetSwitch group=0x%X state=0x%X obj=0x%X", group, value, object);
    return kResultSuccess;
}

int SetState(uint32_t group, uint32_t value)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetState group=0x%X state=0x%X", group, value);
    return kResultSuccess;
}

// Only the place is kept for the mix; the orientation and the listener mask appear in the trace
// alone.
int SetPosition(SeGameObjectID object, const SeVector& position, const SeVector& orientation, uint32_t listeners)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetPosition obj=0x%X pos=(%.2f %.2f %.2f) ori=(%.2f %.2f %.2f) listeners=0x%X", object, position.x,
          position.y, position.z, orientation.x, orientation.y, orientation.z, listeners);
    for (Position& place : state.positions) {
        if (place.object == object) {
            place.position = position;
            return kResultSuccess;
        }
    }
    state.positions.push_back(Position{object, position});
    return kResultSuccess;
}

int SetListenerPosition(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetListenerPosition %u pos=(%.2f %.2f %.2f) front=(%.2f %.2f %.2f) top=(%.2f %.2f %.2f)", index,
          position.x, position.y, position.z, front.x, front.y, front.z, top.x, top.y, top.z);
    // Calls for further listeners are traced and otherwise ignored, yet still succeed.
    if (index < kListenerCount)
        state.listeners[index] = ListenerPlace{true, position, front, top};
    return kResultSuccess;
}

int SetActiveListeners(SeGameObjectID object, uint32_t mask)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetActiveListeners obj=0x%X mask=0x%X", object, mask);
    return kResultSuccess;
}

int SetObjectObstructionAndOcclusion(SeGameObjectID object, uint32_t listener, float obstruction, float occlusion)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetObjectObstructionAndOcclusion obj=0x%X listener=%u obstruction=%.3f occlusion=%.3f", object,
          listener, obstruction, occlusion);
    // The stronger of the two counts: an obstruction of 0.25 with an occlusion of 0.6 leaves 0.4.
    // The listener is not told apart, so the latest call for an object holds for both.
    const float openness = 1.0f - std::fmax(obstruction, occlusion);
    for (std::pair<SeGameObjectID, float>& open : state.openness) {
        if (open.first == object) {
            open.second = openness;
            return kResultSuccess;
        }
    }
    state.openness.emplace_back(object, openness);
    return kResultSuccess;
}

// The frame's number advances once its callbacks have been made.
void RenderAudio()
{
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        Trace(state, "RenderAudio");
    }
    AudioThread& thread = Thread();
    {
        // The frame's DSP frames wait for their time; a main thread waiting
        // for them here cannot move it, so the pacing may.
        host::MainThreadAudioWait audioWait;
        std::unique_lock<std::mutex> guard(thread.lock);
        if (thread.running) {
            // The wait below ends when done equals exactly this number, so frames are to be asked
            // for by one thread at a time. It also ends when the audio thread is stopped.
            const unsigned wanted = ++thread.requested;
            thread.wake.notify_all();
            thread.wake.wait(guard, [&] { return thread.done == wanted || !thread.running; });
        } else {
            guard.unlock();
            RunFrameAndCall();
        }
    }
    State& state = Get();
    BUScopedLock guard(state.lock);
    ++state.frame;
}

// Gives one entry per object with a live sound, holding the largest radius among its sounds: 10
// and 25 on one object give a single 25. Events without a set radius count as 0.
std::vector<SeRadius> GetMaxRadius()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<SeRadius> answer;
    for (const Playing& sound : state.playing) {
        float radius = 0.0f;
        for (const auto& [eventId, value] : state.radii) {
            // No break here, so the last radius set for an event is the one that counts.
            if (eventId == sound.eventId)
                radius = value;
        }
        auto it = answer.begin();
        while (it != answer.end() && it->object != sound.object)
            ++it;
        if (it == answer.end())
            answer.push_back(SeRadius{sound.object, radius});
        else if (radius > it->radius)
            it->radius = radius;
    }
    return answer;
}

void RefuseEvent(uint32_t eventId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.refused.push_back(eventId);
}

// Feeds GetMaxRadius only. The fall of gain in render mode takes its radius from the bank
// manager's event record instead.
void SetEventRadius(uint32_t eventId, float radius)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.radii.emplace_back(eventId, radius);
}

void ScriptEnd(uint32_t eventId, unsigned frames)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.cues.push_back(Cue{eventId, SE_EndOfEvent, frames, {}, 0.0f});
}

void ScriptMarker(uint32_t eventId, unsigned frames, const char* label)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.cues.push_back(Cue{eventId, SE_Marker, frames, label, 0.0f});
}

void ScriptDuration(uint32_t eventId, unsigned frames, float milliseconds)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.cues.push_back(Cue{eventId, SE_Duration, frames, {}, milliseconds});
}

void SetFrameMilliseconds(float milliseconds)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.frameMs = milliseconds;
}

std::vector<std::string> TakeTrace()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<std::string> trace;
    trace.swap(state.trace);
    return trace;
}

unsigned GetAudioFrame()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.frame;
}

unsigned GetPlayingCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return unsigned(state.playing.size());
}

// Sounds posted while the mode is off get no voice when it is switched on later; they stay with
// their script.
void SetRenderMode(bool on)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.render = on;
}

bool IsRenderMode()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.render;
}

void Reset()
{
    // Comes before the lock is taken: the audio thread needs that lock to finish its frame, so
    // joining it while holding the lock would never return.
    StopAudioThread();
    State& state = Get();
    BUScopedLock guard(state.lock);
    // Swapping with an empty vector gives the storage back at once, which clear() would not do.
    std::vector<std::string>().swap(state.trace);
    std::vector<uint32_t>().swap(state.registered);
    // Voices go before the list that holds their wave buffers, and well before the media images
    // they read are freed below.
    for (Playing& sound : state.playing)
        ReleaseVoice(sound);
    std::vector<Playing>().swap(state.playing);
    state.render = false;
    std::vector<Position>().swap(state.positions);
    std::vector<std::pair<SeGameObjectID, float>>().swap(state.openness);
    for (ListenerPlace& listener : state.listeners)
        listener = ListenerPlace{};
    state.dspOwed = 0.0;
    std::vector<Cue>().swap(state.cues);
    std::vector<uint32_t>().swap(state.refused);
    std::vector<std::pair<uint32_t, float>>().swap(state.radii);
    state.failStep.clear();
    // Playing ids start over, so an id kept from before a Reset can match a new sound.
    state.nextId = 1;
    state.frame = 0;
    state.frameMs = kDefaultFrameMs;
    std::vector<Source>().swap(state.sources);
    for (const Media& media : state.media)
        RZResourceDiscardable::FreeData(media.image);
    std::vector<Media>().swap(state.media);
    state.refuseMedia = false;
    std::vector<uint32_t>().swap(state.banks);
}

} // namespace SoundEngineRecorder

namespace SoundEngineRecorder {

namespace {

// The audio-input source keeps the callbacks; the engine's call is traced.
void SetAudioInputCallbacksEntry(ADSoundEngine::AudioInputExecuteCallback execute,
                                 ADSoundEngine::AudioInputFormatCallback format,
                                 ADSoundEngine::AudioInputGainCallback gain)
{
    // A null execute callback is the request to forget the callbacks; it is passed on but leaves
    // no trace line.
    if (execute != nullptr)
        SetAudioInputCallbacks();
    AudioInputPluginRecorder::SetAudioInputCallbacks(execute, format, gain);
}

} // namespace

const ADSoundEngine::EntryPoints& EntryPoints()
{
    // The entries are matched by position, so their order has to follow the struct's declaration.
    // Several share one signature, such as Term and MusicEngineTerm, and the compiler would accept
    // those two swapped. Being a local static, the table is ready even when it is installed during
    // the program's static construction.
    static const ADSoundEngine::EntryPoints sEntryPoints = {
        &MemoryMgrInit,
        &MemoryMgrTerm,
        &StreamMgrCreate,
        &StreamMgrDestroy,
        &StreamMgrRecorder::GetDefaultDeviceSettings,
        &StreamMgrRecorder::CreateDevice,
        &StreamMgrRecorder::DestroyDevice,
        &StreamMgrRecorder::SetFileLocationResolver,
        &StreamMgrRecorder::GetFileLocationResolver,
        &Init,
        &Term,
        &MusicEngineInit,
        &MusicEngineTerm,
        &RegisterPlugin,
        &SetAudioInputCallbacksEntry,
        &GetSourcePlayPosition,
        &GESndLoadSingleMedia,
        &GESndReleaseSingleMedia,
        &LoadBank,
        &UnloadBank,
        &RegisterGameObj,
        &UnregisterGameObj,
        &PostEvent,
        &ExecuteActionOnEvent,
        &StopAll,
        &SetRTPCValue,
        &SetSwitch,
        &SetState,
        &SetPosition,
        &SetListenerPosition,
        &SetActiveListeners,
        &SetObjectObstructionAndOcclusion,
        &RenderAudio,
        &GetMaxRadius,
    };
    return sEntryPoints;
}

} // namespace SoundEngineRecorder
