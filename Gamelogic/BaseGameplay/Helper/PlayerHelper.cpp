/*
 * Runs two state slots: the main one goes from waiting to a button prompt and on to a camera turn,
 * and the second, started when the arguments name a zone, polls whether the hero is inside it. The
 * slots meet in mbEnabled, which actions and the zone poll write and the main slot reads. Clearing
 * it restarts the wait and ends a shown prompt, but a camera turn already begun runs on. The enter
 * and exit functions form pairs: what one shows, counts or registers, the other takes back, so
 * they must change together.
 */
#include "Gamelogic/BaseGameplay/Helper/PlayerHelper.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kShortWaitValue = 1;

// Without a logic API nothing is sent and the result is 0, the same value a receiver may return.
uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

GameObjHandle PromptObject()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, PlayerHelper::kPromptObjectName);
}

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

} // namespace

BaseObject* GLInstanciatePlayerHelper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PlayerHelper>(args, first, second);
}

PlayerHelper::PlayerHelper(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, kSlotCount), mPOI()
{
    SetStateFn(STATE_WAITING, static_cast<StepFn>(&PlayerHelper::UpdateWaiting), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOWING_HUD, static_cast<StepFn>(&PlayerHelper::UpdateShowingHud),
               static_cast<TransitionFn>(&PlayerHelper::EnterShowingHud),
               static_cast<TransitionFn>(&PlayerHelper::ExitShowingHud), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_APPLY_POI, static_cast<StepFn>(&PlayerHelper::UpdateApplyPOI),
               static_cast<TransitionFn>(&PlayerHelper::EnterApplyPOI),
               static_cast<TransitionFn>(&PlayerHelper::ExitApplyPOI), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DETECTING_HERO, static_cast<StepFn>(&PlayerHelper::UpdateDetectingHero), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // The object handle and the pan speed are filled in by PostInit; the other values stay fixed
    // for the helper's life.
    mPOI.mhObject = kNoGameObjHandle;
    mPOI.muiBone = CameraManagerPOIDetails::kNoBone;
    mPOI.mfLockTime = 0.0f;
    // The request carries no field of view because UpdateApplyPOI drives that property itself from
    // the camera distance.
    mPOI.mfFov = kPOINoFov;
    mPOI.mfFovBlendIn = kPOIFovBlend;
    mPOI.mfFovBlendOut = kPOIFovBlend;
    mPOI.mfMaxDistanceSq = kPOIMaxDistanceSq;
    mPOI.mfVerticalFraming = 0.0f;
    mPOI.mbExclusive = 1;
    mPOI.mbAdaptDistanceToFOV = 0;
    mPOI.mbKeepWhileSelector = 0;
    mPOI.mbKeepInHeroStates = 1;
    mPOI.mhHeightCurve = kNoResourceHandle;
    mPOI.mbInstantLook = 0;
}

// Starts disabled, so without an action or a zone that enables it the helper stays in the waiting
// state.
void PlayerHelper::PostInit()
{
    const BaseArgs* args = GetArgs();
    mbEnabled = false;
    mPOI.mhObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mPOI.mfPanSpeed = kPOIPanSpeed;
    // Exactly 1 selects the 30 second wait; a missing field or another value gives 60 seconds.
    mfWaitingTime = args->ReadField<uint32_t>(kArgShortWait, 0) == kShortWaitValue ? kShortWait : kLongWait;
    mfTimer = 0.0f;
    const uint32_t zone = args->ReadField<uint32_t>(kArgZone, kNoZone);
    // The hero slot is started only for a named zone; otherwise mbEnabled changes through actions
    // alone.
    if (zone != kNoZone) {
        mhZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
        SetNextState(STATE_DETECTING_HERO, kHeroSlot);
    }
    SetNextState(STATE_WAITING, kMainSlot);
}

// Only the enabling switch: the object's own activation is left alone.
uint32_t PlayerHelper::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionActivate:
        mbEnabled = true;
        return 1;
    case kActionDeactivate:
        mbEnabled = false;
        return 1;
    default:
        return 0;
    }
}

void PlayerHelper::UpdateWaiting(float dt)
{
    // The wait must be one unbroken enabled stretch: 20 seconds enabled, then one disabled update,
    // and the count is back at zero.
    mfTimer = mbEnabled ? mfTimer + dt : 0.0f;
    if (mfTimer > mfWaitingTime)
        SetNextState(STATE_SHOWING_HUD, kMainSlot);
}

// The second slot is not involved here; the prompt, the prompt object and the counter set up below
// are all undone in ExitShowingHud.
void PlayerHelper::EnterShowingHud(uint32_t)
{
    HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(kPromptText),
                               HUDButtonPrompts::FindStringFromCRC(kPromptSecondText), 0};
    // The priority doubles as the key for removal: ExitShowingHud sends just this number, so both
    // sides must use the same one.
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
    uint32_t show = kPromptShowValue;
    Send(PromptObject(), kMsgPromptShow, &show);
    TriggerHelper::Fire(GetArgs(), kArgPromptList);
    mfPromptTime = 0.0f;
    // The counter is static and shared by all helpers, so it tells how many prompts are up at
    // once, not whether this one is.
    ++smuiNbShowHudActive;
}

