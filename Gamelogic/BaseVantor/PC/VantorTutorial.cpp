/*
 * Runs a scripted lesson for the hero on two state layers, one for the lesson and one for its
 * prompt window. HandleAction keeps the triggering action as the lesson record, notes its kind and
 * asks the hero to switch to this module; Activate then reads that record to set the time scale,
 * play animations, register a camera and start both layers. The web-rush lesson changes state that
 * lives outside the module: the hero's selector, static centre-zone values, both ghost managers
 * and the manual camera flag. The exit functions put that state back, while Deactivate drops the
 * time scale and the camera.
 */
#include "Gamelogic/BaseVantor/PC/VantorTutorial.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorShockwaveHurt.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// Fallback for names a record does not supply. PlayOverlay plays nothing when it gets this value,
// and PlayObjAnims swaps it for the default cue.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The lesson's time-scale request: eased in over kTimeScaleIn and held for a
// year, that is until stopped.
constexpr float kTimeScaleIn = 1.0e-4f;
constexpr uint32_t kTimeScaleKind = 4;
constexpr float kTimeScaleDuration = 3.1536e8f;
constexpr float kTimeScaleOut = 1.0e-6f;
constexpr float kStopTransition = 1.0e-6f;

constexpr uint32_t kOverlayFlags = 1;
constexpr uint8_t kOverlayTransition = 0;
constexpr uint32_t kObjAnimFlags = 1;
constexpr uint8_t kObjAnimTransition = 3;
constexpr float kPlaySpeed = 1.0f;
constexpr float kPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 0;
constexpr uint32_t kDefaultObjCue = 0x5E26D394;
// Byte offsets into one entry of the lesson's animation list, not into the lesson record itself.
constexpr uint32_t kObjAnimObjectOffset = 12;
constexpr uint32_t kObjAnimAnimOffset = 16;
constexpr uint32_t kObjAnimCueOffset = 20;
constexpr uint32_t kObjAnimTree = 0;

constexpr uint8_t kGhostFromObjectAll = 255;
constexpr float kPanAngle = 6.2831855f;
constexpr float kPanNoValue = -1.0f;

// Targeting modes of the lesson record.
constexpr uint32_t kModeSelector = 0;
constexpr uint32_t kModeGhosts = 1;

// Where the contextual ghost manager takes its ghosts from during and after
// a lesson: the centre query, the pool of the lesson's object, both.
constexpr uint32_t kGhostModeManager = ContextualGhostManager::kSourceCentre;
constexpr uint32_t kGhostModeObject = ContextualGhostManager::kSourcePool;
constexpr uint32_t kGhostModeDone = ContextualGhostManager::kSourceBoth;

// InitGhostObject fills this by brace initialisation, so the field order matters: the byte first,
// then the handle.
struct GhostFromObject_MsgData {
    uint8_t mucAll;
    GameObjHandle mhObject;
};

void Post(GameObjHandle to, uint32_t id, uint32_t value)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(to, nullptr, id, &value, sizeof(value), ENGINE_STATE_CURRENT_PHASE);
}

// The object is looked up again on each call, so when it is absent the message is simply skipped.
// The pointer passed on is to this function's own parameter, so the receiver may use it only while
// the call lasts.
void SendToTargetingObject(uint32_t value)
{
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, VantorTutorial::kTargetingObject);
    if (object != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, VantorTutorial::kMsgTargetingObject, &value);
}

// These are static members shared with the ghost manager's other users, so the values stay in
// force until ResetDefaultCenterZone is called on exit.
void SetCenterZone(float minX, float maxX, float minY, float maxY)
{
    WebRushGhostManager::smfCenterZoneMinX = minX;
    WebRushGhostManager::smfCenterZoneMaxX = maxX;
    WebRushGhostManager::smfCenterZoneMinY = minY;
    WebRushGhostManager::smfCenterZoneMaxY = maxY;
}

} // namespace

