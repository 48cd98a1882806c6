#include "Engine/Animation/ANCutSceneSoundtrack2.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioObjectStandIn.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/Audio2/ADSoundPlayPosition.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Streaming/STAudioStreamingStandIn.h"
#include "Engine/Streaming/STStreamRingBuffer.h"

namespace {

// The parameter a sound takes when its event resource is gone.
constexpr float kNoEventParameter = 1e18f;
// Event resource flag: the sound is placed in space.
constexpr uint32_t kEventSpatial = 0x10;
constexpr uint8_t kStatePlaying = 4;
constexpr uint8_t kStateStopping = 0;
constexpr float kSecondsPerMs = 0.001f;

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

// The sound's play position in seconds; false while it has none.
bool PlayPosition(const ADAudioHandleStandIn::HandleRecord& sound, float& seconds)
{
    // The engine knows a sound once it has a playing id and a whole audio
    // frame has passed since it was posted.
    if (sound.muiPlayingId == 0 || ADAudioHandleStandIn::GetFrame() == sound.muiPostFrame)
        return false;
    if ((sound.muiFlags & ADAudioHandleStandIn::kHandleEnded) != 0) {
        seconds = sound.mfCurrentTime + sound.mfStartOffset;
        return true;
    }
    SESoundEngineStandIn::SeTimeMs ms = 0;
    if (!ADSoundPlayPosition::AskExtrapolated(sound, ms))
        return false;
    seconds = static_cast<float>(ms) * kSecondsPerMs + sound.mfStartOffset;
    return true;
}

} // namespace

ANCutSceneSoundtrack2::~ANCutSceneSoundtrack2()
{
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
        BUScopedLock lock(mPushCS);
        muiStreamTag = event.muiStreamTag;
        if (mpRing != nullptr)
            mpRing->ResetStream();
    }
    BUScopedLock lock(mListCS);
    if (mCurrent.mucValid == 0 && mCurrent.mpNext == nullptr) {
        mCurrent = event;
        mCurrent.mucValid = 1;
        mCurrent.mpNext = nullptr;
        return;
    }
    auto* copy = new (std::nothrow) ANAudioEventInfos(event);
    if (copy == nullptr)
        return;
    copy->mucValid = 1;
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
    STAudioStreamingStandIn::CancelAllStreamingFromIndirectStreamCRC(crc);
    BUScopedLock lock(mPushCS);
    if (mpRing != nullptr)
        mpRing->CancelStreamingByCRC(crc);
}

void ANCutSceneSoundtrack2::ForgetIndirectStream()
{
    const uint32_t crc = muiIndirectCRC;
    if (crc == kNone)
        return;
    ADAudioHandleStandIn::UnregisterIndirectStream(crc);
    CancelStreamData(crc);
    BUScopedLock lock(mPushCS);
    muiCancelledCRC = crc;
    muiIndirectCRC = kNone;
    muiIndirectId = kNone;
    muiCacheLength = 0;
}

void ANCutSceneSoundtrack2::StopSound()
{
    if (mhAudio != kInvalidAudioHandle)
        ADAudioHandleStandIn::StopHandle(mhAudio, 0.0f, AD_CURVE_CONSTANT);
    mhAudio = kInvalidAudioHandle;
}

void ANCutSceneSoundtrack2::TellNoSound(GameObjHandle emitter, uint32_t eventId)
{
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
    ADAudioHandleStandIn::IndirectStream stream;
    stream.muiId = event.muiStreamId;
    stream.muiCRC = event.muiStreamCRC;
    stream.muiTag = event.muiStreamTag;
    stream.mpOwner = this;
    stream.muiEventId = eventId;
    stream.mpGetData = &GetIndirectStreamAudioDataCallback;
    stream.mpIsReady = &IndirectStreamIsDataReadyCallback;
    if (!ADAudioHandleStandIn::RegisterIndirectStream(stream))
        return false;
    GOGameObj* owner = FindEmitter(emitter);
    ADAudioHandleStandIn::EventResource resource;
    const bool spatial = ADAudioHandleStandIn::GetEventResource(event.mhEvent, resource) &&
                         (resource.muiFlags & kEventSpatial) != 0;
    ADAudioObject* object = owner != nullptr && gpAudio2MgrPtr != nullptr
                                ? gpAudio2MgrPtr->GetAudioObjectForGameObjOwner(owner, true, event.muiBone, spatial,
                                                                                false)
                                : nullptr;
    if (object == nullptr) {
        object = new ADAudioObject(spatial);
        if (object != nullptr)
            object->AddRef();
    }
    const AudioHandle handle =
        object != nullptr ? ADAudioHandleStandIn::GetNewAudioHandle(object->GetHandle(), event.mhEvent, parameter,
                                                                    emitter, nullptr, object)
                          : kInvalidAudioHandle;
    if (handle == kInvalidAudioHandle) {
        if (object != nullptr)
            object->Release();
        ADAudioHandleStandIn::UnregisterIndirectStream(event.muiStreamCRC);
        return false;
    }
    ADAudioHandleStandIn::PostSndEvent(handle, object->GetHandle(), eventId, kPostFlags, 0);
    mhAudio = handle;
    return true;
}

