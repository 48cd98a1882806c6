/*
 * Simulates a sound engine in memory: posted events become sounds that age one step per audio
 * frame, fire the cues scripted for their event and leave once ended or stopped, while control
 * calls leave lines in a trace. RenderAudio drives this, handing a frame to the audio thread Init
 * starts, or running it on the caller when there is none. Banks, single media and play positions
 * are separate tables in the same static State. State and the thread's counters have a lock each,
 * never held together. An object must be registered, and an event's cues scripted, before the
 * event is posted.
 */
#include "Engine/Audio2/SESoundEngineStandIn.h"

#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Resources/RZResourceDiscardable.h"

namespace SESoundEngineStandIn {

namespace {

struct Source {
    SePlayingID id = 0;
    SeTimeMs extrapolated = 0;
    SeTimeMs exact = 0;
    // Extrapolated asks that still have to fail; each failing ask takes one off.
    unsigned int failures = 0;
    unsigned int asks = 0;
};

// Owns its image from the moment it is accepted: release or Reset frees it through
// RZResourceDiscardable.
struct Media {
    uint32_t nameCRC = 0;
    unsigned char* image = nullptr;
};

// Something due at a given age of a sound. State holds the scripted ones by event, and PostEvent
// copies the matching ones into each new sound, which then uses up its own copies.
struct Cue {
    uint32_t eventId = 0;
    SeCallbackType type = SE_EndOfEvent;
    // Compared with the sound's age, which is already 1 in its first audio frame, so 1 is the
    // earliest frame that can match.
    unsigned frame = 0;
    std::string label;
    float milliseconds = 0.0f;
};

struct Playing {
    SePlayingID id = 0;
    uint32_t eventId = 0;
    SeGameObjectID object = 0;
    // Mask of SeCallbackType bits; an end, marker or duration whose bit is not set still happens
    // but makes no callback.
    uint32_t flags = 0;
    SeCallbackFunc callback = nullptr;
    void* cookie = nullptr;
    // Frames played (paused frames do not count) and the cues still due.
    unsigned age = 0;
    std::vector<Cue> cues;
    bool paused = false;
    // Frames left before a stop ends the sound; -1 while none is asked.
    int stopIn = -1;
};

// A callback to make once the lock is released.
struct Call {
    SeCallbackFunc callback = nullptr;
    SeCallbackType type = SE_EndOfEvent;
    SeCallbackInfo info;
    // The call's own copy of the text, because the sound and its cue may be erased before the
    // callback is made.
    std::string label;
};

constexpr float kDefaultFrameMs = 1000.0f / 30.0f;
// The trace starts over when it holds this many lines.
constexpr size_t kTraceLimit = 4096;

struct State {
    BUCriticalSection lock; // everything below but the audio thread's hand-over
    std::vector<Source> sources;
    std::vector<Media> media;
    bool refuseMedia = false;
    std::vector<uint32_t> banks;
    std::vector<std::string> trace;
    std::vector<uint32_t> registered;
    std::vector<Playing> playing;
    // Scripts by event, kept until Reset; the cues that run down are the copies in each Playing.
    std::vector<Cue> cues;
    std::vector<uint32_t> refused;
    // Event id and radius in the order set; a later entry for the same event overrides an earlier
    // one when read.
    std::vector<std::pair<uint32_t, float>> radii;
    std::string failStep;
    SePlayingID nextId = 1;
    unsigned frame = 0;
    float frameMs = kDefaultFrameMs;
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

// The caller must hold the state's lock. Each line starts with the frame number, so in frame 12
// the prefix "f12 " takes 4 of the 256 bytes; text that does not fit is cut off.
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
    // The name must match exactly, as in "Init" or "StreamMgr::Create". The step is traced even
    // when it fails, and clearing the name lets the next try succeed. Callers that drop the
    // result, such as Term, still use the failure up.
    if (state.failStep == name) {
        state.failStep.clear();
        return kResultNoPosition;
    }
    return kResultSuccess;
}

// Copies what the callback needs while the sound still exists. The label pointer is left for
// RunFrameAndCall, since a pointer set here would go stale when the call is copied.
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

// One audio frame: stops run down, unpaused sounds age and reach their
// cues; ended sounds leave. The callbacks are collected for the caller.
void RunFrame(State& state, std::vector<Call>& calls)
{
    // No increment in the loop header: the body either steps on or takes the iterator that erase
    // returns, so the sound after an erased one is not skipped.
    for (auto it = state.playing.begin(); it != state.playing.end();) {
        Playing& sound = *it;
        bool ended = false;
        // A stop runs down even while the sound is paused, and from then on the sound neither ages
        // nor reaches cues. With stopIn at 2 this frame leaves 1 and the next one ends the sound;
        // 0 and 1 both end it in this frame.
        if (sound.stopIn >= 0) {
            ended = sound.stopIn <= 1;
            --sound.stopIn;
        } else if (!sound.paused) {
            ++sound.age;
            // Cues of the same frame run in the order they were scripted. An end stops the loop,
            // so a marker scripted before it is still reported and one scripted after it is not.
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
                cue = sound.cues.erase(cue);
            }
        }
        if (!ended) {
            ++it;
            continue;
        }
        // The end is traced and its call built before the erase, which invalidates the reference
        // to the sound. Being added last, it also follows the sound's other callbacks of this
        // frame.
        Trace(state, "~End playing=%u", sound.id);
        if ((sound.flags & SE_EndOfEvent) != 0)
            calls.push_back(MakeCall(sound, SE_EndOfEvent));
        it = state.playing.erase(it);
    }
}

// Runs one frame under the lock and makes its callbacks after releasing it, so other threads can
// use the engine while a callback runs. A callback on the audio thread must not call RenderAudio,
// which would wait for the very frame that callback belongs to.
void RunFrameAndCall()
{
    std::vector<Call> calls;
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        RunFrame(state, calls);
    }
    for (Call& call : calls) {
        if (call.callback == nullptr)
            continue;
        // The pointer is taken only now, when the vector no longer grows and the string stays put.
        // It belongs to the local call, so a callback that needs the label later must copy it.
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
            // Sleeps until the counters differ or a stop is asked. The stop is looked at first, so
            // frames requested but not begun are dropped.
            thread.wake.wait(guard, [&] { return thread.stop || thread.requested != thread.done; });
            if (thread.stop)
                return;
        }
        // Runs without the thread's lock, so RenderAudio can still raise the request count and
        // StopAudioThread can still set its flag meanwhile.
        RunFrameAndCall();
        {
            std::lock_guard<std::mutex> guard(thread.lock);
            // Counted only after the callbacks have returned; this is what lets RenderAudio
            // promise that they are finished.
            ++thread.done;
        }
        // The thread and the renderers waiting on it share one condition variable, so waking a
        // single waiter could pick the wrong one.
        thread.wake.notify_all();
    }
}

