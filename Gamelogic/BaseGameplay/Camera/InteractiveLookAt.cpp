/*
 * Drives a requested look-at through three states: waiting, prompt shown and look applied.
 * HandleAction takes the start and stop actions, Start reads the request into members, and the
 * step functions then move between prompt and look as the interact button is pressed and let go.
 * mfTotalTimer runs on through both of those states, while mfApplyTimer restarts with each look.
 * Enter and exit functions come in pairs, so what one sends to the HUD or camera manager the other
 * takes back. Returning to the waiting state clears the request.
 */
#include "Gamelogic/BaseGameplay/Camera/InteractiveLookAt.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Stands for a camera name that is absent from the action.
constexpr uint32_t kNoHash = 0xFFFFFFFFu;
// Defaults of the point of interest while nothing is armed.
constexpr float kDefaultPanSpeed = skfPi / 2.0f;
constexpr float kDefaultNoFov = -1.0f;
constexpr float kDefaultFovBlend = 0.25f;
// 50 squared.
constexpr float kDefaultMaxDistanceSq = 2500.0f;

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    // Without the logic API nothing is sent, and an answer variable passed as data keeps the value
    // its caller gave it.
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

GameObjHandle PromptObject()
{
    // Looked up by name at each use, so no handle is held between showing and hiding.
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, InteractiveLookAt::kPromptObjectName);
}

} // namespace

BaseObject* GLInstanciateInteractiveLookAt(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InteractiveLookAt>(args, first, second);
}

// The first instance takes the shared handle, as does one that follows an
// instance whose object is gone; any other kills its own object.
InteractiveLookAt::InteractiveLookAt(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr)), mPOI(DefaultPOI())
{
    const bool taken = smhMyHandle != kNoGameObjHandle && !GLAPIGameObj::IsKilled(smhMyHandle, nullptr);
    if (taken) {
        GLAPIGameObj::Kill(mhSelf, nullptr);
        // Leaves before any state is registered and with mbIsTheInstance still false, so the
        // destructor of a duplicate does not release the shared handle.
        return;
    }
    smhMyHandle = mhSelf;
    mbIsTheInstance = true;
    // Waiting has no step function; a start action is what leads out of it.
    SetStateFn(STATE_WAITING, nullptr, static_cast<TransitionFn>(&InteractiveLookAt::EnterWaiting), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOWING_HUD, static_cast<StepFn>(&InteractiveLookAt::UpdateShowingHud),
               static_cast<TransitionFn>(&InteractiveLookAt::EnterShowingHud),
               static_cast<TransitionFn>(&InteractiveLookAt::ExitShowingHud), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_APPLYING, static_cast<StepFn>(&InteractiveLookAt::UpdateApplyPOI),
               static_cast<TransitionFn>(&InteractiveLookAt::EnterApplyPOI),
               static_cast<TransitionFn>(&InteractiveLookAt::ExitApplyPOI), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_WAITING, 0);
}

InteractiveLookAt::~InteractiveLookAt()
{
    // The second test matters when this object was killed and a later instance has already taken
    // the handle: that instance's claim must survive.
    if (mbIsTheInstance && smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

CameraManagerPOIDetails InteractiveLookAt::DefaultPOI()
{
    // Fields not named below stay zero.
    CameraManagerPOIDetails poi{};
    poi.mhObject = kNoGameObjHandle;
    poi.muiBone = CameraManagerPOIDetails::kNoBone;
    poi.mfLockTime = 0.0f;
    poi.mfPanSpeed = kDefaultPanSpeed;
    poi.mfFov = kDefaultNoFov;
    poi.mfFovBlendIn = kDefaultFovBlend;
    poi.mfFovBlendOut = kDefaultFovBlend;
    poi.mfMaxDistanceSq = kDefaultMaxDistanceSq;
    poi.mfVerticalFraming = 0.0f;
    poi.mbExclusive = 1;
    poi.mbAdaptDistanceToFOV = 0;
    poi.mbKeepWhileSelector = 0;
    poi.mbKeepInHeroStates = 1;
    poi.mhHeightCurve = kNoResourceHandle;
    poi.mbInstantLook = 0;
    return poi;
}

uint32_t InteractiveLookAt::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsShowingPrompt:
        // A null data pointer gets no answer, yet the message still counts as handled.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = GetCurrentState(0) == STATE_SHOWING_HUD ? 1 : 0;
        return 1;
    case kMsgIsApplying:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = GetCurrentState(0) == STATE_APPLYING ? 1 : 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t InteractiveLookAt::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionStart:
        // A start that arrives during a prompt or look is consumed but changes nothing, so the
        // request under way keeps its point, duration and camera.
        if (GetCurrentState(0) == STATE_WAITING)
            Start(*context);
        return 1;
    case kActionStop:
        Stop(*context->mpAction);
        return 1;
    default:
        return 0;
    }
}

