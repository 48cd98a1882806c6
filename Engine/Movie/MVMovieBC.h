// Portable part of a movie: the requested and active parameters, the path,
// the flag word shared by every thread that asks something of the movie,
// the times and the message target.
#pragma once

#include <cstddef>

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Movie/MovieHandle.h"
#include "Engine/Movie/MovieParams.h"
#include "Engine/Resources/ResourceHandle.h"

class GRTexture;
class MvMovieSound;
class RZResource;

class MVMovieBC {
public:
    // The name with the movie extension when it has none, cut to the buffer.
    static void AppendExtension(char* out, size_t outSize, const char* name);
    // Flag word: requests are set by any thread, states by the main thread.
    static constexpr uint32_t kFlagLoop = 0x1;
    static constexpr uint32_t kFlagPlayRequested = 0x10;
    static constexpr uint32_t kFlagStopRequested = 0x20;
    static constexpr uint32_t kFlagPauseRequested = 0x40;
    static constexpr uint32_t kFlagUnpauseRequested = 0x80;
    static constexpr uint32_t kFlagPrepared = 0x100;
    static constexpr uint32_t kFlagDecoding = 0x200;
    static constexpr uint32_t kFlagStarting = 0x400;
    static constexpr uint32_t kFlagPlaying = 0x800;
    static constexpr uint32_t kFlagStopping = 0x1000;
    static constexpr uint32_t kFlagPaused = 0x2000;
    static constexpr uint32_t kFlagPausedToo = 0x4000;
    static constexpr uint32_t kFlagReadySent = 0x8000;
    static constexpr uint32_t kFlagStartMessagePending = 0x10000;
    static constexpr uint32_t kFlagEnding = 0x100000;
    static constexpr uint32_t kFlagClearedOnUnpause = 0x2000000;
    static constexpr uint32_t kFlagReleaseRequested = 0x80000000u;
    static constexpr uint32_t kFlagsPaused = kFlagPaused | kFlagPausedToo;
    static constexpr uint32_t kFlagsActive = kFlagStarting | kFlagPlaying;
    static constexpr uint32_t kFlagsDecoded = kFlagDecoding | kFlagStarting | kFlagPlaying;

    // Messages to the requester; the payload is the movie handle.
    static constexpr uint32_t kMsgEnded = 14;
    static constexpr uint32_t kMsgStarted = 87;
    static constexpr uint32_t kMsgReady = 114;
    static constexpr uint32_t kMsgFailed = 115;

    static constexpr uint32_t kPathSize = 260;

    explicit MVMovieBC(MovieHandle handle);
    virtual ~MVMovieBC();
    MVMovieBC(const MVMovieBC&) = delete;
    MVMovieBC& operator=(const MVMovieBC&) = delete;

    // Plays the named movie of the card, replacing the current one.
    bool Play(const MovieParams& params);
    // Plays it once told by PlayPrepared; message 114 says it is ready.
    void Prepare(const MovieParams& params);
    void PlayPrepared() { ClearFlags(kFlagPrepared); }
    // Plays a movie held by a binary-data resource.
    bool PlayFromResource(ResourceHandle resource, const MovieParams& params);
    void Stop() { SetFlags(kFlagStopRequested); }
    // Stops without telling anyone.
    void Cancel();
    void GLPause() { SetFlags(kFlagPauseRequested); }
    void GLUnPause() { SetFlags(kFlagUnpauseRequested); }
    // Volumes are set by the event data on this platform.
    void SetBackgroundAPIVolume(float) {}
    void SetSoundtrackAPIVolume(float) {}

    float GetMovieTime() const { return mfMovieTime; }
    float GetMovieDuration() const { return mfDuration; }
    float GetAudioMovieDuration() const { return 0.0f; }
    bool IsPlaying() const { return (GetFlags() & kFlagPlaying) != 0; }
    uint32_t GetFlags() const { return muiFlags.load(); }
    void SetFlags(uint32_t bits) { muiFlags.fetch_or(bits); }
    void ClearFlags(uint32_t bits) { muiFlags.fetch_and(~bits); }
    MovieHandle GetHandle() const { return muiHandle; }
    uint32_t GetLoopCount() const { return muiLoopCount; }
    GameObjHandle GetMessageTarget() const { return mhMessageTarget; }
    const char* GetPathInUse() const { return mszPathInUse; }

    // Copies src into dst with the requester resolved to a live object
    // (else none) and emitter lists of its own.
    static void CopyCommonMovieParams(MovieParams& dst, const MovieParams& src);
    static void FreeEmitterLists(MovieParams& params);

protected:
    void SendMessageToTarget(uint32_t id) const;
    void PostStartMessage() const;
    // The path and the parameters a new movie starts from.
    void TakeRequest();

    std::atomic<uint32_t> muiFlags{0};
    char mszPath[kPathSize] = {};
    char mszPathInUse[kPathSize] = {};
    MovieParams mRequestedParams;
    MovieParams mActiveParams;
    ResourceHandle mhRequestedResource = MovieParams::kNone;
    ResourceHandle mhActiveResource = MovieParams::kNone;
    MvMovieSound* mpBackgroundSound = nullptr;
    MvMovieSound* mpSoundtrackSound = nullptr;
    RZResource* mpTextureResource = nullptr;
    GRTexture* mpMovieTexture = nullptr;
    GRTexture* mpTargetTexture = nullptr;
    bool mbUnscaledTime = false;
    uint32_t muiEndFrame = 0;
    float mfLastAudioTime = 0.0f;
    float mfMovieTime = 0.0f;
    float mfDuration = 0.0f;
    uint32_t muiLoopCount = 0;
    GameObjHandle mhMessageTarget = MovieParams::kNone;
    // Set by the main thread every frame while playing; the decoding thread
    // stores whether its last pass made progress.
    std::atomic<uint8_t> mucFramePending{0};
    MovieHandle muiHandle;
    // Guards the parameters and the path; taken before mDecoderLock
    // (BULockOrder.h).
    BUCriticalSection mLock{BU_LOCK_RANK_MOVIE};

private:
    void Request(const MovieParams& params, const char* path, ResourceHandle resource);
    void BuildPath(const char* name);
};