VantorTutorial::VantorTutorial() : VantorModule(STATE_COUNT, LAYER_COUNT)
{
    // The enter and exit functions form a pair: whatever EnterWebRushTutorial changes outside the
    // module, ExitWebRushTutorial has to restore.
    SetStateFn(STATE_WEBRUSH, static_cast<StepFn>(&VantorTutorial::UpdateWebRushTutorial),
               static_cast<TransitionFn>(&VantorTutorial::EnterWebRushTutorial),
               static_cast<TransitionFn>(&VantorTutorial::ExitWebRushTutorial), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WEBRUSHBACK, static_cast<StepFn>(&VantorTutorial::UpdateWebRushBackTutorial),
               static_cast<TransitionFn>(&VantorTutorial::EnterWebRushBackTutorial),
               static_cast<TransitionFn>(&VantorTutorial::ExitWebRushBackTutorial), nullptr, nullptr, nullptr,
               kNoState);
    // The prompt state has only an enter function. Hiding the window again is left to
    // UpdateWebRushTutorial and Deactivate.
    SetStateFn(STATE_DISPLAYHUD, nullptr, static_cast<TransitionFn>(&VantorTutorial::EnterDisplayHUD), nullptr, nullptr,
               nullptr, nullptr, kNoState);
}

uint32_t VantorTutorial::GetModuleType() const
{
    return Vantor::VNMODULE_TUTORIAL;
}

// A missing lesson gives 1.0, normal speed. NaN needs its own test because std::max(NaN, x)
// returns its first argument, so the NaN would pass straight through. A stored 0.25 stays 0.25,
// while 0 or a negative value becomes 1.0e-6, which keeps the scale above zero.
float VantorTutorial::GetLessonTimeScale(const BaseArgs* lesson)
{
    const float scale = lesson != nullptr ? lesson->ReadField<float>(kTimeScaleOffset, 1.0f) : 1.0f;
    return std::isnan(scale) ? kMinTimeScale : std::max(scale, kMinTimeScale);
}

// The fallback serves twice: it is returned when there is no lesson, and handed to ReadField
// otherwise.
uint32_t VantorTutorial::ReadWord(uint32_t offset, uint32_t fallback) const
{
    return mpLesson != nullptr ? mpLesson->ReadField<uint32_t>(offset, fallback) : fallback;
}

// Chooses where the lesson's ghost comes from. InitGhostObject and EnterWebRushTutorial both
// branch on it and must agree, or the ghost and the source set in the manager would not match.
bool VantorTutorial::IsGhostFromObject() const
{
    return mpLesson != nullptr && mpLesson->ReadField<uint8_t>(kGhostFromObjectOffset, 0) != 0;
}

GameObjHandle VantorTutorial::HeroHandle() const
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
}

// Claims the two lesson actions by returning 1 and leaves others to the base class. The claim
// stands even without a hero; in that case the lesson is recorded but no module switch is
// requested.
uint32_t VantorTutorial::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return VantorModule::HandleAction(context);
    const uint32_t id = context->mpAction->muiTypeId;
    if (id != kActionWebRush && id != kActionWebRushBack)
        return VantorModule::HandleAction(context);
    // Only the pointer is kept, not a copy, so the action record must stay alive as long as the
    // module reads the lesson.
    mpLesson = context->mpAction;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(this);
    mucKind = id == kActionWebRush ? KIND_WEBRUSH : KIND_WEBRUSHBACK;
    return 1;
}

// Expects HandleAction to have set mpLesson and mucKind, since the steps below read one or both of
// them.
void VantorTutorial::Activate(LogicModuleEnabled_MsgData&)
{
    // Cleared so that a lesson which ended with the targeting open does not suppress the follow-up
    // actions of the next one.
    mbTargetingOpened = 0;
    PostTimeScale();
    PlayOverlay();
    PlayObjAnims();
    // The prompt and the lesson run on separate layers, so the window state does not replace the
    // lesson state.
    SetNextState(STATE_DISPLAYHUD, LAYER_HUD);
    SetNextState(mucKind == KIND_WEBRUSH ? STATE_WEBRUSH : STATE_WEBRUSHBACK, LAYER_LESSON);
    RegisterLessonCamera();
    VantorHurtHelper::ZeroLinearVelocity();
    VantorHurtHelper::SendActions(mpLesson, kActivationActionsOffset, HeroHandle());
}