// With no input API the button counts as not pressed, and the prompt simply runs out.
bool PlayerHelper::IsPressed() const
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputInteract, gpAPIInput->GetInputMask());
}

void PlayerHelper::UpdateShowingHud(float dt)
{
    mfPromptTime += dt;
    // The ending conditions come before the button, so a press in the update where the five
    // seconds run out is not accepted.
    if (mfPromptTime >= kPromptTime || PlayerData::mbIsWebRushSelectorActive || !mbEnabled) {
        SetNextState(STATE_WAITING, kMainSlot);
        return;
    }
    if (!IsPressed())
        return;
    SetNextState(STATE_APPLY_POI, kMainSlot);
    TriggerHelper::Fire(GetArgs(), kArgAcceptedList);
}

void PlayerHelper::ExitShowingHud(uint32_t)
{
    uint32_t priority = kPromptPriority;
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgRemovePrompt, &priority);
    Send(PromptObject(), kMsgPromptHide, nullptr);
    // The counter is unsigned, so one decrement too many would wrap to a huge value instead of
    // going below zero.
    BU_ASSERT(smuiNbShowHudActive > 0, "more prompts hidden than shown");
    --smuiNbShowHudActive;
}

void PlayerHelper::EnterApplyPOI(uint32_t)
{
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgRegister, &mPOI, sizeof(mPOI));
    // The timer is shared with the waiting state and still holds at least the wait just served.
    // Without this restart it would exceed kApplyTime at once and end the turn on its first
    // update.
    mfTimer = 0.0f;
}

void PlayerHelper::UpdateApplyPOI(float dt)
{
    mfTimer += dt;
    // The web rush selector cuts the turn short; mbEnabled is not looked at here.
    if (PlayerData::mbIsWebRushSelectorActive || mfTimer > kApplyTime) {
        SetNextState(STATE_WAITING, kMainSlot);
        return;
    }
    // Without a camera holder the field of view is left alone for this update, but the timer above
    // has already advanced.
    if (PlayerData::smPlayerInfo.mhCameraHolder == kNoGameObjHandle)
        return;
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[0];
    const float distanceSq = (PositionOf(mPOI.mhObject) - PositionOf(camera)).SquaredLength();
    // Works on squared metres to avoid a root. The scale is about 1 / (2500 - 25), so closeness is
    // 0 from 50 m outward and 1 from 5 m inward. At 30 m it is (2500 - 900) * 0.000404 = 0.65,
    // which gives about 35 + 0.65 * 25 = 51 degrees; the constants are in radians.
    const float closeness = std::clamp((kPOIMaxDistanceSq - distanceSq) * kFovDistanceScale, 0.0f, 1.0f);
    CameraManager::CameraPropertiesSetValue(camera, CAMPROPERTY_FOV, kFovFar + closeness * kFovWidening,
                                            static_cast<Enums::CameraPriority_e>(kFovPriority), kFovBlendIn,
                                            kFovBlendOut, CamPropertyData::kNoDuration);
}

void PlayerHelper::ExitApplyPOI(uint32_t)
{
    GameObjHandle object = mPOI.mhObject;
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgUnregister, &object, sizeof(object));
    // The clear names the same property, priority and camera slot that UpdateApplyPOI set; change
    // them in both places.
    CamPropertySet reset{CAMPROPERTY_FOV, kFovPriority, PlayerData::smPlayerInfo.mahCameras[0]};
    Send(CameraManager::smhMyHandle, CameraMsg::kPropertyClear, &reset);
}

void PlayerHelper::UpdateDetectingHero(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // A missing hero disables the helper whatever kArgLeaveDisables says.
    if (hero == kNoGameObjHandle) {
        mbEnabled = false;
        return;
    }
    // A missing zone API reads as the hero being outside.
    const bool inZone = gpAPIZone != nullptr && gpAPIZone->IsObjInZone(mhZone, nullptr, hero, nullptr);
    const BaseArgs* args = GetArgs();
    // This tests where the hero is, not the moment of crossing. With kArgEnterEnables set, a
    // deactivate action is undone on the next update while the hero stays inside;
    // kArgLeaveDisables does the same to an activation while the hero is outside.
    if (!mbEnabled && inZone && args->ReadField<uint32_t>(kArgEnterEnables, 0) != 0)
        mbEnabled = true;
    else if (mbEnabled && !inZone && args->ReadField<uint32_t>(kArgLeaveDisables, 0) != 0)
        mbEnabled = false;
}
