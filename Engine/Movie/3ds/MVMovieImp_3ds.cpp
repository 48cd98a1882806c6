/*
 * Runs a movie from opening to release. InitMovie takes the resources and creates the decoder, and
 * InitAudio adds up to two sounds fed by it. ExecuteDecoding does the decoding passes, while
 * UpdatePlaying picks a time from the sound or from its own clock and fetches the picture that
 * ShowFrame puts into the texture. mDecoderLock keeps the decoder and sounds alive during a pass,
 * and FreeResources undoes everything, including a start that failed halfway.
 */
#include "Engine/Movie/3ds/MVMovieImp.h"

#include <cmath>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/3ds/Render/Movie/GRRenderMovie.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Movie/3ds/MvMovieDecoder.h"
#include "Engine/Movie/3ds/MvMovieSound.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"
#include "nn/os.h"

namespace {

// A wait is worth it only after a short frame, and never past 1/33 s.
constexpr float kVSyncFrameLimit = 1.0f / 35.0f;
constexpr float kVSyncWaitLimit = 1.0f / 33.0f;
constexpr auto kVSyncStep = nn::os::TimeSpan::FromMilliSeconds(1);
// Audio and clock times this close count as equal.
constexpr float kSameAudioTime = 1e-4f;

bool IsSoundPlaying(const MvMovieSound* sound)
{
    // A sound that has delivered all its samples no longer counts, so UpdatePlaying turns to the
    // other sound or to its own clock.
    return sound != nullptr && sound->IsExpectingData();
}

uint32_t GetEngineFrame()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

} // namespace

MVMovieImp::MVMovieImp(MovieHandle handle) : MVMovieBC(handle) {}

MVMovieImp::~MVMovieImp()
{
    FreeResources();
}

void MVMovieImp::StaticInit()
{
    MvMovieDecoder::StaticInit();
}

void MVMovieImp::StaticTerminate()
{
    MvMovieDecoder::StaticTerminate();
}

bool MVMovieImp::ExecuteDecoding()
{
    // Held for the whole pass, so FreeResources cannot delete the decoder or a sound while they
    // are in use.
    BUScopedLock lock(mDecoderLock);
    const bool progress = mpDecoder != nullptr && mpDecoder->ExecuteDecoding(mpBackgroundSound, mpSoundtrackSound);
    // Stays 1 while passes make progress; the first pass with nothing to do clears it and ends the
    // wait in MoviePreVSync.
    mucFramePending.store(progress ? 1 : 0);
    return progress;
}

bool MVMovieImp::MoviePreVSync(float frameTime)
{
    if (!(GetFlags() & kFlagPlaying) || mpDecoder == nullptr)
        return false;
    if (mucFramePending.load() == 0)
        return true;
    const uint32_t frame = GetEngineFrame();
    // At most one wait per engine frame, even when called again within it.
    if (frame == muiVSyncFrame)
        return true;
    muiVSyncFrame = frame;
    if (frameTime >= kVSyncFrameLimit)
        return true;
    // A frame time of 0.016 s leaves about 14.3 ms, so up to 14 sleeps of 1 ms. The limit check
    // above keeps the difference positive.
    const int steps = static_cast<int>((kVSyncWaitLimit - frameTime) * 1000.0f);
    for (int step = 0; step < steps && mucFramePending.load() != 0; ++step)
        nn::os::Thread::Sleep(kVSyncStep);
    return true;
}

// While the lock is held, ExecuteDecoding and FreeResources block on it, so each call needs its
// LeaveHomeMenu.
void MVMovieImp::EnterHomeMenu()
{
    // Held across the menu; LeaveHomeMenu leaves it.
    mDecoderLock.Enter();
    if (mpDecoder != nullptr)
        mpDecoder->EnterHomeMenu();
}

void MVMovieImp::LeaveHomeMenu()
{
    // Entered by EnterHomeMenu.
    mDecoderLock.Leave();
}

void MVMovieImp::ResetClock()
{
    mfMovieTime = 0.0f;
    mfLastAudioTime = 0.0f;
    mfDuration = 0.0f;
    muiLoopCount = 0;
    muiStallCounter = 0;
}

namespace {

// A texture resource's discardable data is wanted at this priority while a
// movie plays into it.
constexpr RZResDiscardablePriority_e kTexturePriority = RZ_DISCARDABLE_PRIORITY_HIGH;

// The live resource of the type with one more holder, or null.
RZResource* AcquireResource(ResourceHandle handle, unsigned int type)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource != nullptr && resource->GetType() != type) {
        // Gives back the hold on a resource of the wrong type, so a null result leaves the caller
        // nothing to release.
        resource->Release();
        return nullptr;
    }
    return resource;
}

