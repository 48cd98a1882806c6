/*
 * Turns animation events into game effects: camera shakes, sounds, messages to named objects,
 * material changes, spawns and time-scale requests. CheckAnimEventForFxAndSound is the way in; an
 * event whose type is in the Posted group is posted back to kSelf and returns through the same
 * entry as kMsgPostAnimEvent, while the other types are dealt with at once. Handlers read their
 * parameters by field number through Field and FieldAt, so the helpers here accept a null record
 * and work on fallbacks. The result is 1 or 0, but 0 does not prove that nothing was done, since
 * several acting cases answer 0.
 */
#include "Gamelogic/Common/Util/AnimEventUtil.h"

#include <algorithm>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/CameraShakeByDistance_MsgData.h"
#include "Gamelogic/Common/Util/CameraShake_MsgData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoBone = 255;

template <size_t N>
bool OneOf(uint32_t id, const uint32_t (&ids)[N])
{
    return std::find(ids, ids + N, id) != ids + N;
}

// Event types carried out at the next flush, re-posted to the object itself.
namespace Posted {
constexpr uint32_t kEmitterOrActivate = 0x9B2C96FEu;
constexpr uint32_t kActivate = 0xAA2F5206u;
constexpr uint32_t kKill = 0x085B7A25u;
constexpr uint32_t kMaterialAnim = 0x1FB4931Au;
constexpr uint32_t kNotifyNamed = 0x88AA8F99u;
constexpr uint32_t kCameraShake = 0x803A4246u;
constexpr uint32_t kKillParented = 0x422D17D2u;
constexpr uint32_t kSpawn = 0xADD880EDu;
constexpr uint32_t kTimeScale = 0xDFA40BEEu;
// Re-posted, then handled without an effect, or not handled at all.
constexpr uint32_t kHandled[] = {0xF416F12Cu, 0x4DA9008Cu, 0x671722F4u, 0xF580BBB7u};
// These reach the default case of HandlePostAnimEvent, which answers 0 for them and 1 for
// kHandled. HandleAnimEvent has by then already answered 1 for both groups.
constexpr uint32_t kUnhandled[] = {0x4D54446Bu, 0x8DDA419Du};

// Must list each type that has a case in HandlePostAnimEvent. A type left out here would go to the
// switch in HandleAnimEvent instead, fall into its default and have no effect.
bool IsPosted(uint32_t type)
{
    constexpr uint32_t kActing[] = {kEmitterOrActivate, kActivate,     kKill,  kMaterialAnim, kNotifyNamed,
                                    kCameraShake,       kKillParented, kSpawn, kTimeScale};
    return OneOf(type, kActing) || OneOf(type, kHandled) || OneOf(type, kUnhandled);
}
} // namespace Posted

// Event types handled at once.
namespace Event {
constexpr uint32_t kCamShake = 0x23C36E44u;
constexpr uint32_t kVibrationByDistance = 0x83B2A5CCu;
constexpr uint32_t kCamShakeByDistance = 0xB3896BE0u;
constexpr uint32_t kAudio = 0x118D028Du;
constexpr uint32_t kVoice = 0x98273C87u;
constexpr uint32_t kActions = 0xC17643D0u;
constexpr uint32_t kEmitter = 0x176B1708u;
constexpr uint32_t kMotionTrail = 0xDFD7A295u;
constexpr uint32_t kHaloOff = 0x96FB1278u;
constexpr uint32_t kNotifyNamed = 0x0A6C01AAu;
constexpr uint32_t kMaterialSwap = 0x6A9EDF39u;
constexpr uint32_t kSendArray = 0xE3AAABD0u;
// Accepted without an effect: HandleAnimEvent answers 1 for these, where an unknown type gets 0.
constexpr uint32_t kIgnored[] = {0x8F205D8Cu, 0x05498071u};
} // namespace Event

// Messages sent or posted.
namespace Msg {
constexpr uint32_t kActivate = 0x705598E1u;
constexpr uint32_t kDeactivate = 0xF5A9CE6Cu;
constexpr uint32_t kCameraShake = 0x1D0534A4u;
constexpr uint32_t kCameraShakeByDistance = 0x8806A757u;
constexpr uint32_t kCameraWord = 0xEACEDC1Cu;
constexpr uint32_t kTimeScale = 0x99C58BFFu;
constexpr uint32_t kNotifyNamed = 0x76130A5Au;
constexpr uint32_t kSendArray = 0x0B306D09u;
constexpr uint32_t kEmitterOff = 0x20CE505Du;
// The same value as AnimEventFXUtil::kMsgRestart, so a posted named notification reaches its
// target as the restart message that new effect copies get.
constexpr uint32_t kNamedNotify = 0xACD3BB77u;
} // namespace Msg

