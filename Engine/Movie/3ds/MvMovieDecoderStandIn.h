// Stand-in: the movie decoder until movie decoding lands. It decodes
// nothing. A decoder made while an observer is set is handed to it and
// played by script (tests set its public fields). Otherwise it stands for
// a black placeholder of the host's placeholder length when the movie file
// is on the card or the movie comes from a resource, and fails when the
// file is missing.
#pragma once

#include <atomic>
#include <cstdint>

class GRTexture;
class MvMovieSound;
class RZBinaryData;

class MvMovieDecoder {
public:
    static constexpr uint32_t kFlagStreamsKnown = 0x10;
    static constexpr uint32_t kFlagAudioStarted = 0x20;
    static constexpr uint32_t kFlagStopRequested = 0x1000;
    static constexpr uint32_t kFlagFinished = 0x8000;
    static constexpr uint32_t kPathSize = 260;

    using Observer = void (*)(MvMovieDecoder* decoder, void* cookie);

    // Every decoder constructed from now on is handed to the observer; null
    // removes it.
    static void SetObserver(Observer observer, void* cookie);
    // Called on the decoding thread at the end of every pass.
    static void SetPassHook(Observer hook, void* cookie);

    static void StaticInit();
    static void StaticTerminate();

    MvMovieDecoder(const char* path, bool loop, RZBinaryData* resource);
    ~MvMovieDecoder() = default;
    MvMovieDecoder(const MvMovieDecoder&) = delete;
    MvMovieDecoder& operator=(const MvMovieDecoder&) = delete;

    // The movie could not be opened or decoded: its start fails.
    bool HasFailed() const { return mbFailed; }
    // One decoding pass (decoding thread); true when it made progress.
    bool ExecuteDecoding(MvMovieSound* background, MvMovieSound* soundtrack);
    bool IsAllBuffersFilled() const { return mbBuffered; }
    bool IsFirstFrameReady() const { return mbFirstFrameReady; }
    bool IsFinished() const { return (muiFlags.load() & kFlagFinished) != 0; }
    // The picture to show at time (seconds) of loop, or null.
    void* GetVideoFrame(uint32_t loop, float time);
    uint64_t GetDurationUs() const { return muiDurationUs; }
    uint32_t GetAudioStreamCount() const { return muiAudioStreamCount; }
    uint32_t GetAudioChannelCount(uint32_t) const { return muiChannels; }
    uint32_t GetAudioSampleRate(uint32_t) const { return muiSampleRate; }
    void InitMovieAudio(uint32_t index);
    // The movie sound's data callback: the decoder is the cookie.
    static bool GetAudioData(void* cookie, uint32_t index, unsigned char*& buffer, uint32_t& capacity,
                             uint32_t& size);
    void SetAudioStarted() { muiFlags.fetch_or(kFlagAudioStarted); }
    GRTexture* CreateMovieTexture();
    uint32_t GetPictureWidth() const { return muiPictureWidth; }
    uint32_t GetPictureHeight() const { return muiPictureHeight; }
    void Stop() { muiFlags.fetch_or(kFlagStopRequested); }
    void EnterHomeMenu() { ++muiHomeMenuEntries; }

    const char* GetPath() const { return mszPath; }
    bool IsLooping() const { return mbLoop; }
    RZBinaryData* GetResource() const { return mpResource; }

    // Scripted by tests; flags and counters are shared with the decoding thread.
    std::atomic<bool> mbFailed{false};
    std::atomic<bool> mbBuffered{false};
    std::atomic<bool> mbFirstFrameReady{false};
    std::atomic<bool> mbProgress{false};
    std::atomic<uint32_t> muiFlags{0};
    std::atomic<uint32_t> muiPasses{0};
    std::atomic<uint32_t> muiHomeMenuEntries{0};
    uint64_t muiDurationUs = 0;
    uint32_t muiAudioStreamCount = 0;
    uint32_t muiChannels = 2;
    uint32_t muiSampleRate = 32000;
    uint32_t muiPictureWidth = 400;
    uint32_t muiPictureHeight = 240;
    uint32_t muiAudioInitMask = 0;
    // Returned by GetVideoFrame; the last request is kept.
    void* mpFrame = nullptr;
    uint32_t muiAskedLoop = 0;
    float mfAskedTime = -1.0f;

private:
    void InitPlaceholder();

    char mszPath[kPathSize] = {};
    bool mbLoop;
    RZBinaryData* mpResource;
};
