/*
 * Runs the game's sound layer on top of the sound engine: it starts and ends the engine, keeps the
 * tables of audio objects and handles, and carries out the requests queued with SubmitAPICall.
 * Each frame UpdateDevice runs the queue, updates listeners and objects, renders, and then retires
 * idle objects. Markers reported by the engine's callbacks are stored and applied in ObjectPass.
 * IdlePass kills an object that has no work left, and the next ObjectPass deletes it. Separate
 * locks guard the queue, the object list, the markers, the playing index and the streaming device.
 */
#include "Engine/Audio2/ADAudio2Mgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <nn/os.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/BUTimerBC.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadBC.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioInput.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "host_runtime.h"

namespace SEApi = ADSoundEngine;

namespace {

// The length of one sleep in SetMaxConcurrentStreams, and what each round adds to its waiting
// time.
constexpr float kStreamWaitSliceMs = 1.0f;
// The streaming device: twelve blocks of I/O memory at 32 KiB granularity,
// and at least 750 ms of buffered audio per automatic stream.
constexpr uint32_t kDeviceIOMemorySize = 0x60000;
constexpr uint32_t kDeviceMinIOAlignment = 16;
constexpr uint32_t kDeviceGranularity = 0x8000;
constexpr float kDeviceMinAutoStreamBufferMs = 750.0f;

SeDeviceSettings StreamingDeviceSettings(uint32_t ioMemorySize)
{
    SeDeviceSettings settings;
    SEApi::GetDefaultDeviceSettings(settings);
    settings.uIOMemorySize = ioMemorySize;
    // Alignment and buffer length only go up from the engine's defaults: a default alignment of 4
    // would become 16, while 64 would stay.
    settings.uIOMemoryAlignment = std::max(settings.uIOMemoryAlignment, kDeviceMinIOAlignment);
    settings.uGranularity = kDeviceGranularity;
    // The two scheduler types are alternatives, so the blocking flag is cleared before the
    // deferred one is set. Other flags keep their defaults.
    settings.uSchedulerTypeFlags &= ~SE_SCHEDULER_BLOCKING;
    settings.uSchedulerTypeFlags |= SE_SCHEDULER_DEFERRED_LINED_UP;
    settings.fTargetAutoStmBufferLength = std::max(settings.fTargetAutoStmBufferLength, kDeviceMinAutoStreamBufferMs);
    return settings;
}

GOGameObj* FindAnyObject(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr || handle == kNoGameObjHandle)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false);
}

int FadeMs(float fade)
{
    // Seconds to whole milliseconds with the fraction cut off: 0.25 gives 250 and 0.0015 gives 1.
    return int(fade * kMsPerSecond);
}

// An event whose samples include a streamed one.
bool UsesStreaming(const ADAudioHandle& handle)
{
    const RZAudioEvent* event = handle.GetEvent();
    if (event == nullptr)
        return false;
    for (uint32_t i = 0; i < event->GetSampleCount(); ++i) {
        if (const RZAudioSample* sample = event->GetSample(i); sample != nullptr && sample->IsPurelyStreamed())
            return true;
    }
    return false;
}

} // namespace

ADAudio2Mgr::ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::ADAudio2Mgr");
    ADAudioObject::StaticInit();
    ADAudioHandle::StaticInit();
    ADAudioObjectByBone::StaticInit();
}

ADAudio2Mgr::~ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::~ADAudio2Mgr");
    mRadiusThread.RequestStop();
    // Joined here so that the thread is not still running when the members are destroyed.
    if (mRadiusThread.WasStarted())
        mRadiusThread.JoinThread();
    while (APIAudio2Parameters* request = mpQueueHead) {
        // Requests still queued are dropped, not carried out.
        mpQueueHead = request->next;
        delete request;
    }
    // What the program did not drain goes with the manager.
    while (ADAudioObject* object = gpAudio2MgrPtr == this ? mpFirstObject : nullptr) {
        // Handles go before their object. Both loops read the head of a list again on each turn,
        // so they rely on a deleted handle or object being taken off its list.
        while (ADAudioHandle* handle = object->GetFirstHandle())
            delete handle;
        delete object;
    }
}

GEEngineMgrBC* ADAudio2Mgr::smpEngine = nullptr;

const GEEngineMgrBC* ADAudio2Mgr::Engine()
{
    // An engine set in smpEngine takes precedence over the global one. Both may be null, and
    // IsQuitting then answers false.
    if (smpEngine != nullptr)
        return smpEngine;
    return gpEngineMgrPtr;
}

bool ADAudio2Mgr::IsQuitting()
{
    const GEEngineMgrBC* engine = Engine();
    return engine != nullptr && engine->IsQuit();
}

bool ADAudio2Mgr::Init()
{
    GECallTrace::Record("ADAudio2Mgr::Init");
    if (mbInitialised)
        return true;
    mbInitialised = true;
    return InitSnd();
}

