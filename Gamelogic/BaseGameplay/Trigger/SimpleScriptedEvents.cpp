/*
 * Runs a list of animation events one after another, driven wholly by messages. Resolve turns the
 * name hashes of the argument record into handles; requests, zone reports and animation ends then
 * lead to StartEvent, which plays the cue, watches the next event's zone and informs listeners and
 * hero. miCurrentEvent and mucStatus carry the progress between messages: the first says which
 * event was last started, the second whether the next may start. Camera events from the animation
 * are posted back to this object and handled separately, with at most one focus camera remembered.
 */
#include "Gamelogic/BaseGameplay/Trigger/SimpleScriptedEvents.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoHash = 0xFFFFFFFFu;
// Parameter words of the camera animation events (bytes from the record start).
constexpr size_t kEventWord3 = 12;
constexpr size_t kEventWord4 = 16;
// The debug colour of these objects: bits of the second and third channels.
constexpr float kColourRed = 0.85490197f;
constexpr uint32_t kColourGreenBits = 0x3F32B2B3u;
constexpr uint32_t kColourBlueBits = 0x3DA0A0A1u;
constexpr float kColourAlpha = 1.0f;
constexpr uint8_t kNoBlend = 0;

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

void PostToSelf(uint32_t id, const void* data, uint32_t length, EngineStates_e when)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, length, when);
}

void PostToCameraManager(uint32_t id, const RegisterCamData& request)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, &request, sizeof(request),
                                ENGINE_STATE_CURRENT_PHASE);
}

float FloatFromBits(uint32_t bits)
{
    float value;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules:
    // 0x3F800000, for example, becomes 1.0f.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The object and its bone 0 back at the origin, Y up and Z forward.
void PlaceAtOrigin(bool bone)
{
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &origin);
    // Reset asks for the bone as well; StartAt moves only the object, because it plays a cue
    // straight afterwards.
    if (bone && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneSetLocalPos(kSelf, nullptr, 0, &up, &at, &origin);
}

void PlayOnCue0(ResourceHandle anim, uint32_t flags, uint8_t blend, float blendTime)
{
    if (gpAPIAnimation == nullptr)
        return;
    AnimCueGetParams cue;
    AnimCuePlayParams play;
    play.muiCue = anim;
    play.muiFlags = flags;
    play.mfSpeed = 1.0f;
    play.mucTransition = blend;
    play.mfTransitionTime = blendTime;
    gpAPIAnimation->AnimCuePlay(kSelf, nullptr, cue, &play);
}

const BaseArgs* EventRecord(const AnimEvent_MsgData* event)
{
    // Null at any link of the chain gives null, so the caller needs a single check.
    return event != nullptr && event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
}

} // namespace

BaseObject* GLInstanciateSimpleScriptedEvents(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleScriptedEvents>(args, first, second);
}

