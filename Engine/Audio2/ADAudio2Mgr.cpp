#include "Engine/Audio2/ADAudio2Mgr.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Audio2/ADAudioHandleStandIn.h"
#include "Engine/Audio2/ADAudioObjectByBoneStandIn.h"
#include "Engine/Audio2/ADAudioObjectStandIn.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

unsigned ADAudio2Mgr::smuiStandInLingeringSounds = 0;

ADAudio2Mgr::ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::ADAudio2Mgr");
}

ADAudio2Mgr::~ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::~ADAudio2Mgr");
    // Requests still queued are given back unexecuted.
    while (APIAudio2Parameters* request = mpQueueHead) {
        mpQueueHead = request->next;
        delete request;
    }
}

bool ADAudio2Mgr::Init()
{
    GECallTrace::Record("ADAudio2Mgr::Init");
    mbInitialised = true;
    return true;
}

void ADAudio2Mgr::Update(float dt)
{
    GECallTrace::Record("ADAudio2Mgr::Update");
    ADAudioHandleStandIn::AdvanceFrame();
    RunQueue();
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->UpdateSoundtracks(dt);
}

void ADAudio2Mgr::SubmitAPICall(APIAudio2Parameters* request)
{
    BU_ASSERT(request != nullptr, "a request to submit");
    request->next = nullptr;
    BUScopedLock guard(mQueueLock);
    if (mpQueueTail != nullptr)
        mpQueueTail->next = request;
    else
        mpQueueHead = request;
    mpQueueTail = request;
}

// Requests that arrive while the queue runs wait for the next frame: the
// walk stops at the tail noted at its start.
void ADAudio2Mgr::RunQueue()
{
    BUScopedLock guard(mQueueLock);
    APIAudio2Parameters* const last = mpQueueTail;
    if (last == nullptr)
        return;
    for (;;) {
        APIAudio2Parameters* request = mpQueueHead;
        BU_ASSERT(request != nullptr, "the queue reaches its noted tail");
        mpQueueHead = request->next;
        HandlePendingAPICall(request);
        delete request;
        if (request == last)
            break;
    }
    if (mpQueueHead == nullptr)
        mpQueueTail = nullptr;
}

void ADAudio2Mgr::HandlePendingAPICall(APIAudio2Parameters* request)
{
    if (mExecuted.size() >= kExecutedLogLimit)
        mExecuted.clear();
    mExecuted.push_back(*request);
    mExecuted.back().next = nullptr;
    switch (request->kind) {
    case AUDIO2_POST_EVENT:
        ADAudioHandleStandIn::PostSndEvent(request->target, request->body.post.object, request->body.post.eventId,
                                           request->body.post.eventFlags, request->body.post.requestFlags);
        break;
    case AUDIO2_SET_POS:
        HandleAPISetPos(request, &request->body.setPos);
        break;
    case AUDIO2_STOP_HANDLE:
    case AUDIO2_BREAK_HANDLE:
        ADAudioHandleStandIn::StopHandle(request->target, request->body.action.fadeTime,
                                         static_cast<ADAPICurveInterpolation>(request->body.action.curve));
        break;
    default:
        // Parameters, switches, states, pauses and object-wide stops belong
        // to the sound engine; the log is all the stand-in keeps of them.
        break;
    }
}

void ADAudio2Mgr::HandleAPISetPos(const APIAudio2Parameters* request, const ADSetPos* setPos)
{
    ADAudioObject* object = ADAudioObject::Find(request->target);
    if (object == nullptr)
        return;
    const BUVector3 position(setPos->position[0], setPos->position[1], setPos->position[2]);
    const BUVector3 orientation(setPos->orientation[0], setPos->orientation[1], setPos->orientation[2]);
    if (position == object->position && orientation == object->orientation)
        return;
    object->position = position;
    object->orientation = orientation;
    if (setPos->setReference != 0)
        object->referencePosition = position;
    object->changeFlags |= ADAudioObject::kChangedPosition | ADAudioObject::kChangedOrientation;
}