bool ADAudio2Mgr::InitSnd()
{
    mRadiusThread.MarkStarted();
    mRadiusThread.Create(ADGetRadiusThread::kPriority, ADGetRadiusThread::kStackSize + BUThreadBC::GetExtraStackSize(),
                         "Audio MaxRadius Update");
    // The layers start in order of dependence: memory, stream manager, file device, sound engine,
    // music engine, plug-ins. The first of the engine steps to fail ends the start with false, and
    // the later ones are not tried. Terminate takes the layers down in the opposite order.
    if (SEApi::MemoryMgrInit(kMemoryPools) != SEApi::kResultSuccess)
        return false;
    if (SEApi::StreamMgrCreate() != SEApi::kResultSuccess)
        return false;
    if (mFileReader.Init(StreamingDeviceSettings(kDeviceIOMemorySize), false) != SE_Success)
        return false;
    if (SEApi::Init(kDefaultPoolSize, kCommandQueueSize, kLowerEnginePoolSize) != SEApi::kResultSuccess)
        return false;
    if (SEApi::MusicEngineInit() != SEApi::kResultSuccess)
        return false;
    SEApi::RegisterPlugin(SEApi::kPluginEffect, 0, kPluginReverb);
    // The callbacks are set only when the plug-in they serve has been registered. A plug-in that
    // cannot be registered does not make the start fail.
    if (SEApi::RegisterPlugin(SEApi::kPluginSource, 0, kPluginAudioInput) == SEApi::kResultSuccess)
        SEApi::SetAudioInputCallbacks(&ADAudioInput::SeAudioInputPluginExecuteCallback,
                                      &ADAudioInput::SeAudioInputPluginGetFormatCallback,
                                      &ADAudioInput::SeAudioInputPluginGetGainCallback);
    SEApi::RegisterPlugin(SEApi::kPluginSource, 0, kPluginSilence);
    SEApi::RegisterPlugin(SEApi::kPluginEffect, 0, kPluginDelay);
    return true;
}

void ADAudio2Mgr::Update(float dt)
{
    GECallTrace::Record("ADAudio2Mgr::Update");
    UpdateDevice(dt);
    // Waited for without the streaming-device lock: the audio thread takes
    // it to open a sound's stream while it mixes the frame.
    WaitForFrameSound();
}

void ADAudio2Mgr::UpdateDevice(float dt)
{
    // Held for the whole step, so SetMaxConcurrentStreams cannot replace the streaming device in
    // the middle of one. The order matters: queued requests run before the passes so that they
    // count for this frame, listeners move before the objects that are placed relative to them,
    // and RenderAudio follows the passes so that it renders what they set.
    BUScopedLock device(mStreamingDeviceLock);
    muiFrame.fetch_add(1);
    UpdateObjectsMaxDistances();
    RunQueue();
    mFileReader.UpdatePendingFileTasks();
    UpdateListeners(dt);
    // Worked out anew from both listeners each frame, which settles what SetListener wrote in
    // between.
    if (maListeners[0].IsBound() || maListeners[1].IsBound())
        muiFlags |= kListenerBound;
    else
        muiFlags &= ~kListenerBound;
    Update3DObjects(dt);
    ObjectPass(dt);
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->UpdateSoundtracks(dt);
    // Flags that last one frame are cleared only after the passes above have had the chance to
    // read them; kReverbChanged goes the same way at the end of the step.
    muiFlags &= ~kListenerUnbound;
    SEApi::RenderAudio();
    // Runs after the render, so an object killed here stays in the list until the next frame's
    // ObjectPass.
    IdlePass();
    muiFlags &= ~kReverbChanged;
}

void ADAudio2Mgr::RenderAudioFrame()
{
    SEApi::RenderAudio();
    WaitForFrameSound();
}

void ADAudio2Mgr::WaitForFrameSound()
{
    // A scripted run's output follows its frames, not the threads' speed.
    if (mbInitialised)
        host::RenderGameFrameSound();
}

void ADAudio2Mgr::SubmitAPICall(APIAudio2Parameters* request)
{
    BU_ASSERT(request != nullptr, "a request to submit");
    // The queue takes ownership: RunQueue deletes the request once it is carried out, so it must
    // come from new and the caller must not use it afterwards.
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
        // Taken off the list before it is handled and deleted, so the head does not point at a
        // freed request.
        mpQueueHead = request->next;
        HandlePendingAPICall(request);
        delete request;
        if (request == last)
            break;
    }
    // With the queue empty the tail would still point at the last deleted request, and
    // SubmitAPICall would link the next one onto it.
    if (mpQueueHead == nullptr)
        mpQueueTail = nullptr;
}

