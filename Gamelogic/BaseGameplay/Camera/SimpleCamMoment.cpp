/*
 * Runs the moment as three states: idle waits for a trigger, active holds the camera while a timer
 * runs, and inactive ignores triggers. Init reads the arguments and picks the first state. Trigger
 * messages and the zone watcher's notice both end in TriggerCamMoment, which acts only from idle
 * and decides between active and inactive. EnterActive records the camera in mRegistration and
 * holds the hero; ExitActive undoes both through the handle and the flag that were kept. After
 * Init, only the respawn notice leads back to idle.
 */
#include "Gamelogic/BaseGameplay/Camera/SimpleCamMoment.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SmoothPause_MsgData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Default for a name field the arguments do not cover; EnterIdle compares against it to tell that
// no trigger zone was named.
constexpr uint32_t kNoHash = 0xFFFFFFFFu;

// Without the logic API the result is 0, which a caller cannot tell from a receiver that answered
// 0.
uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

} // namespace

BaseObject* GLInstanciateSimpleCamMoment(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleCamMoment>(args, first, second);
}

// The registration starts with no camera, and EndCamera tests exactly that, so entering the
// inactive state before anything has played does not unregister or reset a camera.
SimpleCamMoment::SimpleCamMoment(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args),
      mRegistration{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, kNoGameObjHandle,
                    CAMERA_TRANSITION_NEGOTIATE},
      mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    // Inactive and idle do their work on entry alone; only the active state has a step function
    // and an exit function.
    SetStateFn(STATE_INACTIVE, nullptr, static_cast<TransitionFn>(&SimpleCamMoment::EnterInactive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IDLE, nullptr, static_cast<TransitionFn>(&SimpleCamMoment::EnterIdle), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&SimpleCamMoment::UpdateActive),
               static_cast<TransitionFn>(&SimpleCamMoment::EnterActive),
               static_cast<TransitionFn>(&SimpleCamMoment::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    for (GameObjHandle& zone : mahBlockingZones)
        zone = kNoGameObjHandle;
    // Membership of this group is how the respawn notice finds the object; without it a moment
    // that has played would stay inactive.
    GLAPIGameObj::AddGroupMask(mhSelf, nullptr, kGroupMask);
}

void SimpleCamMoment::Init()
{
    ReadBlockingZones();
    const BaseArgs* args = GetArgs();
    mfDuration = args != nullptr ? args->ReadField<float>(kArgDuration, 0.0f) : 0.0f;
    // An object that is not active at this point starts inactive, so triggers do nothing until a
    // respawn notice finds it active.
    SetNextState(GLAPIGameObj::IsActive(mhSelf, nullptr) ? STATE_IDLE : STATE_INACTIVE, 0);
}

// At most five zones are kept; an array whose elements are too short for
// the name, or that leaves the arguments, counts as empty.
void SimpleCamMoment::ReadBlockingZones()
{
    // Cleared first, so every early return below leaves a count that matches the entries really
    // written.
    muiBlockingZoneCount = 0;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgBlockingZones, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    // The array header sits inside the argument record, and its accessors are handed that record
    // to resolve the count and the elements.
    const auto* zones = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) +
                                                                           kArgBlockingZones);
    const unsigned count = zones->GetCount(*args);
    for (unsigned i = 0; i < count && muiBlockingZoneCount < kMaxBlockingZones; ++i) {
        const BaseArgs* element = zones->Get(*args, i);
        // Zones stored before a failing element are kept: if elements 0 and 1 are good and element
        // 2 is null, the count stays 2.
        if (element == nullptr || !element->Covers(kZoneElementName, sizeof(uint32_t)))
            return;
        const uint32_t name = element->ReadField<uint32_t>(kZoneElementName, kNoHash);
        mahBlockingZones[muiBlockingZoneCount++] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, name);
    }
}