void InteractiveLookAt::Start(const ActionContext& context)
{
    const BaseArgs& action = *context.mpAction;
    mPOI = CameraManagerPOI::ReadDetails(action, context.mhSender, CameraManagerPOI::BONE_ON_POINT_OBJECT);
    const float duration = action.ReadField<float>(kActionFieldDuration, 0.0f);
    // A duration that is missing or 0 becomes the largest float, which the timer does not reach in
    // practice; a duration of 5 stays 5. Stop also compares with this value to recognise an
    // unlimited look.
    mfDuration = duration == 0.0f ? kUnlimited : duration;
    const uint32_t camera = action.ReadField<uint32_t>(kActionFieldOverrideCamera, kNoHash);
    // An action that names no camera leaves the handle empty, which makes
    // CheckOverwriteCamValidity return at once.
    mhOverrideCamera = camera != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, camera) : kNoGameObjHandle;
    SetNextState(STATE_SHOWING_HUD, 0);
}

// While applying a limited look, a stop waits for the player to let go;
// otherwise the look-at ends at once.
void InteractiveLookAt::Stop(const BaseArgs& action)
{
    const bool stopNow = action.ReadField<uint32_t>(kActionFieldStopNow, 0) != 0;
    if (GetCurrentState(0) == STATE_APPLYING && !stopNow && mfDuration != kUnlimited) {
        // UpdateApplyPOI acts on this once the button is released or the time is up.
        mbStopRequested = 1;
        return;
    }
    SetNextState(STATE_WAITING, 0);
}

void InteractiveLookAt::EnterWaiting(uint32_t)
{
    mPOI = DefaultPOI();
    mhOverrideCamera = kNoGameObjHandle;
    // The total time is cleared here and not on entering the prompt, so moving back and forth
    // between prompt and look does not extend the duration.
    mfTotalTimer = 0.0f;
    mfApplyTimer = 0.0f;
    mbStopRequested = 0;
}

void InteractiveLookAt::EnterShowingHud(uint32_t)
{
    // The prompt has two parts: an entry in the button-prompt HUD and a message to a separate
    // prompt object. ExitShowingHud withdraws both.
    HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(kPromptText),
                               HUDButtonPrompts::FindStringFromCRC(kPromptSecondText), 0};
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
    uint32_t show = kPromptShowValue;
    Send(PromptObject(), kMsgPromptShow, &show);
}

void InteractiveLookAt::UpdateShowingHud(float dt)
{
    mfTotalTimer += dt;
    // Tested before the button, so a press in the step where time runs out no longer starts a
    // look. An active web rush selector also ends the request.
    if (mfTotalTimer >= mfDuration || PlayerData::mbIsWebRushSelectorActive) {
        SetNextState(STATE_WAITING, 0);
        return;
    }
    if (gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputInteract, gpAPIInput->GetInputMask())) {
        // The override camera is requested before the state change, then checked again during the
        // look.
        CheckOverwriteCamValidity();
        SetNextState(STATE_APPLYING, 0);
    }
}

void InteractiveLookAt::ExitShowingHud(uint32_t)
{
    Send(PromptObject(), kMsgPromptHide, nullptr);
    // The HUD entry is removed by priority, so this must be the same value that EnterShowingHud
    // sent.
    uint32_t priority = kPromptPriority;
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgRemovePrompt, &priority);
}