void ADAudio2Mgr::HandlePendingAPICall(APIAudio2Parameters* request)
{
    // The log of carried-out requests is emptied when full instead of losing its oldest entry, so
    // after each request it holds between 1 and kExecutedLogLimit entries.
    if (mExecuted.size() >= kExecutedLogLimit)
        mExecuted.clear();
    mExecuted.push_back(*request);
    // The copy must not keep a link to a queued request, which will be deleted.
    mExecuted.back().next = nullptr;
    const uint32_t target = request->target;
    switch (request->kind) {
    case AUDIO2_POST_EVENT: {
        // For a post, target is the audio handle and the object comes in the body. For positions,
        // parameters and switches target is the object.
        const APIAudio2PostEvent& post = request->body.post;
        PostSndEvent(target, post.object, post.eventId, post.eventFlags, post.requestFlags);
        break;
    }
    case AUDIO2_SET_POS:
        HandleAPISetPos(request, &request->body.setPos);
        break;
    case AUDIO2_SET_RTPC: {
        const APIAudio2SetRTPC& rtpc = request->body.rtpc;
        SEApi::SetRTPCValue(rtpc.parameterId, rtpc.value, target, FadeMs(rtpc.fadeTime), ADMapCurve(rtpc.curve));
        break;
    }
    case AUDIO2_SET_SWITCH:
        SEApi::SetSwitch(request->body.setSwitch.group, request->body.setSwitch.state, target);
        break;
    case AUDIO2_SET_STATE:
        // A state is not tied to an object, so target goes unused. The request shares the body
        // layout of a switch.
        SEApi::SetState(request->body.setSwitch.group, request->body.setSwitch.state);
        break;
    case AUDIO2_STOP_HANDLE:
    case AUDIO2_BREAK_HANDLE:
    case AUDIO2_PAUSE_HANDLE:
    case AUDIO2_RESUME_HANDLE:
    case AUDIO2_STOP_OBJECT:
    case AUDIO2_BREAK_OBJECT:
    case AUDIO2_PAUSE_OBJECT:
    case AUDIO2_RESUME_OBJECT:
    case AUDIO2_STOP_ALL: {
        // Indexed by the kind's distance from AUDIO2_STOP_HANDLE, so the nine kinds must be
        // consecutive and in the table's order: three stops, two breaks, two pauses, two resumes.
        // A kind added or moved among them needs its entry moved here.
        static constexpr uint32_t kActions[] = {kActionStop,  kActionStop,  kActionStop,   kActionBreak, kActionBreak,
                                                kActionPause, kActionPause, kActionResume, kActionResume};
        const unsigned index = request->kind - AUDIO2_STOP_HANDLE;
        const bool onHandle = request->kind == AUDIO2_STOP_HANDLE || request->kind == AUDIO2_BREAK_HANDLE ||
                              request->kind == AUDIO2_PAUSE_HANDLE || request->kind == AUDIO2_RESUME_HANDLE;
        const bool onObject = !onHandle && request->kind != AUDIO2_STOP_ALL;
        // One scope at most is filled in: a handle kind passes its handle with kAllObjects, an
        // object kind its object with kInvalidAudioHandle, and stop-all passes neither.
        HandleAPIActionOnEvent(kActions[index], onObject ? target : kAllObjects,
                               onHandle ? target : kInvalidAudioHandle, request->body.action.fadeTime,
                               ADMapCurve(request->body.action.curve));
        break;
    }
    default:
        break;
    }
}

void ADAudio2Mgr::HandleAPISetPos(const APIAudio2Parameters* request, const ADSetPos* setPos)
{
    ADAudioObject* object = mObjects.Resolve(request->target);
    // A position for an object that has gone since the request was queued is dropped.
    if (object == nullptr)
        return;
    const BUVector3 position(setPos->position[0], setPos->position[1], setPos->position[2]);
    const BUVector3 orientation(setPos->orientation[0], setPos->orientation[1], setPos->orientation[2]);
    object->SetPlacement(position, orientation, setPos->setReference != 0);
}

void ADAudio2Mgr::HandleAPIActionOnEvent(uint32_t action, AudioObjectHandle objectHandle, AudioHandle handleValue,
                                         float fade, ADAPICurveInterpolation curve)
{
    const int fadeMs = FadeMs(fade);
    curve = ADMapCurve(curve);
    // The narrowest scope given wins. A handle that no longer resolves ends the call, so a late
    // stop for a finished sound does not spread to its object or to all objects.
    if (handleValue != kInvalidAudioHandle) {
        if (ADAudioHandle* handle = mHandles.Resolve(handleValue))
            SEApi::ExecuteActionOnEvent(handle->GetEventId(), action, handle->GetObject()->GetHandle(), fadeMs, curve,
                                        handle->GetPlayingId());
        return;
    }
    if (objectHandle != kAllObjects) {
        ADAudioObject* object = mObjects.Resolve(objectHandle);
        if (object == nullptr)
            return;
        // A stop on a constant curve goes straight to the engine and leaves the fade time out.
        // Other curves and actions are left to the object, which gets the fade.
        if (action == kActionStop && curve == AD_CURVE_CONSTANT)
            SEApi::StopAll(objectHandle);
        else
            object->ExecuteActionOnAllEvent(action, fadeMs, curve);
        return;
    }
    // For all objects at once only a stop is carried out, without a fade; other actions have no
    // effect in this scope.
    if (action == kActionStop)
        SEApi::StopAll(kAllObjects);
}