// Does nothing when the thread already runs. The counters start equal so that the new thread
// sleeps until the first request; it cannot read them before this lock is released.
void StartAudioThread()
{
    AudioThread& thread = Thread();
    std::lock_guard<std::mutex> guard(thread.lock);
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
    // Joined outside the lock, because the thread needs that lock to count its current frame and
    // to see the stop flag. A frame already begun is finished, callbacks included, before this
    // returns.
    thread.thread.join();
}

// The first live sound matching the event and object (any instance when
// the playing id is 0), or every one when all is set.
template <class Fn>
void ForSounds(State& state, uint32_t eventId, SeGameObjectID object, SePlayingID id, Fn fn)
{
    for (Playing& sound : state.playing) {
        // A nonzero playing id decides alone, and event and object are then ignored. With 0, every
        // sound of that event on that object is reached. The function given must not add or remove
        // sounds, as the loop is walking the vector.
        if (id != 0 ? sound.id == id : (sound.eventId == eventId && sound.object == object))
            fn(sound);
    }
}

// The pointer leads into the vector, so it holds only under the lock and until a source is added
// or the table is reset.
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
    // The exact position neither counts as an ask nor uses up a failure.
    if (!extrapolate) {
        *position = source->exact;
        return kResultSuccess;
    }
    // Failed asks count too: with 2 failures set, the first two asks return kResultNoPosition, the
    // third writes the position, and GetExtrapolatedAsks then gives 3.
    ++source->asks;
    if (source->failures != 0) {
        --source->failures;
        return kResultNoPosition;
    }
    *position = source->extrapolated;
    return kResultSuccess;
}