void ANCutSceneSoundtrack2::ProcessPendingEvent(float time)
{
    ANAudioEventInfos event;
    {
        BUScopedLock lock(mListCS);
        if (mCurrent.mucValid == 0 && mCurrent.mpNext != nullptr) {
            ANAudioEventInfos* first = mCurrent.mpNext;
            mCurrent = *first;
            delete first;
        }
        if (mCurrent.mucValid == 0 || time < mCurrent.mfTime)
            return;
        event = mCurrent;
    }
    ADAudioHandleStandIn::EventResource resource;
    const bool known = ADAudioHandleStandIn::GetEventResource(event.mhEvent, resource);
    const uint32_t eventId = known ? resource.muiNameHash : kNone;
    const float parameter = known ? resource.mfMaxRadius : kNoEventParameter;
    StopSound();
    ForgetIndirectStream();
    muiIndirectCRC = event.muiStreamCRC;
    muiIndirectId = event.muiStreamId;
    muiEventId = eventId;
    const GameObjHandle emitter = FindEmitter(event.mhObject) != nullptr ? event.mhObject : kNoGameObjHandle;
    bool started = false;
    if (event.muiStreamCRC != kNone)
        started = StartSound(event, emitter, eventId, parameter);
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
    mCurrent.mucValid = 0;
    mfLastPosition = 0.0f;
}

float ANCutSceneSoundtrack2::Update(float time, uint8_t cutsceneState)
{
    ADAudioHandleStandIn::HandleRecord record;
    if (mhAudio != kInvalidAudioHandle && (!ADAudioHandleStandIn::FindHandle(mhAudio, record) || record.mbStopped)) {
        mhAudio = kInvalidAudioHandle;
        ForgetIndirectStream();
    }
    if (mbPaused)
        return 0.0f;
    if (cutsceneState == kStatePlaying || cutsceneState == kStateStopping)
        ProcessPendingEvent(time + kLookAhead);
    if (mhAudio == kInvalidAudioHandle || !ADAudioHandleStandIn::FindHandle(mhAudio, record))
        return -1.0f;
    float position = 0.0f;
    const bool known = PlayPosition(record, position);
    const float advance = known && position > mfLastPosition ? position - mfLastPosition : 0.0f;
    mfLastPosition += advance;
    // An ended sound goes once an audio frame has passed since it was
    // posted, having given its final position.
    if ((record.muiFlags & ADAudioHandleStandIn::kHandleEnded) != 0 &&
        ADAudioHandleStandIn::GetFrame() != record.muiPostFrame) {
        mhAudio = kInvalidAudioHandle;
        ForgetIndirectStream();
    }
    return advance;
}

bool ANCutSceneSoundtrack2::IsStreamActive() const
{
    if (mpRing == nullptr)
        return false;
    BUScopedLock lock(mListCS);
    return mhAudio != kInvalidAudioHandle || mCurrent.mucValid != 0 || mCurrent.mpNext != nullptr;
}

void ANCutSceneSoundtrack2::Pause(bool pause)
{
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
    if (crc == muiCancelledCRC || mpRing == nullptr) {
        stream.SetPos(stream.GetPos() + size);
        return;
    }
    uint32_t left = size;
    while (left > 0) {
        const uint32_t pushed = mpRing->PushDataReady(stream, left, 0, time, crc, kNone);
        if (pushed == 0)
            break;
        left -= pushed < left ? pushed : left;
    }
    if (left > 0)
        stream.SetPos(stream.GetPos() + left);
    if (crc == muiCancelledCRC) {
        STAudioStreamingStandIn::CancelAllStreamingFromIndirectStreamCRC(crc);
        mpRing->CancelStreamingByCRC(crc);
    }
}

bool ANCutSceneSoundtrack2::IsCached(uint32_t key, uint32_t offset, uint32_t length) const
{
    return mpCache != nullptr && muiCacheLength != 0 && key == muiCacheKey && offset == muiCacheOffset &&
           length == muiCacheLength;
}

bool ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(void* owner, uint32_t key, uint32_t offset,
                                                              uint32_t length)
{
    auto* self = static_cast<ANCutSceneSoundtrack2*>(owner);
    BUScopedLock lock(self->mPushCS);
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
        const uint32_t got = self->mpRing->GetData(offset + copied, length - copied, destination + copied, key);
        if (got == 0)
            break;
        copied += got;
    }
    if (copied < length || length > kCacheBytes)
        return copied;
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