AudioHandle ADAudio2Mgr::GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxDistance,
                                           GameObjHandle owner, ADAudioInput* input)
{
    ADAudioObject* resolved = mObjects.Resolve(object);
    return resolved != nullptr ? GetNewAudioHandle(resolved, event, maxDistance, owner, input) : kInvalidAudioHandle;
}

AudioHandle ADAudio2Mgr::GetNewAudioHandle(ADAudioObject* object, ResourceHandle event, float maxDistance,
                                           GameObjHandle owner, ADAudioInput* input)
{
    if (object == nullptr)
        return kInvalidAudioHandle;
    ADAudioHandle* handle = new ADAudioHandle(object, maxDistance, owner, input);
    if (handle == nullptr)
        return kInvalidAudioHandle;
    // The handle enters mHandles only after Init has accepted the event, so a failed one cannot be
    // resolved by value. When the table is full the handle is deleted as well, and kFull is passed
    // on to the caller.
    if (!handle->Init(event)) {
        delete handle;
        return kInvalidAudioHandle;
    }
    const AudioHandle value = mHandles.Allocate(handle);
    if (value == ADHandleTable<ADAudioHandle>::kFull) {
        delete handle;
        return value;
    }
    handle->SetHandle(value);
    return value;
}

void ADAudio2Mgr::RemoveAudioHandle(AudioHandle handle)
{
    mHandles.Release(handle);
}

AudioObjectHandle ADAudio2Mgr::AddNewAudioObject(ADAudioObject* object)
{
    BUScopedLock guard(mObjectListLock);
    const AudioObjectHandle handle = mObjects.Allocate(object);
    // New objects go in at the head, which is what keeps them out of a ForEachObject walk already
    // under way.
    object->mpPrevInList = nullptr;
    object->mpNextInList = mpFirstObject;
    if (mpFirstObject != nullptr)
        mpFirstObject->mpPrevInList = object;
    else
        mpLastObject = object;
    mpFirstObject = object;
    ++muiObjectCount;
    return handle;
}

void ADAudio2Mgr::RemoveAudioObject(ADAudioObject* object)
{
    BUScopedLock guard(mObjectListLock);
    // A missing neighbour means the object stands at that end of the list, so the head or the tail
    // moves instead.
    if (object->mpPrevInList != nullptr)
        object->mpPrevInList->mpNextInList = object->mpNextInList;
    else
        mpFirstObject = object->mpNextInList;
    if (object->mpNextInList != nullptr)
        object->mpNextInList->mpPrevInList = object->mpPrevInList;
    else
        mpLastObject = object->mpPrevInList;
    object->mpPrevInList = object->mpNextInList = nullptr;
    BU_ASSERT(muiObjectCount > 0, "the object list counts its objects");
    --muiObjectCount;
    mObjects.Release(object->GetHandle());
}

// Every object handed out carries one pending request, released when its
// post-event request runs. An object is not made when the table is full.
ADAudioObject* ADAudio2Mgr::GetAudioObjectForGameObjOwner(GOGameObj* owner, bool create, uint32_t key, bool positioned,
                                                          bool forceNew)
{
    BU_ASSERT(owner != nullptr, "an owner for the audio object");
    auto find = [&]() -> ADAudioObject* {
        for (ADAudioObjectByBone* link = owner->soundEmittersHead; link != nullptr; link = link->mpNext) {
            if (link->muiKey == key && link->mpObject != nullptr && link->mpObject->IsPositioned() == positioned)
                return link->mpObject;
        }
        return nullptr;
    };
    // A plain lookup takes no lock and adds no pending request. Together with forceNew it has
    // nothing to look for.
    if (!create)
        return forceNew ? nullptr : find();
    // Held from the search to AddPendingRequest. IdlePass walks under the same lock and passes
    // over objects with pending requests, so it cannot kill an idle object between its being found
    // here and its being marked as needed.
    BUScopedLock guard(mObjectListLock);
    ADAudioObject* object = forceNew ? nullptr : find();
    if (object == nullptr) {
        // Asked before the object is made, since a full table has no handle left to give it.
        if (mObjects.GetFreeCount() == 0)
            return nullptr;
        object = new ADAudioObject(owner, key, positioned);
        if (object == nullptr)
            return nullptr;
    }
    object->AddPendingRequest();
    return object;
}

GameObjHandle ADAudio2Mgr::GetGameObjOwnerForAudioHandle(AudioHandle handle) const
{
    const ADAudioHandle* resolved = mHandles.Resolve(handle);
    return resolved != nullptr ? resolved->GetGameObjOwner() : kNoGameObjHandle;
}

