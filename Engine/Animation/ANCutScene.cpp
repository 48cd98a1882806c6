/*
 * Runs one cutscene from preparation to wind-down: it holds the resource, streams chunks around
 * the clock, drives the animated objects and soundtracks, and sends messages to a target game
 * object. Prepare takes the resource, UpdatePrepare waits for data and PlayPrepared creates the
 * objects. In each frame Update moves mfTime, then PostUpdate reports waits, gives back passed
 * chunks and detects the end. Stop frees the objects at once, but UpdateStopping may take several
 * frames to let go of the resource. Streaming, release and unloading share one window of held
 * chunks, muiFirstHeld and muiHeldCount.
 */
#include "Engine/Animation/ANCutScene.h"

#include <algorithm>
#include <new>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANCutSceneSoundtrack2.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZCutScene.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ANCutScene, 16> ANCutScene::sPool;

namespace {

// The message records' sizes: the loading messages use the first 16 bytes.
constexpr uint32_t kFullSize = sizeof(Cutscene_MsgData);
// The receiver of kMsgPrepared sets this bit in the record's muiFlags to have playback start
// within the same call.
constexpr uint8_t kReplyStartNow = 0x1;

} // namespace

ANCutScene::~ANCutScene()
{
    // The order matters: Drop needs both mpResource and mpRequests, and ReleaseResource clears
    // them, so the chunks go back before it runs.
    FreeObjects();
    UnloadAllChunk(false);
    ReleaseResource();
}

// Lets go of everything the cutscene holds, quietly.
void ANCutScene::ReleaseResource()
{
    delete[] mpRequests;
    mpRequests = nullptr;
    muiRequestCount = 0;
    if (mpResource == nullptr)
        return;
    // The flag pairs the acquire with a single release; UpdateStopping may already have given the
    // data back and cleared it.
    if (mbDataAcquired && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpResource, false);
    mbDataAcquired = false;
    mpResource->RemoveCutsceneOwner(this);
    mpResource->Release();
    mpResource = nullptr;
}

