/*
 * Runs the hub as a state machine whose step, enter and exit functions are wired up in the
 * constructor. In the active state each step reads input, which moves a cursor index, and then
 * lets the camera index follow it. Selecting an object leads to the idle state, by way of a
 * transition when the object has its own camera, and the object's kLeft message leads back through
 * the transition to the active state. Objects and cameras are reached by message, so answers come
 * back through preset out parameters. The input mask key and the object camera handle record what
 * is currently held and must be given back.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentController.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Helper/HeadTrackOverride_MsgData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateApartmentController(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ApartmentController>(args, first, second);
}

ApartmentController::ApartmentController(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), muiInputMaskKey(ApartmentMsg::kNoMaskKey)
{
    // The active, transition and idle states name STATE_NAVIGATION as parent, so the navigation
    // camera and the input mask are handled once, in the parent's enter and exit functions.
    // STATE_SUSPENDED has no parent and so lies outside navigation.
    constexpr uint32_t kParent = STATE_NAVIGATION;
    SetStateFn(STATE_NAVIGATION, nullptr, static_cast<TransitionFn>(&ApartmentController::EnterNavigation),
               static_cast<TransitionFn>(&ApartmentController::ExitNavigation), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_NAVIGATION_ACTIVE, static_cast<StepFn>(&ApartmentController::UpdateNavigationActive), nullptr,
               nullptr, nullptr, nullptr, nullptr, kParent);
    SetStateFn(STATE_NAVIGATION_TRANSITION, static_cast<StepFn>(&ApartmentController::UpdateNavigationTransition),
               static_cast<TransitionFn>(&ApartmentController::EnterNavigationTransition),
               static_cast<TransitionFn>(&ApartmentController::ExitNavigationTransition), nullptr, nullptr, nullptr,
               kParent);
    SetStateFn(STATE_NAVIGATION_IDLE, nullptr, nullptr,
               static_cast<TransitionFn>(&ApartmentController::ExitNavigationIdle), nullptr, nullptr, nullptr,
               kParent);
    SetStateFn(STATE_SUSPENDED, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    for (GameObjHandle& object : mahObjects)
        object = kNoGameObjHandle;
    mhMoviePlayer = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kMoviePlayerName);
    GLAPIGameObj::AddGroupMask(Self(), nullptr, kGroupMask);
}

// Releases the hero's head, which LookAt may have left bound to an object, and gives the input
// mask back. RemoveInputMask does nothing when ExitNavigation has already removed it.
ApartmentController::~ApartmentController()
{
    Send(mhMoviePlayer, kMsgStopAllMovies, nullptr);
    Send(PlayerData::smPlayerInfo.mhHero, HeadTrackMsg::kRelease, nullptr);
    RemoveInputMask();
    for (GameObjHandle& object : mahObjects)
        object = kNoGameObjHandle;
    muiObjectCount = 0;
}

GameObjHandle ApartmentController::Self() const
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

// Returns 0 without sending when there is no receiver or no logic API. Out parameters then keep
// their preset values, so each caller has to preset the answer it wants from a silent receiver.
uint32_t ApartmentController::Send(GameObjHandle to, uint32_t id, void* data)
{
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

// The index must be below the object count; this is asserted here, while SendToObject quietly
// drops an index that is too large.
GameObjHandle ApartmentController::GetObject(uint32_t index) const
{
    BU_ASSERT(index < muiObjectCount, "hub object past the list");
    return mahObjects[index];
}

void ApartmentController::SendToObject(uint32_t index, uint32_t id, void* data) const
{
    if (index >= muiObjectCount)
        return;
    Send(mahObjects[index], id, data);
}

void ApartmentController::Init()
{
    BaseLogic::Init();
    ReadObjects();
    const BaseArgs* args = GetArgs();
    mhNavigationCamera = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, args != nullptr ? args->ReadField<uint32_t>(kArgNavigationCamera, TriggerHelper::kNoName)
                                      : TriggerHelper::kNoName);
    // The argument is in degrees and the member in radians: 90 becomes about 1.5708. LookAt passes
    // it on as the pan speed.
    mfPanAngle = (args != nullptr ? args->ReadField<float>(kArgPanAngle, 0.0f) : 0.0f) * kfDegreesToRadians;
}

// The list keeps its first six names; the count is what was kept, so the
// cursor never leaves the table. Without objects nothing is targeted.
void ApartmentController::ReadObjects()
{
    for (GameObjHandle& object : mahObjects)
        object = kNoGameObjHandle;
    muiObjectCount = 0;
    uint32_t start = 0;
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        const GameplayObjHelper::Values& names = GameplayObjHelper::ValuesAt(*args, kArgObjects);
        const uint32_t startName = args->ReadField<uint32_t>(kArgStartObject, TriggerHelper::kNoName);
        const unsigned count = names.GetCount(*args);
        // The start index is the position in the kept list. With names A, B, C and start name B it
        // becomes 1; a start name that is absent or comes after the sixth entry leaves it at 0,
        // and of duplicates the last kept one wins.
        for (unsigned i = 0; i < count && muiObjectCount < kMaxObjects; ++i) {
            const uint32_t name = names.Get(i);
            if (name == startName)
                start = muiObjectCount;
            mahObjects[muiObjectCount++] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        }
    }
    SendToObject(start, ApartmentMsg::kTarget, nullptr);
    // All three indices begin on the same object. The snap flag lets the first UpdateCamera point
    // the camera without waiting for an arrival message.
    muiSelectedIndex = muiTargetIndex = muiPreviousIndex = start;
    mbSnapToTarget = true;
}

// Safe to call repeatedly: a held key means the mask is already on the stack. Both EnterNavigation
// and the respawn messages rely on this, and a second push would lose the first key.
void ApartmentController::PushInputMask()
{
    if (muiInputMaskKey != ApartmentMsg::kNoMaskKey)
        return;
    const uint32_t key =
        GameStateManager::smInputMask.AddMask(ApartmentMsg::kHubInputMask, ApartmentMsg::kHubInputPriority);
    // A full stack is stored as "no key", so RemoveInputMask will not try to remove it and a later
    // call can try the push again.
    muiInputMaskKey = key != ApartmentMsg::kMaskStackFull ? key : ApartmentMsg::kNoMaskKey;
}

void ApartmentController::RemoveInputMask()
{
    if (muiInputMaskKey == ApartmentMsg::kNoMaskKey)
        return;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = ApartmentMsg::kNoMaskKey;
}

void ApartmentController::EnterNavigation(uint32_t)
{
    CameraManager::RegisterCamera(mhNavigationCamera, static_cast<Enums::CameraPriority_e>(kNavigationCameraPriority),
                                  static_cast<Enums::CameraPriorityLayer_e>(kCameraLayer),
                                  CAMERA_TRANSITION_NEGOTIATE);
    PushInputMask();
}

void ApartmentController::ExitNavigation(uint32_t)
{
    CameraManager::UnregisterCamera(mhNavigationCamera);
    RemoveInputMask();
}

void ApartmentController::UpdateNavigationActive(float dt)
{
    // Retried each step until the navigation camera is the active one. Select clears the flag, so
    // the camera is pointed again after an object has been left.
    if (!mbCameraAligned)
        AlignCamera();
    UpdateInput(dt);
    UpdateCamera();
}

// The camera gets the object's position as read at this moment, while the head tracking gets the
// object's handle. An empty slot in the list pans to the origin.
void ApartmentController::LookAt(uint32_t index) const
{
    if (index >= muiObjectCount)
        return;
    const GameObjHandle object = mahObjects[index];
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (object != kNoGameObjHandle)
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    CameraPanToPointData pan{};
    pan.mPoint = BXVector3(position);
    pan.mfPanSpeed = mfPanAngle;
    pan.mfVerticalFraming = 0.0f;
    pan.muiFlags = 0;
    pan.mhRequester = Self();
    pan.mbHold = 0;
    Send(mhNavigationCamera, kMsgCameraPanToPoint, &pan);
    HeadTrackOverride_MsgData look{};
    look.mTarget.SetObjHandle(object);
    look.mfFirst = HeadTrackMsg::kDefaultLimit;
    look.mfSecond = HeadTrackMsg::kDefaultLimit;
    Send(PlayerData::smPlayerInfo.mhHero, HeadTrackMsg::kOverride, &look);
}

// Only the navigation camera, once it is the one on screen, is pointed.
void ApartmentController::AlignCamera()
{
    if (CameraManager::GetActiveCamHandle() != mhNavigationCamera)
        return;
    LookAt(muiSelectedIndex);
    mbCameraAligned = true;
}

void ApartmentController::UpdateInput(float dt)
{
    if (gpAPIInput == nullptr)
        return;
    if (gpAPIInput->IsInputDown(MenuKit::kInputMenuSelect, ApartmentMsg::kHubInputMask))
        Select();
    const float x = gpAPIInput->GetInput(MenuKit::kInputMenuX, ApartmentMsg::kHubInputMask);
    // The timer runs down even while the stick is centred, and letting go does not reset it. After
    // a move it holds 0.3; with steps of 0.125 s it reads 0.175, 0.05 and -0.075, so the cursor
    // can move again on the third step.
    mfRepeatTimer -= dt;
    if (std::fabs(x) < kfCursorThreshold || mfRepeatTimer >= 0.0f)
        return;
    // Unsigned: a step back from 0 wraps and is refused with the others.
    const uint32_t next = x > 0.0f ? muiTargetIndex + 1 : muiTargetIndex - 1;
    if (next < muiObjectCount) {
        // Example: the camera is panning from object 1 to 2, so selected is 2 and previous is 1. A
        // push to the left sets the target to 1, which equals previous, and UpdateCamera turns
        // back without waiting for the pan to end.
        muiTargetIndex = next;
        // Turning back towards the object just left starts at once.
        if (next == muiPreviousIndex)
            mbStepReady = true;
    }
    // The delay also restarts when the move was refused at an end of the list.
    mfRepeatTimer = kfCursorRepeatDelay;
}

void ApartmentController::Select()
{
    if (muiSelectedIndex >= muiObjectCount)
        return;
    // Preset to true, so an object that does not answer can be selected.
    bool selectable = true;
    SendToObject(muiSelectedIndex, ApartmentMsg::kMaySelect, &selectable);
    if (!selectable)
        return;
    mbCameraAligned = false;
    SendToObject(muiSelectedIndex, ApartmentMsg::kGetSelectCamera, &mhObjectCamera);
    // Without a close-up camera there is no blend to wait for, so the object is told at once.
    // Otherwise kSelected is held back until UpdateNavigationTransition sees the blend finished.
    if (mhObjectCamera == kNoGameObjHandle) {
        SetNextState(STATE_NAVIGATION_IDLE, kExecutingSlot);
        GameObjHandle self = Self();
        SendToObject(muiSelectedIndex, ApartmentMsg::kSelected, &self);
        return;
    }
    SetNextState(STATE_NAVIGATION_TRANSITION, kExecutingSlot);
    // Gives the transition its direction; kLeft clears it for the way back.
    mbToObject = true;
}

// One pan per finished pan: the camera walks the list towards the cursor.
void ApartmentController::UpdateCamera()
{
    if (muiObjectCount == 0)
        return;
    BU_ASSERT(muiSelectedIndex < muiObjectCount && muiTargetIndex < muiObjectCount,
              "hub camera or cursor past the object list");
    uint32_t next = muiTargetIndex;
    // Example: with selected 1 and target 4, the camera goes to 2, 3 and 4, each step waiting for
    // mbStepReady. With the snap flag set it goes straight to 4, and it pans even if it is already
    // there.
    if (!mbSnapToTarget) {
        if (!mbStepReady || muiSelectedIndex == muiTargetIndex)
            return;
        next = muiTargetIndex > muiSelectedIndex ? muiSelectedIndex + 1 : muiSelectedIndex - 1;
    }
    BU_ASSERT(next < muiObjectCount, "hub camera steps past the list");
    // Cleared before LookAt, so that an arrival reported while the pan message is being handled is
    // not wiped out.
    mbStepReady = false;
    mbSnapToTarget = false;
    LookAt(next);
    muiPreviousIndex = muiSelectedIndex;
    // Untarget has to go first. After a snap both messages can go to the same object, and in the
    // reverse order its last request would be to go idle while in view.
    SendToObject(muiSelectedIndex, ApartmentMsg::kUntarget, nullptr);
    SendToObject(next, ApartmentMsg::kTarget, nullptr);
    muiSelectedIndex = next;
}

bool ApartmentController::HasArrived(GameObjHandle camera)
{
    // Preset to "not blending", so a camera that does not answer counts as arrived and cannot hold
    // up the transition.
    uint8_t blending = 0;
    Send(camera, CameraMsg::kIsInTransition, &blending);
    return blending == 0;
}

void ApartmentController::EnterNavigationTransition(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kArgOnTransitionStartActions);
    // On the way back ExitNavigationIdle has already cleared the handle, so only the way to the
    // object registers a camera here.
    if (mhObjectCamera != kNoGameObjHandle)
        CameraManager::RegisterCamera(mhObjectCamera, static_cast<Enums::CameraPriority_e>(kObjectCameraPriority),
                                      static_cast<Enums::CameraPriorityLayer_e>(kCameraLayer),
                                      CAMERA_TRANSITION_NEGOTIATE);
}

void ApartmentController::UpdateNavigationTransition(float)
{
    const GameObjHandle active = CameraManager::GetActiveCamHandle();
    if (active == kNoGameObjHandle)
        return;
    // The expected camera must be both active and done blending. On the way in this delays
    // kSelected until the close-up is on screen; on the way back it delays input and camera steps
    // until the navigation camera is.
    if (mbToObject && active == mhObjectCamera) {
        if (!HasArrived(active))
            return;
        SetNextState(STATE_NAVIGATION_IDLE, kExecutingSlot);
        GameObjHandle self = Self();
        SendToObject(muiSelectedIndex, ApartmentMsg::kSelected, &self);
        return;
    }
    if (!mbToObject && active == mhNavigationCamera && HasArrived(active))
        SetNextState(STATE_NAVIGATION_ACTIVE, kExecutingSlot);
}

void ApartmentController::ExitNavigationTransition(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kArgOnTransitionEndActions);
}

// Takes the close-up camera off again, since the return transition waits for the navigation camera
// to become active. Clearing the handle also keeps it from being registered a second time.
void ApartmentController::ExitNavigationIdle(uint32_t)
{
    if (mhObjectCamera != kNoGameObjHandle)
        CameraManager::UnregisterCamera(mhObjectCamera);
    mhObjectCamera = kNoGameObjHandle;
}

void ApartmentController::FireChoice(size_t plain, size_t alternate) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const TriggerHelper::ActionList* list = TriggerHelper::ListAt(args, alternate);
    const bool useAlternate = mbAlternateMode && list != nullptr && list->GetCount(*args) != 0;
    TriggerHelper::Fire(args, useAlternate ? alternate : plain);
}

uint32_t ApartmentController::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case ApartmentMsg::kLeft:
        mbToObject = false;
        SetNextState(STATE_NAVIGATION_TRANSITION, kExecutingSlot);
        return 1;
    case kMsgPanArrived:
        mbStepReady = true;
        return 1;
    case kMsgGetOut:
        FireChoice(kArgOnGetOutActions, kArgOnGetOutActionsAlt);
        return 1;
    case kMsgFindAttention: {
        if (data == nullptr)
            break;
        // Objects are asked in list order and the first one that wants attention gets the cursor.
        // Only the target index changes; UpdateCamera does the walking. An object that does not
        // answer counts as not wanting it.
        bool none = true;
        for (uint32_t i = 0; i < muiObjectCount && none; ++i) {
            bool wants = false;
            Send(mahObjects[i], ApartmentMsg::kWantsAttention, &wants);
            if (wants) {
                muiTargetIndex = i;
                none = false;
            }
        }
        *static_cast<bool*>(data) = none;
        return 1;
    }
    case kMsgLevelRespawn:
    case kMsgRespawnPreparation:
    case kMsgPostRespawn:
        // Does nothing if the mask is still held. The snap flag makes the next camera update pan
        // to the target again, whatever pan was under way.
        PushInputMask();
        mbSnapToTarget = true;
        return 1;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t ApartmentController::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionAlternateMode:
        mbAlternateMode = true;
        for (uint32_t i = 0; i < muiObjectCount; ++i)
            Send(mahObjects[i], ApartmentMsg::kAlternateMode, nullptr);
        return 1;
    case kActionSuspend: {
        const uint32_t current = GetCurrentState(kExecutingSlot);
        // Before the first state has been entered there is no current state, so the pending one is
        // saved instead. A hub suspended in the idle state saves 3 and resumes there.
        muiSavedState = current != kNoState ? current : GetNextState(kExecutingSlot);
        // Lets the camera take its next step after resuming without an arrival message from the
        // interrupted pan.
        mbStepReady = true;
        SetNextState(STATE_SUSPENDED, kExecutingSlot);
        return 1;
    }
    case kActionResume:
        // Without a suspension there is nothing to go back to; the request
        // would leave the hub without a state.
        if (muiSavedState != kNoSavedState)
            SetNextState(muiSavedState, kExecutingSlot);
        // Forgetting the state makes a second resume without a new suspension do nothing.
        muiSavedState = kNoSavedState;
        return 1;
    case kActionReturn:
        // While suspended only the state to resume is replaced, so the hub stays suspended and a
        // later resume starts in the active state. The return actions fire at once in both cases.
        if (GetCurrentState(kExecutingSlot) == STATE_SUSPENDED)
            muiSavedState = STATE_NAVIGATION_ACTIVE;
        else
            SetNextState(STATE_NAVIGATION_ACTIVE, kExecutingSlot);
        FireChoice(kArgOnReturnActions, kArgOnReturnActionsAlt);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