void InteractiveLookAt::EnterApplyPOI(uint32_t)
{
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgRegister, &mPOI, sizeof(mPOI));
    // Each press gets its own minimum look time, while the total time keeps running.
    mfApplyTimer = 0.0f;
    FireLookAtActions(kBlockStartActions);
}

void InteractiveLookAt::UpdateApplyPOI(float dt)
{
    mfTotalTimer += dt;
    mfApplyTimer += dt;
    const bool selector = PlayerData::mbIsWebRushSelectorActive;
    // For the first 2 seconds neither a release nor the duration ends the look; only the selector
    // does. With a duration of 5 and a press at 4.5, the look lasts until about 6.5.
    if (mfApplyTimer < kMinApplyTime && !selector) {
        CheckOverwriteCamValidity();
        return;
    }
    const float raw = gpAPIInput != nullptr ? gpAPIInput->GetInput(kInputInteract, gpAPIInput->GetInputMask()) : 0.0f;
    const float held = std::clamp(raw, -1.0f, 1.0f);
    // Time and selector come before the button, so holding it cannot prolong a look that has run
    // out.
    if (mfTotalTimer >= mfDuration || selector) {
        mbStopRequested = 0;
        SetNextState(STATE_WAITING, 0);
        return;
    }
    // While the button is held the look goes on, and the hero is asked again at every step whether
    // the override camera may stay.
    if (held != 0.0f) {
        CheckOverwriteCamValidity();
        return;
    }
    // A release without a pending stop brings the prompt back, so the player can look again in the
    // time that remains.
    if (mbStopRequested == 0) {
        SetNextState(STATE_SHOWING_HUD, 0);
        return;
    }
    mbStopRequested = 0;
    SetNextState(STATE_WAITING, 0);
}

void InteractiveLookAt::ExitApplyPOI(uint32_t)
{
    // This function needs mPOI and mhOverrideCamera as they were during the look, so it must run
    // before EnterWaiting resets them.
    FireLookAtActions(kBlockStopActions);
    if (mhOverrideCamera != kNoGameObjHandle)
        CameraManager::UnregisterCamera(mhOverrideCamera);
    const GameObjHandle object = mPOI.mhObject;
    // The manager is given just the object handle here, not the full details it received on
    // registration.
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgUnregister, &object, sizeof(object));
}

// The override camera comes and goes with what the hero allows.
void InteractiveLookAt::CheckOverwriteCamValidity()
{
    if (mhOverrideCamera == kNoGameObjHandle)
        return;
    // Starts at 0, so if the message cannot be sent or is left unanswered the camera counts as not
    // allowed and is unregistered.
    uint8_t allowed = 0;
    Send(PlayerData::smPlayerInfo.mhHero, kMsgHeroAllowsCamera, &allowed);
    if (allowed == 1) {
        CameraManager::RegisterCamera(mhOverrideCamera, static_cast<Enums::CameraPriority_e>(kOverridePriority),
                                      static_cast<Enums::CameraPriorityLayer_e>(kOverrideLayer),
                                      CAMERA_TRANSITION_NEGOTIATE);
        return;
    }
    CameraManager::UnregisterCamera(mhOverrideCamera);
}

// The first look-at block among the object's parameter blocks counts.
void InteractiveLookAt::FireLookAtActions(size_t listField) const
{
    // listField is a byte offset into the block's data: kBlockStartActions on entering the look,
    // kBlockStopActions on leaving it.
    const GameObjHandle object = mPOI.mhObject;
    if (object == kNoGameObjHandle || gpAPIGameObj == nullptr)
        return;
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(object, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(gpAPIGameObj->GetParamBlock(object, nullptr, i));
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data == nullptr || data->muiTypeId != kLookAtBlockType)
            continue;
        using ActionList = GLArgBlockArray<GLActionArgs>;
        // A look-at block too short to hold the list ends the search without firing anything;
        // later blocks are not tried.
        if (!data->Covers(listField, sizeof(ActionList)))
            return;
        const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(data) + listField);
        TriggerUtil::SendActions(*data, *list, nullptr, TriggerDebugInfo{});
        return;
    }
}
