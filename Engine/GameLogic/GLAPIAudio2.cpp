/*
 * Fills a table of function pointers with the audio calls offered to game code. Triggers,
 * switches, parameters, stops and pauses become request records handed to the audio manager by
 * SubmitAPICall, while queries and a few settings go straight to the managers. Targets in the
 * records are handles, not pointers. A trigger returns its audio handle as soon as the post
 * request is submitted, so the handle can be used in later stop, pause or query calls. Calls check
 * that the global manager they need exists and otherwise do nothing or return a neutral value.
 */
#include "Engine/GameLogic/GLAPIAudio2.h"

#include <algorithm>
#include <new>

#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZResourceMgr.h"

// Starts null. InitAPI fills the table but does not set this pointer.
APIAudio2* gpAPIAudio2 = nullptr;

namespace {

// What the family reads of an audio event resource.
struct EventResource {
    // The defaults are what a caller sees when GetEventResource fails, because the fields are
    // written only once the type has been confirmed.
    float mfMaxRadius = RZAudioEvent::kNoMaxDistance;
    uint32_t muiNameHash = 0;
    uint32_t muiFlags = 0;
    uint32_t muiBus = 0;
    uint32_t muiSampleCount = 0;
    bool mbLoaded = true;
    bool mbNeedsSampleData = false;
};

// False when the handle names no live audio event.
bool GetEventResource(ResourceHandle handle, EventResource& out)
{
    // GetRes takes a reference that must be given back. The fields are copied out by value so that
    // nothing in EventResource points into the resource after the release.
    RZResource* resource = handle != kNoResourceHandle ? RZResourceMgrBC::GetRes(handle, false) : nullptr;
    if (resource == nullptr)
        return false;
    // The type is checked before the static_cast, since a handle may name a resource of another
    // kind. Such a handle yields false and leaves the output untouched.
    const bool isEvent = resource->GetType() == CM_RESOURCE_AUDIO_EVENT;
    if (isEvent) {
        const RZAudioEvent* event = static_cast<const RZAudioEvent*>(resource);
        out.mfMaxRadius = event->GetMaxDistance();
        out.muiNameHash = event->GetNameCRC();
        out.muiFlags = event->GetEventFlags();
        out.muiBus = event->GetDestinationBus();
        out.muiSampleCount = event->GetSampleCount();
        out.mbLoaded = (event->GetFlags() & RZResource::kFlagLoaded) != 0;
        out.mbNeedsSampleData = event->NeedSampleData();
    }
    // Reached for events and for other types alike, so the reference is returned on both paths.
    resource->Release();
    return isEvent;
}

ResourceHandle FindEventByNameHash(uint32_t nameHash)
{
    return gpResourceMgrPtr != nullptr
               ? gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_AUDIO_EVENT, nameHash, false)
               : kNoResourceHandle;
}

// Answer for an event that cannot be read. It differs from 0, which could be a real bus value.
constexpr uint32_t kNoBus = 0xFFFFFFFFu;

// Resolves a handle and its parameters to one object, or null without an object manager. Callers
// use it where a single owner is wanted; ForEachObject serves the calls that apply to all
// designated objects.
GOGameObj* FirstObject(GameObjHandle handle, GetObjParams* params, GameObjectTypes_e type = GAMEOBJ_ALL)
{
    return gpGameObjMgrPtr ? gpGameObjMgrPtr->GetObj(handle, params, nullptr, type, false, false) : nullptr;
}

template <class Fn>
void ForEachObject(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr)
        gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, fn);
}

// A record of the kind for the target, or null when the pool has no room
// left (the request is then dropped) or there is no audio manager.
APIAudio2Parameters* NewRequest(uint8_t kind, uint32_t target)
{
    // Checking the manager here is what lets Submit use it without a test: a caller that holds a
    // record knows the manager was there.
    if (gpAudio2MgrPtr == nullptr)
        return nullptr;
    APIAudio2Parameters* request = new APIAudio2Parameters;
    if (request == nullptr)
        return nullptr;
    // Only kind and target are set. The caller must fill the body member that belongs to the kind,
    // then either submit the record or delete it.
    request->kind = kind;
    request->target = target;
    return request;
}