AudioHandle ADAudio2Mgr::GetFirstAudioHandleForGameObjOwner(GameObjHandle handle, GetObjParams* params, uint32_t key)
{
    GOGameObj* owner = FindAnyObject(handle, params);
    if (owner == nullptr)
        return kInvalidAudioHandle;
    for (ADAudioObjectByBone* link = owner->soundEmittersHead; link != nullptr; link = link->mpNext) {
        if (!link->MatchesKey(key))
            continue;
        // The first link that matches settles the answer: if its object has no handle, later links
        // with the same key are not tried.
        const ADAudioHandle* first = link->mpObject != nullptr ? link->mpObject->GetFirstHandle() : nullptr;
        return first != nullptr ? first->GetHandle() : kInvalidAudioHandle;
    }
    return kInvalidAudioHandle;
}

float ADAudio2Mgr::GetMaxDistance(AudioObjectHandle handle) const
{
    const ADAudioObject* object = mObjects.Resolve(handle);
    return object != nullptr ? object->GetMaxDistance() : kNoMaxDistance;
}

void ADAudio2Mgr::ForceResetVisibleNodesForAllAudioObjects()
{
    ForEachObject([](ADAudioObject* object) { object->ForceResetVisibleNodes(); });
}

bool ADAudio2Mgr::GetDistanceFromClosestListener(const BUVector3& position, uint32_t& listener, float& distance) const
{
    uint32_t index = ADAudioOcclusionMgr::kNoListener;
    float squared = 0.0f;
    BUVector3 listenerPosition;
    ADAudioOcclusionMgr::GetDistanceFromClosestListener(maListeners, position, index, squared, listenerPosition);
    // listener and distance are written only on success. The search works with squared distances,
    // so the root is taken here: 25 gives 5.
    if (index == ADAudioOcclusionMgr::kNoListener)
        return false;
    listener = index;
    distance = std::sqrt(squared);
    return true;
}

bool ADAudio2Mgr::Calculate3DPositionning(float maxDistance, const BUVector3& sound, float radius, uint32_t& listener,
                                          ADVisibleNodes& nodes, BUVector3& position, float& pathFactor,
                                          float& transmission, float& nearness, uint16_t& requests)
{
    return GetOcclusionMgr().Calculate3DPositionning(maListeners, maxDistance, sound, radius, listener, nodes, position,
                                                     pathFactor, transmission, nearness, requests);
}

void ADAudio2Mgr::EnterPlayingIndex(ADAudioHandle* handle)
{
    BUScopedLock guard(mPlayingLock);
    // Handles are chained by playing id modulo the bucket count. The id has to be set before this
    // call and stay the same until LeavePlayingIndex, which finds the bucket from it.
    ADAudioHandle*& head = mapPlaying[handle->GetPlayingId() % kPlayingIdBuckets];
    handle->mpNextInBucket = head;
    head = handle;
    ++muiPlayingCount;
}

void ADAudio2Mgr::LeavePlayingIndex(ADAudioHandle* handle)
{
    // Id 0 stands for a handle with no playing id, so there is no entry to look for.
    if (handle->GetPlayingId() == 0)
        return;
    BUScopedLock guard(mPlayingLock);
    // link points at the pointer that leads to the handle, so the first entry of a bucket and a
    // later one are unlinked the same way. If the handle is not found, the count stays as it was.
    for (ADAudioHandle** link = &mapPlaying[handle->GetPlayingId() % kPlayingIdBuckets]; *link != nullptr;
         link = &(*link)->mpNextInBucket) {
        if (*link == handle) {
            *link = handle->mpNextInBucket;
            handle->mpNextInBucket = nullptr;
            BU_ASSERT(muiPlayingCount > 0, "the playing-id index counts its handles");
            --muiPlayingCount;
            return;
        }
    }
}

void ADAudio2Mgr::StopHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    HandleAPIActionOnEvent(kActionStop, kAllObjects, handle, fade, curve);
}

void ADAudio2Mgr::PauseHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    HandleAPIActionOnEvent(kActionPause, kAllObjects, handle, fade, curve);
}

void ADAudio2Mgr::UnPauseHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    HandleAPIActionOnEvent(kActionResume, kAllObjects, handle, fade, curve);
}

// A handle that no longer resolves (never made, or cancelled since) posts
// nothing but still releases its object's pending request.
void ADAudio2Mgr::PostSndEvent(AudioHandle handleValue, AudioObjectHandle objectHandle, uint32_t eventId,
                               uint32_t eventFlags, uint32_t postFlags)
{
    ADAudioObject* object = mObjects.Resolve(objectHandle);
    if (object == nullptr)
        return;
    // Registration waits for the first post, so an object that gets no post is not registered from
    // here.
    if ((object->GetFlags() & ADAudioObject::kRegistered) == 0)
        object->Register();
    ADAudioHandle* handle = mHandles.Resolve(handleValue);
    // The handle must still belong to the object named in the request. If it does not, the pending
    // request is given back here; otherwise IdlePass would go on passing over the object and it
    // would stay in the list.
    if (handle == nullptr || handle->GetObject() != object) {
        object->DropPendingRequest();
        return;
    }
    object->PostSndEvent(eventId, handle, eventFlags, postFlags);
}