void VantorTutorial::Deactivate(LogicModuleDisabled_MsgData&)
{
    SendToTargetingObject(1);
    // The stop names the hero's handle, the same one PostTimeScale uses as the request's key. The
    // request is held for a very long time, so the lesson relies on this message to end it.
    StopTimeScale_MsgData stop{HeroHandle(), kStopTransition};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TimeScaleManager::smhTimeScaleManager, nullptr, kMsgStopTimeScale, &stop, sizeof(stop),
                                ENGINE_STATE_CURRENT_PHASE);
    // Only the first window is hidden here; the second belongs to the web-rush state, whose exit
    // function hides it.
    mFirstWindow.SetVisible(false);
    if (muiCamera != VantorHurtHelper::kNoCamera)
        VantorHurtHelper::UnregisterCamera(muiCamera);
    // Reset even when nothing was registered, so a later PanCameraToGhost or Deactivate cannot act
    // on an old camera.
    muiCamera = VantorHurtHelper::kNoCamera;
}

// The lesson's request keeps the manager's field order: ease-in time, kind,
// then the scale and how long it holds.
void VantorTutorial::PostTimeScale()
{
    TimeScaleRequestData request;
    request.mhKey = HeroHandle();
    request.mhManager = TimeScaleManager::smhTimeScaleManager;
    request.mfScale = kTimeScaleIn;
    request.muiPriority = kTimeScaleKind;
    request.mfBlendIn = GetLessonTimeScale(mpLesson);
    request.mfHold = kTimeScaleDuration;
    request.mfBlendOut = kTimeScaleOut;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(request.mhManager, nullptr, kMsgSetTimeScale, &request, sizeof(request),
                                ENGINE_STATE_CURRENT_PHASE);
}

void VantorTutorial::PlayOverlay()
{
    const uint32_t overlay = ReadWord(kOverlayOffset, kNoName);
    Vantor* hero = GetVantor();
    if (overlay == kNoName || hero == nullptr)
        return;
    hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, VantorHurtHelper::FindAnim(overlay), kOverlayFlags,
                             kOverlayTransition, 0.0f, 0.0f, kPlaySpeed, kPlayWeight, kPlayLastWord);
}

void VantorTutorial::PlayObjAnims()
{
    // The list is read in place inside the lesson record, so the record must be long enough to
    // hold the list header before the cast below is used.
    if (mpLesson == nullptr || !mpLesson->Covers(kObjAnimsOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* list = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(mpLesson) +
                                                                          kObjAnimsOffset);
    const unsigned count = list->GetCount(*mpLesson);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = list->Get(i);
        const GameObjHandle object =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, entry->ReadField<uint32_t>(kObjAnimObjectOffset, kNoName));
        // An entry whose object is not found is skipped, and the remaining entries still play.
        if (object == kNoGameObjHandle)
            continue;
        // The cue is optional per entry: without a name of its own, the entry plays on
        // kDefaultObjCue.
        uint32_t cue = entry->ReadField<uint32_t>(kObjAnimCueOffset, kNoName);
        if (cue == kNoName)
            cue = kDefaultObjCue;
        AnimTreeHelper tree(kObjAnimTree, object);
        tree.Play(cue, VantorHurtHelper::FindAnim(entry->ReadField<uint32_t>(kObjAnimAnimOffset, kNoName)),
                  kObjAnimFlags, kObjAnimTransition, 0.0f, 0.0f, kPlaySpeed, kPlayWeight, kPlayLastWord);
    }
}

// Picks the camera by lesson kind. The rush-back camera is sent its prepare message before it is
// registered; the web-rush camera needs no such step.
void VantorTutorial::RegisterLessonCamera()
{
    GameObjHandle camera = kNoGameObjHandle;
    if (mucKind == KIND_WEBRUSHBACK) {
        camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kWebRushBackCamera);
        if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(camera, nullptr, kMsgPrepareRushBackCamera, nullptr);
    } else {
        camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kWebRushCamera);
    }
    // A camera that is not found leaves kNoCamera, which PanCameraToGhost and Deactivate both
    // test, so the lesson goes on without one.
    muiCamera = camera != kNoGameObjHandle ? VantorHurtHelper::RegisterCamera(camera, kCameraPriority)
                                           : VantorHurtHelper::kNoCamera;
}