// Hands the record over to the manager. The caller must not touch or delete it afterwards.
void Submit(APIAudio2Parameters* request)
{
    gpAudio2MgrPtr->SubmitAPICall(request);
}

void QueueAction(uint8_t kind, uint32_t target, float fade, ADAPICurveInterpolation curve)
{
    // Done before the values are copied into the record, so that the record carries the normalised
    // pair.
    ADNormaliseCurve(fade, curve);
    if (APIAudio2Parameters* request = NewRequest(kind, target)) {
        request->body.action.fadeTime = fade;
        request->body.action.curve = static_cast<uint8_t>(curve);
        Submit(request);
    }
}

// Shared by object switches and global states, which differ only in kind and target.
void QueueSwitch(uint8_t kind, uint32_t target, uint32_t group, uint32_t state)
{
    if (APIAudio2Parameters* request = NewRequest(kind, target)) {
        request->body.setSwitch.group = group;
        request->body.setSwitch.state = state;
        Submit(request);
    }
}

// Unlike QueueAction, this does not normalise the fade and curve. SetRTPCValue does so once before
// it fans out to many entries.
void QueueRTPC(uint32_t target, uint32_t id, float value, float fade, ADAPICurveInterpolation curve)
{
    if (APIAudio2Parameters* request = NewRequest(AUDIO2_SET_RTPC, target)) {
        request->body.rtpc.parameterId = id;
        request->body.rtpc.value = value;
        request->body.rtpc.fadeTime = fade;
        request->body.rtpc.curve = static_cast<uint8_t>(curve);
        Submit(request);
    }
}

// Every audio object of every object the handle designates, with the key
// (kAnyKey for any); entries without an audio object are skipped.
template <class Fn>
void ForEachAudioObject(GameObjHandle handle, GetObjParams* params, uint32_t key, Fn fn)
{
    ForEachObject(handle, params, [&](GOGameObj* object) {
        // One object may carry several entries, for instance one per key, so a single call can
        // queue several requests. An object with three entries of which two match the key and have
        // an audio object gives two calls of fn.
        for (ADAudioObjectByBone* entry = object->soundEmittersHead; entry; entry = entry->mpNext) {
            if (entry->mpObject != nullptr && entry->MatchesKey(key))
                fn(entry->mpObject->GetHandle());
        }
    });
}

// The event's fields when it names a resource that may be posted.
bool UsableEvent(ResourceHandle event, EventResource& resource)
{
    // The handle test comes first, and the fields are valid for the caller only when this function
    // returns true.
    if (event == kNoResourceHandle || !GetEventResource(event, resource))
        return false;
    // Being unloaded is not enough to refuse an event. One that needs no sample data passes even
    // when it is not loaded; only the combination of unloaded and needing samples is turned down.
    if (!resource.mbLoaded && resource.mbNeedsSampleData)
        return false;
    return (resource.muiFlags & GLAPIAudio2::kEventNeverPosted) == 0;
}

uint32_t RequestFlags(const EventResource& resource, uint32_t flags)
{
    // Both conditions must hold. With flags 0, an event that has the flag and 0 samples gives
    // kRequestNoSamples, while the same event with 1 sample leaves the flags at 0. Bits passed by
    // the caller are kept.
    if ((resource.muiFlags & GLAPIAudio2::kEventFlagWithoutSamples) != 0 && resource.muiSampleCount == 0)
        flags |= GLAPIAudio2::kRequestNoSamples;
    return flags;
}

// Fills the post body for both trigger paths. The target is left to the caller, because it is the
// audio handle, which exists only after the record has been allocated.
void FillPost(APIAudio2Parameters* request, AudioObjectHandle object, ResourceHandle event,
              const EventResource& resource, uint32_t flags)
{
    request->body.post.object = object;
    request->body.post.eventFlags = resource.muiFlags;
    request->body.post.event = event;
    request->body.post.eventId = resource.muiNameHash;
    request->body.post.requestFlags = RequestFlags(resource, flags);
}

