// See AudioInputPluginRecorder.h.
#include "support/audio/AudioInputPluginRecorder.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace AudioInputPluginRecorder {

namespace {

// What the recorder keeps for one playing id, from StartSource until it is started again or Reset.
struct Source {
    SeAudioFormat format;
    uint16_t frames = 0;
    // Samples channel after channel, as the execute callback fills them; output holds the same
    // samples interleaved.
    std::vector<int16_t> planes;
    std::vector<int16_t> output;
    uint8_t lastState = 0;
    bool playing = true;
    float gain = 1.0f;
};

struct State {
    // Guards everything below; the audio thread leaves it around each callback.
    std::mutex lock;
    // Serves both directions: RunFrames announces work and the audio thread announces progress, so
    // each waiter tests its own condition.
    std::condition_variable changed;
    ExecuteCallback execute = nullptr;
    FormatCallback format = nullptr;
    GainCallback gain = nullptr;
    std::map<uint32_t, Source> sources;
    std::thread thread;
    bool running = false;
    bool stop = false;
    // Running totals, equal when the thread is idle. With both at 5, RunFrames(3) raises requested
    // to 8 and waits until done is 8.
    unsigned long long requested = 0;
    unsigned long long done = 0;
};

State& Get()
{
    static State state;
    return state;
}

// One audio frame of one source, outside the lock.
void PlayFrame(uint32_t id, Source& source, ExecuteCallback execute, GainCallback gain)
{
    SeAudioBuffer buffer;
    buffer.uChannelMask = source.format.uChannelMask;
    buffer.uMaxFrames = source.frames;
    // Zeroed for each audio frame, so samples the callback leaves alone read as silence, not as
    // the previous frame. Two channels of 256 frames give 512 samples.
    source.planes.assign(size_t(buffer.NumChannels()) * source.frames, 0);
    buffer.pData = source.planes.data();
    buffer.eState = kDataReady;
    execute(id, &buffer);
    source.lastState = buffer.eState;
    // The last buffer of a source may still carry frames.
    const bool known = buffer.eState == kDataReady || buffer.eState == kNoDataReady || buffer.eState == kNoMoreData;
    // On kNoMoreData the source stops, yet the frames of this buffer are still recorded below. An
    // unknown state stops it and records nothing.
    source.playing = buffer.eState == kDataReady || buffer.eState == kNoDataReady;
    if (!known)
        return;
    if (gain != nullptr)
        source.gain = gain(id);
    const uint32_t channels = buffer.NumChannels();
    // Bounded by both counts, so a callback reporting more valid frames than the buffer holds
    // can't cause a read past it. With 4 frames per channel, frame 2 of channel 1 is read from
    // index 6.
    for (uint32_t frame = 0; frame < buffer.uValidFrames && frame < buffer.uMaxFrames; ++frame) {
        for (uint32_t channel = 0; channel < channels; ++channel)
            source.output.push_back(source.planes[size_t(channel) * source.frames + frame]);
    }
}

// Holds the lock except while a source plays. Stop is tested before the counts, so frames still
// pending at a Reset are dropped.
void AudioThreadMain()
{
    State& state = Get();
    std::unique_lock<std::mutex> guard(state.lock);
    for (;;) {
        state.changed.wait(guard, [&] { return state.stop || state.requested != state.done; });
        if (state.stop)
            return;
        // Copied once per audio frame, so callbacks changed while sources play take effect from
        // the next frame.
        const ExecuteCallback execute = state.execute;
        const GainCallback gain = state.gain;
        for (auto& [id, source] : state.sources) {
            if (!source.playing || execute == nullptr)
                continue;
            // The map's nodes stay put; only this thread plays them.
            Source& playing = source;
            const uint32_t playingId = id;
            guard.unlock();
            PlayFrame(playingId, playing, execute, gain);
            // Taken again before the loop steps on, because StartSource may insert into the map
            // meanwhile.
            guard.lock();
        }
        // Counted even when no source played, otherwise RunFrames would wait forever.
        ++state.done;
        state.changed.notify_all();
    }
}

} // namespace

// Execute and format go together: both null clears all three callbacks, just one null leaves the
// earlier set in place. Gain may be null, and sources then keep the gain they have.
void SetAudioInputCallbacks(ExecuteCallback execute, FormatCallback format, GainCallback gain)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    if (execute == nullptr && format == nullptr) {
        state.execute = nullptr;
        state.format = nullptr;
        state.gain = nullptr;
        return;
    }
    if (execute == nullptr || format == nullptr)
        return;
    state.execute = execute;
    state.format = format;
    state.gain = gain;
}

bool HasCallbacks()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.execute != nullptr;
}

void StartSource(uint32_t playingId, const SeAudioFormat& format, uint16_t framesPerAudioFrame)
{
    State& state = Get();
    FormatCallback formatCallback = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        formatCallback = state.format;
    }
    // Built outside the lock, so the format callback may change the format and call back into the
    // recorder without deadlock. Storing it under an id already in use discards that source's
    // output and state.
    Source source;
    source.format = format;
    source.frames = framesPerAudioFrame;
    if (formatCallback != nullptr)
        formatCallback(playingId, source.format);
    std::lock_guard<std::mutex> guard(state.lock);
    state.sources[playingId] = std::move(source);
}

// Starts the audio thread on first use and blocks until every requested frame is done. Calling it
// from an execute or gain callback would hang, since the audio thread would wait for itself.
void RunFrames(unsigned frames)
{
    State& state = Get();
    std::unique_lock<std::mutex> guard(state.lock);
    if (!state.running) {
        state.stop = false;
        state.running = true;
        state.thread = std::thread(AudioThreadMain);
    }
    state.requested += frames;
    state.changed.notify_all();
    state.changed.wait(guard, [&] { return state.done == state.requested; });
}

SeAudioFormat GetSourceFormat(uint32_t playingId)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.sources.find(playingId);
    return found != state.sources.end() ? found->second.format : SeAudioFormat{};
}

std::vector<int16_t> TakeOutput(uint32_t playingId)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.sources.find(playingId);
    if (found == state.sources.end())
        return {};
    std::vector<int16_t> taken;
    // Leaves the source's output empty, so the next call returns only what was recorded after this
    // one.
    taken.swap(found->second.output);
    return taken;
}

// Gives 0 for an unknown id and also for a source that has not played yet.
uint8_t GetLastState(uint32_t playingId)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.sources.find(playingId);
    return found != state.sources.end() ? found->second.lastState : 0;
}

bool IsPlaying(uint32_t playingId)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.sources.find(playingId);
    return found != state.sources.end() && found->second.playing;
}

// An unknown id gives 0, while a source whose gain was never asked for gives 1.
float GetSourceGain(uint32_t playingId)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.sources.find(playingId);
    return found != state.sources.end() ? found->second.gain : 0.0f;
}

void Reset()
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.stop = true;
        state.changed.notify_all();
    }
    // Joined without the lock, which the thread needs in order to wake and see the stop flag.
    if (state.thread.joinable())
        state.thread.join();
    std::lock_guard<std::mutex> guard(state.lock);
    state.running = false;
    state.stop = false;
    state.requested = state.done = 0;
    // Only after the join, as the audio thread may be using a source with the lock released.
    state.sources.clear();
    state.execute = nullptr;
    state.format = nullptr;
    state.gain = nullptr;
}

} // namespace AudioInputPluginRecorder