void VantorTutorial::EnterDisplayHUD(uint32_t)
{
    // Init has to come before SetVisible, as it ties the HUD object to the window named in the
    // lesson.
    mFirstWindow.Init(ReadWord(kFirstWindowOffset, HUD::kNoWindow));
    mFirstWindow.SetVisible(true);
}

// Settles which object mGhost follows, and so where PanCameraToGhost aims. With the from-object
// flag set, it is the object named in the lesson, which is also sent a message; otherwise the
// web-rush manager is asked for one.
void VantorTutorial::InitGhostObject()
{
    const GameObjHandle named = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, ReadWord(kGhostObjectOffset, kNoName));
    GameObjHandle ghost = named;
    if (IsGhostFromObject()) {
        GhostFromObject_MsgData ask{kGhostFromObjectAll, named};
        if (named != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(named, nullptr, kMsgGhostFromObject, &ask);
    } else {
        // The handle goes out by address and the manager's answer is read back from it. It starts
        // as no object, so a missing manager or an unanswered message leaves the ghost empty
        // rather than pointing at the named object.
        ghost = kNoGameObjHandle;
        const GameObjHandle manager = PlayerData::smhWebRushManager;
        if (manager != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(manager, nullptr, WebRushGhostManager::kMsgRegisterForced, &ghost);
    }
    mGhost.SetObjHandle(ghost);
}

void VantorTutorial::EnterWebRushTutorial(uint32_t)
{
    // The second window is prepared but not shown; UpdateWebRushTutorial shows it once the
    // targeting opens.
    mSecondWindow.Init(ReadWord(kSecondWindowOffset, HUD::kNoWindow));
    Vantor* hero = GetVantor();
    const uint32_t mode = ReadWord(kTargetingModeOffset, kModeSelector);
    // The lesson teaches the tap alone: no rush back, no free centre
    // target, no slowed targeting.
    if (hero != nullptr) {
        VantorWebRushSelector& selector = hero->GetWebRushSelector();
        selector.SetRushBackAllowed(false);
        selector.SetCentreRushEnabled(false);
        selector.SetTimeSlowEnabled(false);
        // The mode changes one further setting: 0 turns holding off, 1 drops the contextual-first
        // order, and other values leave both alone. The exit function resets both whatever the
        // mode was, so it need not remember it.
        if (mode == kModeSelector)
            selector.SetNoHold(true);
        else if (mode == kModeGhosts)
            selector.SetContextualFirst(false);
    }
    if (mode == kModeGhosts)
        ContextualGhostManager::DisplayContextualGhosts(kGhostLayer, false);
    InitGhostObject();

    const GameObjHandle contextual = Managers::smManagers[Managers::MANAGER_CONTEXTUALGHOST];
    if (IsGhostFromObject()) {
        Post(contextual, ContextualGhostManager::kMsgGhostSources, kGhostModeObject);
        // Sent only for a ghost taken from the lesson's object. The exit posts 0 in either case.
        Post(PlayerData::smhWebRushManager, WebRushGhostManager::kMsgCombatOnly, 1);
    } else {
        Post(contextual, ContextualGhostManager::kMsgGhostSources, kGhostModeManager);
    }
    Post(contextual, ContextualGhostManager::kMsgAcceptedByte, 0);
    SendToTargetingObject(0);
    // Zone width, height and the 0 to 1 bounds on both axes together make the centre zone span the
    // full range.
    WebRushGhostManager::smfCenterZoneWidth = 1.0f;
    WebRushGhostManager::smfCenterZoneHeight = 1.0f;
    SetCenterZone(0.0f, 1.0f, 0.0f, 1.0f);
    // Cleared for the whole lesson; the exit sets it to 1 outright rather than to an earlier
    // value.
    BaseCameraController::smbManualControlActivated = 0;
}

// Each step first lets the selector run, then matches the prompts to its state: first window while
// the targeting is closed, second while it is open.
void VantorTutorial::UpdateWebRushTutorial(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    VantorWebRushSelector& selector = hero->GetWebRushSelector();
    selector.AllowWebRush(dt);
    if (selector.IsTargetingOpen()) {
        // Fires on the change from closed to open, not on each open frame. For the frames closed,
        // open, open, closed, open, the actions go out on the second and the fifth.
        if (mbTargetingOpened == 0)
            VantorHurtHelper::SendActions(mpLesson, kTargetingActionsOffset, HeroHandle());
        mbTargetingOpened = 1;
        mFirstWindow.SetVisible(false);
        mSecondWindow.SetVisible(true);
        return;
    }
    mbTargetingOpened = 0;
    mFirstWindow.SetVisible(true);
    mSecondWindow.SetVisible(false);
    // Reached only while the targeting is closed, because the open branch returns earlier. The
    // camera is therefore not pulled to the ghost while the player aims.
    PanCameraToGhost();
}

// Reads the ghost's position anew on each call, so the pan follows a ghost that moves.
void VantorTutorial::PanCameraToGhost()
{
    if (muiCamera == VantorHurtHelper::kNoCamera || gpAPILogic == nullptr)
        return;
    VantorShockwaveHurt::CameraPanToPoint_MsgData pan{mGhost.GetPos(), kPanAngle, 0.0f, 0.0f, kPanNoValue, 0.0f};
    gpAPILogic->SendMessage(muiCamera, nullptr, kMsgCameraPanToPoint, &pan);
}

// Undoes EnterWebRushTutorial without checking the mode or the ghost source. A setting added on
// entry needs its reset here, or it would outlast the lesson.
void VantorTutorial::ExitWebRushTutorial(uint32_t)
{
    mSecondWindow.SetVisible(false);
    if (Vantor* hero = GetVantor()) {
        VantorWebRushSelector& selector = hero->GetWebRushSelector();
        selector.SetRushBackAllowed(true);
        selector.SetContextualFirst(true);
        selector.SetCentreRushEnabled(true);
        selector.SetTimeSlowEnabled(true);
        selector.SetNoHold(false);
    }
    ContextualGhostManager::DisplayContextualGhosts(kGhostLayer, true);
    const GameObjHandle contextual = Managers::smManagers[Managers::MANAGER_CONTEXTUALGHOST];
    Post(contextual, ContextualGhostManager::kMsgAcceptedByte, 1);
    Post(PlayerData::smhWebRushManager, WebRushGhostManager::kMsgCombatOnly, 0);

    WebRushGhostManager::ResetDefaultCenterZone();

    SendToTargetingObject(1);
    // Counterpart of the forced-ghost request in InitGhostObject. It is posted even if the lesson
    // took its ghost from the object.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgClearForced, nullptr,
                                0, ENGINE_STATE_CURRENT_PHASE);
    BaseCameraController::smbManualControlActivated = 1;
    // The sources are left on both, whichever single one the lesson had chosen.
    Post(contextual, ContextualGhostManager::kMsgGhostSources, kGhostModeDone);
}

// Touches just the ghost layer and the manual camera flag, so its exit function has only these two
// to restore.
void VantorTutorial::EnterWebRushBackTutorial(uint32_t)
{
    ContextualGhostManager::DisplayContextualGhosts(kGhostLayer, false);
    BaseCameraController::smbManualControlActivated = 0;
}

void VantorTutorial::UpdateWebRushBackTutorial(float)
{
    // The rush-back lesson has no prompts to swap and no follow-up actions; its step only calls
    // the selector.
    if (Vantor* hero = GetVantor())
        hero->GetWebRushSelector().AllowWebRush(false, false, true);
}

void VantorTutorial::ExitWebRushBackTutorial(uint32_t)
{
    ContextualGhostManager::DisplayContextualGhosts(kGhostLayer, true);
    BaseCameraController::smbManualControlActivated = 1;
}