// The object the array event's message goes to.
constexpr uint32_t kArrayReceiverName = 0x174AFF64u;
constexpr float kShakeStep = 0.01f;
// The camera-shake kind the re-posted shake event asks for.
constexpr uint32_t kPostedShakeKind = 9;

// Time-scale request limits: frame counts are at 30 frames a second.
constexpr float kFrameSeconds = 1.0f / 30.0f;
// Lower bounds that keep the scale and both blend times above zero when the record holds zero, a
// negative number or no such field.
constexpr float kMinTimeScale = 0.0001f;
constexpr float kMinTimeScaleSeconds = 0.000001f;
constexpr float kMaxTimeScaleSeconds = 315360000.0f;
constexpr uint32_t kTimeScaleSlowFlag = 8;

// The event's parameter record, null without one.
const BaseArgs* Record(const AnimEvent_MsgData* event)
{
    // A null result is normal and covers both a missing event and an event without a value. Field
    // and FieldAt test for it, so handlers pass it on unchecked.
    return event != nullptr && event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
}

// Field k of the record (the k-th word after the header), or the fallback
// when the record ends before it.
template <class T>
T Field(const BaseArgs* record, unsigned int k, T fallback)
{
    // Fields count from 1: field 1 lies right at kHeaderSize and field 3 eight bytes after it.
    // Passing 0 would wrap, because k is unsigned. Each field is taken to be one 32-bit word wide
    // when the offset is worked out, whatever T is.
    return record != nullptr ? record->ReadField<T>(BaseArgs::kHeaderSize + (k - 1) * sizeof(uint32_t), fallback)
                             : fallback;
}

// Gives a pointer into the record itself, for array headers whose offsets count from their own
// address and would be wrong in a copy. Only the sizeof(T) bytes of the header are checked here;
// the elements need their own check against the record.
template <class T>
const T* FieldAt(const BaseArgs* record, unsigned int k)
{
    const size_t offset = BaseArgs::kHeaderSize + (k - 1) * sizeof(uint32_t);
    if (record == nullptr || !record->Covers(offset, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(record) + offset);
}

GameObjHandle FindNamed(uint32_t name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
}

// The length must be the size of the whole payload struct, which is why callers pass sizeof of the
// object they point at.
void Post(GameObjHandle to, uint32_t message, const void* data, uint32_t length)
{
    gpAPILogic->PostMessage(to, nullptr, message, data, length, ENGINE_STATE_CURRENT_PHASE);
}

// Unlike Post, this passes no length, so the receiver has to know the payload's type from the
// message id alone.
uint32_t Send(GameObjHandle to, uint32_t message, void* data)
{
    return gpAPILogic->SendMessage(to, nullptr, message, data);
}

GameObjHandle CameraHolder()
{
    return PlayerData::smPlayerInfo.mhCameraHolder;
}

void CamShake(const BaseArgs* record)
{
    // Fields 1, 2 and 3 fill the first three members and field 4 the last; the fourth member is
    // the fixed step. Without a record the shake is still posted, with zeros around the step.
    CameraShake_MsgData shake{Field<uint32_t>(record, 1, 0), Field<uint32_t>(record, 2, 0),
                              Field<uint32_t>(record, 3, 0), kShakeStep, Field<uint32_t>(record, 4, 0)};
    Post(CameraHolder(), Msg::kCameraShake, &shake, sizeof(shake));
}

void HaloOff()
{
    HaloParams halo;
    // The current parameters are read first and written back with one member changed, so the rest
    // of the halo's settings survive for when it is switched on again.
    gpAPI3dObj->HaloParamsGet(kSelf, nullptr, halo);
    halo.on = 0;
    gpAPI3dObj->HaloParamsSet(kSelf, nullptr, halo);
}

void MaterialSwap(const BaseArgs* record)
{
    // The environment comes from field 3 and has to be found first, because both material names
    // are looked up inside it.
    const EnvironmentHandle environment = gpAPIEnvironment->FindEnvironmentFromCRC(Field<uint32_t>(record, 3, kNoName));
    const uint32_t first = gpAPIEnvironment->FindMaterialIndexFromCRC(environment, Field<uint32_t>(record, 1, kNoName));
    const uint32_t second =
        gpAPIEnvironment->FindMaterialIndexFromCRC(environment, Field<uint32_t>(record, 2, kNoName));
    gpAPIEnvironment->MaterialSwap(environment, first, second);
}

// The elements of the array at field 1 go to the array receiver; an array
// that does not lie inside the record sends none.
void SendArray(const BaseArgs* record)
{
    const auto* array = FieldAt<GLArgArray<uint32_t>>(record, 1);
    void* elements = nullptr;
    // The element offset counts from the array header, not from the start of the record. When the
    // array is absent or empty the message still goes out, with null elements. The const_cast is
    // there because Send takes a mutable pointer.
    if (array != nullptr && array->GetCount(*record) != 0)
        elements = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(array) + array->muiOffset);
    Send(FindNamed(kArrayReceiverName), Msg::kSendArray, elements);
}