// A live and loaded texture resource, held and with its discardable data
// wanted; texture is its texture, or while that is not present the texture
// object it refreshes. Null when it cannot be played into.
RZResource* AcquireTexture(ResourceHandle handle, GRTexture*& texture)
{
    texture = nullptr;
    RZResource* resource = AcquireResource(handle, CM_RESOURCE_TEXTURE);
    if (resource == nullptr)
        return nullptr;
    RZTexture* rz = static_cast<RZTexture*>(resource);
    if ((resource->GetFlags() & RZResource::kFlagLoaded) != 0) {
        texture = rz->GetTexture(false);
        if (texture == nullptr) {
            if (gpResourceMgrPtr != nullptr)
                gpResourceMgrPtr->AddResToRefresh(rz, kTexturePriority, 0);
            texture = rz->GetTextureObject();
        }
    }
    if (texture == nullptr) {
        resource->Release();
        return nullptr;
    }
    // Reached only with a texture in hand, so a non-null result carries both holds that
    // ReleaseTexture gives back.
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(resource, kTexturePriority, false);
    return resource;
}

void ReleaseTexture(RZResource* resource)
{
    if (resource == nullptr)
        return;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(resource, false);
    resource->Release();
}

} // namespace

// On false, whatever was already taken stays in the members, a failed decoder included, until
// FreeResources gives it back.
bool MVMovieImp::InitMovie(bool loop)
{
    ResetClock();
    mhMessageTarget = mActiveParams.mhRequester;
    mucDisplayMode = mActiveParams.mucDisplayMode;
    if (mhActiveResource != MovieParams::kNone) {
        mpBinaryData = static_cast<RZBinaryData*>(AcquireResource(mhActiveResource, CM_RESOURCE_BINARY_DATA));
        if (mpBinaryData == nullptr)
            return false;
    }
    if (mActiveParams.mhTextureResource != MovieParams::kNone) {
        mpTextureResource = AcquireTexture(mActiveParams.mhTextureResource, mpTargetTexture);
        if (mpTextureResource == nullptr)
            return false;
        // A target texture overrides the display mode that was asked for.
        mucDisplayMode = MovieParams::kDisplayIntoTexture;
    }
    // Built outside the lock and published under it, so a decoding pass sees either no decoder or
    // a fully constructed one.
    MvMovieDecoder* decoder = new (std::nothrow) MvMovieDecoder(mszPathInUse, loop, mpBinaryData);
    if (decoder == nullptr)
        return false;
    {
        BUScopedLock lock(mDecoderLock);
        mpDecoder = decoder;
    }
    if (decoder->HasFailed())
        return false;
    if (loop)
        SetFlags(kFlagLoop);
    return true;
}

// Needs a decoder. The background sound leads when both sounds still expect data.
void* MVMovieImp::UpdatePlaying(float dt)
{
    MvMovieSound* sound = IsSoundPlaying(mpBackgroundSound)   ? mpBackgroundSound
                          : IsSoundPlaying(mpSoundtrackSound) ? mpSoundtrackSound
                                                              : nullptr;
    const float target = sound != nullptr ? AdvanceOnAudio(sound, dt) : AdvanceOnOwnClock(dt);
    // Looks up to two frame times past the target, within the current loop. Without a picture, the
    // audio target is not stored as the movie time.
    void* frame = mpDecoder->GetVideoFrame(muiLoopCount, target + 2.0f * dt);
    if (frame != nullptr)
        mfMovieTime = target;
    return frame;
}

// The sound's clock leads the picture, a little ahead of the played time.
float MVMovieImp::AdvanceOnAudio(MvMovieSound* sound, float dt)
{
    const float played = sound->GetTimePlayed();
    // All pictures are decoded and the audio clock stands still, so the time runs on by dt to let
    // the remaining pictures through.
    if (mpDecoder->IsFinished() && std::fabs(played - mfLastAudioTime) < kSameAudioTime) {
        mfMovieTime += dt;
        return mfMovieTime;
    }
    // Comes to played + 0.75 * dt: with 2.0 s played and dt 0.04 the target is 2.03.
    float target = played + dt + 0.25f * (played - (played + dt));
    // In a looping movie, a played time that went backwards means the sound has started over. The
    // loop count must follow, because GetVideoFrame looks for pictures of that loop.
    if ((GetFlags() & kFlagLoop) && played < mfLastAudioTime) {
        ++muiLoopCount;
        mfMovieTime -= mfDuration;
    }
    if (played == mfLastAudioTime)
        ++muiStallCounter;
    // Audio that has run out near the end must not hold the pictures back.
    if (muiStallCounter >= kStallFrames && mfLastAudioTime + kStallJump >= mfDuration) {
        // With a duration of 10 s, audio stuck at 9.6 and dt 0.04, the target moves from 9.63 to
        // 10.13, past the last picture.
        target += kStallJump;
        muiStallCounter = 0;
    }
    mfLastAudioTime = played;
    return target;
}