// A refused trigger queues nothing and keeps no reference: the records are
// taken before the handle, so a full pool leaves nothing to undo but the
// audio object's reference.
AudioHandle TriggerEvent(GameObjHandle ownerHandle, GetObjParams* params, uint32_t key, ResourceHandle event,
                         GameObjHandle position, GetObjParams* positionParams, uint32_t flags)
{
    EventResource resource;
    // All refusals that need no allocation come first, so an unusable event or a missing owner
    // costs neither a record nor an audio object.
    if (!UsableEvent(event, resource))
        return kInvalidAudioHandle;
    GOGameObj* owner = FirstObject(ownerHandle, params);
    if (owner == nullptr || gpAudio2MgrPtr == nullptr)
        return kInvalidAudioHandle;
    // Both 0 and kNoHandle mean that no separate position object was given, and the sound then
    // follows the owner. Any other handle is narrowed to the first object it designates, since a
    // sound has one position.
    if (position == 0 || position == GOGameObj::kNoHandle)
        position = owner->GetHandle();
    else
        position = GLFirstObjectHandle(position, positionParams);
    // Taken from the event and passed to the object lookup, so the event decides which kind of
    // audio object is used for this owner and key.
    const bool kind = (resource.muiFlags & GLAPIAudio2::kEventObjectKind) != 0;
    const bool alwaysNew = (flags & GLAPIAudio2::kRequestNewObjectMask) != 0;
    // The target is a placeholder until the audio handle is known further down.
    APIAudio2Parameters* request = NewRequest(AUDIO2_POST_EVENT, kInvalidAudioHandle);
    if (request == nullptr)
        return kInvalidAudioHandle;
    ADAudioObject* object = gpAudio2MgrPtr->GetAudioObjectForGameObjOwner(owner, true, key, kind, alwaysNew);
    if (object == nullptr) {
        // The record has not been submitted, so it still belongs to this function and must be
        // freed here.
        delete request;
        return kInvalidAudioHandle;
    }
    const AudioObjectHandle objectHandle = object->GetHandle();
    // The request goes even without a handle: it releases the object's
    // pending request when it runs.
    const AudioHandle handle =
        gpAudio2MgrPtr->GetNewAudioHandle(object, event, resource.mfMaxRadius, position, nullptr);
    // May be kInvalidAudioHandle when no handle could be had. The caller then receives that value,
    // although the request is still submitted.
    request->target = handle;
    FillPost(request, objectHandle, event, resource, flags);
    Submit(request);
    return handle;
}

AudioHandle TriggerEventAtPos(const BUVector3& position, const BUVector3& orientation, ResourceHandle event,
                              GameObjHandle owner, GetObjParams*, uint32_t flags)
{
    EventResource resource;
    // The manager is tested here because the object table is read directly below, not only through
    // NewRequest.
    if (!UsableEvent(event, resource) || gpAudio2MgrPtr == nullptr)
        return kInvalidAudioHandle;
    // Two records are needed, one to place the object and one to post the event. Both are taken
    // before the object is created, so that a shortage cannot leave an object without its
    // requests.
    APIAudio2Parameters* setPos = NewRequest(AUDIO2_SET_POS, kInvalidAudioHandle);
    APIAudio2Parameters* post = NewRequest(AUDIO2_POST_EVENT, kInvalidAudioHandle);
    // The order of the conditions matters: an object is created only when both records exist and
    // the object table still has a free entry. There is no owner to look up here, so each call
    // makes a new audio object instead of reusing one.
    ADAudioObject* object = (setPos && post && gpAudio2MgrPtr->GetObjectTable().GetFreeCount() != 0)
                                ? new ADAudioObject((resource.muiFlags & GLAPIAudio2::kEventObjectKind) != 0)
                                : nullptr;
    if (object == nullptr) {
        // Either record may be null here, which delete accepts. Neither has been submitted, so
        // both are still owned by this function.
        delete setPos;
        delete post;
        return kInvalidAudioHandle;
    }
    // This is the pending request that the post releases when it runs. It must be in place before
    // any request naming the object is submitted.
    object->AddPendingRequest();
    const AudioObjectHandle objectHandle = object->GetHandle();
    // The position request targets the audio object, whereas the post below targets the audio
    // handle.
    setPos->target = objectHandle;
    // The owner is passed on as given, in the argument where TriggerEvent passes its resolved
    // position object. The position itself comes from the request filled below.
    const AudioHandle handle = gpAudio2MgrPtr->GetNewAudioHandle(object, event, resource.mfMaxRadius, owner, nullptr);
    ADSetPos& body = setPos->body.setPos;
    body.position[0] = position.x;
    body.position[1] = position.y;
    body.position[2] = position.z;
    body.orientation[0] = orientation.x;
    body.orientation[1] = orientation.y;
    body.orientation[2] = orientation.z;
    body.setReference = 1;
    // Submitted ahead of the post so that the object's position precedes the event in the queue.
    // Swapping the two would post the event on an object that has not been placed yet.
    Submit(setPos);
    post->target = handle;
    FillPost(post, objectHandle, event, resource, flags);
    Submit(post);
    return handle;
}