void SendActions(const BaseArgs* record)
{
    const auto* list = FieldAt<GLArgBlockArray<GLActionArgs>>(record, 1);
    // A non-null list also proves that the record is non-null, since FieldAt returns null without
    // one, so the dereference needs no test of its own.
    if (list != nullptr)
        TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

void EmitterOrActivate(const BaseArgs* record)
{
    const uint32_t name = Field<uint32_t>(record, 2, kNoName);
    if (name == kNoName)
        return;
    const GameObjHandle target = FindNamed(name);
    // Zero in field 1 means switch on, the reverse of the same field in Activate below.
    uint32_t off = Field<uint32_t>(record, 1, 0);
    if (GLAPIGameObj::GetType(target, nullptr) != GAMEOBJ_EMITTER) {
        GLAPIGameObj::Activate(target, nullptr, off == 0);
        return;
    }
    // An active emitter gets the flag as payload whatever its value, so the receiver must read it.
    // An inactive one is activated when the flag is 0 and left alone otherwise. With flag 1, for
    // example, an active emitter is sent kEmitterOff carrying 1 and an inactive one is sent
    // nothing.
    if (GLAPIGameObj::IsActive(target, nullptr))
        Send(target, Msg::kEmitterOff, &off);
    else if (off == 0)
        Send(target, Msg::kActivate, nullptr);
}

void Activate(const BaseArgs* record)
{
    const uint32_t name = Field<uint32_t>(record, 2, kNoName);
    // Here a non-zero field 1 activates, and a missing one reads as 0 and deactivates.
    if (name != kNoName)
        GLAPIGameObj::Activate(FindNamed(name), nullptr, Field<uint32_t>(record, 1, 0) != 0);
}

void Kill(const BaseArgs* record)
{
    const GameObjHandle target = FindNamed(Field<uint32_t>(record, 1, kNoName));
    // Non-zero in field 2 kills the target together with its children; zero or a missing field
    // sends deactivation messages instead.
    if (Field<uint32_t>(record, 2, 0) != 0) {
        GLAPIGameObj::KillWithChildren(target, nullptr);
        return;
    }
    // Walks the direct children only, so deeper descendants get no message from here. The target
    // itself is told last, after its children.
    for (GameObjHandle child = GLAPIGameObj::GetChild(target, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr))
        Send(child, Msg::kDeactivate, nullptr);
    Send(target, Msg::kDeactivate, nullptr);
}

void PlayMaterialAnim(GameObjHandle object, const BaseArgs* record)
{
    const uint32_t name = Field<uint32_t>(record, 2, kNoName);
    // Only a name of -1 selects the object the event came for; any other name is looked up.
    const GameObjHandle target = name == kNoName ? object : FindNamed(name);
    // The material index must be known before the animation is looked up, because animations are
    // found per material of the target.
    const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(target, nullptr, Field<uint32_t>(record, 1, 0));
    const MaterialAnimHandle anim =
        gpAPI3dObj->FindMaterialAnimHandleFromCRC(target, nullptr, material, Field<uint32_t>(record, 4, 0));
    gpAPI3dObj->MaterialAnimPlay(target, nullptr, material, anim, Field<uint32_t>(record, 3, 0) != 0, kNoGameObjHandle,
                                 nullptr);
}

void PostedCameraShake(const BaseArgs* record)
{
    uint32_t word = Field<uint32_t>(record, 2, 0);
    // The word from field 2 is sent directly, ahead of the shake, which is merely posted and
    // arrives later.
    Send(CameraHolder(), Msg::kCameraWord, &word);
    // Differs from CamShake in layout: the kind is fixed, the third member is 0, and fields 1 and
    // 3 fill the second and fifth members.
    CameraShake_MsgData shake{kPostedShakeKind, Field<uint32_t>(record, 1, 0), 0, kShakeStep,
                              Field<uint32_t>(record, 3, 0)};
    Post(CameraHolder(), Msg::kCameraShake, &shake, sizeof(shake));
}

// The object named by field k, or the fallback when the field is -1; the
// bone named by field bone on it, 255 when that field is -1.
PositionHelper PlaceOf(const BaseArgs* record, unsigned int objectField, GameObjHandle fallback, unsigned int boneField)
{
    const uint32_t name = Field<uint32_t>(record, objectField, kNoName);
    // The fallback stands in for a name of -1, not for a failed search. The bone is then looked up
    // on whichever object was chosen here, so a bone name must belong to that object.
    const GameObjHandle object = name == kNoName ? fallback : FindNamed(name);
    const uint32_t boneName = Field<uint32_t>(record, boneField, kNoName);
    const uint32_t bone = boneName == kNoName ? kNoBone : gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, boneName);
    return PositionHelper(object, bone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
}

} // namespace