void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr) {
        state.sources.push_back(Source{id});
        source = &state.sources.back();
    }
    // Setting a known id again replaces its positions and failures but keeps its count of asks.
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

int GESndLoadSingleMedia(uint32_t, uint32_t, uint32_t nameCRC, unsigned char* image, uint32_t, bool, bool, bool)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // A refused image is not recorded, so it remains the caller's to free.
    if (state.refuseMedia)
        return kResultMediaRefused;
    // Names are not checked for duplicates. A name loaded twice is held twice, lookups find the
    // older image, and each release frees one, oldest first.
    state.media.push_back(Media{nameCRC, image});
    return kResultSuccess;
}

void GESndReleaseSingleMedia(uint32_t nameCRC)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (auto it = state.media.begin(); it != state.media.end(); ++it) {
        if (it->nameCRC == nameCRC) {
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
    // At least 16 bytes are needed, since the id fills bytes 12 to 15. On this error bankId is
    // left untouched.
    if (image == nullptr || size < kBankIdEnd || std::memcmp(image, "BKHD", 4) != 0)
        return kResultInvalidFile;
    // The id is stored lowest byte first: bytes 78 56 34 12 give 0x12345678. It is written before
    // the search for duplicates, so the caller also gets it with kResultBankAlreadyLoaded.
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
    // The trace is wiped as well, so a test that wants the shutdown steps has to take it before
    // this call.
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
    // A failed Init starts no thread; RenderAudio then runs its frames on the calling thread.
    if (result == kResultSuccess)
        StartAudioThread();
    return result;
}

void Term()
{
    // The thread is stopped first, so no callback comes from it once the step is traced. Sounds,
    // banks and media stay until Reset.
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
    // One name is held at a time, so a second call replaces a step that has not failed yet. The
    // name must not be null.
    state.failStep = step;
}

int RegisterGameObj(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "RegisterGameObj obj=0x%X", object);
    // Stored once however often it is registered, so a single unregister removes it.
    if (!Contains(state.registered, object))
        state.registered.push_back(object);
    return kResultSuccess;
}

int UnregisterGameObj(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "UnregisterGameObj obj=0x%X", object);
    // Sounds already playing on the object go on; only later posts are turned down. An unknown
    // object still gives success.
    for (auto it = state.registered.begin(); it != state.registered.end();) {
        if (object == kAllGameObjects || *it == object)
            it = state.registered.erase(it);
        else
            ++it;
    }
    return kResultSuccess;
}

SePlayingID PostEvent(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                      void* cookie)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // A refused event or unregistered object leaves its trace line but uses up no playing id, so
    // the ids of accepted posts stay consecutive.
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
    // The cues are copied now, so scripts added later do not reach this sound. With no end cue it
    // plays until it is stopped.
    for (const Cue& cue : state.cues) {
        if (cue.eventId == eventId)
            sound.cues.push_back(cue);
    }
    Trace(state, "PostEvent ev=0x%08X obj=0x%X flags=0x%X -> %u", eventId, object, callbackFlags, sound.id);
    state.playing.push_back(sound);
    return sound.id;
}

int ExecuteActionOnEvent(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                         SePlayingID playingId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "ExecuteActionOnEvent ev=0x%08X action=%u obj=0x%X fade=%d curve=%u playing=%u", eventId, action,
          object, fadeMs, curve, playingId);
    // A fade is rounded up to whole frames: at the default 33.3 ms per frame, 50 ms is 1.5 frames
    // and becomes 2, so the sound ends in the second frame from now.
    const int fadeFrames = fadeMs > 0 ? int(std::ceil(float(fadeMs) / state.frameMs)) : 0;
    // Break ends a sound in the next frame, like a stop without a fade. Resume does not take back
    // a stop, and any other action is only traced.
    ForSounds(state, eventId, object, playingId, [&](Playing& sound) {
        if (action == kActionStop)
            sound.stopIn = fadeFrames;
        else if (action == kActionBreak)
            sound.stopIn = 0;
        else if (action == kActionPause)
            sound.paused = true;
        else if (action == kActionResume)
            sound.paused = false;
    });
    return kResultSuccess;
}