SimpleScriptedEvents::SimpleScriptedEvents(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Neither state has callbacks. They only mark whether a sequence is running; the work is done
    // in HandleMessage.
    SetStateFn(STATE_INACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupRespawnReset);
    Resolve();
    SetNextState(STATE_INACTIVE, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->SetAccurateBSphereComputation(kSelf, nullptr, true);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

// Events and listeners from the argument record; records beyond the room
// are ignored.
void SimpleScriptedEvents::Resolve()
{
    // Runs at construction and again on kMsgRefresh, so it must cope with arrays that are already
    // filled. It leaves miCurrentEvent and mucStatus alone, so a refresh does not restart the
    // sequence.
    const BaseArgs* args = GetArgs();
    muiEventCount = std::min<uint32_t>(TriggerHelper::SubRecordCount(args, kArgEvents), kMaxEvents);
    for (uint32_t i = 0; i < muiEventCount; ++i) {
        const BaseArgs* record = TriggerHelper::SubRecord(args, kArgEvents, i);
        ScriptedEventInfo& info = maEvents[i];
        // Clear the slot first so that a refresh leaves no old handles behind. A null record keeps
        // its place in the count, as an event without an animation that starts on request.
        info = ScriptedEventInfo{};
        if (record == nullptr)
            continue;
        const uint32_t anim = record->ReadField<uint32_t>(kEventAnim, kNoHash);
        info.mhAnim = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, anim)
                                               : kNoResourceHandle;
        const uint32_t zone = record->ReadField<uint32_t>(kEventZone, kNoHash);
        info.mhZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
        info.mbContinuesPrevious = record->ReadField<uint32_t>(kEventContinues, 0) != 0;
        info.muiStartMode = record->ReadField<uint32_t>(kEventStartMode, START_ON_REQUEST);
        info.mbHoldsHero = record->ReadField<uint32_t>(kEventHoldsHero, 0) != 0;
    }
    muiListenerCount = 0;
    // The listener array is read through a raw cast below, so the record must first be shown to
    // reach that far. The count was zeroed above and stays so otherwise.
    if (args == nullptr || !args->Covers(kArgListeners, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto* listeners =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kArgListeners);
    muiListenerCount = std::min<uint32_t>(listeners->GetCount(*args), kMaxListeners);
    for (uint32_t i = 0; i < muiListenerCount; ++i)
        mahListeners[i] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, listeners->Get(i));
}

uint32_t SimpleScriptedEvents::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd:
        if (data != nullptr)
            HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
        break;
    case kMsgAnimEvent:
        if (data != nullptr)
            HandleAnimEvent(static_cast<AnimEvent_MsgData*>(data));
        break;
    case kMsgRefresh:
        Resolve();
        break;
    case kMsgRespawnReset:
        Reset();
        break;
    case kMsgZoneEntered:
        if (data != nullptr)
            OnZoneEntered(static_cast<const ZoneManager::ZoneReport_MsgData*>(data)->muiShape);
        break;
    case kMsgNext:
        StartNext(nullptr);
        break;
    case kMsgStartAt:
        if (data != nullptr)
            StartAt(*static_cast<const uint32_t*>(data));
        break;
    case kMsgWatchZone:
        if (data != nullptr)
            WatchZone(*static_cast<const GameObjHandle*>(data));
        break;
    case kMsgPostAnimEvent:
        if (data != nullptr)
            HandlePostAnimEvent(static_cast<AnimEvent_MsgData*>(data));
        break;
    case kMsgDebugColour:
        if (data != nullptr) {
            const float colour[4] = {kColourRed, FloatFromBits(kColourGreenBits), FloatFromBits(kColourBlueBits),
                                     kColourAlpha};
            std::memcpy(data, colour, sizeof(colour));
        }
        break;
    default:
        break;
    }
    // Handled messages go on to the base class as well, and its result is what the sender gets.
    return BaseLogic::HandleMessage(id, data);
}

void SimpleScriptedEvents::StartEvent(unsigned int index, AnimCueEnd_MsgData* end)
{
    // Callers must check the index themselves, as StartNext, StartAt and HandleAnimEnd do. A
    // non-null end means the call comes from an animation-end notice, and the next cue is then
    // handed back through that notice.
    BU_ASSERT(index < muiEventCount, "scripted event index past the count");
    mucStatus = STATUS_STARTING;
    // Blend only when a request or zone breaks in after an earlier event. The first event has
    // nothing to blend from, and one chained from an animation end cuts straight in. This reads
    // the old miCurrentEvent, so it must come before the update below.
    const bool blend = end == nullptr && miCurrentEvent != kNoEvent;
    const uint8_t transition = blend ? kBlendType : kNoBlend;
    const float transitionTime = blend ? kBlendTime : 0.0f;
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(muiStartState, 0);

    // Watch the next event's zone while this one is still playing, so that a hero who gets there
    // early is noticed. OnZoneEntered then starts the next event or notes it for the animation
    // end.
    if (index + 1 < muiEventCount && maEvents[index + 1].muiStartMode == START_ON_ZONE) {
        GameObjHandle zone = maEvents[index + 1].mhZone;
        // Inside an animation-end chain the zone manager is not touched.
        if (end != nullptr)
            PostToSelf(kMsgWatchZone, &zone, sizeof(zone), ENGINE_STATE_CURRENT_PHASE);
        else
            WatchZone(zone);
    }

    const ScriptedEventInfo& info = maEvents[index];
    // A looping event asks for no end notice, so it lasts until a zone entry or a request moves
    // on. The others play once, and their end notice brings HandleAnimEnd.
    const uint32_t flags = info.mbContinuesPrevious ? AnimCueParams::kLoop : AnimCueParams::kNotifyEnd;
    if (end != nullptr) {
        end->mfSpeed = 1.0f;
        end->muiNextCue = info.mhAnim;
        end->muiFlags = flags;
        end->mucTransition = transition;
        end->mfTransitionTime = transitionTime;
    } else {
        PlayOnCue0(info.mhAnim, flags, transition, transitionTime);
    }

    // Update the index before telling the listeners, who are given its address.
    miCurrentEvent = static_cast<int32_t>(index);
    TellListeners(kMsgListenerStart);
    // Sent for every event, so one that does not hold the hero also lifts the hold of the one
    // before.
    TellHero(info.mbHoldsHero);
}