// Every message, handled here or not, also goes to the base class, and the result is always the
// base's.
uint32_t SimpleCamMoment::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTriggerA:
    case kMsgTriggerB:
    case kMsgActivate:
    case kMsgTriggerC:
        TriggerCamMoment();
        break;
    case ZoneManager::kMsgZoneEntered:
        HandleZoneEntered(data);
        break;
    case kMsgRespawnNotice:
        // The choice is the same as in Init. Going to idle lets EnterIdle register a new watcher
        // if the last one was used up.
        SetNextState(GLAPIGameObj::IsActive(mhSelf, nullptr) ? STATE_IDLE : STATE_INACTIVE, 0);
        break;
    case kMsgGetDuration:
        if (data != nullptr)
            *static_cast<float*>(data) = mfDuration;
        break;
    // The new value counts from the next active step, even in the middle of a moment: with the
    // timer at 2.0, setting 1.5 ends it on that step.
    case kMsgSetDuration:
        if (data != nullptr)
            mfDuration = *static_cast<const float*>(data);
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

// Only the notice of this moment's own watcher counts; the watcher is
// dropped so the moment plays once per arming.
void SimpleCamMoment::HandleZoneEntered(const void* data)
{
    // Without a watcher of its own the moment has nothing to compare the report with, so a report
    // about any zone is ignored.
    if (data == nullptr || mhZoneWatcher == kNoGameObjHandle)
        return;
    if (static_cast<const ZoneManager::ZoneReport_MsgData*>(data)->mhZone != mhZoneWatcher)
        return;
    // The listener must be removed while mhZoneWatcher still holds the handle, so the clearing
    // comes after it. The watcher is given up even if TriggerCamMoment then refuses to play.
    ZoneManager::RemoveZoneListener(mhZoneWatcher, mhSelf, nullptr);
    mhTriggerZone = kNoGameObjHandle;
    mhZoneWatcher = kNoGameObjHandle;
    TriggerCamMoment();
}

// A trigger in idle is used up whether or not the camera plays. A camera that cannot be found, or
// a hero in a blocking zone, leads to inactive instead of staying idle, so later triggers are
// ignored until the moment is armed again.
void SimpleCamMoment::TriggerCamMoment()
{
    if (GetCurrentState(0) != STATE_IDLE)
        return;
    const BaseArgs* args = GetArgs();
    const uint32_t cameraName = args != nullptr ? args->ReadField<uint32_t>(kArgCamera, kNoHash) : kNoHash;
    if (GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, cameraName) == kNoGameObjHandle) {
        SetNextState(STATE_INACTIVE, 0);
        return;
    }
    SetNextState(IsHeroInBlockingZone() ? STATE_INACTIVE : STATE_ACTIVE, 0);
}

// With an empty table, or without the zone API, nothing blocks and the moment may play. One zone
// containing the hero is enough to block it.
bool SimpleCamMoment::IsHeroInBlockingZone() const
{
    BU_ASSERT(muiBlockingZoneCount <= kMaxBlockingZones, "blocking-zone count out of its table");
    if (gpAPIZone == nullptr)
        return false;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    for (uint32_t i = 0; i < muiBlockingZoneCount; ++i) {
        if (gpAPIZone->IsObjInZone(mahBlockingZones[i], nullptr, hero, nullptr))
            return true;
    }
    return false;
}

void SimpleCamMoment::EnterInactive(uint32_t)
{
    // After a played moment ExitActive has already cleared the camera handle, so this call does
    // nothing then and the reset message is not sent twice.
    EndCamera();
}