void ADAudio2Mgr::ExecuteSndActionOnEvent(uint32_t eventId, uint32_t action, uint32_t object, int fadeMs,
                                          ADAPICurveInterpolation curve, uint32_t playingId)
{
    SEApi::ExecuteActionOnEvent(eventId, action, object, fadeMs, curve, playingId);
}

void ADAudio2Mgr::SetListener(unsigned index, GameObjHandle object)
{
    if (index >= kListenerCount)
        return;
    maListeners[index].mhObject = object;
    // Advances on each call, even when the same object is bound again.
    ++maListeners[index].muiBindingCount;
    muiFlags |= kListenerMoved;
    // Unbinding raises kListenerUnbound but leaves kListenerBound alone, because the other
    // listener may still be bound; UpdateDevice settles that.
    muiFlags |= object != kNoGameObjHandle ? kListenerBound : kListenerUnbound;
}

void ADAudio2Mgr::SetReverbActive(bool active)
{
    if (active)
        muiFlags &= ~kReverbOff;
    else
        muiFlags |= kReverbOff;
    // Raised even when the state is the same as before, and cleared at the end of the next
    // UpdateDevice.
    muiFlags |= kReverbChanged;
}

// The sound engine's thread: only marks and timings; the main thread acts
// on them in the object pass.
void ADAudio2Mgr::SeCallbackFunc(SEApi::SeCallbackType type, SEApi::SeCallbackInfo* info)
{
    // The callback is given no manager, so it goes through the global, which may be null. Object
    // and handle are looked up by value: an unknown object ends the call, while an unknown handle
    // is passed on as null for the end of an event and makes markers and durations be ignored.
    ADAudio2Mgr* manager = gpAudio2MgrPtr;
    if (manager == nullptr || info == nullptr)
        return;
    ADAudioObject* object = manager->mObjects.Resolve(info->gameObjID);
    if (object == nullptr)
        return;
    ADAudioHandle* handle = manager->mHandles.Resolve(HandleOfCookie(info->pCookie));
    switch (type) {
    case SEApi::SE_EndOfEvent:
        object->CallbackEndOfEvent(handle);
        break;
    case SEApi::SE_Marker:
        if (handle != nullptr && info->strLabel != nullptr)
            manager->QueueMarker(handle->GetHandle(), info->strLabel);
        break;
    case SEApi::SE_Duration:
        // The engine reports milliseconds and the handle is given seconds: 1500 becomes 1.5.
        if (handle != nullptr)
            handle->AddDuration(info->fDuration * kSecondsPerMs);
        break;
    default:
        break;
    }
}

// A label "name[suffix]" is known by its name; one that ends in ']' with
// no '[' by the empty text.
void ADAudio2Mgr::QueueMarker(AudioHandle handle, const char* label)
{
    const size_t length = std::strlen(label);
    uint32_t hash = 0;
    // The last '[' counts, so "a[b][c]" is known by its first 4 characters, "a[b]". A lone "]" is
    // too short for the rule and is hashed whole.
    if (length > 1 && label[length - 1] == ']') {
        const char* open = std::strrchr(label, '[');
        hash = open != nullptr ? BUCRCGenerate(label, unsigned(open - label)) : BUCRCGenerate("");
    } else {
        hash = BUCRCGenerate(label);
    }
    BUScopedLock guard(mMarkerLock);
    mMarkers.push_back(Marker{handle, hash});
}

void ADAudio2Mgr::ApplyMarkers()
{
    std::vector<Marker> markers;
    {
        // The list is swapped out under the lock and applied without it, so the engine's thread
        // does not wait while markers are handled. Markers hold handle values, not pointers, so
        // one whose handle has been removed meanwhile is skipped.
        BUScopedLock guard(mMarkerLock);
        markers.swap(mMarkers);
    }
    for (const Marker& marker : markers) {
        if (ADAudioHandle* handle = mHandles.Resolve(marker.handle))
            handle->GetObject()->ApplyMarker(handle, marker.labelHash);
    }
}

// Objects made during the walk (at the head) wait for the next one.
template <class Fn>
void ADAudio2Mgr::ForEachObject(Fn fn)
{
    BUScopedLock guard(mObjectListLock);
    ADAudioObject* object = mpFirstObject;
    while (object != nullptr) {
        // Read before fn runs, because fn may delete the object it is given, as ObjectPass does.
        // It must not delete the one after it. The list lock is held for the whole walk, so other
        // threads that add or remove objects wait until it ends.
        ADAudioObject* next = object->mpNextInList;
        fn(object);
        object = next;
    }
}