// Turns the current-logic placeholder into the handle of the running logic's owner, and any other
// handle into none when no object answers to it. Prepare stores the result, so the placeholder is
// settled at that moment; Deliver resolves the stored handle again, since the object may have gone
// in the meantime. The query-last placeholder gives no target.
GameObjHandle ANCutScene::ResolveTarget(GameObjHandle target)
{
    if (target == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running != nullptr && running->mpOwner != nullptr ? running->mpOwner->GetHandle() : kNoGameObjHandle;
    }
    if (target == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return kNoGameObjHandle;
    return gpGameObjMgrPtr->GetObjEx(target, nullptr, nullptr, GAMEOBJ_ALL, false, false) != nullptr
               ? target
               : kNoGameObjHandle;
}

bool ANCutScene::Prepare(const CutscenePlayParams* params, CutsceneHandle handle)
{
    if (meState != kStateIdle || params == nullptr)
        return false;
    RZCutScene* resource = ANValidation::ValidateCutsceneResource(params->mhResource);
    if (resource == nullptr)
        return false;
    // Validation returns the resource with a reference, which a refusal must give back. A resource
    // owned by another cutscene is refused only if it is exclusive; otherwise the ownership passes
    // to this one.
    if (resource->GetOwner() != nullptr && resource->GetOwner() != this && resource->GetExclusive() != 0) {
        resource->Release();
        return false;
    }
    mpResource = resource;
    mhResource = params->mhResource;
    resource->SetOwner(this);
    resource->SetGameLogicSoundtracksParams(params->muiSoundtrackCount, params->maSoundtracks);
    resource->InitSoundtracks((params->muiPlayFlags & CutscenePlayParams::kFlagSoundtrackOption) != 0);
    resource->TriggerStaticCues();
    if (gpResourceMgrPtr != nullptr)
        mbDataAcquired = gpResourceMgrPtr->AcquireDiscardableData(resource, RZ_DISCARDABLE_PRIORITY_HIGH, false);
    resource->PreloadFirstChunk();
    mfSoundtrackTime = 0.0f;
    muiFirstHeld = 0;
    muiHeldCount = 0;
    miCurrentChunk = -1;
    // The chunk table may not be there yet, in which case nothing is requested; UpdatePrepare
    // calls this again once the resource is resident.
    StartRequests();
    mhTarget = ResolveTarget(params->mhTarget);
    meState = kStatePreparing;
    muiStatus = 0;
    muiPauseMask = 0;
    muiPlayFlags = params->muiPlayFlags;
    mhHandle = handle;
    mfTime = 0.0f;
    mfDelta = 0.0f;
    mfCarried = 0.0f;
    return true;
}

// Chunk 0 and every chunk starting within the request window are held.
bool ANCutScene::StartRequests()
{
    if (mpRequests != nullptr)
        return true;
    const uint32_t count = ChunkCount();
    if (count == 0)
        return false;
    // One zeroed byte per chunk; 1 marks a request this cutscene has made and has to give back.
    mpRequests = new (std::nothrow) uint8_t[count]();
    if (mpRequests == nullptr)
        return false;
    muiRequestCount = count;
    const RZCutSceneChunk* chunks = mpResource->GetChunks();
    for (uint32_t j = 0; j < count && (j == 0 || chunks[j].mfStartTime < kRequestWindow); ++j) {
        Hold(j);
        muiHeldCount = j + 1;
        // Ends on the last chunk held, which is the one UpdatePrepare waits for. With chunks
        // starting at 0, 4 and 9 and a request window of 5, chunks 0 and 1 are held and this
        // becomes 1.
        miCurrentChunk = static_cast<int32_t>(j);
    }
    return true;
}

// Starts at once when the data is already resident. False can also mean that the preparation is
// still under way: the state is kept and later Update calls carry it on. UpdatePrepare may have
// started playback itself through the reply bit, so the state is tested before PlayPrepared is
// called.
bool ANCutScene::Play(const CutscenePlayParams* params, CutsceneHandle handle)
{
    if (!Prepare(params, handle))
        return false;
    UpdatePrepare();
    if (meState == kStatePrepared)
        PlayPrepared();
    return meState == kStatePlaying;
}

uint32_t ANCutScene::ChunkCount() const
{
    if (mpResource == nullptr || mpResource->GetChunks() == nullptr)
        return 0;
    // The smaller of the two counts keeps an index valid in both the chunk table and mpRequests.
    return mpRequests != nullptr ? std::min(muiRequestCount, mpResource->GetChunkCount())
                                 : mpResource->GetChunkCount();
}

bool ANCutScene::IsResident() const
{
    return mpResource != nullptr && mpResource->IsResLoaded(false);
}

bool ANCutScene::IsChunkResident(uint32_t j) const
{
    return j < ChunkCount() && mpResource->GetChunks()[j].muiState.load() == RZCutSceneChunk::kLoaded;
}

void ANCutScene::Hold(uint32_t j)
{
    // A chunk is requested at most once per cutscene, so the single RemoveChunk in Drop balances
    // it.
    if (mpRequests == nullptr || j >= ChunkCount() || mpRequests[j] != 0)
        return;
    mpResource->RequestChunk(j);
    mpRequests[j] = 1;
}

void ANCutScene::Drop(uint32_t j)
{
    if (!HoldsChunk(j))
        return;
    mpResource->RemoveChunk(j);
    mpRequests[j] = 0;
}

void ANCutScene::UpdatePrepare()
{
    if (meState != kStatePreparing || !IsResident())
        return;
    StartRequests();
    if (miCurrentChunk >= 0 && !IsChunkResident(static_cast<uint32_t>(miCurrentChunk)))
        return;
    Cutscene_MsgData message{{Cutscene_MsgData::kTagPrepared, kFullSize}, 0, 0, 0, 0};
    // The record goes out by pointer, so the receiver's answer can be read back from its flags
    // below.
    SendMessage(message, kMsgPrepared);
    // Has to be set before PlayPrepared, which asks for a stop in any other state.
    meState = kStatePrepared;
    if ((message.muiFlags & kReplyStartNow) != 0)
        PlayPrepared();
}

int ANCutScene::PlayPrepared()
{
    if (meState != kStatePrepared) {
        Stop({{CutsceneStopParams::kTag, sizeof(CutsceneStopParams)}, mhHandle, 1, {}});
        return 0;
    }
    meState = kStatePlaying;
    muiPauseMask = 0;
    CreateObjects();
    UpdateSoundtracks(0.0f);
    return 1;
}

void ANCutScene::CreateObjects()
{
    if (mpResource == nullptr || mpResource->GetObjects() == nullptr)
        return;
    for (uint32_t i = 0; i < mpResource->GetObjectCount(); ++i) {
        const RZCutSceneObj& record = mpResource->GetObjects()[i];
        if (record.mpAnim == nullptr)
            continue;
        auto* object = new ANCutSceneObject;
        if (object == nullptr)
            return;
        object->Init(this, &record);
        // Added at the front, so the list runs in the reverse order of the resource's records.
        object->mpNext = mpObjects;
        mpObjects = object;
    }
}

void ANCutScene::FreeObjects()
{
    while (mpObjects != nullptr) {
        ANCutSceneObject* object = mpObjects;
        mpObjects = object->mpNext;
        object->Stop(mfTime);
        delete object;
    }
}

void ANCutScene::Update(float dt)
{
    if (meState == kStateStopping) {
        // StreamsActive steps the clock by this value when there is no engine manager to ask for
        // the frame time.
        mfDelta = dt;
        UpdateStopping();
        return;
    }
    if (!IsResident())
        return;
    if (meState == kStatePreparing) {
        UpdatePrepare();
        // Playback that has just started goes on to the streaming below in the same frame.
        if (meState != kStatePlaying)
            return;
    }
    if (meState == kStateIdle) {
        mfDelta = dt;
        return;
    }
    if (meState == kStatePrepared || meState == kStateSkipped)
        return;
    UpdateStreaming(dt);
    // The delay is measured in mfDelta, the step the clock really took, so it does not run down
    // while the clock stands still.
    if (mfSkipDelay > 0.0f) {
        mfSkipElapsed += mfDelta;
        if (mfSkipElapsed >= mfSkipDelay && (meState == kStatePlaying || meState == kStatePaused))
            Skip();
    }
    for (ANCutSceneObject* object = mpObjects; object != nullptr; object = object->mpNext)
        object->Update(mfTime);
}

// Jumps to the end; PostUpdate then sees kStateSkipped and stops the cutscene. mfDelta has to be
// computed before mfTime changes: at time 12 of a duration of 30 it is 18 plus kSkipOvershoot. The
// audio bit survives into Stop, so the soundtracks are cut instead of playing out.
void ANCutScene::Skip()
{
    muiStatus |= kStopAudioAtOnce;
    for (ANCutSceneObject* object = mpObjects; object != nullptr; object = object->mpNext)
        object->Skip(mpResource);
    meState = kStateSkipped;
    const float duration = mpResource != nullptr ? mpResource->GetDuration() : mfTime;
    mfDelta = duration - mfTime + kSkipOvershoot;
    mfTime = duration;
    mfSkipElapsed = 0.0f;
    mfSkipDelay = 0.0f;
    muiPauseMask = 0;
}

void ANCutScene::SetSkip(const CutsceneSkipParams* params)
{
    if (params == nullptr)
        return;
    mfSkipElapsed = 0.0f;
    mfSkipDelay = params->mfDelay;
    if (mfSkipDelay <= 0.0f && (meState == kStatePlaying || meState == kStatePaused))
        Skip();
}

void ANCutScene::SetSpeed(float speed)
{
    mfSpeed = ANValidation::ValidateSpeed(speed, mfSpeed);
}

// Extends the window at its far end. The loop ends at the first chunk that starts too late, which
// keeps the window contiguous and relies on the chunks being ordered by start time.
void ANCutScene::RequestAhead(float horizon)
{
    const uint32_t count = ChunkCount();
    if (mpRequests == nullptr)
        return;
    const RZCutSceneChunk* chunks = mpResource->GetChunks();
    for (uint32_t j = muiFirstHeld + muiHeldCount; j < count && chunks[j].mfStartTime < horizon + kRequestWindow;
         ++j) {
        Hold(j);
        ++muiHeldCount;
    }
}

// Moves the clock towards a target time as far as the loaded chunks allow, and leaves the step
// taken in mfDelta. kWaiting is worked out anew in each call, while kWaitReported, set by
// PostUpdate, holds the advance at 0 until the data is back.
void ANCutScene::UpdateStreaming(float dt)
{
    muiStatus &= ~kWaiting;
    float advance = 0.0f;
    if (meState != kStatePaused && (muiStatus & kWaitReported) == 0) {
        // On the soundtrack clock, the time follows the soundtrack with a lead of two steps and
        // does not run back. With the soundtrack at 5.00, mfTime 5.01, speed 1 and dt 0.02 the
        // advance is 0.03; with the soundtrack at 4.90 the result would be negative and becomes 0.
        if ((muiPlayFlags & CutscenePlayParams::kFlagSoundtrackClock) == 0)
            advance = mfSpeed * dt;
        else if ((muiStatus & kClockFrozen) == 0)
            advance = std::max(0.0f, mfSoundtrackTime + 2.0f * mfSpeed * dt - mfTime);
    }
    // mfCarried is time an earlier call could not spend because a chunk was missing.
    const float target = mfTime + mfCarried + advance;
    mfCarried = 0.0f;
    RequestAhead(target + mpResource->GetLookAhead());
    const uint32_t count = ChunkCount();
    const RZCutSceneChunk* chunks = count != 0 ? mpResource->GetChunks() : nullptr;
    if (chunks != nullptr && miCurrentChunk >= 0) {
        auto current = static_cast<uint32_t>(miCurrentChunk);
        while (current + 1 < count && chunks[current + 1].mfStartTime < target)
            ++current;
        // A missing chunk that ends before the target need not hold up the clock if an earlier,
        // longer one still reaches the target; the nearest such chunk is taken.
        if (!IsChunkResident(current) && chunks[current].mfEndTime < target) {
            for (uint32_t k = current + 1; k-- > 0;) {
                if (chunks[k].mfEndTime >= target) {
                    current = k;
                    break;
                }
            }
        }
        miCurrentChunk = static_cast<int32_t>(current);
        if ((muiStatus & kAllLoaded) == 0) {
            if (!IsChunkResident(current)) {
                muiStatus |= kWaiting;
                // Falls back to the nearest earlier chunk that is loaded, or to chunk 0.
                while (current > 0 && !IsChunkResident(current))
                    --current;
                miCurrentChunk = static_cast<int32_t>(current);
                // The clock may run only to the end of that chunk, and not backwards. From mfTime
                // 9.9 with target 10.1 and a chunk ending at 10.0, mfDelta is 0.1, mfTime becomes
                // 10.0 and 0.1 is carried. The carried part keeps the next target beyond the
                // boundary, so the missing chunk is tested again.
                const float end = std::max(chunks[current].mfEndTime, mfTime);
                if (end < target) {
                    mfDelta = end - mfTime;
                    mfCarried = target - end;
                    mfTime = end;
                    return;
                }
            } else if (muiFirstHeld + muiHeldCount >= count && IsChunkResident(count - 1)) {
                // The window has reached the last chunk and it is loaded. The bit makes the
                // message go out once and skips these residency checks for the rest of the
                // playback.
                muiStatus |= kAllLoaded;
                Send(kMsgAllLoaded, Cutscene_MsgData::kTagLoading, Cutscene_MsgData::kShortSize, 0);
            }
        }
    }
    // A wait was reported earlier and this call found no missing chunk. Clearing the bit lets the
    // clock advance again from the next call.
    if ((muiStatus & (kWaitReported | kWaiting)) == kWaitReported) {
        muiStatus &= ~kWaitReported;
        Send(kMsgDataBack, Cutscene_MsgData::kTagLoading, Cutscene_MsgData::kShortSize, 0);
    }
    mfDelta = target - mfTime;
    mfTime = target;
}

void ANCutScene::PostUpdate()
{
    if (meState < kStatePrepared)
        return;
    // With no objects this stays true, so the duration alone decides the end.
    bool allFinal = true;
    for (ANCutSceneObject* object = mpObjects; object != nullptr; object = object->mpNext) {
        object->PostUpdate(mfTime);
        allFinal = allFinal && object->mucState == ANCutSceneObject::kStateFinished;
    }
    const float duration = mpResource != nullptr ? mpResource->GetDuration() : 0.0f;
    if ((allFinal && mfTime >= duration && meState != kStatePrepared) || meState == kStateSkipped) {
        // The 0 lets the audio play out, unless Skip has already set the status bit that cuts it.
        Stop({{CutsceneStopParams::kTag, sizeof(CutsceneStopParams)}, mhHandle, 0, {}});
        return;
    }
    if (IsResident()) {
        // Each wait is reported once. Setting kWaitReported also halts the clock in
        // UpdateStreaming.
        if ((muiStatus & (kWaiting | kWaitReported)) == kWaiting) {
            muiStatus |= kWaitReported;
            Send(kMsgWaiting, Cutscene_MsgData::kTagLoading, Cutscene_MsgData::kShortSize, 0);
        }
        if (miCurrentChunk >= 0)
            ReleasePassedChunks();
    }
    mfDelta = 0.0f;
}

// Chunks the clock has left are given back; the window's start follows.
void ANCutScene::ReleasePassedChunks()
{
    const uint32_t count = ChunkCount();
    if (mpRequests == nullptr || count == 0)
        return;
    const RZCutSceneChunk* chunks = mpResource->GetChunks();
    auto current = static_cast<uint32_t>(miCurrentChunk);
    while (muiHeldCount > 0 && muiFirstHeld != current && chunks[muiFirstHeld].mfEndTime <= mfTime) {
        Drop(muiFirstHeld);
        ++muiFirstHeld;
        --muiHeldCount;
    }
    // Chunks behind the window's start may be over too. They are dropped without moving the
    // bounds, and their cleared byte makes a later Drop ignore them.
    for (uint32_t j = muiFirstHeld; j < muiFirstHeld + muiHeldCount && j < count; ++j) {
        if (j != current && chunks[j].mfEndTime <= mfTime)
            Drop(j);
    }
    if (chunks[current].mfEndTime > mfTime || current + 1 >= count)
        return;
    // The current chunk is over and has a successor, so the window moves on by one. With chunks 2
    // and 3 held and 2 current, 2 is dropped, 3 becomes current and 4 is requested, which leaves a
    // window of 3 and 4.
    Drop(current);
    if (muiFirstHeld == current && muiHeldCount > 0) {
        ++muiFirstHeld;
        --muiHeldCount;
    }
    ++current;
    miCurrentChunk = static_cast<int32_t>(current);
    if (current + 1 < count && !HoldsChunk(current + 1)) {
        Hold(current + 1);
        if (muiFirstHeld + muiHeldCount == current + 1)
            ++muiHeldCount;
    }
}

// The first soundtrack with a sound gives the advance.
float ANCutScene::SoundtrackAdvance()
{
    // A negative result means the soundtrack has nothing to report, while 0 counts as an advance.
    // One resource, recognised by the CRC of its name, has its advance scaled by kDriftCorrection.
    for (uint32_t i = 0; i < mpResource->GetActiveSoundtrackCount(); ++i) {
        const float advance = mpResource->GetSoundtrack(i)->Update(mfTime, meState);
        if (advance >= 0.0f)
            return mpResource->GetNameCRC() == kDriftingCutscene ? advance * kDriftCorrection : advance;
    }
    return -1.0f;
}

void ANCutScene::UpdateSoundtracks(float dt)
{
    if (!IsResident() || meState == kStateStopping)
        return;
    const float reported = SoundtrackAdvance();
    // Without a reported advance, a frozen clock stands still, and in soundtrack-clock mode the
    // engine's time scale is divided out: dt 0.01 at scale 0.5 counts as 0.02. A scale of 0 is
    // kept from the division and leaves plain dt.
    float advance = dt;
    if (reported >= 0.0f)
        advance = reported;
    else if ((muiStatus & kClockFrozen) != 0)
        advance = 0.0f;
    else if ((muiPlayFlags & CutscenePlayParams::kFlagSoundtrackClock) != 0 && gpEngineMgrPtr != nullptr &&
             gpEngineMgrPtr->GetTimeScale() > 0.0f)
        advance = dt / gpEngineMgrPtr->GetTimeScale();
    // The soundtracks were updated above in other states too, but only playing moves their clock.
    if (meState == kStatePlaying)
        mfSoundtrackTime += advance;
}

// The mask lets several callers pause independently; playback resumes when the last bit is
// cleared. After pauses with masks 1 and 2, lifting 1 leaves 2 and the cutscene stays paused.
// Objects and soundtracks are told only when the state really changes.
void ANCutScene::Pause(bool pause, uint32_t mask)
{
    if (meState < kStatePlaying || !IsResident())
        return;
    if (pause)
        muiPauseMask |= mask;
    else
        muiPauseMask &= ~mask;
    if (muiPauseMask != 0 && meState != kStatePaused) {
        PauseObjects(true);
        meState = kStatePaused;
    } else if (muiPauseMask == 0 && meState == kStatePaused) {
        PauseObjects(false);
        meState = kStatePlaying;
    }
}

// A stop while preparing drops the chunk requests too, so the wind-down
// releases the resource and the handle as for any other stop.
void ANCutScene::Stop(const CutsceneStopParams& params)
{
    if (meState == kStateIdle || meState == kStateStopping)
        return;
    // A stop during preparation has to go through even though the resource may not be resident
    // yet.
    const bool preparing = meState == kStatePreparing || meState == kStatePrepared;
    if (!preparing && !IsResident())
        return;
    if (params.mucAtOnce != 0)
        muiStatus |= kStopAudioAtOnce;
    FreeObjects();
    // After playback has begun, only chunks flagged kFlagKey go now; UpdateStopping drops the
    // others once the audio has ended.
    UnloadAllChunk(!preparing);
    // Set before the message goes out, so that a Stop called by its receiver returns at once.
    meState = kStateStopping;
    muiStatus &= kStopAudioAtOnce;
    Send(kMsgEnd, Cutscene_MsgData::kTagEnd, kFullSize, muiPlayFlags);
    // If nothing has to be waited for, the cutscene is idle again when this returns.
    UpdateStopping();
}

// Winds down in steps that Update resumes each frame: end the audio and drop the chunks, wait for
// them to leave memory, then release the resource. kAudioReleased keeps the first step from
// running twice, and kReleased blocks the whole until Prepare resets the status.
void ANCutScene::UpdateStopping()
{
    if ((muiStatus & kReleased) != 0)
        return;
    if ((muiStatus & kAudioReleased) == 0) {
        if (!UpdateStoppingAudio())
            return;
        UnloadAllChunk(false);
        muiFirstHeld = 0;
        muiHeldCount = 0;
        miCurrentChunk = -1;
        if (mpResource != nullptr) {
            mpResource->FreeAudioData();
            if (mbDataAcquired && gpResourceMgrPtr != nullptr)
                gpResourceMgrPtr->ReleaseDiscardableData(mpResource, false);
        }
        // Cleared so that ReleaseResource does not give the same data back a second time.
        mbDataAcquired = false;
        muiStatus |= kAudioReleased;
    }
    if (!ChunksSettled())
        return;
    PostReleased();
    ReleaseResource();
    meState = kStateIdle;
    muiStatus = (muiStatus & ~(kWaiting | kAudioReleased)) | kReleased;
    muiPauseMask = 0;
}

// No chunk that nobody wants is still in memory or being read.
bool ANCutScene::ChunksSettled() const
{
    if (mpResource == nullptr || mpResource->GetChunks() == nullptr)
        return true;
    const RZCutSceneChunk* chunks = mpResource->GetChunks();
    // Goes through the whole table, not just the window. A chunk with requests left is still
    // wanted by someone and does not delay the end.
    for (uint32_t j = 0; j < mpResource->GetChunkCount(); ++j) {
        if (chunks[j].miRequests.load() == 0 && chunks[j].muiState.load() != RZCutSceneChunk::kAbsent)
            return false;
    }
    return true;
}

bool ANCutScene::UpdateStoppingAudio()
{
    const uint32_t count = mpResource != nullptr && mpResource->GetChunks() != nullptr ? mpResource->GetChunkCount() : 0;
    // A chunk that is being read holds up even a stop that cuts the audio.
    for (uint32_t j = 0; j < count; ++j) {
        if (mpResource->GetChunks()[j].muiState.load() == RZCutSceneChunk::kLoading)
            return false;
    }
    const uint32_t tracks = mpResource != nullptr ? mpResource->GetActiveSoundtrackCount() : 0;
    const bool atOnce = (muiStatus & kStopAudioAtOnce) != 0;
    if (!atOnce && StreamsActive(tracks))
        return false;
    for (uint32_t i = 0; i < tracks; ++i)
        mpResource->GetSoundtrack(i)->Stop(atOnce);
    muiStatus &= ~kStopAudioAtOnce;
    return true;
}

// Streams still playing out go on with the frame's time; the first to
// advance moves the soundtrack clock.
bool ANCutScene::StreamsActive(uint32_t tracks)
{
    bool active = false;
    bool moved = false;
    for (uint32_t i = 0; i < tracks; ++i) {
        ANCutSceneSoundtrack2* soundtrack = mpResource->GetSoundtrack(i);
        if (!soundtrack->IsStreamActive())
            continue;
        active = true;
        const float advance = soundtrack->Update(mfTime, meState);
        if (!moved && advance > 0.0f) {
            mfSoundtrackTime += advance;
            moved = true;
        }
    }
    if (active) {
        // UpdateStreaming no longer runs in the stopping state, so the clock is stepped here for
        // the streams that are still playing out.
        const float step = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetClampedFrameTime() : mfDelta;
        mfTime += step;
    }
    return active;
}

void ANCutScene::UnloadAllChunk(bool onlyDroppable)
{
    const uint32_t count = ChunkCount();
    if (mpRequests == nullptr)
        return;
    uint32_t first = 0;
    uint32_t end = count;
    // Without a current chunk the window is not in use and the whole table is gone through; Drop
    // passes over the chunks not held.
    if (miCurrentChunk >= 0) {
        first = muiFirstHeld;
        end = std::min(count, muiFirstHeld + muiHeldCount);
    }
    const RZCutSceneChunk* chunks = mpResource->GetChunks();
    for (uint32_t j = first; j < end; ++j) {
        if (!onlyDroppable || (chunks[j].muiFlags & RZCutSceneChunk::kFlagKey) != 0)
            Drop(j);
    }
}

void ANCutScene::Send(uint32_t id, uint32_t tag, uint32_t size, uint32_t flags)
{
    Cutscene_MsgData message{{tag, size}, 0, 0, flags, 0};
    SendMessage(message, id);
}

int ANCutScene::SendMessage(Cutscene_MsgData& message, uint32_t id)
{
    // Only the cutscene's own messages pass; any other id returns 0 undelivered. The two handles
    // are filled in here, so callers leave them 0.
    switch (id) {
    case kMsgPrepared:
    case kMsgWaiting:
    case kMsgDataBack:
    case kMsgAllLoaded:
    case kMsgEnd:
        break;
    default:
        return 0;
    }
    message.mhResource = mhResource;
    message.mhCutscene = mhHandle;
    return Deliver(id, &message);
}

int ANCutScene::SendObjectMessage(void* record, ResourceHandle& resource, CutsceneHandle& cutscene, uint32_t id)
{
    if (id != ANCutSceneObject::kMsgStart && id != ANCutSceneObject::kMsgStop)
        return 0;
    resource = mhResource;
    cutscene = mhHandle;
    return Deliver(id, record);
}

// The 1 says only that a target existed and was sent the message; an answer has to come back
// through the payload.
int ANCutScene::Deliver(uint32_t id, void* payload) const
{
    const GameObjHandle target = ResolveTarget(mhTarget);
    if (target == kNoGameObjHandle)
        return 0;
    GOGameObj* object = gpGameObjMgrPtr != nullptr
                            ? gpGameObjMgrPtr->GetObjEx(target, nullptr, nullptr, GAMEOBJ_ALL, false, false)
                            : nullptr;
    if (object == nullptr)
        return 0;
    object->SendMessage(id, payload);
    return 1;
}

void ANCutScene::PostReleased()
{
    const GameObjHandle target = ResolveTarget(mhTarget);
    if (target == kNoGameObjHandle || gpLogicMgrPtr == nullptr)
        return;
    Cutscene_MsgData message{{Cutscene_MsgData::kTagEnd, kFullSize}, mhResource, mhHandle, muiPlayFlags, 0};
    // Goes through the logic manager with the record's size, not straight to the object as in
    // Deliver.
    gpLogicMgrPtr->PostMessage(nullptr, target, nullptr, kMsgReleased, &message, kFullSize,
                               ENGINE_STATE_CURRENT_PHASE);
}

// Puts a cutscene's objects into their final state without playing it: no chunks are requested and
// no owner is set. The reference taken by Get is the one ReleaseResource gives back. mfDelta is
// computed before mfTime moves to the end, because ApplyFinalPose uses it as the length of its
// single update.
void ANCutScene::ExecuteSkipData(RZCutScene* resource, GameObjHandle target)
{
    if (resource == nullptr)
        return;
    resource->Get();
    mpResource = resource;
    mhResource = resource->GetHandle();
    mhTarget = ResolveTarget(target);
    meState = kStateSkipped;
    mfDelta = resource->GetDuration() - mfTime + kSkipOvershoot;
    mfTime = resource->GetDuration();
    mfSkipElapsed = 0.0f;
    mfSkipDelay = 0.0f;
    muiPauseMask = 0;
    CreateObjects();
    for (ANCutSceneObject* object = mpObjects; object != nullptr; object = object->mpNext) {
        // An object that cannot play has nothing to skip and gets no final pose.
        if (object->Play(mfTime) == 0)
            continue;
        object->Skip(resource);
        ApplyFinalPose(*object);
    }
}

// One animation update of the object's handler over the skip's delta.
void ANCutScene::ApplyFinalPose(ANCutSceneObject& object) const
{
    GO3dObjBC* model = object.GetObject();
    ANAnimationHandler* handler = model != nullptr ? model->GetAnimHandler() : nullptr;
    if (handler == nullptr)
        return;
    ANUpdateInfo info;
    // The sub-step equals the frame time, so the handler covers the delta in one step: with speed
    // 2 and a delta of 18 both are 36.
    info.mFinalize.mfFrameTime = handler->mfSpeed * mfDelta;
    info.mFinalize.mfSubStepTime = info.mFinalize.mfFrameTime;
    handler->UpdateBegin(info);
    handler->Update(info);
    handler->UpdateEnd(info);
}

void ANCutScene::PauseObjects(bool pause)
{
    for (uint32_t i = 0; mpResource != nullptr && i < mpResource->GetActiveSoundtrackCount(); ++i)
        mpResource->GetSoundtrack(i)->Pause(pause);
    for (ANCutSceneObject* object = mpObjects; object != nullptr; object = object->mpNext)
        object->Pause(pause);
}

// Computes a bone's object-space axes and position at time 0 of the cutscene. It needs chunk 0
// loaded and a record whose handle is the object's own; otherwise it returns 0 and leaves the
// outputs untouched. The pose is built in a temporary buffer.
int ANCutScene::GetBoneFirstFramePosition(GO3dObjBC* object, RZCutScene* resource, uint32_t bone, BUVector3* x,
                                          BUVector3* y, BUVector3* z, BUVector3* position)
{
    ANAnimationHandler* handler = object != nullptr ? object->GetAnimHandler() : nullptr;
    if (handler == nullptr || resource == nullptr || resource->GetChunks() == nullptr ||
        resource->GetChunkCount() == 0 || resource->GetChunks()[0].muiState.load() != RZCutSceneChunk::kLoaded ||
        resource->GetObjects() == nullptr || bone >= handler->GetBoneCount())
        return 0;
    const GameObjHandle handle = object->GetHandle();
    const RZCutSceneObj* record = nullptr;
    for (uint32_t i = 0; i < resource->GetObjectCount() && record == nullptr; ++i) {
        if (resource->GetObjects()[i].mhObject == handle)
            record = &resource->GetObjects()[i];
    }
    if (record == nullptr || record->mpAnim == nullptr)
        return 0;
    ANAnimBuffer* buffer = handler->BufferGetTemp();
    if (buffer == nullptr)
        return 0;
    int filled = ANUtils::FillBufferWithAnim(*handler, *buffer, record->mpAnim->GetHandle(), 0.0f);
    if (filled != 0) {
        BUMatrix matrix;
        ANUtils::ComputeObjSpaceMatrix(*handler, *buffer, bone, &matrix);
        // Rows 0 to 2 of the matrix are the axes and row 3 is the position; a null output is
        // passed over.
        BUVector3* outputs[4] = {x, y, z, position};
        for (int row = 0; row < 4; ++row) {
            if (outputs[row] != nullptr)
                *outputs[row] = matrix.GetRow(row);
        }
    }
    // Reached whether or not the fill succeeded, so the handler gets its temporary buffer back
    // either way.
    handler->BufferReleaseTemp(buffer);
    return filled != 0 ? 1 : 0;
}