void SimpleCamMoment::EnterIdle(uint32_t)
{
    const BaseArgs* args = GetArgs();
    const uint32_t zoneName = args != nullptr ? args->ReadField<uint32_t>(kArgTriggerZone, kNoHash) : kNoHash;
    // Without a zone name only messages can trigger the moment. An existing watcher is kept
    // because idle can be entered again with it unused: a message plays the moment, a respawn
    // notice re-arms it, and the old watcher still stands.
    if (zoneName == kNoHash || mhZoneWatcher != kNoGameObjHandle)
        return;
    mhTriggerZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zoneName);
    mhZoneWatcher = ZoneManager::RegisterZone(mhTriggerZone, PlayerData::smPlayerInfo.mhHero, nullptr, true);
    // If registration gave no watcher, the handle stays empty and the next entry to idle tries
    // again.
    if (mhZoneWatcher != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhZoneWatcher, mhSelf, nullptr, kZoneListenPeriod);
}

void SimpleCamMoment::EnterActive(uint32_t)
{
    mfTimer = 0.0f;
    const BaseArgs* args = GetArgs();
    BU_ASSERT(args != nullptr, "a moment becomes active only with a camera named by its arguments");
    // TriggerCamMoment only tested that the camera exists and kept no handle, so it is looked up
    // again. The handle stored here is the one EndCamera later unregisters.
    mRegistration.mhCamera =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgCamera, kNoHash));
    mRegistration.muiPriority = args->ReadField<uint32_t>(kArgPriority, Enums::CAMERA_PRIORITY_ANY);
    mRegistration.muiLayer = args->ReadField<uint32_t>(kArgLayer, Enums::CAMERA_LAYER_ANY);
    mRegistration.muiTransition = CAMERA_TRANSITION_NEGOTIATE;
    CameraManager::RegisterCamera(mRegistration.mhCamera,
                                  static_cast<Enums::CameraPriority_e>(mRegistration.muiPriority),
                                  static_cast<Enums::CameraPriorityLayer_e>(mRegistration.muiLayer),
                                  CAMERA_TRANSITION_NEGOTIATE);
    SetHeroHold(true);
}

void SimpleCamMoment::UpdateActive(float dt)
{
    // The timer starts at zero in EnterActive. With a duration of 1.0 and steps of 0.25 the fourth
    // step ends the moment; a duration of 0 ends it on the first.
    mfTimer += dt;
    if (mfTimer >= mfDuration)
        SetNextState(STATE_INACTIVE, 0);
}

// Every way out of the moment (its end, a respawn notice) releases the
// hero and the camera once.
void SimpleCamMoment::ExitActive(uint32_t)
{
    SetHeroHold(false);
    EndCamera();
}

void SimpleCamMoment::SetHeroHold(bool on)
{
    // Makes repeated calls harmless: a release without a hold, or a second hold, sends nothing to
    // the hero.
    if (on == (mbHeroHeld != 0))
        return;
    const BaseArgs* args = GetArgs();
    // The kind is read again for the release, so the arguments must still hold the value they had
    // at the start, or the release would go out as a different message.
    const uint32_t hold = args != nullptr ? args->ReadField<uint32_t>(kArgHeroHold, HERO_HOLD_NONE) : HERO_HOLD_NONE;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hold == HERO_HOLD_UNATTACKABLE) {
        uint8_t value = on ? 1 : 0;
        Send(hero, kMsgHeroHold, &value);
    } else if (hold == HERO_HOLD_SMOOTH_PAUSE) {
        SmoothPause_MsgData pause{static_cast<uint8_t>(on ? 1 : 0), 0};
        Send(hero, kMsgSmoothPause, &pause);
    } else {
        // No hold was asked for, so mbHeroHeld stays 0 and the later release is skipped too.
        return;
    }
    mbHeroHeld = on ? 1 : 0;
}

void SimpleCamMoment::EndCamera()
{
    // The stored handle doubles as the mark that a camera is registered; clearing it at the end
    // makes the next call return here.
    if (mRegistration.mhCamera == kNoGameObjHandle)
        return;
    CameraManager::UnregisterCamera(mRegistration.mhCamera);
    Send(CameraManager::smhMyHandle, CameraMsg::kReset, nullptr);
    mRegistration.mhCamera = kNoGameObjHandle;
}