AudioHandle TriggerEvent_Deprecated(GameObjHandle owner, GetObjParams* params, uint32_t key, uint32_t eventName,
                                    GameObjHandle position, GetObjParams* positionParams)
{
    // Older form that names the event by hash. Without a resource manager the lookup gives
    // kNoResourceHandle, which TriggerEvent refuses with kInvalidAudioHandle.
    return TriggerEvent(owner, params, key, FindEventByNameHash(eventName), position, positionParams, 0);
}

AudioHandle TriggerEventAtPos_Deprecated(const BUVector3& position, const BUVector3& orientation, uint32_t eventName,
                                         GameObjHandle owner, GetObjParams* params)
{
    return TriggerEventAtPos(position, orientation, FindEventByNameHash(eventName), owner, params, 0);
}

AudioHandle TriggerEvent_Deprecated2(GameObjHandle owner, GetObjParams* params, uint32_t key, ResourceHandle event,
                                     GameObjHandle position, GetObjParams* positionParams)
{
    // Same as TriggerEvent with no request flags, so it does not ask for a new audio object.
    return TriggerEvent(owner, params, key, event, position, positionParams, 0);
}

AudioHandle TriggerEventAtPos_Deprecated2(const BUVector3& position, const BUVector3& orientation, ResourceHandle event,
                                          GameObjHandle owner, GetObjParams* params)
{
    return TriggerEventAtPos(position, orientation, event, owner, params, 0);
}

// With handle -1 one request sets the parameter on every object; otherwise
// each matching entry gets one, an entry without an audio object too.
void SetRTPCValue(GameObjHandle handle, GetObjParams* params, uint32_t key, uint32_t id, float value, float fade,
                  ADAPICurveInterpolation curve)
{
    // kAudio2AllTargets is refused as a parameter id as well as kNoParameter, before anything is
    // queued.
    if (id == GLAPIAudio2::kNoParameter || id == kAudio2AllTargets)
        return;
    ADNormaliseCurve(fade, curve);
    // kNoHandle is a broadcast here, and the key is ignored. The switch, stop and pause calls on
    // objects treat the same handle as nothing to do.
    if (handle == GOGameObj::kNoHandle) {
        QueueRTPC(kAudio2AllTargets, id, value, fade, curve);
        return;
    }
    ForEachObject(handle, params, [&](GOGameObj* object) {
        for (ADAudioObjectByBone* entry = object->soundEmittersHead; entry; entry = entry->mpNext) {
            if (entry->MatchesKey(key))
                QueueRTPC(entry->mpObject ? entry->mpObject->GetHandle() : kAudio2AllTargets, id, value, fade, curve);
        }
    });
}

void SetRTPCValue_Deprecated(GameObjHandle handle, GetObjParams* params, uint32_t id, float value, float fade,
                             ADAPICurveInterpolation curve)
{
    // Older form without a key; it addresses the entries matched by kWholeObject.
    SetRTPCValue(handle, params, ADAudioObjectByBone::kWholeObject, id, value, fade, curve);
}