void SimpleScriptedEvents::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Report the end while miCurrentEvent still names the finished event; StartEvent below will
    // change it.
    TellListeners(kMsgListenerEnd);
    const uint32_t next = static_cast<uint32_t>(miCurrentEvent + 1);
    // Go on if the next event follows by itself or its zone was already entered, which
    // STATUS_WAITING records. With 3 events and current 2, next is 3 and the sequence ends. With
    // current 0 and event 1 waiting for a zone the hero has not reached, it also stops here for
    // now.
    if (next >= muiEventCount || (maEvents[next].muiStartMode != START_FOLLOWS && mucStatus != STATUS_WAITING)) {
        EndSequence();
        return;
    }
    mucStatus = STATUS_IDLE;
    StartEvent(next, end);
}

void SimpleScriptedEvents::EndSequence()
{
    // miCurrentEvent and the watched zone are kept on purpose: a later entry into that zone finds
    // STATUS_IDLE and resumes with the following event. Only Reset goes back to the beginning.
    mucStatus = STATUS_IDLE;
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    SetNextState(STATE_INACTIVE, 0);
    TellHero(false);
}

// The first event when none is current, else the one after it if any.
void SimpleScriptedEvents::StartNext(AnimCueEnd_MsgData* end)
{
    // After the last event this does nothing: the index does not wrap round to 0.
    const uint32_t next = miCurrentEvent == kNoEvent ? 0 : static_cast<uint32_t>(miCurrentEvent + 1);
    if (next < muiEventCount)
        StartEvent(next, end);
}

void SimpleScriptedEvents::OnZoneEntered(GameObjHandle zone)
{
    if (zone != mhWatchedZone)
        return;
    // Idle means nothing is playing, and a looping event has no end to wait for, so both move on
    // at once. An event that plays once is allowed to finish: the entry is stored as
    // STATUS_WAITING and HandleAnimEnd picks it up.
    const bool continues = miCurrentEvent != kNoEvent && maEvents[miCurrentEvent].mbContinuesPrevious;
    if (mucStatus == STATUS_IDLE || (mucStatus == STATUS_STARTING && continues))
        StartNext(nullptr);
    else
        mucStatus = STATUS_WAITING;
}

void SimpleScriptedEvents::StartAt(uint32_t index)
{
    if (index >= muiEventCount)
        return;
    const ScriptedEventInfo& info = maEvents[index];
    // A zone event is only armed here. Setting the current index to the one before makes StartNext
    // choose this event when the hero enters; for index 0 that gives -1, which is kNoEvent and
    // leads StartNext to event 0.
    if (info.muiStartMode == START_ON_ZONE) {
        WatchZone(info.mhZone);
        miCurrentEvent = static_cast<int32_t>(index) - 1;
        return;
    }
    if (info.muiStartMode != START_ON_REQUEST && info.muiStartMode != START_FOLLOWS)
        return;
    // Applies only when nothing has been started yet and a looping event is asked for whose
    // predecessor plays once. The loop is meant to carry on from the predecessor's final pose,
    // which nobody has set up in this case.
    if (index > 0 && miCurrentEvent == kNoEvent && info.mbContinuesPrevious &&
        !maEvents[index - 1].mbContinuesPrevious) {
        // Pose the object at the end of the predecessor, then play this one
        // from there on the next flush.
        miCurrentEvent = static_cast<int32_t>(index) - 1;
        PlaceAtOrigin(false);
        GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
        // Played without an end notice: the pose only has to hold until the
        // posted next request starts this event.
        PlayOnCue0(maEvents[index - 1].mhAnim, 0, kNoBlend, 0.0f);
        if (gpAPIAnimation != nullptr) {
            const AnimCueGetParams cue;
            const ResourceHandle playing = gpAPIAnimation->AnimCueGetPlayingAnim(kSelf, nullptr, cue);
            // Jumping to the full duration puts the cue on its last frame.
            gpAPIAnimation->AnimCueSetTime(kSelf, nullptr, cue, gpAPIAnimation->AnimationGetDuration(playing));
        }
        // miCurrentEvent is index - 1 by now, so the posted request reaches this event through
        // StartNext. For StartAt(3) it is 2, and StartNext starts 3, with a blend because an event
        // counts as current.
        PostToSelf(kMsgNext, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
        return;
    }
    StartEvent(index, nullptr);
}

void SimpleScriptedEvents::WatchZone(GameObjHandle zone)
{
    // Drop the previous registration first, so that this object holds one zone at a time.
    ZoneManager::RemoveZone(mhRegisteredZone);
    // Two handles are needed: the one returned by RegisterZone serves for listening and removal,
    // while the event's own zone is what OnZoneEntered compares with the reported shape.
    mhRegisteredZone = ZoneManager::RegisterZone(zone, PlayerData::smPlayerInfo.mhHero, nullptr, true);
    mhWatchedZone = zone;
    ZoneManager::AddZoneListener(mhRegisteredZone, kSelf, nullptr, kZoneListenInterval);
}

void SimpleScriptedEvents::Reset()
{
    mucStatus = STATUS_IDLE;
    miCurrentEvent = kNoEvent;
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    SetNextState(STATE_INACTIVE, 0);
    ZoneManager::RemoveZone(mhRegisteredZone);
    mhRegisteredZone = kNoGameObjHandle;
    mhWatchedZone = kNoGameObjHandle;
    // Unregister before forgetting the handle, since the request needs it to name the camera.
    if (mhFocusCamera != kNoGameObjHandle) {
        PostUnregister(kNoCameraSlot, mhFocusCamera);
        mhFocusCamera = kNoGameObjHandle;
        muiFocusCameraSlot = kNoCameraSlot;
    }
    PlaceAtOrigin(true);
}

void SimpleScriptedEvents::TellListeners(uint32_t id)
{
    for (uint32_t i = 0; i < muiListenerCount; ++i)
        Send(mahListeners[i], id, &miCurrentEvent);
}

void SimpleScriptedEvents::TellHero(bool holds) const
{
    uint8_t hold = holds ? 1 : 0;
    Send(PlayerData::smPlayerInfo.mhHero, kMsgHeroHold, &hold);
}

void SimpleScriptedEvents::PostUnregister(uint32_t slot, GameObjHandle camera) const
{
    // Callers name either a camera with kNoCameraSlot or a slot with kNoGameObjHandle; the layer
    // is left open in both cases.
    PostToCameraManager(CameraMsg::kUnregister, RegisterCamData{slot, kAnyCameraLayer, camera, kCameraTransition});
}

void SimpleScriptedEvents::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event->muiId != kEventFocusCamera && event->muiId != kEventReleaseCamera &&
        event->muiId != kEventReleaseSlot)
        return;
    // The event is acted on later, when the posted message comes back to HandlePostAnimEvent. Only
    // the bytes of the struct are posted, so the record behind mpValue must still be valid by
    // then.
    PostToSelf(kMsgPostAnimEvent, event, sizeof(AnimEvent_MsgData), ENGINE_STATE_CURRENT_PHASE);
}

