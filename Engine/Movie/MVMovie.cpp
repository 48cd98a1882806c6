/*
 * Drives one movie from request to end through a set of flags, advanced once per Update. A request
 * is taken up when no decoder exists; the movie is then starting until its buffers and first frame
 * are ready, then playing until the decoder finishes. Pause and stop requests are flags that
 * Update turns into state at fixed points, so the order of its steps matters. The requester hears
 * of the steps by messages, and the resources are freed a few graphics frames after the end.
 */
#include "Engine/Movie/MVMovie.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Movie/3ds/MvMovieDecoder.h"

namespace {

float GetTimeScale()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetTimeScale() : 1.0f;
}

} // namespace

MVMovie::MVMovie(MovieHandle handle) : MVMovieImp(handle) {}

MVMovie::~MVMovie() = default;

void MVMovie::Update(float dt)
{
    if (mpDecoder == nullptr) {
        if (GetFlags() == kFlagReleaseRequested || !CheckForNewMovie())
            return;
    }
    // Undoes the game's time scale: at scale 0.5 a dt of 0.016 becomes 0.032.
    if (mbUnscaledTime)
        dt /= GetTimeScale();
    const uint32_t flags = GetFlags();
    // A stop asked while starting is not taken here; it stays set until TryStartPlaying handles
    // it.
    if ((flags & kFlagPlaying) && (flags & kFlagStopRequested)) {
        ClearFlags(kFlagStopRequested);
        SetFlags(kFlagStopping);
        StopPlayback();
    }
    if (GetFlags() & kFlagStartMessagePending) {
        ClearFlags(kFlagStartMessagePending);
        PostStartMessage();
    }
    ApplyPauseRequests();
    // A movie that could not be opened fails its start cleanly.
    if ((GetFlags() & kFlagStarting) && mpDecoder->HasFailed()) {
        FailStart();
        return;
    }
    SendReadyMessage();
    const uint32_t now = GetFlags();
    // A stop request overrides the hold, so that a paused or prepared movie can still start and
    // then be stopped. While held, UpdateStarted returns at once because the movie is not playing.
    const bool held = (now & (kFlagsPaused | kFlagPrepared)) != 0 && (now & kFlagStopRequested) == 0;
    if (!(now & kFlagStarting) || held)
        UpdateStarted(dt);
    else
        TryStartPlaying();
}

bool MVMovie::CheckForNewMovie()
{
    if (!(GetFlags() & kFlagPlayRequested))
        return false;
    // Drops the state left by the previous movie, such as playing or stopping, and keeps just the
    // new request and its prepared mark.
    muiFlags.fetch_and(kFlagPlayRequested | kFlagPrepared);
    TakeRequest();
    const bool created = InitMovie((mActiveParams.muiFlags & MovieParams::kFlagLoop) != 0);
    if (created)
        SetFlags(kFlagStarting);
    // Cleared after kFlagStarting is set, so a new movie is marked by one of the two flags
    // throughout.
    ClearFlags(kFlagPlayRequested);
    if (created)
        return true;
    ClearFlags(kFlagPrepared);
    FreeResources();
    SendMessageToTarget(kMsgFailed);
    SendMessageToTarget(kMsgEnded);
    return false;
}

void MVMovie::FailStart()
{
    // A waiting play request is left set. The flags are cleared before the messages go out, so a
    // request made in answer is not undone here.
    ClearFlags(kFlagStarting | kFlagPrepared | kFlagReadySent | kFlagsPaused | kFlagStopRequested);
    FreeResources();
    SendMessageToTarget(kMsgFailed);
    SendMessageToTarget(kMsgEnded);
}