void SetObjectSwitch(GameObjHandle handle, GetObjParams* params, uint32_t key, uint32_t group, uint32_t state)
{
    // Must return before the walk: this call has no broadcast form. SetGameState is the one that
    // acts without an object.
    if (handle == GOGameObj::kNoHandle)
        return;
    ForEachAudioObject(handle, params, key,
                       [&](AudioObjectHandle object) { QueueSwitch(AUDIO2_SET_SWITCH, object, group, state); });
}

void SetObjectSwitch_Deprecated(GameObjHandle handle, GetObjParams* params, uint32_t group, uint32_t state)
{
    SetObjectSwitch(handle, params, ADAudioObjectByBone::kWholeObject, group, state);
}

void SetGameState(uint32_t group, uint32_t state)
{
    QueueSwitch(AUDIO2_SET_STATE, kAudio2AllTargets, group, state);
}

void SetListener(uint32_t index, GameObjHandle handle, GetObjParams* params)
{
    // The manager keeps one object per call, so a handle that designates several is reduced to the
    // first.
    if (gpAudio2MgrPtr)
        gpAudio2MgrPtr->SetListener(index, GLFirstObjectHandle(handle, params));
}

void StopHandle(ADAPIStopHandleType type, AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    if (handle == kInvalidAudioHandle)
        return;
    // Any type other than AD_STOP_HANDLE_BREAK is treated as a stop. The target is the audio
    // handle itself, so other sounds on the same object are not addressed.
    QueueAction(type == AD_STOP_HANDLE_BREAK ? AUDIO2_BREAK_HANDLE : AUDIO2_STOP_HANDLE, handle, fade, curve);
}

void StopHandlesOnOwner(ADAPIStopHandleType type, GameObjHandle handle, GetObjParams* params, float fade,
                        ADAPICurveInterpolation curve)
{
    if (handle == GOGameObj::kNoHandle)
        return;
    // The kinds for objects differ from those in StopHandle because the target is an audio object
    // handle here, not an audio handle. Mixing them up would make the target be read as the wrong
    // sort of handle.
    const uint8_t kind = type == AD_STOP_HANDLE_BREAK ? AUDIO2_BREAK_OBJECT : AUDIO2_STOP_OBJECT;
    ForEachAudioObject(handle, params, ADAudioObjectByBone::kWholeObject,
                       [&](AudioObjectHandle object) { QueueAction(kind, object, fade, curve); });
}

void StopAllSounds()
{
    // A single request for all targets, with no fade.
    QueueAction(AUDIO2_STOP_ALL, kAudio2AllTargets, 0.0f, AD_CURVE_CONSTANT);
}

void PauseHandle(bool pause, AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    if (handle == kInvalidAudioHandle)
        return;
    QueueAction(pause ? AUDIO2_PAUSE_HANDLE : AUDIO2_RESUME_HANDLE, handle, fade, curve);
}

void PauseHandlesOnOwner(bool pause, GameObjHandle handle, GetObjParams* params, float fade,
                         ADAPICurveInterpolation curve)
{
    if (handle == GOGameObj::kNoHandle)
        return;
    // Chosen once outside the walk, so every audio object of the owner gets the same action.
    const uint8_t kind = pause ? AUDIO2_PAUSE_OBJECT : AUDIO2_RESUME_OBJECT;
    ForEachAudioObject(handle, params, ADAudioObjectByBone::kWholeObject,
                       [&](AudioObjectHandle object) { QueueAction(kind, object, fade, curve); });
}

GameObjHandle GetGameObj(AudioHandle handle)
{
    return gpAudio2MgrPtr ? gpAudio2MgrPtr->GetGameObjOwnerForAudioHandle(handle) : GOGameObj::kNoHandle;
}

AudioHandle GetAudioHandle(GameObjHandle handle, GetObjParams* params, uint32_t key)
{
    return gpAudio2MgrPtr ? gpAudio2MgrPtr->GetFirstAudioHandleForGameObjOwner(handle, params, key)
                          : kInvalidAudioHandle;
}

AudioHandle GetAudioHandle_Deprecated(GameObjHandle handle, GetObjParams* params)
{
    return GetAudioHandle(handle, params, ADAudioObjectByBone::kWholeObject);
}

// The pointer is used only within the calling query and is not kept; callers must handle null.
const ADAudioHandle* ResolveHandle(AudioHandle handle)
{
    return gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->ResolveHandle(handle) : nullptr;
}