void ADAudio2Mgr::UpdateObjectsMaxDistances()
{
    for (const ADGetRadiusThread::Radius& entry : mRadiusThread.Take()) {
        // The radii come from another thread, so an object may have been removed or killed since
        // its radius was asked for.
        ADAudioObject* object = mObjects.Resolve(entry.object);
        if (object != nullptr && !object->IsKilled())
            object->SetMaxDistanceFromRadius(entry.radius * kRadiusToDistance);
    }
}

// An engine started without its occlusion manager (the audio layer on its
// own) hears every line directly: a manager with no maps answers that way.
ADAudioOcclusionMgr& ADAudio2Mgr::GetOcclusionMgr()
{
    if (gpAudioOcclusionMgrPtr != nullptr)
        return *gpAudioOcclusionMgrPtr;
    static ADAudioOcclusionMgr direct;
    return direct;
}

void ADAudio2Mgr::UpdateListeners(float dt)
{
    if (GetOcclusionMgr().UpdateListeners(dt, maListeners))
        muiFlags |= kListenerMoved;
    else
        muiFlags &= ~kListenerMoved;
}

void ADAudio2Mgr::Update3DObjects(float dt)
{
    // Refilled on each call. The raw pointers hold only until ObjectPass, which deletes killed
    // objects, so the list must not be read after that.
    mPositioned.clear();
    ForEachObject([&](ADAudioObject* object) {
        // Update3DSounds is called only for live positioned objects, and false leaves the object
        // out of this round. Orientation-only and no-occlusion requests are dealt with during the
        // walk; the rest compete for the limited number of full updates.
        if (!object->IsPositioned() || object->IsKilled() || !object->Update3DSounds(dt))
            return;
        if ((object->GetRequests() & ADAudioObject::kRequestOrientationOnly) != 0)
            object->UpdateOrientation();
        else if ((object->GetRequests() & ADAudioObject::kRequestNoOcclusion) != 0)
            object->UpdatePosNoOcclusion(dt);
        else
            mPositioned.push_back(object);
    });
    // Lowest sort factor first, and only the first kFullUpdatesPerFrame get a full update, which
    // caps the occlusion work of one frame. With a limit of 4 and 10 candidates, 6 would go
    // without this time.
    std::sort(mPositioned.begin(), mPositioned.end(),
              [](const ADAudioObject* a, const ADAudioObject* b) { return a->GetSortFactor() < b->GetSortFactor(); });
    const size_t count = std::min<size_t>(mPositioned.size(), kFullUpdatesPerFrame);
    for (size_t i = 0; i < count; ++i)
        mPositioned[i]->UpdatePosAndOcclusion(dt);
    // Covers the whole list, including objects that got no full update this time.
    ForEachObject([dt](ADAudioObject* object) { object->UpdateObstruction(dt); });
}

void ADAudio2Mgr::ObjectPass(float dt)
{
    // Markers are applied before the walk, which may delete the objects they are meant for.
    ApplyMarkers();
    ForEachObject([dt](ADAudioObject* object) {
        if (object->IsKilled())
            delete object;
        else
            object->Update(dt);
    });
}

void ADAudio2Mgr::IdlePass()
{
    const bool quit = IsQuitting();
    ForEachObject([quit](ADAudioObject* object) {
        // A pending request means a post is still to come, and a handle means a sound is still
        // attached. Neither kind of object may be retired.
        if (object->IsKilled() || object->GetPendingCount() != 0 || object->HasHandles())
            return;
        // kKeepAlive buys one more pass: it is used up here, and the object can be killed in the
        // next.
        if ((object->GetFlags() & ADAudioObject::kKeepAlive) != 0) {
            object->ClearFlags(ADAudioObject::kKeepAlive);
            return;
        }
        // Quitting skips what is left of the idle time, so that the list empties sooner.
        if (object->GetIdleTime() <= 0.0f || quit)
            object->Kill();
    });
}

void ADAudio2Mgr::KillAllSounds()
{
    GECallTrace::Record("ADAudio2Mgr::KillAllSounds");
    if (!mbInitialised)
        return;
    SEApi::StopAll(kAllObjects);
    // The stop above goes to the engine; events the objects still hold back are cancelled one
    // object at a time.
    ForEachObject([](ADAudioObject* object) { object->CancelPendingEvents(); });
}

void ADAudio2Mgr::UpdateEndingProcess()
{
    GECallTrace::Record("ADAudio2Mgr::UpdateEndingProcess");
    // A frame in which no time passes and no queued request runs, for draining the sounds at the
    // end. An object with nothing left is killed by IdlePass in one call and deleted by ObjectPass
    // in the next, so it can take several calls before HaveSounds turns false.
    RenderAudioFrame();
    mFileReader.UpdatePendingFileTasks();
    Update3DObjects(0.0f);
    ObjectPass(0.0f);
    IdlePass();
}