void SimpleScriptedEvents::HandlePostAnimEvent(AnimEvent_MsgData* event)
{
    // Camera events carry their camera or slot in the parameter record.
    const BaseArgs* record = EventRecord(event);
    if (record == nullptr)
        return;
    // The meaning of this word depends on the event: a camera's name hash for focus and release, a
    // slot number for the release of a slot.
    const uint32_t word3 = record->ReadField<uint32_t>(kEventWord3, kNoHash);
    switch (event->muiId) {
    case kEventFocusCamera: {
        const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, word3);
        const uint32_t slot = record->ReadField<uint32_t>(kEventWord4, kNoCameraSlot);
        // An animation may send the same focus event repeatedly; the same camera in the same slot
        // needs no new registration.
        if (camera == mhFocusCamera && slot == muiFocusCameraSlot)
            return;
        // Post the removal of the old camera ahead of the new registration, while its handle is
        // still known.
        if (mhFocusCamera != kNoGameObjHandle)
            PostUnregister(kNoCameraSlot, mhFocusCamera);
        mhFocusCamera = camera;
        muiFocusCameraSlot = slot;
        // The camera writes its answer here during Send. Starting from 0 means that one which does
        // not answer is not registered. It is remembered all the same, so a repeat is ignored and
        // Reset still posts its removal.
        uint8_t mayRegister = 0;
        Send(camera, CameraMsg::kMayRegister, &mayRegister);
        if (mayRegister != 0)
            PostToCameraManager(CameraMsg::kRegister,
                                RegisterCamData{slot, kFocusCameraLayer, camera, kCameraTransition});
        return;
    }
    case kEventReleaseCamera: {
        const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, word3);
        PostUnregister(kNoCameraSlot, camera);
        // The event may name a camera other than the focused one; the remembered pair must then
        // stay, or Reset would no longer remove the focused camera.
        if (camera == mhFocusCamera) {
            mhFocusCamera = kNoGameObjHandle;
            muiFocusCameraSlot = kNoCameraSlot;
        }
        return;
    }
    case kEventReleaseSlot:
        PostUnregister(word3, kNoGameObjHandle);
        // The same rule by slot: forget the focus camera only if it was the one in the released
        // slot.
        if (word3 == muiFocusCameraSlot) {
            mhFocusCamera = kNoGameObjHandle;
            muiFocusCameraSlot = kNoCameraSlot;
        }
        return;
    default:
        return;
    }
}