// The play position counts only once the sound engine has started the event.
void GetHandleTimeInfos(AudioHandle handle, float& duration, float& time, float& cumulated)
{
    // Zeroed first, so a handle that no longer resolves reads as 0 in all three values.
    duration = time = cumulated = 0.0f;
    const ADAudioHandle* sound = ResolveHandle(handle);
    if (sound == nullptr)
        return;
    duration = sound->GetDuration();
    time = sound->GetCurSoundTime();
    // With a current time of 2 and an accumulated duration of 5, the total is 7. While the playing
    // id is 0 the total stays 0, even though duration and time are already filled in.
    if (sound->GetPlayingId() != 0)
        cumulated = time + sound->GetAccumulatedDuration();
}

float GetCurrentSoundDuration(AudioHandle handle)
{
    // The three getters share one helper, which writes all its outputs on every path, so these
    // locals need no initial values.
    float duration, time, cumulated;
    GetHandleTimeInfos(handle, duration, time, cumulated);
    return duration;
}

float GetCurrentSoundTime(AudioHandle handle)
{
    float duration, time, cumulated;
    GetHandleTimeInfos(handle, duration, time, cumulated);
    return time;
}

float GetCumulHandleTime(AudioHandle handle)
{
    float duration, time, cumulated;
    GetHandleTimeInfos(handle, duration, time, cumulated);
    return cumulated;
}

bool IsHandleActive(AudioHandle handle)
{
    const ADAudioHandle* sound = ResolveHandle(handle);
    // False both for a handle that does not resolve and for a sound that has ended; callers cannot
    // tell the two apart.
    return sound != nullptr && !sound->HasEnded();
}

// The occlusion map of the environment the handle names (package index
// above, environment index below), or null.
ADOcclusionMap* ResolveOcclusionMap(EnvironmentHandle handle)
{
    // The upper bits select the package and the lower bits the environment. The mask works only if
    // kMaxEnvironments is a power of two that agrees with the shift. If the shift were 4 and the
    // limit 16, handle 0x23 would mean package 2, environment 3.
    const PKPackage* package =
        gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(handle >> PKPackageBC::kEnvironmentShift) : nullptr;
    return package != nullptr ? package->GetAudioOcclusionMap(handle & (PKPackageBC::kMaxEnvironments - 1)) : nullptr;
}

uint32_t AudioOcclusionMaterialFindIndexFromCRC(EnvironmentHandle handle, uint32_t hash)
{
    const ADOcclusionMap* map = ResolveOcclusionMap(handle);
    // The cast makes a negative search result a large unsigned value, so callers must compare
    // against an index constant and not test for a sign.
    return map != nullptr ? static_cast<uint32_t>(map->FindAudioOcclusionMatIndexFromCRC(hash, false))
                          : GLAPIAudio2::kNoIndex;
}

uint32_t AudioOcclusionMaterialGetFlags(EnvironmentHandle handle, uint32_t index)
{
    const ADOcclusionMap* map = ResolveOcclusionMap(handle);
    // Gives 0 when there is no map, which reads the same as a material with no flags set.
    return map != nullptr ? map->AudioOcclusionMaterialGetFlags(index) : 0;
}

// The map ignores an index past its materials.
void AudioOcclusionMaterialAddFlags(EnvironmentHandle handle, uint32_t index, uint32_t bits)
{
    if (ADOcclusionMap* map = ResolveOcclusionMap(handle); map != nullptr)
        map->AudioOcclusionMaterialSetFlags(index, map->AudioOcclusionMaterialGetFlags(index) | bits);
}

void AudioOcclusionMaterialRemoveFlags(EnvironmentHandle handle, uint32_t index, uint32_t bits)
{
    if (ADOcclusionMap* map = ResolveOcclusionMap(handle); map != nullptr)
        map->AudioOcclusionMaterialSetFlags(index, map->AudioOcclusionMaterialGetFlags(index) & ~bits);
}

void SetReverbCollisionFlags(uint32_t flags)
{
    if (gpAudioOcclusionMgrPtr)
        gpAudioOcclusionMgrPtr->SetReverbCollisionFlags(flags);
}

