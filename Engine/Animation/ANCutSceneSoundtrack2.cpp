/*
 * Plays timed sound events and serves their streamed bytes to the sound engine.
 * QueueNextAudioEvent fills the current slot or the list behind it; Update starts the due event
 * through ProcessPendingEvent and StartSound, then turns the sound's play position into an advance
 * since the last call. Meanwhile LoadChunk fills the ring and the two callbacks read from it, with
 * the push lock shared between them. A sound that ends, is replaced or is stopped leaves through
 * ForgetIndirectStream, which unregisters the stream before cancelling its data. Init has to run
 * first, since LoadChunk skips its blocks while there is no ring.
 */
#include "Engine/Animation/ANCutSceneSoundtrack2.h"

#include <cstring>
#include <new>

#include "BaseUtils/BUTimerBC.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/Audio2/ADSoundPlayPosition.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Streaming/STStreamRingBuffer.h"

namespace {

// The parameter a sound takes when its event resource is gone.
constexpr float kNoEventParameter = 1e18f;
// Event resource flag: the sound is placed in space.
constexpr uint32_t kEventSpatial = 0x10;
constexpr uint8_t kStatePlaying = 4;
constexpr uint8_t kStateStopping = 0;

// Turns a handle into an object. The current-logic handle stands for the owner of the logic
// instance running now, so its answer depends on when it is asked. Null means no emitter, which
// callers accept.
GOGameObj* FindEmitter(GameObjHandle handle)
{
    if (handle == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running != nullptr ? running->mpOwner : nullptr;
    }
    if (handle == GOGameObjMgrBC::kHandleQueryLast || handle == kNoGameObjHandle || gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

uint32_t EngineFrame()
{
    return gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->GetFrame() : 0;
}

// The event's id and audible distance; false when the handle names no
// live audio event.
bool EventFields(ResourceHandle handle, uint32_t& id, float& maxDistance, uint32_t& flags)
{
    // A resource found here comes with a reference, released below whether or not it is an audio
    // event. The three outputs are written only for an event, so callers set defaults first.
    RZResource* resource = handle != kNoResourceHandle ? RZResourceMgrBC::GetRes(handle, false) : nullptr;
    if (resource == nullptr)
        return false;
    const bool isEvent = resource->GetType() == CM_RESOURCE_AUDIO_EVENT;
    if (isEvent) {
        const RZAudioEvent* event = static_cast<const RZAudioEvent*>(resource);
        id = event->GetNameCRC();
        maxDistance = event->GetMaxDistance();
        flags = event->GetEventFlags();
    }
    resource->Release();
    return isEvent;
}

// The sound's play position in seconds; false while it has none.
bool PlayPosition(const ADAudioHandle& sound, float& seconds)
{
    // The engine knows a sound once it has a playing id and a whole frame
    // has passed since it was posted.
    if (sound.GetPlayingId() == 0 || EngineFrame() == sound.GetPostFrame())
        return false;
    // An ended sound reports its full length instead of asking the engine, so Update can still
    // hand out the last stretch before it lets the sound go.
    if (sound.HasEnded()) {
        seconds = sound.GetDuration() + sound.GetAccumulatedDuration();
        return true;
    }
    ADSoundEngine::SeTimeMs ms = 0;
    if (!ADSoundPlayPosition::AskExtrapolated(sound, ms))
        return false;
    // The accumulated duration is added in both branches, so the position keeps one scale: 500 ms
    // with 2 s accumulated gives 2.5 s.
    seconds = static_cast<float>(ms) * kSecondsPerMs + sound.GetAccumulatedDuration();
    return true;
}

const ADAudioHandle* Resolve(AudioHandle handle)
{
    return gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->ResolveHandle(handle) : nullptr;
}

} // namespace

ANCutSceneSoundtrack2::~ANCutSceneSoundtrack2()
{
    // The sound is stopped and its stream unregistered before the ring goes, because the
    // registration holds a raw pointer to this object for the callbacks.
    FreeAudioEvents();
    ForgetIndirectStream();
    BUScopedLock lock(mPushCS);
    if (mpRing != nullptr)
        mpRing->ClearAll();
    delete mpRing;
    mpRing = nullptr;
    delete[] mpCache;
    mpCache = nullptr;
}

void ANCutSceneSoundtrack2::Init(uint32_t streamSize, bool deviceMemory)
{
    BUScopedLock lock(mPushCS);
    delete mpRing;
    mpRing = new STStreamRingBuffer(kRingSlots, streamSize, deviceMemory ? MEMHEAP_DEVICE : MEMHEAP_CURRENT,
                                    kRingAlignment, kNone);
    muiStreamSize = streamSize;
}

void ANCutSceneSoundtrack2::QueueNextAudioEvent(const ANAudioEventInfos& event)
{
    {
        // The push lock is let go before the list lock is taken. Holding it across both would
        // reverse the lock order that FreeAudioEvents uses.
        BUScopedLock lock(mPushCS);
        muiStreamTag = event.muiStreamTag;
        if (mpRing != nullptr)
            mpRing->ResetStream();
    }
    BUScopedLock lock(mListCS);
    // The slot is used directly only when the list behind it is empty too; otherwise the new event
    // would overtake those already waiting.
    if (mCurrent.mucValid == 0 && mCurrent.mpNext == nullptr) {
        mCurrent = event;
        mCurrent.mucValid = 1;
        mCurrent.mpNext = nullptr;
        return;
    }
    // The list owns its copies. If none can be allocated the event is dropped and the queue stays
    // as it was.
    auto* copy = new (std::nothrow) ANAudioEventInfos(event);
    if (copy == nullptr)
        return;
    copy->mucValid = 1;
    // The copied link is cleared because the new node becomes the tail; a stale pointer would be
    // followed by the list walks.
    copy->mpNext = nullptr;
    ANAudioEventInfos* last = &mCurrent;
    while (last->mpNext != nullptr)
        last = last->mpNext;
    last->mpNext = copy;
}

void ANCutSceneSoundtrack2::CancelStreamData(uint32_t crc)
{
    if (crc == kNone)
        return;
    if (gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->CancelAllStreamingFromIndirectStreamCRC(crc);
    BUScopedLock lock(mPushCS);
    if (mpRing != nullptr)
        mpRing->CancelStreamingByCRC(crc);
}

void ANCutSceneSoundtrack2::ForgetIndirectStream()
{
    // A CRC of kNone marks that no stream is registered, which makes repeated calls harmless. The
    // destructor and Stop rely on this, as FreeAudioEvents has already come through here.
    const uint32_t crc = muiIndirectCRC;
    if (crc == kNone)
        return;
    if (gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->UnregisterIndirectStream(muiIndirectId, crc);
    CancelStreamData(crc);
    BUScopedLock lock(mPushCS);
    // LoadChunk compares incoming blocks with this CRC, so blocks of the dropped stream that are
    // still being loaded are skipped instead of filling the ring.
    muiCancelledCRC = crc;
    muiIndirectCRC = kNone;
    muiIndirectId = kNone;
    // A zero length empties the re-read cache without freeing its buffer, which the next stream
    // uses again.
    muiCacheLength = 0;
}

void ANCutSceneSoundtrack2::StopSound()
{
    if (mhAudio != kInvalidAudioHandle && gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->StopHandle(mhAudio, 0.0f, AD_CURVE_CONSTANT);
    mhAudio = kInvalidAudioHandle;
}

void ANCutSceneSoundtrack2::TellNoSound(GameObjHandle emitter, uint32_t eventId)
{
    // The emitter is looked up again at this point; if it is gone there is nobody to tell and the
    // message is left out.
    GOGameObj* object = FindEmitter(emitter);
    if (object == nullptr)
        return;
    ADSoundEnded_MsgData message{eventId, kInvalidAudioHandle, object->GetHandle()};
    object->SendMessage(ADSoundEnded_MsgData::kMsgSoundEnded, &message);
}

// Registers the stream and starts its sound on the emitter's audio object
// (or a free-standing one); false when no sound could be started.
bool ANCutSceneSoundtrack2::StartSound(const ANAudioEventInfos& event, GameObjHandle emitter, uint32_t eventId,
                                       float parameter)
{
    if (gpAudioBankMgrPtr == nullptr || gpAudio2MgrPtr == nullptr)
        return false;
    ADIndirectStreamInfos stream;
    stream.muiValue = event.muiStreamId;
    stream.muiFileId = event.muiStreamCRC;
    stream.muiSize = event.muiStreamTag;
    stream.mpOwner = this;
    stream.muiCookie = eventId;
    stream.mpRead = &GetIndirectStreamAudioDataCallback;
    stream.mpDataReady = &IndirectStreamIsDataReadyCallback;
    // The stream is registered before the sound is posted, so the callbacks are in place when the
    // engine asks for bytes. Each failure after this point has to unregister it again.
    if (!gpAudioBankMgrPtr->RegisterIndirectStream(stream))
        return false;
    GOGameObj* owner = FindEmitter(emitter);
    uint32_t id = 0;
    float distance = 0.0f;
    uint32_t flags = 0;
    // Spatial placement needs a live event resource with the flag set. With the resource gone,
    // flags stays 0 and the sound is not spatial.
    const bool spatial = EventFields(event.mhEvent, id, distance, flags) && (flags & kEventSpatial) != 0;
    ADAudioObject* object =
        owner != nullptr ? gpAudio2MgrPtr->GetAudioObjectForGameObjOwner(owner, true, event.muiBone, spatial, false)
                         : nullptr;
    // Without an owner, or when the owner gets no audio object, a free-standing one is made,
    // provided the object table has room for it.
    if (object == nullptr && gpAudio2MgrPtr->GetObjectTable().GetFreeCount() != 0) {
        object = new ADAudioObject(spatial);
        if (object != nullptr)
            object->AddPendingRequest();
    }
    if (object == nullptr) {
        gpAudioBankMgrPtr->UnregisterIndirectStream(event.muiStreamId, event.muiStreamCRC);
        return false;
    }
    const AudioObjectHandle objectHandle = object->GetHandle();
    const AudioHandle handle = gpAudio2MgrPtr->GetNewAudioHandle(object, event.mhEvent, parameter, emitter, nullptr);
    // Both values count as failure. The post is still made with an invalid handle, since returning
    // early would leave the pending request on the object.
    if (handle == kInvalidAudioHandle || handle == 0) {
        // The post releases the object's pending request.
        gpAudio2MgrPtr->PostSndEvent(kInvalidAudioHandle, objectHandle, eventId, kPostFlags, 0);
        gpAudioBankMgrPtr->UnregisterIndirectStream(event.muiStreamId, event.muiStreamCRC);
        return false;
    }
    mhAudio = handle;
    gpAudio2MgrPtr->PostSndEvent(handle, objectHandle, eventId, kPostFlags, 0);
    return true;
}

void ANCutSceneSoundtrack2::ProcessPendingEvent(float time)
{
    ANAudioEventInfos event;
    {
        BUScopedLock lock(mListCS);
        // Moves the first waiting event into the slot. Copying it also copies its link, so the
        // slot now heads the rest of the list and the node can be deleted.
        if (mCurrent.mucValid == 0 && mCurrent.mpNext != nullptr) {
            ANAudioEventInfos* first = mCurrent.mpNext;
            mCurrent = *first;
            delete first;
        }
        // Update passes the clock plus the look-ahead, so an event timed at 2.0 s passes this test
        // from about 1.983 s on.
        if (mCurrent.mucValid == 0 || time < mCurrent.mfTime)
            return;
        // Working from a copy lets the list lock go before the calls into the sound engine below.
        event = mCurrent;
    }
    uint32_t id = 0;
    float distance = 0.0f;
    uint32_t flags = 0;
    const bool known = EventFields(event.mhEvent, id, distance, flags);
    const uint32_t eventId = known ? id : kNone;
    const float parameter = known ? distance : kNoEventParameter;
    // The old sound and its stream are dropped before the members take the new stream's id and
    // CRC; afterwards ForgetIndirectStream would unregister the wrong one.
    StopSound();
    ForgetIndirectStream();
    muiIndirectCRC = event.muiStreamCRC;
    muiIndirectId = event.muiStreamId;
    muiEventId = eventId;
    // An emitter that no longer exists does not cancel the event: the handle is cleared and
    // StartSound falls back to a free-standing audio object.
    const GameObjHandle emitter = FindEmitter(event.mhObject) != nullptr ? event.mhObject : kNoGameObjHandle;
    bool started = false;
    if (event.muiStreamCRC != kNone)
        started = StartSound(event, emitter, eventId, parameter);
    // Covers both an event without a stream and a failed start. The stream members are cleared
    // here directly because StartSound has already undone its own registration.
    if (!started) {
        CancelStreamData(event.muiStreamCRC);
        {
            BUScopedLock lock(mPushCS);
            muiCancelledCRC = event.muiStreamCRC;
            muiIndirectCRC = kNone;
            muiIndirectId = kNone;
            muiCacheLength = 0;
        }
        TellNoSound(emitter, eventId);
    }
    BUScopedLock lock(mListCS);
    // The event is used up whether or not it started, so a failed one is not tried again each
    // frame. The link stays and leads to the next event.
    mCurrent.mucValid = 0;
    // Positions of the new sound count from zero; the old value would hide its advance until it
    // had played past the previous sound.
    mfLastPosition = 0.0f;
}

float ANCutSceneSoundtrack2::Update(float time, uint8_t cutsceneState)
{
    // The handle no longer resolves once the audio manager has let the sound go, so the stream is
    // released here as well.
    if (mhAudio != kInvalidAudioHandle && Resolve(mhAudio) == nullptr) {
        mhAudio = kInvalidAudioHandle;
        ForgetIndirectStream();
    }
    // A paused soundtrack starts no events from here, even when the given time has passed theirs.
    if (mbPaused)
        return 0.0f;
    if (cutsceneState == kStatePlaying || cutsceneState == kStateStopping)
        ProcessPendingEvent(time + kLookAhead);
    const ADAudioHandle* sound = mhAudio != kInvalidAudioHandle ? Resolve(mhAudio) : nullptr;
    if (sound == nullptr)
        return -1.0f;
    float position = 0.0f;
    const bool known = PlayPosition(*sound, position);
    // The advance is never negative. With 1.20 s reported last, a position of 1.25 gives 0.05; a
    // position of 1.18 gives 0 and the mark stays at 1.20, so a later 1.22 gives 0.02 and no time
    // is counted twice.
    const float advance = known && position > mfLastPosition ? position - mfLastPosition : 0.0f;
    mfLastPosition += advance;
    // An ended sound goes once an audio frame has passed since it was
    // posted, having given its final position.
    if (sound->HasEnded() && EngineFrame() != sound->GetPostFrame()) {
        mhAudio = kInvalidAudioHandle;
        ForgetIndirectStream();
    }
    return advance;
}

bool ANCutSceneSoundtrack2::IsStreamActive() const
{
    // Without a ring the answer is false, even if events are queued or a sound is playing.
    if (mpRing == nullptr)
        return false;
    BUScopedLock lock(mListCS);
    return mhAudio != kInvalidAudioHandle || mCurrent.mucValid != 0 || mCurrent.mpNext != nullptr;
}

void ANCutSceneSoundtrack2::Pause(bool pause)
{
    // A request is sent only when the state changes and a sound exists. The flag below is kept in
    // either case, so a pause made before the first sound still holds back its start.
    if (mhAudio != kInvalidAudioHandle && pause != mbPaused && gpAudio2MgrPtr != nullptr) {
        auto* request = new APIAudio2Parameters;
        if (request != nullptr) {
            request->kind = pause ? AUDIO2_PAUSE_HANDLE : AUDIO2_RESUME_HANDLE;
            request->target = mhAudio;
            request->body.action = APIAudio2Action{0.0f, static_cast<uint8_t>(AD_CURVE_CONSTANT)};
            gpAudio2MgrPtr->SubmitAPICall(request);
        }
    }
    mbPaused = pause;
}

void ANCutSceneSoundtrack2::Stop(bool)
{
    FreeAudioEvents();
    ForgetIndirectStream();
    BUScopedLock lock(mPushCS);
    if (mpRing != nullptr)
        mpRing->ClearAll();
}

void ANCutSceneSoundtrack2::FreeAudioEvents()
{
    {
        BUScopedLock lock(mListCS);
        // The walk includes the slot, so data already loaded for events that have not started is
        // cancelled too. An event that has started is no longer valid here; its stream is handled
        // by ForgetIndirectStream below.
        for (ANAudioEventInfos* event = &mCurrent; event != nullptr; event = event->mpNext) {
            if (event->mucValid != 0 && event->muiStreamCRC != kNone) {
                BUScopedLock push(mPushCS);
                if (mpRing != nullptr)
                    mpRing->CancelStreamingByCRC(event->muiStreamCRC);
            }
        }
        ANAudioEventInfos* pending = mCurrent.mpNext;
        while (pending != nullptr) {
            ANAudioEventInfos* next = pending->mpNext;
            delete pending;
            pending = next;
        }
        // The slot is a member and is reset, not deleted. This also clears its link, which pointed
        // to the nodes just freed.
        mCurrent = ANAudioEventInfos{};
    }
    StopSound();
    ForgetIndirectStream();
    muiEventId = kNone;
    BUScopedLock lock(mPushCS);
    muiCacheLength = 0;
}

void ANCutSceneSoundtrack2::LoadChunk(BUStream& stream, uint32_t size, uint32_t, float time, uint32_t crc)
{
    BUScopedLock lock(mPushCS);
    // The block is stepped over rather than left unread, because the stream must stand behind its
    // size bytes on return whatever becomes of the data.
    if (crc == muiCancelledCRC || mpRing == nullptr) {
        stream.SetPos(stream.GetPos() + size);
        return;
    }
    uint32_t left = size;
    while (left > 0) {
        // One push may take only part of the block, so the loop repeats until nothing is left or
        // nothing is taken.
        const uint32_t pushed = mpRing->PushDataReady(stream, left, 0, time, crc, kNone);
        if (pushed == 0)
            break;
        // Clamped because left is unsigned: a count above it would wrap around and keep the loop
        // going.
        left -= pushed < left ? pushed : left;
    }
    // With 10000 bytes of which 6000 were pushed, the remaining 4000 are skipped and lost to the
    // ring.
    if (left > 0)
        stream.SetPos(stream.GetPos() + left);
    if (crc == muiCancelledCRC) {
        if (gpAudio2MgrPtr != nullptr)
            gpAudio2MgrPtr->CancelAllStreamingFromIndirectStreamCRC(crc);
        mpRing->CancelStreamingByCRC(crc);
    }
}

bool ANCutSceneSoundtrack2::IsCached(uint32_t key, uint32_t offset, uint32_t length) const
{
    // Only an exact repeat of the last read matches: with 4096 bytes cached at offset 8192, asking
    // for 2048 at 8192 misses. The caller holds the push lock.
    return mpCache != nullptr && muiCacheLength != 0 && key == muiCacheKey && offset == muiCacheOffset &&
           length == muiCacheLength;
}

bool ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(void* owner, uint32_t key, uint32_t offset,
                                                              uint32_t length)
{
    auto* self = static_cast<ANCutSceneSoundtrack2*>(owner);
    BUScopedLock lock(self->mPushCS);
    // A cached block counts as ready whatever the ring still holds, matching the data callback,
    // which looks in the cache first.
    if (self->IsCached(key, offset, length))
        return true;
    return self->mpRing != nullptr && self->mpRing->IsDataReadyFor(offset, length, key);
}

uint32_t ANCutSceneSoundtrack2::GetIndirectStreamAudioDataCallback(void* owner, unsigned char* destination,
                                                                   uint32_t key, uint32_t offset, uint32_t length)
{
    auto* self = static_cast<ANCutSceneSoundtrack2*>(owner);
    BUScopedLock lock(self->mPushCS);
    if (self->IsCached(key, offset, length)) {
        std::memcpy(destination, self->mpCache, length);
        return length;
    }
    if (self->mpRing == nullptr)
        return 0;
    uint32_t copied = 0;
    while (copied < length) {
        // One call may return less than asked: if 16000 of 20000 bytes come first, the next round
        // asks for 4000 at offset + 16000.
        const uint32_t got = self->mpRing->GetData(offset + copied, length - copied, destination + copied, key);
        if (got == 0)
            break;
        copied += got;
    }
    // A short read is returned as it is and not cached, since IsCached would later take it for a
    // whole block. A block of exactly 32768 bytes still fits.
    if (copied < length || length > kCacheBytes)
        return copied;
    // Allocated once at full size, so each later block that passes the test above fits. If the
    // allocation fails, reads simply go without a cache.
    if (self->mpCache == nullptr)
        self->mpCache = new (std::nothrow) unsigned char[kCacheBytes];
    if (self->mpCache != nullptr) {
        std::memcpy(self->mpCache, destination, length);
        self->muiCacheOffset = offset;
        self->muiCacheLength = length;
        self->muiCacheKey = key;
    }
    return copied;
}