// Both event messages carry an AnimEvent_MsgData, so data is cast by message id. Anything else is
// offered to AnimEventFXUtil, which carries out the posted effect starts; without that call the
// thread-safe starts would never run.
uint32_t AnimEventUtil::CheckAnimEventForFxAndSound(GameObjHandle object, GetObjParams* params, uint32_t message,
                                                    void* data)
{
    if (message == kMsgAnimEvent)
        return HandleAnimEvent(object, params, static_cast<AnimEvent_MsgData*>(data));
    if (message == kMsgPostAnimEvent)
        return HandlePostAnimEvent(object, params, static_cast<AnimEvent_MsgData*>(data));
    return AnimEventFXUtil::CheckAnimEventForFxAndSound(object, params, message, data) ? 1 : 0;
}

uint32_t AnimEventUtil::HandleAnimEvent(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    const BaseArgs* record = Record(event);
    const uint32_t type = event->muiId;
    // Tested before the switch, so a type listed in both places would be posted and its immediate
    // case never reached.
    if (Posted::IsPosted(type)) {
        // The payload is the event struct with its mpValue pointer, not the record behind it.
        // HandlePostAnimEvent follows that pointer again, so the value must still exist when the
        // message is delivered.
        Post(kSelf, kMsgPostAnimEvent, event, sizeof(*event));
        return 1;
    }
    switch (type) {
    case Event::kCamShake:
        CamShake(record);
        return 1;
    case Event::kVibrationByDistance:
        return HandleVibrationByDistance(object, params, event);
    case Event::kCamShakeByDistance:
        return HandleStartCamShakeByDistance(object, params, event);
    case Event::kAudio:
        AudioUtilStandIn::TriggerAudioEvent(record, object);
        return 1;
    case Event::kVoice:
        AudioUtilStandIn::PlayVO(record, object);
        return 1;
    case Event::kActions:
        SendActions(record);
        return 1;
    case Event::kEmitter:
        // The cast adds no check and passes a null record on as null. The argument struct holds
        // just the byte offsets at which the fields are read.
        AnimEventFXUtil::ActivateFXEmitterOnObject(
            object, static_cast<const ParamDescBlocks::FXActivateFXEmitterOnObjectArgs*>(record), event->muiAnim);
        return 1;
    case Event::kMotionTrail:
        AnimEventFXUtil::StartFXEnableMotionTrail(object, params, event);
        return 1;
    case Event::kHaloOff:
        HaloOff();
        return 1;
    case Event::kNotifyNamed: {
        // kSelf is resolved to a real handle first, because the receiver needs to know which
        // object sent the notification.
        const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        Post(FindNamed(Field<uint32_t>(record, 1, kNoName)), Msg::kNotifyNamed, &self, sizeof(self));
        return 1;
    }
    case Event::kMaterialSwap:
        MaterialSwap(record);
        return 1;
    case Event::kSendArray:
        SendArray(record);
        // Answers 0 although the message has been sent, unlike the other acting cases of this
        // switch.
        return 0;
    default:
        return OneOf(type, Event::kIgnored) ? 1 : 0;
    }
}