uint32_t GetReverbZonePriority(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = FirstObject(handle, params);
    // 0 stands for an object that was not found as well as for a priority of 0.
    return object ? object->reverbZonePriority : 0;
}

// The largest distance over the owner's audio objects; none heard at all
// when it has none.
float MaxDistanceOfOwner(const GOGameObj* owner)
{
    // A marker for having found no distance, below any real one. With audio objects at 10 and 40
    // the result is 40; if nothing replaces the marker, kNoMaxDistance is returned.
    float best = -1.0f;
    if (owner != nullptr && gpAudio2MgrPtr != nullptr) {
        for (const ADAudioObjectByBone* entry = owner->soundEmittersHead; entry; entry = entry->mpNext) {
            if (entry->mpObject != nullptr)
                best = std::max(best, gpAudio2MgrPtr->GetMaxDistance(entry->mpObject->GetHandle()));
        }
    }
    return best == -1.0f ? ADAudio2Mgr::kNoMaxDistance : best;
}

float GetMaxDistanceByHandle(AudioHandle handle)
{
    // Answers for the owner of the sound, not for the one sound: the handle is mapped to its game
    // object, and all of that object's audio objects are considered.
    return MaxDistanceOfOwner(FirstObject(GetGameObj(handle), nullptr));
}

float GetMaxDistanceByObject(GameObjHandle handle, GetObjParams* params)
{
    return MaxDistanceOfOwner(FirstObject(handle, params));
}

float GetMaxDistanceByEvent(ResourceHandle event)
{
    EventResource resource;
    // Reads the radius from the resource alone, so the event need not be playing or even allowed
    // to be posted.
    return GetEventResource(event, resource) ? resource.mfMaxRadius : ADAudio2Mgr::kNoMaxDistance;
}

uint32_t GetDestinationBusForEvent(ResourceHandle event)
{
    EventResource resource;
    return GetEventResource(event, resource) ? resource.muiBus : kNoBus;
}

uint32_t GetSamplesCountInEvent(ResourceHandle event)
{
    EventResource resource;
    // 0 means either an event without samples or a handle that names no event.
    return GetEventResource(event, resource) ? resource.muiSampleCount : 0;
}

bool ZoneHasReverb(GameObjHandle handle, GetObjParams* params)
{
    FirstObject(handle, params, GAMEOBJ_ZONE);
    return false;
}

void SetReverbActive(bool active)
{
    // Calls made off the main thread are dropped, not deferred. This setting goes directly to the
    // manager and has no request record to carry it across.
    if (gpAudio2MgrPtr && GEEngineMgr::IsOnMainThread("SetReverbActive", false))
        gpAudio2MgrPtr->SetReverbActive(active);
}

void Set2DListenerIndex(uint32_t index)
{
    if (gpAudio2MgrPtr)
        gpAudio2MgrPtr->Set2DListenerIndex(index);
}

const uint32_t* GetAudioSamplesListFromState(uint32_t state, uint32_t& count)
{
    // Cleared first so that a null result without a bank manager comes with a count of 0.
    count = 0;
    return gpAudioBankMgrPtr ? gpAudioBankMgrPtr->GetAudioSamplesListFromState(state, count) : nullptr;
}

void SetMaxConcurrentStreams(uint32_t count)
{
    if (gpAudio2MgrPtr)
        gpAudio2MgrPtr->SetMaxConcurrentStreams(count);
}

void SetVolumeThreshold(float threshold)
{
    if (gpAudio2MgrPtr)
        gpAudio2MgrPtr->SetVolumeThreshold(threshold);
}

} // namespace

void GLAPIAudio2::InitAPI()
{
// The slot list is expanded once per entry, and each entry stores the address of the function of
// the same name above. The return type and arguments are ignored here, but the assignment compiles
// only if the signature matches the slot. A new slot therefore needs a function with exactly its
// name and signature in this file.
#define GLAPI_AUDIO2_FILL(ret, name, args) mAPI.name = &name;
    APIAudio2_SLOTS(GLAPI_AUDIO2_FILL)
#undef GLAPI_AUDIO2_FILL
}