float MVMovieImp::AdvanceOnOwnClock(float dt)
{
    mfMovieTime += dt;
    // With a duration of 10 s, 9.98 + 0.04 wraps to 0.02 in the next loop. A duration of 0 never
    // wraps.
    if ((GetFlags() & kFlagLoop) && mfDuration > 0.0f && mfMovieTime >= mfDuration) {
        mfMovieTime -= mfDuration;
        ++muiLoopCount;
    }
    return mfMovieTime;
}

// Every early return leaves the sound null; the movie then plays on with the other sound or its
// own clock.
void MVMovieImp::InitAudio(uint32_t index)
{
    muiStallCounter = 0;
    const ResourceHandle event =
        index == 0 ? mActiveParams.mhBackgroundAudioEvent : mActiveParams.mhSoundtrackAudioEvent;
    if (event == MovieParams::kNone)
        return;
    if (!mpDecoder->InitMovieAudio(index))
        return;
    const MVMovie* movie = static_cast<const MVMovie*>(this);
    MvMovieSound* sound = new (std::nothrow) MvMovieSound(movie, event, &MvMovieDecoder::GetAudioData, mpDecoder);
    if (sound == nullptr)
        return;
    const uint32_t rate = mpDecoder->GetAudioSampleRate(index);
    // Multiplied in 64 bits before dividing: 10 s at 32000 Hz is 10000000 * 32000 / 1000000 =
    // 320000 samples, and the product alone would overflow 32 bits.
    const uint64_t total = mpDecoder->GetDurationUs() * rate / 1000000u;
    if (!sound->Init(index, mpDecoder->GetAudioChannelCount(index), rate, static_cast<uint32_t>(total),
                     (GetFlags() & kFlagLoop) != 0)) {
        delete sound;
        return;
    }
    // ExecuteDecoding reads both sound pointers under this lock, so a sound is published only
    // after Init succeeded.
    BUScopedLock lock(mDecoderLock);
    (index == 0 ? mpBackgroundSound : mpSoundtrackSound) = sound;
}

// Frees nothing and does not wait for a running pass: the decoder only gets its stop flag set.
// FreeResources does the deleting.
void MVMovieImp::StopPlayback()
{
    if (mpDecoder != nullptr)
        mpDecoder->Stop();
    if (mpBackgroundSound != nullptr)
        mpBackgroundSound->Stop();
    if (mpSoundtrackSound != nullptr)
        mpSoundtrackSound->Stop();
}

void MVMovieImp::ShowFrame(void* frame)
{
    if (mpMovieTexture == nullptr) {
        mpMovieTexture = mpDecoder->CreateMovieTexture();
        // This picture is skipped; the next one tries to create the texture again.
        if (mpMovieTexture == nullptr)
            return;
    }
    if (mpQuadBuf == nullptr) {
        // The quad gets a target size only when drawing into a texture; otherwise it is passed 0
        // by 0.
        const bool intoTexture = mucDisplayMode == MovieParams::kDisplayIntoTexture && mpTargetTexture != nullptr;
        const unsigned targetWidth = intoTexture ? mpTargetTexture->GetHeader().muiWidth : 0;
        const unsigned targetHeight = intoTexture ? mpTargetTexture->GetHeader().muiHeight : 0;
        mpQuadBuf =
            GRRenderMovie::AllocAndInitQuadBuf(mpDecoder->GetPictureWidth(), mpDecoder->GetPictureHeight(),
                                               static_cast<Screens_e>(mucDisplayMode), targetWidth, targetHeight);
    }
    mpMovieTexture->SetTextureData(frame);
}

void MVMovieImp::FreeResources()
{
    // mLock comes before mDecoderLock, the order all users of both must keep. Pointers are nulled
    // as they are freed, so a second call finds nothing to free twice.
    BUScopedLock lock(mLock);
    {
        BUScopedLock decoder(mDecoderLock);
        // The sounds go before the decoder, because they hold it as the cookie of their data
        // callback.
        delete mpBackgroundSound;
        delete mpSoundtrackSound;
        mpBackgroundSound = nullptr;
        mpSoundtrackSound = nullptr;
        delete mpDecoder;
        mpDecoder = nullptr;
    }
    GRRenderMovie::FreeQuadBuf(mpQuadBuf);
    mpQuadBuf = nullptr;
    if (mpMovieTexture != nullptr) {
        // The picture memory came from the decoder, so the texture lets go of it before being
        // deleted.
        mpMovieTexture->SetTextureData(nullptr);
        delete mpMovieTexture;
        mpMovieTexture = nullptr;
    }
    ReleaseTexture(mpTextureResource);
    mpTextureResource = nullptr;
    // Released only after the decoder, which was constructed on this data.
    if (mpBinaryData != nullptr)
        mpBinaryData->Release();
    mpBinaryData = nullptr;
    ClearFlags(kFlagStopping | kFlagPlaying | kFlagLoop);
    mpTargetTexture = nullptr;
}