// A pause asked while starting holds the start until an unpause; once
// playing it only marks the movie paused.
void MVMovie::ApplyPauseRequests()
{
    uint32_t flags = GetFlags();
    if (flags & kFlagPauseRequested) {
        // A pause and an unpause that both wait on a movie that is not paused cancel each other.
        if ((flags & kFlagUnpauseRequested) && !(flags & kFlagsPaused)) {
            ClearFlags(kFlagPauseRequested | kFlagUnpauseRequested);
        } else if (flags & kFlagStarting) {
            // The request itself stays set while starting, so the pause is applied again each
            // update until an unpause arrives.
            SetFlags(kFlagPaused);
        } else if (flags & kFlagPlaying) {
            SetFlags(kFlagPaused);
            ClearFlags(kFlagPauseRequested);
        }
    }
    flags = GetFlags();
    if (!(flags & kFlagUnpauseRequested))
        return;
    if (flags & kFlagStarting) {
        ClearFlags(kFlagPaused);
        return;
    }
    ClearFlags(kFlagClearedOnUnpause);
    if (flags & kFlagsPaused)
        ClearFlags(kFlagsPaused | kFlagUnpauseRequested);
}

void MVMovie::SendReadyMessage()
{
    const uint32_t flags = GetFlags();
    if (!(flags & kFlagPrepared) || (flags & (kFlagReadySent | kFlagStopping | kFlagStopRequested)))
        return;
    if (!mpDecoder->IsAllBuffersFilled() || !mpDecoder->IsFirstFrameReady())
        return;
    // Stored before the message, so the target can already read it. 90500000 microseconds give
    // 90.5 seconds.
    mfDuration = static_cast<float>(static_cast<double>(mpDecoder->GetDurationUs()) * 1e-6);
    SetFlags(kFlagReadySent);
    SendMessageToTarget(kMsgReady);
}

void MVMovie::UpdateStarted(float dt)
{
    if (!(GetFlags() & kFlagPlaying))
        return;
    void* frame = UpdatePlaying(dt);
    // True means the resources are gone, so neither the decoder nor the frame may be used after
    // it.
    if (mpDecoder->IsFinished() && UpdateEnd())
        return;
    if (GetFlags() & kFlagStopping)
        return;
    mucFramePending.store(1);
    if (frame != nullptr)
        ShowFrame(frame);
}

bool MVMovie::UpdateEnd()
{
    ClearFlags(kFlagsPaused);
    const uint32_t graphicsFrame = GRFrameCounterStandIn::Get();
    if (!(GetFlags() & kFlagEnding)) {
        SetFlags(kFlagEnding);
        muiEndFrame = graphicsFrame;
        SendMessageToTarget(kMsgEnded);
        return false;
    }
    // The renderer may still draw the last picture for a few frames.
    if (graphicsFrame - muiEndFrame <= kEndFrames)
        return false;
    ClearFlags(kFlagEnding);
    FreeResources();
    return true;
}

void MVMovie::TryStartPlaying()
{
    if (!mpDecoder->IsAllBuffersFilled() || !mpDecoder->IsFirstFrameReady())
        return;
    muiStallCounter = 0;
    const uint32_t streams = mpDecoder->GetAudioStreamCount();
    if (streams > 0) {
        InitAudio(0);
        const uint32_t track = mActiveParams.muiSecondAudioTrack;
        // Track 0 has been started above, so 0 means no second track. With 2 streams, 1 is played
        // and 2 is ignored.
        if (track != 0 && track < streams)
            InitAudio(track);
    }
    mpDecoder->SetAudioStarted();
    mucFramePending.store(1);
    ClearFlags(kFlagStarting | kFlagPrepared | kFlagReadySent);
    SetFlags(kFlagPlaying);
    // A stop asked during the start is carried out from the playing state, so it ends through the
    // same path as any other stop.
    if (GetFlags() & kFlagStopRequested) {
        ClearFlags(kFlagStopRequested | kFlagsPaused);
        SetFlags(kFlagStopping);
        StopPlayback();
    }
    SetFlags(kFlagStartMessagePending);
    // Needed by the subtitle call below as well as by readers of the duration.
    mfDuration = static_cast<float>(static_cast<double>(mpDecoder->GetDurationUs()) * 1e-6);
    if (mActiveParams.mhSubtitleString != MovieParams::kNone && gpHUDTxtMgrPtr != nullptr)
        gpHUDTxtMgrPtr->CheckForSubtitleInMovie(mActiveParams.mhSubtitleString, mActiveParams.muiSubtitleParam,
                                                mfDuration);
}