bool ADAudio2Mgr::HaveSounds() const
{
    return mpFirstObject != nullptr;
}

void ADAudio2Mgr::Terminate()
{
    GECallTrace::Record("ADAudio2Mgr::Terminate");
    if (!mbInitialised)
        return;
    // Cleared first, so from here on WaitForFrameSound and KillAllSounds do nothing and a second
    // Terminate returns at once.
    mbInitialised = false;
    if (mRadiusThread.WasStarted()) {
        mRadiusThread.RequestStop();
        mRadiusThread.JoinThread();
    }
    // Pending transfers are cancelled before the engine ends, and the file device goes only after
    // the engine that reads through it. The audio-input callbacks likewise stay set until the
    // engine has ended.
    mFileReader.CancelAllPendingIO(true);
    SEApi::MusicEngineTerm();
    SEApi::Term();
    SEApi::SetAudioInputCallbacks(nullptr, nullptr, nullptr);
    mFileReader.Term();
    SEApi::StreamMgrDestroy();
    SEApi::MemoryMgrTerm();
}

bool ADAudio2Mgr::StreamingSoundsRemain()
{
    bool remain = false;
    ForEachObject([&](ADAudioObject* object) {
        for (const ADAudioHandle* handle = object->GetFirstHandle(); handle != nullptr;
             handle = handle->mpNextInObject) {
            // An ended handle may still hang on its object until a later object pass, so being in
            // the list is not enough to count as playing.
            if (UsesStreaming(*handle) && !handle->HasEnded())
                remain = true;
        }
    });
    return remain;
}

// The stopped streaming sounds get their end reported before the device
// changes (at most kStreamStopWait); the object pass deletes them later.
// Each wait for the frame's mix is made without the streaming-device lock:
// the sound engine's threads take it to open and read streams meanwhile.
void ADAudio2Mgr::SetMaxConcurrentStreams(unsigned count)
{
    StopStreamingSounds(count);
    for (float waited = 0.0f; StreamingSoundsRemain() && waited < kStreamStopWait * kMsPerSecond;
         waited += kStreamWaitSliceMs) {
        // Each round renders so that the engine can work through the stops and report the ends.
        // The waiting time adds up the sleeps, not the time spent rendering: a limit of half a
        // second would allow 500 rounds of 1 ms.
        RenderStreamingDevice();
        WaitForFrameSound();
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(int64_t(kStreamWaitSliceMs)));
    }
    BUScopedLock device(mStreamingDeviceLock);
    // Without a running device only the new count is kept, in muiMaxStreams.
    if (!mFileReader.IsInitialised())
        return;
    // The I/O memory is sized by the stream count, so a new count needs the device ended and set
    // up again.
    mFileReader.Term();
    mFileReader.Init(StreamingDeviceSettings(count * kStreamBytesPerStream), false);
}

void ADAudio2Mgr::StopStreamingSounds(unsigned count)
{
    BUScopedLock device(mStreamingDeviceLock);
    muiMaxStreams = count;
    ForEachObject([&](ADAudioObject* object) {
        for (const ADAudioHandle* handle = object->GetFirstHandle(); handle != nullptr;
             handle = handle->mpNextInObject) {
            // Stopped by handle and without a fade, so other sounds of the same object play on.
            if (UsesStreaming(*handle))
                HandleAPIActionOnEvent(kActionStop, kAllObjects, handle->GetHandle(), 0.0f, AD_CURVE_CONSTANT);
        }
    });
}

void ADAudio2Mgr::RenderStreamingDevice()
{
    BUScopedLock device(mStreamingDeviceLock);
    SEApi::RenderAudio();
    mFileReader.UpdatePendingFileTasks();
}

void ADAudio2Mgr::LinkAudioInput(ADAudioHandle* handle, ADAudioInput* input)
{
    // Both ends of the pair change under one lock, so code that holds it does not see a half-made
    // link. handle must not be null, while input may be.
    BUScopedLock guard(mPlayingLock);
    handle->SetInput(input);
    if (input != nullptr)
        input->SetHandle(handle);
}

// Either side may be null: it is the other side's partner then.
void ADAudio2Mgr::UnlinkAudioInput(ADAudioHandle* handle, ADAudioInput* input)
{
    BUScopedLock guard(mPlayingLock);
    if (handle == nullptr && input != nullptr)
        handle = input->GetHandle();
    if (input == nullptr && handle != nullptr)
        input = handle->GetInput();
    // Each side is cleared only if it still points at the other, so a partner that has since been
    // linked elsewhere keeps its new link. With both null nothing happens.
    if (handle != nullptr && handle->GetInput() == input)
        handle->SetInput(nullptr);
    if (input != nullptr && input->GetHandle() == handle)
        input->SetHandle(nullptr);
}