ADAudioObject* ADAudio2Mgr::GetAudioObjectForGameObjOwner(GOGameObj* owner, bool create, unsigned key, bool kind,
                                                          bool alwaysNew)
{
    BU_ASSERT(owner != nullptr, "an owner for the audio object");
    const uint32_t kindFlag = kind ? ADAudioObject::kFlagFromEvent : 0;
    BUScopedLock guard(mObjectLock);
    if (!alwaysNew) {
        for (ADAudioObjectByBone* entry = owner->soundEmittersHead; entry; entry = entry->next) {
            if (entry->key == key && entry->audioObject != nullptr &&
                (entry->audioObject->GetFlags() & ADAudioObject::kFlagFromEvent) == kindFlag) {
                entry->audioObject->AddRef();
                return entry->audioObject;
            }
        }
    }
    if (!create)
        return nullptr;
    ADAudioObject* object = new ADAudioObject(kind);
    if (object == nullptr)
        return nullptr;
    object->AddRef(); // the caller's
    ADAudioObjectByBone* entry = new (std::nothrow) ADAudioObjectByBone;
    if (entry == nullptr) {
        object->Release();
        return nullptr;
    }
    object->AddRef(); // the entry's
    entry->key = key;
    entry->audioObject = object;
    entry->AttachTo(*owner);
    return object;
}

AudioHandle ADAudio2Mgr::GetFirstAudioHandleForGameObjOwner(GameObjHandle handle, GetObjParams* params, unsigned key)
{
    GOGameObj* owner =
        gpGameObjMgrPtr ? gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false) : nullptr;
    if (owner == nullptr)
        return kInvalidAudioHandle;
    BUScopedLock guard(mObjectLock);
    for (ADAudioObjectByBone* entry = owner->soundEmittersHead; entry; entry = entry->next) {
        if (!entry->MatchesKey(key))
            continue;
        return entry->audioObject ? ADAudioHandleStandIn::FirstHandleOfObject(entry->audioObject->GetHandle())
                                  : kInvalidAudioHandle;
    }
    return kInvalidAudioHandle;
}

GameObjHandle ADAudio2Mgr::GetGameObjOwnerForAudioHandle(AudioHandle handle)
{
    ADAudioHandleStandIn::HandleRecord record;
    return ADAudioHandleStandIn::FindHandle(handle, record) ? record.muiOwner : GOGameObj::kNoHandle;
}

float ADAudio2Mgr::GetMaxDistance(AudioObjectHandle handle)
{
    const ADAudioObject* object = ADAudioObject::Find(handle);
    return object ? object->GetMaxRadius() : kNoMaxDistance;
}

AudioHandle ADAudio2Mgr::GetNewAudioHandle(ADAudioObject* object, ResourceHandle event, float maxDistance,
                                           GameObjHandle owner, ADAudioInput* input)
{
    BU_ASSERT(object != nullptr && object->GetRefCount() > 0, "a referenced audio object for the handle");
    object->SetMaxRadius(maxDistance);
    return ADAudioHandleStandIn::GetNewAudioHandle(object->GetHandle(), event, maxDistance, owner, input, object);
}

void ADAudio2Mgr::SetListener(unsigned index, GameObjHandle object)
{
    if (index >= kListenerCount)
        return;
    mahListeners[index] = object;
    muiChangeFlags |= kChangedListeners;
}

void ADAudio2Mgr::SetReverbActive(bool active)
{
    mbReverbActive = active;
    muiChangeFlags |= kChangedReverb;
}

void ADAudio2Mgr::Terminate()
{
    GECallTrace::Record("ADAudio2Mgr::Terminate");
    mbInitialised = false;
}

void ADAudio2Mgr::KillAllSounds()
{
    GECallTrace::Record("ADAudio2Mgr::KillAllSounds");
    muiSounds = smuiStandInLingeringSounds;
}

bool ADAudio2Mgr::HaveSounds() const
{
    return muiSounds != 0;
}

void ADAudio2Mgr::UpdateEndingProcess()
{
    GECallTrace::Record("ADAudio2Mgr::UpdateEndingProcess");
    if (muiSounds != 0)
        --muiSounds;
}