// Second half of the deferred path, run when the message posted by HandleAnimEvent comes back. The
// record is derived again from the event, and the result goes to whoever delivers the post, not to
// the sender of the original event.
uint32_t AnimEventUtil::HandlePostAnimEvent(GameObjHandle object, GetObjParams* params, AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    const BaseArgs* record = Record(event);
    switch (event->muiId) {
    case Posted::kEmitterOrActivate:
        EmitterOrActivate(record);
        return 0;
    case Posted::kActivate:
        Activate(record);
        return 0;
    case Posted::kKill:
        Kill(record);
        return 1;
    case Posted::kMaterialAnim:
        PlayMaterialAnim(object, record);
        return 1;
    case Posted::kNotifyNamed:
        Send(FindNamed(Field<uint32_t>(record, 1, kNoName)), Msg::kNamedNotify, nullptr);
        return 1;
    case Posted::kCameraShake:
        PostedCameraShake(record);
        return 0;
    case Posted::kKillParented:
        AnimEventFXUtil::KillParentedObj(static_cast<const ParamDescBlocks::FXKillParentedObjArgs*>(record), object);
        return 1;
    case Posted::kSpawn:
        // The caller is kSelf here, while the removal case above passes the object the message was
        // handled for.
        AnimEventFXUtil::SpawnGameObject(static_cast<const ParamDescBlocks::FXSpawnObjArgs*>(record), kSelf, 0,
                                         event->muiAnim);
        return 1;
    case Posted::kTimeScale:
        HandleTimeScaleTo(object, params, event);
        return 1;
    default:
        return OneOf(event->muiId, Posted::kHandled) ? 1 : 0;
    }
}

// Builds a request for the time-scale manager. Fields 2 and 5 are whole frames: 15 becomes 15 / 30
// = 0.5 seconds, and 0 is raised to 0.000001. Field 3 is the scale, where 0 is raised to 0.0001.
uint32_t AnimEventUtil::HandleTimeScaleTo(GameObjHandle, GetObjParams*, AnimEvent_MsgData* event)
{
    const BaseArgs* record = Record(event);
    TimeScaleRequestData request;
    request.mhKey = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    request.mhManager = TimeScaleManager::smhTimeScaleManager;
    request.mfScale = std::max(Field<float>(record, 3, 0.0f), kMinTimeScale);
    request.mfBlendIn =
        std::max(static_cast<float>(Field<int32_t>(record, 2, 0)) * kFrameSeconds, kMinTimeScaleSeconds);
    // The hold is already a float in seconds, so it is not converted from frames, and it is
    // limited from above only; a missing field gives 0.
    request.mfHold = std::min(Field<float>(record, 4, 0.0f), kMaxTimeScaleSeconds);
    request.mfBlendOut =
        std::max(static_cast<float>(Field<int32_t>(record, 5, 0)) * kFrameSeconds, kMinTimeScaleSeconds);
    // The flag needs both a non-zero field 1 and a scale below 1. Field 1 = 1 with scale 0.25
    // gives 8; with scale 1.0 it gives 0.
    request.muiFlags = Field<uint32_t>(record, 1, 0) != 0 && request.mfScale < 1.0f ? kTimeScaleSlowFlag : 0;
    Post(request.mhManager, Msg::kTimeScale, &request, sizeof(request));
    return 1;
}

// Vibration has no effect on this platform.
uint32_t AnimEventUtil::HandleVibrationByDistance(GameObjHandle, GetObjParams*, AnimEvent_MsgData*)
{
    return 1;
}

uint32_t AnimEventUtil::HandleStartCamShakeByDistance(GameObjHandle, GetObjParams*, AnimEvent_MsgData* event)
{
    const BaseArgs* record = Record(event);
    // Zeroed first so that members not assigned below go out as 0.
    CameraShakeByDistance_MsgData shake{};
    shake.mfField12 = Field<float>(record, 12, 0.0f);
    shake.mfField8 = Field<float>(record, 8, 0.0f);
    shake.mfStep = kShakeStep;
    shake.mfField9 = Field<float>(record, 9, 0.0f);
    // Field 1 names the listener and field 10 its bone; field 2 names the source and field 11 its
    // bone. With -1 in the object fields, or no record, the shake runs between the hero and the
    // object running this logic.
    shake.mListener = PlaceOf(record, 1, PlayerData::smPlayerInfo.mhHero, 10);
    shake.mSource = PlaceOf(record, 2, GLAPIGameObj::GetGameObj(kSelf, nullptr), 11);
    shake.mfField7 = Field<float>(record, 7, 0.0f);
    shake.mfField6 = Field<float>(record, 6, 0.0f);
    shake.mfField4 = Field<float>(record, 4, 0.0f);
    shake.mfField3 = Field<float>(record, 3, 0.0f);
    shake.mfField5 = Field<float>(record, 5, 0.0f);
    Post(CameraHolder(), Msg::kCameraShakeByDistance, &shake, sizeof(shake));
    return 1;
}
