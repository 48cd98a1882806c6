// Platform part of a movie: its decoder, its sounds, the textures and the
// quad the renderer draws it with, and the decoder lock that serialises
// decoding with freeing and with the HOME menu.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Movie/MVMovieBC.h"

class MvMovieDecoder;
class RZBinaryData;

class MVMovieImp : public MVMovieBC {
public:
    // Frames without audio progress before the clock is pushed on.
    static constexpr uint32_t kStallFrames = 10;
    static constexpr float kStallJump = 0.5f;

    explicit MVMovieImp(MovieHandle handle);
    ~MVMovieImp() override;

    static void StaticInit();
    static void StaticTerminate();

    // Decoding thread, under the slot lock: one decoding pass; true when it
    // made progress.
    bool ExecuteDecoding();
    // Display flip, before the vertical sync: gives the decoding thread up
    // to 1/33 s minus the frame time to deliver the pending picture. False
    // without a playing decoder.
    bool MoviePreVSync(float frameTime);
    // The HOME menu: the decoder lock is kept while it shows.
    void EnterHomeMenu();
    void LeaveHomeMenu();

    MvMovieDecoder* GetDecoder() const { return mpDecoder; }
    MvMovieSound* GetBackgroundSound() const { return mpBackgroundSound; }
    MvMovieSound* GetSoundtrackSound() const { return mpSoundtrackSound; }
    GRTexture* GetMovieTexture() const { return mpMovieTexture; }
    GRTexture* GetTargetTexture() const { return mpTargetTexture; }
    void* GetQuadBuf() const { return mpQuadBuf; }
    uint8_t GetDisplayMode() const { return mucDisplayMode; }
    BUCriticalSection& GetDecoderLock() { return mDecoderLock; }

protected:
    // Creates the decoder for the active parameters; false when a resource
    // is missing or the movie cannot be opened.
    bool InitMovie(bool loop);
    // Moves the clock on and returns the picture to show, or null.
    void* UpdatePlaying(float dt);
    // Starts the sound of an audio stream (0: background).
    void InitAudio(uint32_t index);
    // Stops the decoder and both sounds.
    void StopPlayback();
    // Shows a new picture, making the texture and the quad on the first one.
    void ShowFrame(void* frame);
    void FreeResources();

    MvMovieDecoder* mpDecoder = nullptr;
    RZBinaryData* mpBinaryData = nullptr;
    uint8_t mucDisplayMode = 0;
    void* mpQuadBuf = nullptr;
    // Guards the decoder and the movie's sounds; taken after the slot lock
    // and mLock, before the save and file-system locks (BULockOrder.h).
    BUCriticalSection mDecoderLock{BU_LOCK_RANK_MOVIE_DECODER};
    uint32_t muiStallCounter = 0;

private:
    float AdvanceOnAudio(MvMovieSound* sound, float dt);
    float AdvanceOnOwnClock(float dt);
    void ResetClock();

    // Engine frame of the last vertical-sync wait.
    uint32_t muiVSyncFrame = 0xFFFFFFFFu;
};