int StopAll(SeGameObjectID object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "StopAll obj=0x%X", object);
    for (Playing& sound : state.playing) {
        // The sound is only marked here. The next frame removes it and reports its end, and until
        // then GetPlayingCount still includes it.
        if (object == kAllGameObjects || sound.object == object)
            sound.stopIn = 0;
    }
    return kResultSuccess;
}

// Like the other setters down to SetObjectObstructionAndOcclusion, this leaves only a trace line:
// the value is not kept, the object need not be registered, and the result is success.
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

int SetPosition(SeGameObjectID object, const SeVector& position, const SeVector& orientation, uint32_t listeners)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetPosition obj=0x%X pos=(%.2f %.2f %.2f) ori=(%.2f %.2f %.2f) listeners=0x%X", object, position.x,
          position.y, position.z, orientation.x, orientation.y, orientation.z, listeners);
    return kResultSuccess;
}

int SetListenerPosition(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Trace(state, "SetListenerPosition %u pos=(%.2f %.2f %.2f) front=(%.2f %.2f %.2f) top=(%.2f %.2f %.2f)", index,
          position.x, position.y, position.z, front.x, front.y, front.z, top.x, top.y, top.z);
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
    return kResultSuccess;
}

// The frame's number advances once its callbacks have been made.
void RenderAudio()
{
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        // The lock is released before the wait below, because the audio thread needs it to run the
        // frame.
        Trace(state, "RenderAudio");
    }
    AudioThread& thread = Thread();
    {
        std::unique_lock<std::mutex> guard(thread.lock);
        if (thread.running) {
            // Waits for its own frame: if requested goes from 4 to 5, it returns once done is 5.
            // It also wakes when the thread is being stopped, since a dropped frame would never be
            // counted.
            const unsigned wanted = ++thread.requested;
            thread.wake.notify_all();
            thread.wake.wait(guard, [&] { return thread.done == wanted || !thread.running; });
        } else {
            // Callbacks run on this thread here and may start or stop the audio thread, which
            // takes this same non-recursive mutex.
            guard.unlock();
            RunFrameAndCall();
        }
    }
    State& state = Get();
    BUScopedLock guard(state.lock);
    ++state.frame;
}

std::vector<SeRadius> GetMaxRadius()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<SeRadius> answer;
    for (const Playing& sound : state.playing) {
        float radius = 0.0f;
        // The search runs to the end so that the last radius set for the event wins; an event with
        // none counts as 0.
        for (const auto& [eventId, value] : state.radii) {
            if (eventId == sound.eventId)
                radius = value;
        }
        // One entry per object, holding its largest radius: sounds of 10 and 25 on one object give
        // a single 25.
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

void SetEventRadius(uint32_t eventId, float radius)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // Read when GetMaxRadius is called, so unlike a cue it also applies to sounds already playing.
    state.radii.emplace_back(eventId, radius);
}

// The frames are counted from the post and leave out paused ones; 1 ends the sound in its first
// audio frame.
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
    // The label is copied and must not be null. It is reported only for sounds posted with the
    // SE_Marker flag.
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
    // Used only to turn fade times into frames; stops already under way keep their count. It must
    // be above zero, as fades are divided by it.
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

void Reset()
{
    // Must come before the lock is taken: the thread's current frame may need that lock, and
    // joining while holding it would never finish.
    StopAudioThread();
    State& state = Get();
    BUScopedLock guard(state.lock);
    // Swapping with an empty vector gives the storage back, where clear would keep the capacity.
    std::vector<std::string>().swap(state.trace);
    std::vector<uint32_t>().swap(state.registered);
    // Sounds still playing are dropped without an end callback.
    std::vector<Playing>().swap(state.playing);
    std::vector<Cue>().swap(state.cues);
    std::vector<uint32_t>().swap(state.refused);
    std::vector<std::pair<uint32_t, float>>().swap(state.radii);
    state.failStep.clear();
    state.nextId = 1;
    state.frame = 0;
    state.frameMs = kDefaultFrameMs;
    std::vector<Source>().swap(state.sources);
    // The images are freed while the table still lists them, as it holds the only pointers kept
    // here.
    for (const Media& media : state.media)
        RZResourceDiscardable::FreeData(media.image);
    std::vector<Media>().swap(state.media);
    state.refuseMedia = false;
    std::vector<uint32_t>().swap(state.banks);
}

} // namespace SESoundEngineStandIn
