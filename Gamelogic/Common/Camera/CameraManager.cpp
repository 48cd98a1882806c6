/*
 * Keeps a table of candidate cameras indexed by priority and layer, and puts the view of the
 * highest live one on screen through a holder object. Other code reaches the one manager through
 * static functions that message its shared handle; registration only edits the table and raises a
 * pending flag. Once per active frame, a chain of posted messages runs the real update: deferred
 * timers, camera switch, active camera, blend, holder placement, listeners, then stereo parallax.
 * That order matters, because each step reads the frame, handle or flag left by the one before it.
 */
#include "Gamelogic/Common/Camera/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Fills both times of an empty deferred entry. An entry counts as empty through its camera handle,
// not through this value.
constexpr float kNoTime = FLT_MAX;
// Negative on purpose: HandleCameraSwitch forwards a blend time only when it is at least 0, so a
// camera that leaves this value alone imposes nothing, while an answer of 0 still counts as a real
// blend time.
constexpr float kNoImposedBlendTime = -FLT_MAX;
// The near-plane radius cameras collide with: the near plane's half
// diagonal with a margin.
constexpr float kNearPlaneRadiusMargin = 1.33f;
constexpr uint8_t kHolderActivateOn = 1;
// Two clocks are in use: the manager's step drives the deferred timers, while the clamped one
// drives the cameras, the blend source and the parallax easing.
constexpr uint32_t kDeltaForManager = DELTA_STEP;
constexpr uint32_t kDeltaForCameras = DELTA_CLAMPED;
// Stereo base plane: in player contexts 2 and 3 it stays near; a ray of this
// radius against the environment (mask 3) limits it; it eases at this rate.
constexpr uint32_t kPlayerContextNearPlane2 = 2;
constexpr uint32_t kPlayerContextNearPlane3 = 3;
constexpr float kNearContextBasePlane = 0.2f;
constexpr float kParallaxRayRadius = 0.5f;
constexpr uint32_t kParallaxRayEnvironmentMask = 3;
constexpr float kBasePlaneEaseRate = 6.0f;

// Gives 0 without an engine, so timers and easing stand still instead of jumping.
float DeltaTime(uint32_t kind)
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(static_cast<DeltaTypes_e>(kind)) : 0.0f;
}

// One parallax settings record of the arguments.
struct ParallaxArgs {
    // Checked before the record is reread as a BaseArgs block, so a record too short for the three
    // floats is never read.
    uint32_t muiSize;
};

} // namespace

BaseObject* GLInstanciateCameraManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraManager>(args, first, second);
}

CameraManager::CameraManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args, kStateSlotCount), mfBasePlaneTarget(smfMinParallaxBasePlane)
{
    // The active state is the one state with functions here. In kNoState nothing posts the
    // per-frame update, so an idle manager moves no camera until a registration, kSetActive or a
    // reset wakes it.
    SetStateFn(kStateActive, static_cast<StepFn>(&CameraManager::UpdateActive),
               static_cast<TransitionFn>(&CameraManager::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Empty slots must hold kNoGameObjHandle before any message arrives, since the search, the
    // eviction and the deferred update all test for exactly that value.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        mahSlots[slot] = kNoGameObjHandle;
        ClearDiffered(slot);
    }
    for (GameObjHandle& listener : mahUpdateListeners)
        listener = kNoGameObjHandle;
    mRecord = CameraManagerRecord{};
    mRecord.mhManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mRecord.mhCameraObject = kNoGameObjHandle;
    mRecord.muiPriority = Enums::CAMERA_PRIORITY_ANY;
    mRecord.muiLayer = Enums::CAMERA_LAYER_ANY;
    mRecord.mTransition.mhSource = kNoGameObjHandle;
    mRecord.mTransition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;

    // The first manager takes the shared handle, as does one that follows a
    // manager whose object is gone; any other kills its own object.
    if (smhMyHandle != kNoGameObjHandle && IsLive(smhMyHandle)) {
        // Returning here leaves mbIsTheManager unset, so Init will not publish this object in the
        // player data and the destructor will not release a handle it never owned.
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    smhMyHandle = mRecord.mhManager;
    mbIsTheManager = true;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskBit);
}

CameraManager::~CameraManager()
{
    // The handle is compared as well as the flag. If this object was killed and a second manager
    // took over before this destructor ran, the shared handle already names the second one and
    // must survive.
    if (mbIsTheManager && smhMyHandle == mRecord.mhManager)
        smhMyHandle = kNoGameObjHandle;
}

void CameraManager::Init()
{
    // The owner has to be registered on each module before the module is chained to its slot, and
    // both are in place before the handle is published to the player data.
    mProperties.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mProperties, kPropertySlot);
    mPOI.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mPOI, kPOISlot);
    if (mbIsTheManager)
        PlayerData::smPlayerInfo.mhCameraManager = mRecord.mhManager;
    mhTransitionCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kTransitionCameraName);
    ReadParallaxArgs();
    // Set again because the constructor used the minimum as it stood before ReadParallaxArgs could
    // replace it.
    mfBasePlaneTarget = smfMinParallaxBasePlane;
    SetNextState(kNoState, 0);
}

// Only the first record is read; an array whose records are too short for
// the three values, or that leaves the arguments, counts as empty.
void CameraManager::ReadParallaxArgs()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgParallax, sizeof(GLArgBlockArray<ParallaxArgs>)))
        return;
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<ParallaxArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgParallax);
    const ParallaxArgs* record = array->Get(*args, 0);
    if (record == nullptr || record->muiSize < kParallaxRecordSize)
        return;
    const auto* settings = reinterpret_cast<const BaseArgs*>(record);
    // Each setting falls back to its present value, so a missing field keeps what was there. The
    // three values are static and therefore shared, not private to this manager. The minimum must
    // not exceed the maximum, because UpdateParallax hands both to std::clamp.
    smfParallaxLimit = settings->ReadField<float>(kParallaxLimit, smfParallaxLimit);
    smfMinParallaxBasePlane = settings->ReadField<float>(kParallaxMinBasePlane, smfMinParallaxBasePlane);
    smfMaxParallaxBasePlane = settings->ReadField<float>(kParallaxMaxBasePlane, smfMaxParallaxBasePlane);
}

// --- Static entry points ---------------------------------------------------------

bool CameraManager::RegisterCamera(GameObjHandle camera, Enums::CameraPriority_e priority,
                                   Enums::CameraPriorityLayer_e layer, CameraTransitions_e transition)
{
    // Starts at 0, so a camera that gives no answer, or no camera at all, is refused. A true
    // result means only that the request was posted: the slot changes when the manager handles the
    // message, and an out-of-range slot is still ignored there.
    uint8_t mayRegister = 0;
    Send(camera, CameraMsg::kMayRegister, &mayRegister);
    if (mayRegister == 0 || gpAPILogic == nullptr)
        return false;
    const RegisterCamData request{priority, layer, camera, transition};
    gpAPILogic->PostMessage(smhMyHandle, nullptr, CameraMsg::kRegister, &request, sizeof(request),
                            ENGINE_STATE_FLUSH_PHASE_0);
    return true;
}

// No handle names no camera: a caller whose camera the level never placed
// registered nothing, and a wildcard unregister here would clear every slot.
void CameraManager::UnregisterCamera(GameObjHandle camera)
{
    if (gpAPILogic == nullptr || camera == kNoGameObjHandle)
        return;
    // Both wildcards are used, so the camera leaves each slot it holds, and kUnregister also drops
    // its deferred entries.
    const RegisterCamData request{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, camera,
                                  CAMERA_TRANSITION_NEGOTIATE};
    gpAPILogic->PostMessage(smhMyHandle, nullptr, CameraMsg::kUnregister, &request, sizeof(request),
                            ENGINE_STATE_FLUSH_PHASE_0);
}

GameObjHandle CameraManager::GetActiveCamHandle()
{
    // Stays at no handle when there is no manager, because Send then returns without touching it.
    // Between a registration and the next update the answer is still the old camera, since the
    // switch happens in the update.
    GameObjHandle active = kNoGameObjHandle;
    Send(smhMyHandle, CameraMsg::kGetActiveCamHandle, &active);
    return active;
}

void CameraManager::CameraPropertiesSetValue(GameObjHandle lens, CamProperties_e property, float value,
                                             Enums::CameraPriority_e priority, float blendIn, float blendOut,
                                             float duration)
{
    // Sent at once rather than posted, so the request may live on the stack. HandleMessage has no
    // case of its own for kPropertySet and passes it on through its default branch.
    CamPropertySetData request{blendIn, blendOut, value, 0.0f, duration, property, priority, lens};
    Send(smhMyHandle, CameraMsg::kPropertySet, &request);
}

// The lens is the one the animation drives: the camera object of the
// player data.
void CameraManager::HandleCameraAnimUpdate(const CameraAnimUpdate_MsgData& data)
{
    if ((data.muiFlags & kAnimFlagFov) == 0)
        return;
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[0];
    // A field of view of exactly 0 means the animation lets go of the lens: the override at this
    // priority is cleared instead of being set to 0.
    if (data.mfFov == 0.0f) {
        CamPropertySet clear{CAMPROPERTY_FOV, kAnimatedFovPriority, lens};
        Send(smhMyHandle, CameraMsg::kPropertyClear, &clear);
        return;
    }
    CameraPropertiesSetValue(lens, CAMPROPERTY_FOV, data.mfFov,
                             static_cast<Enums::CameraPriority_e>(kAnimatedFovPriority), kAnimatedFovBlendIn,
                             kAnimatedFovBlendOut, CamPropertyData::kNoDuration);
}

// --- Messages and actions -----------------------------------------------------------

uint32_t CameraManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CameraMsg::kRegister:
        if (data != nullptr)
            HandleRegisterCamera(*static_cast<const RegisterCamData*>(data));
        return 1;
    case CameraMsg::kUnregister:
        if (data != nullptr) {
            // The slots and the deferred entries are both searched; otherwise a timer still
            // running could put the camera back after it was unregistered. kUnregisterDiffered
            // cancels only the timers.
            HandleUnregisterCamera(*static_cast<const RegisterCamData*>(data));
            HandleUnregisterDifferedCamera(*static_cast<const RegisterCamData*>(data));
        }
        return 1;
    case CameraMsg::kUnregisterDiffered:
        if (data != nullptr)
            HandleUnregisterDifferedCamera(*static_cast<const RegisterCamData*>(data));
        return 1;
    case CameraMsg::kRegisterDiffered:
        if (data != nullptr)
            HandleRegisterDifferedCamera(*static_cast<const RegisterDifferedCamData*>(data));
        return 1;
    case CameraMsg::kUnregisterAll:
        HandleUnregisterAllCamera();
        return 1;
    case CameraMsg::kReset:
        HandleReset();
        return 1;
    case CameraMsg::kGetActiveCamHandle:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhActiveCamera;
        return 1;
    case CameraMsg::kGetHolder:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhHolder;
        return 1;
    case CameraMsg::kGetTransitionSource:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mRecord.mTransition.mhSource;
        return 1;
    case CameraMsg::kGetCameraSlot:
        if (data != nullptr)
            FindCameraSlot(static_cast<SlotQuery*>(data));
        return 1;
    case CameraMsg::kIsActive:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = GetCurrentState(0) == kStateActive ? 1 : 0;
        return 1;
    case CameraMsg::kSetActive:
        if (!IsLive(mhActiveCamera))
            mhActiveCamera = kNoGameObjHandle;
        SetNextState(kStateActive, 0);
        return 1;
    // The slots keep their cameras. After a later kSetActive the update finds no live active
    // camera and cuts to the highest live slot.
    case CameraMsg::kSetInactive:
        mPOI.ResetPOIs();
        SetNextState(kNoState, 0);
        mhActiveCamera = kNoGameObjHandle;
        return 1;
    case CameraManagerPOI::kMsgGetExclusive:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mPOI.GetExclusiveObject();
        return 1;
    // Only raises a flag. The update passes it to the active camera, so a request made while there
    // is none waits for the next one.
    case CameraMsg::kRequestRecentre:
        muiFlags |= kFlagRecentre;
        return 1;
    case CameraMsg::kEndTransition:
        if (mRecord.mTransition.mhSource != kNoGameObjHandle)
            EndTransition();
        return 1;
    // A full table takes no more entries, though the message still returns 1. Duplicates are not
    // filtered: a listener added twice is notified twice per update.
    case CameraMsg::kAddUpdateListener:
        if (data != nullptr && muiUpdateListenerCount < kMaxUpdateListeners)
            mahUpdateListeners[muiUpdateListenerCount++] = *static_cast<const GameObjHandle*>(data);
        return 1;
    case CameraMsg::kRemoveUpdateListener:
        if (data != nullptr)
            RemoveUpdateListener(*static_cast<const GameObjHandle*>(data));
        return 1;
    case CameraMsg::kPostUpdateActive:
        // Queued behind what is already waiting in the after-physics flush.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mRecord.mhManager, nullptr, CameraMsg::kUpdateAfterPhysic, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case CameraMsg::kUpdateAfterPhysic:
        UpdateActiveAfterPhysic(DeltaTime(kDeltaForManager));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t CameraManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionSetCameraAngles: {
        // The action stores degrees and the camera receives radians, yaw first and pitch second; a
        // yaw of 90 is sent as about 1.571.
        float angles[2] = {action->ReadField<float>(kActionAngleYaw, 0.0f) * skfDegToRad,
                           action->ReadField<float>(kActionAnglePitch, 0.0f) * skfDegToRad};
        Send(mhActiveCamera, kMsgSetCameraAngles, angles);
        return 1;
    }
    case kActionManualControlOff:
        // This switch is static on the controller class, so it applies across camera controllers
        // and not just to the active camera. HandleReset turns it on again.
        BaseCameraController::smbManualControlActivated = 0;
        return 1;
    case kActionManualControlOn:
        BaseCameraController::smbManualControlActivated = 1;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// Searches from the top down, so a camera registered in several slots reports its highest one. A
// camera found nowhere reports the two wildcard values. Asking for kNoGameObjHandle would match
// the highest empty slot.
void CameraManager::FindCameraSlot(SlotQuery* query) const
{
    for (uint32_t priority = Enums::CAMERA_PRIORITY_COUNT; priority-- > 0;) {
        for (uint32_t layer = Enums::CAMERA_LAYER_COUNT; layer-- > 0;) {
            if (mahSlots[SlotIndex(priority, layer)] == query->mhCamera) {
                query->muiPriority = priority;
                query->muiLayer = layer;
                return;
            }
        }
    }
    query->muiPriority = Enums::CAMERA_PRIORITY_ANY;
    query->muiLayer = Enums::CAMERA_LAYER_ANY;
}

void CameraManager::RemoveUpdateListener(GameObjHandle listener)
{
    for (uint32_t i = 0; i < muiUpdateListenerCount;) {
        if (mahUpdateListeners[i] != listener) {
            ++i;
            continue;
        }
        BU_ASSERT(muiUpdateListenerCount > 0 && muiUpdateListenerCount <= kMaxUpdateListeners,
                  "update-listener count out of its table");
        // The last entry fills the hole and the index stays put, because the moved entry has not
        // been checked yet. Removing A from [A, B, A, C] gives [C, B, A], then [C, B]. Duplicates
        // all go, and the order of the rest is not kept.
        mahUpdateListeners[i] = mahUpdateListeners[--muiUpdateListenerCount];
        mahUpdateListeners[muiUpdateListenerCount] = kNoGameObjHandle;
    }
}

// --- Registration ------------------------------------------------------------------

// Slots outside the table are refused: their requests change nothing.
bool CameraManager::IsSlotInRange(uint32_t priority, uint32_t layer)
{
    // The wildcards fail this test too, so registering needs one concrete priority and layer,
    // while unregistering may use VisitSlots with wildcards.
    return priority < Enums::CAMERA_PRIORITY_COUNT && layer < Enums::CAMERA_LAYER_COUNT;
}

// A camera just placed in a slot also wins over going idle that is still
// pending (a switch that found no camera earlier in the frame): otherwise it
// would wait in its slot with the manager asleep, and registering it again
// changes nothing while it holds the slot.
void CameraManager::RequestActive()
{
    // Equal states mean no change is pending. A pending change to a state other than kNoState is
    // left alone.
    if (GetNextState(0) == GetCurrentState(0) || GetNextState(0) == kNoState)
        SetNextState(kStateActive, 0);
}

void CameraManager::HandleRegisterCamera(const RegisterCamData& request)
{
    if (!IsSlotInRange(request.muiPriority, request.muiLayer))
        return;
    GameObjHandle& slot = mahSlots[SlotIndex(request.muiPriority, request.muiLayer)];
    // Registering the same camera again is a no-op: no eviction message, no new switch, and the
    // transition kind passed this time is ignored.
    if (slot == request.mhCamera)
        return;
    if (slot != kNoGameObjHandle)
        Send(slot, CameraMsg::kEvicted, nullptr);
    slot = request.mhCamera;
    // The evicted camera stays active until the update acts on this flag. Several registrations
    // before that update collapse into one switch, which uses the transition kind of the last one.
    // A camera placed below the active one raises the flag too, but HandleCameraSwitch then finds
    // the same winner and does nothing.
    muiFlags |= kFlagSwitchPending;
    // Nothing on screen to blend from yet.
    muiPendingTransition = (muiFlags & kFlagNoCameraYet) ? uint8_t{CAMERA_TRANSITION_CUT} : request.muiTransition;
    RequestActive();
}

// Visits priority ascending, then layer ascending; 14 and 3 are wildcards,
// other values outside the table refuse the request. Calls match(slot) for
// each visited slot; with a specific priority and layer it visits one slot.
template <class Match>
void CameraManager::VisitSlots(const RegisterCamData& request, Match match)
{
    const bool anyPriority = request.muiPriority == Enums::CAMERA_PRIORITY_ANY;
    const bool anyLayer = request.muiLayer == Enums::CAMERA_LAYER_ANY;
    if ((!anyPriority && request.muiPriority > Enums::CAMERA_PRIORITY_ANY) ||
        (!anyLayer && request.muiLayer > Enums::CAMERA_LAYER_ANY))
        return;
    // A fixed value becomes a range of one and a wildcard the whole axis. Priority 5 with any
    // layer gives priorities 5 up to but excluding 6, and layers 0 up to CAMERA_LAYER_COUNT.
    const uint32_t firstPriority = anyPriority ? 0 : request.muiPriority;
    const uint32_t endPriority = anyPriority ? Enums::CAMERA_PRIORITY_COUNT : request.muiPriority + 1;
    const uint32_t firstLayer = anyLayer ? 0 : request.muiLayer;
    const uint32_t endLayer = anyLayer ? Enums::CAMERA_LAYER_COUNT : request.muiLayer + 1;
    for (uint32_t priority = firstPriority; priority < endPriority; ++priority)
        for (uint32_t layer = firstLayer; layer < endLayer; ++layer)
            match(SlotIndex(priority, layer));
}

void CameraManager::HandleUnregisterCamera(const RegisterCamData& request)
{
    VisitSlots(request, [this, &request](uint32_t slot) {
        const GameObjHandle camera = mahSlots[slot];
        // A request without a camera matches whatever occupies the visited slots, which is how
        // HandleUnregisterAllCamera empties the table.
        if (camera == kNoGameObjHandle || (request.mhCamera != kNoGameObjHandle && request.mhCamera != camera))
            return;
        // A killed camera gets no eviction message but still gives up its slot.
        if (IsLive(camera))
            Send(camera, CameraMsg::kEvicted, nullptr);
        mahSlots[slot] = kNoGameObjHandle;
        // Raised only when a slot was really emptied, so a request that matches nothing cannot
        // cause a switch. The blend is left to the cameras, replacing any kind an earlier
        // registration had asked for.
        muiFlags |= kFlagSwitchPending;
        muiPendingTransition = CAMERA_TRANSITION_NEGOTIATE;
    });
}

void CameraManager::HandleUnregisterDifferedCamera(const RegisterCamData& request)
{
    // No switch is flagged here: a deferred camera is not in the slot table yet, so dropping its
    // entry cannot change the winner.
    VisitSlots(request, [this, &request](uint32_t slot) {
        const GameObjHandle camera = maDiffered[slot].mhCamera;
        if (camera == kNoGameObjHandle || (request.mhCamera != kNoGameObjHandle && request.mhCamera != camera))
            return;
        ClearDiffered(slot);
    });
}

void CameraManager::HandleUnregisterAllCamera()
{
    // Deferred entries are not touched, so a camera whose timer is still running can enter its
    // slot afterwards.
    HandleUnregisterCamera(RegisterCamData{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, kNoGameObjHandle,
                                           CAMERA_TRANSITION_NEGOTIATE});
}

void CameraManager::HandleRegisterDifferedCamera(const RegisterDifferedCamData& request)
{
    if (!IsSlotInRange(request.mRegister.muiPriority, request.mRegister.muiLayer))
        return;
    // There is one deferred entry per slot, and a newer request overwrites the older one without
    // telling its camera. mfTimeLeft is the running countdown; mfDelay is the value
    // DIFFERED_QUIET_DELAY restarts it from.
    DifferedCamera& entry = maDiffered[SlotIndex(request.mRegister.muiPriority, request.mRegister.muiLayer)];
    entry.mhCamera = request.mRegister.mhCamera;
    entry.muiKind = request.muiKind;
    entry.mfTimeLeft = request.mfTimeLeft;
    entry.mfDelay = request.mfDelay;
}

void CameraManager::ClearDiffered(uint32_t slot)
{
    BU_ASSERT(slot < kSlotCount, "deferred entry past the table");
    maDiffered[slot] = DifferedCamera{kNoGameObjHandle, DIFFERED_DELAY, kNoTime, kNoTime};
}

bool CameraManager::IsCameraInputPresent()
{
    if (!IsLive(mhActiveCamera))
        return false;
    // Zeroed first so that a camera which does not answer counts as having no input. The test is
    // exact, so the smallest deflection on either axis is input.
    float input[2] = {0.0f, 0.0f};
    Send(mhActiveCamera, CameraMsg::kGetCameraInput, input);
    return input[0] != 0.0f || input[1] != 0.0f;
}

void CameraManager::UpdateDifferedCamera(float dt)
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        DifferedCamera& entry = maDiffered[slot];
        if (entry.mhCamera == kNoGameObjHandle || entry.muiKind >= DIFFERED_KIND_COUNT)
            continue;
        // Free means the handle is empty. A slot whose camera was killed still counts as taken
        // until FindHighestLiveSlot clears it.
        const bool slotFree = mahSlots[slot] == kNoGameObjHandle;
        switch (entry.muiKind) {
        case DIFFERED_QUIET_DELAY:
            // Input restarts the wait, and the fall-through then still takes this frame off it.
            // With a delay of 2.0 and dt 0.5, a frame with input leaves 1.5.
            if (IsCameraInputPresent())
                entry.mfTimeLeft = entry.mfDelay;
            [[fallthrough]];
        case DIFFERED_DELAY:
            // The camera registers in the frame that would bring the countdown to zero or below.
            // With 0.5 left and dt 0.25, the first frame leaves 0.25 and the second registers,
            // since 0.25 is not greater than 0.25.
            if (entry.mfTimeLeft > dt)
                entry.mfTimeLeft -= dt;
            else
                RegisterDiffered(slot);
            break;
        case DIFFERED_UNTIL_INPUT:
            if (IsCameraInputPresent())
                ClearDiffered(slot);
            break;
        case DIFFERED_WAIT_FREE_SLOT:
            // Here the time is a deadline, not a delay. It is tested before the slot, so in the
            // frame it runs out the entry is dropped even if the slot has just become free.
            if (entry.mfTimeLeft <= dt) {
                ClearDiffered(slot);
                break;
            }
            entry.mfTimeLeft -= dt;
            if (slotFree)
                RegisterDiffered(slot);
            break;
        case DIFFERED_DELAY_FREE_SLOT:
            // The slot is looked at only once, when the delay has run out: free registers the
            // camera, taken discards the entry. What happens to the slot during the delay has no
            // effect.
            if (entry.mfTimeLeft > dt)
                entry.mfTimeLeft -= dt;
            else if (slotFree)
                RegisterDiffered(slot);
            else
                ClearDiffered(slot);
            break;
        default:
            break;
        }
    }
}

void CameraManager::RegisterDiffered(uint32_t slot)
{
    // Copied before ClearDiffered wipes the entry. The entry is used up even when the camera
    // already sits in the slot and nothing else changes.
    const GameObjHandle camera = maDiffered[slot].mhCamera;
    ClearDiffered(slot);
    if (mahSlots[slot] == camera)
        return;
    if (mahSlots[slot] != kNoGameObjHandle)
        Send(mahSlots[slot], CameraMsg::kEvicted, nullptr);
    mahSlots[slot] = camera;
    muiFlags |= kFlagSwitchPending;
    muiPendingTransition = (muiFlags & kFlagNoCameraYet) ? CAMERA_TRANSITION_CUT : CAMERA_TRANSITION_NEGOTIATE;
    RequestActive();
}

// --- Switch and transitions -------------------------------------------------------------

int32_t CameraManager::FindHighestLiveSlot()
{
    // The index grows by priority first and layer second, so walking down from the end makes any
    // layer of a higher priority beat every layer of a lower one. The walk stops at the first live
    // camera, so killed cameras below it keep their slots for now.
    for (uint32_t slot = kSlotCount; slot-- > 0;) {
        const GameObjHandle camera = mahSlots[slot];
        if (camera == kNoGameObjHandle)
            continue;
        if (IsLive(camera))
            return static_cast<int32_t>(slot);
        // A killed camera leaves every slot it held, quietly.
        for (GameObjHandle& held : mahSlots)
            if (held == camera)
                held = kNoGameObjHandle;
    }
    return -1;
}

void CameraManager::HandleCameraSwitch(uint8_t kind)
{
    const int32_t found = FindHighestLiveSlot();
    if (found < 0) {
        SwitchToNoCamera();
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(found);
    const GameObjHandle incoming = mahSlots[slot];
    // The winner is already on screen, so a blend in progress carries on undisturbed.
    if (incoming == mhActiveCamera)
        return;

    // Both cameras hear of the switch while the old one is still active. The old one then gets a
    // last update so that the frame read next is current.
    ActiveCameraChangedData changed{mRecord.mhManager, mhActiveCamera, incoming};
    Send(mhActiveCamera, CameraMsg::kSwitchPending, &changed);
    Send(incoming, CameraMsg::kSwitchPending, &changed);
    float dt = DeltaTime(kDeltaForCameras);
    Send(mhActiveCamera, CameraMsg::kUpdateBeforeSwitch, &dt);

    // Captures the view to blend from. Without an active camera the holder's own place serves;
    // during a running blend UpdateTransition replaces the saved frame with the blended one. The
    // holder must be placed there before AddTransition, which reads its source frame back from the
    // holder.
    mSavedFrame = GetFrame(mhActiveCamera != kNoGameObjHandle ? mhActiveCamera : mhHolder);
    if (mRecord.mTransition.mhSource != kNoGameObjHandle)
        UpdateTransition();
    PlaceAt(mhHolder, mSavedFrame);

    // Has to run while mhActiveCamera still names the old camera, since that becomes the blend
    // source.
    AddTransition();
    // Undoes the slot index. With three layers per priority, slot 7 is priority 2, layer 1.
    mRecord.muiPriority = slot / Enums::CAMERA_LAYER_COUNT;
    mRecord.muiLayer = slot % Enums::CAMERA_LAYER_COUNT;

    // Read after AddTransition on purpose. If a blend was interrupted, the active camera is now
    // the transition camera, and that is the one asked about orientation, blend kind and blend
    // time.
    const GameObjHandle outgoing = mhActiveCamera;
    uint8_t handsOver = 0;
    Send(outgoing, CameraMsg::kHandsOverOrientation, &handsOver);
    if (handsOver != 0)
        Send(incoming, CameraMsg::kTakeOrientation, nullptr);
    // AddTransition left the type at NEGOTIATE, and the outgoing camera may overwrite it here. A
    // caller that passes a specific kind bypasses that question.
    if (kind == CAMERA_TRANSITION_NEGOTIATE)
        Send(outgoing, CameraMsg::kOutgoingTransitionKind, &mRecord.mTransition.muiTransitionType);
    else
        mRecord.mTransition.muiTransitionType = kind;
    float imposedBlendTime = kNoImposedBlendTime;
    Send(outgoing, CameraMsg::kGetImposedBlendTime, &imposedBlendTime);

    // Set before kActivate, so a camera that asks the manager for the active handle while
    // activating gets itself.
    mhActiveCamera = incoming;
    Send(incoming, CameraMsg::kActivate, &mRecord);
    // Follows kActivate and precedes kEnterTransition, so the incoming camera is active and knows
    // the imposed time when it enters the blend. It receives the transition record itself and can
    // still change the type, which is tested next.
    if (imposedBlendTime >= 0.0f)
        Send(incoming, CameraMsg::kSetBlendTime, &imposedBlendTime);
    Send(incoming, CameraMsg::kEnterTransition, &mRecord.mTransition);
    if (mRecord.mTransition.muiTransitionType == CAMERA_TRANSITION_NEGOTIATE) {
        // Neither camera chose a blend: the switch is immediate.
        Send(incoming, CameraMsg::kExitTransition, nullptr);
        if (mRecord.mTransition.mhSource != kNoGameObjHandle) {
            Send(mRecord.mTransition.mhSource, CameraMsg::kDeactivate, nullptr);
            mRecord.mTransition.mhSource = kNoGameObjHandle;
        }
        mRecord.mTransition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
    }
}

// A running blend is ended properly first, so that its cameras leave their
// transition and the source is deactivated.
void CameraManager::SwitchToNoCamera()
{
    if (mRecord.mTransition.mhSource != kNoGameObjHandle)
        EndTransition();
    SetNextState(kNoState, 0);
    if (IsLive(mhActiveCamera))
        Send(mhActiveCamera, CameraMsg::kDeactivate, nullptr);
    // Remembers the camera that was last on screen, even if it has been killed; an empty handle
    // never overwrites an earlier one.
    if (mhActiveCamera != kNoGameObjHandle)
        mhLastCamera = mhActiveCamera;
    mhActiveCamera = kNoGameObjHandle;
    mRecord.mTransition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
    mRecord.mTransition.mhSource = kNoGameObjHandle;
}

void CameraManager::AddTransition()
{
    CamTransition& transition = mRecord.mTransition;
    if (transition.mhSource != kNoGameObjHandle) {
        // A blend is interrupted: the transition camera freezes the view on
        // screen and the next blend starts from it.
        Send(transition.mhSource, CameraMsg::kDeactivate, nullptr);
        Send(mhActiveCamera, CameraMsg::kDeactivate, nullptr);
        GameObjHandle anchor = kNoGameObjHandle;
        // The anchor must come from the interrupted camera, so it is fetched before mhActiveCamera
        // changes, and it is given to the transition camera before that one is activated.
        Send(mhActiveCamera, CameraMsg::kGetAnchor, &anchor);
        transition.mhSource = mhTransitionCamera;
        Send(mhTransitionCamera, CameraMsg::kSetTransitionAnchor, &anchor);
        Send(mhTransitionCamera, CameraMsg::kActivate, &mRecord);
        mhActiveCamera = mhTransitionCamera;
    } else {
        // With no camera to leave, the holder is the source, and UpdateTransition then keeps the
        // captured frame still instead of updating a source camera.
        transition.mhSource = mhActiveCamera != kNoGameObjHandle ? mhActiveCamera : mhHolder;
    }
    const Frame holder = GetFrame(mhHolder);
    transition.mSourceRight = holder.mRight;
    transition.mSourceUp = holder.mUp;
    transition.mSourceFront = holder.mFront;
    transition.mSourcePos = holder.mPos;
    transition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

void CameraManager::UpdateTransition()
{
    CamTransition& transition = mRecord.mTransition;
    // Without a chosen blend the function leaves mSavedFrame alone, so the frame the caller took
    // from the active camera stands.
    if (transition.muiTransitionType >= CAMERA_TRANSITION_NEGOTIATE)
        return;
    // If the source is killed in the middle of a blend, the holder stands in for it. The refresh
    // below is then skipped and the blend goes on from the source frame last recorded.
    if (!IsLive(transition.mhSource))
        transition.mhSource = mhHolder;
    if (transition.mhSource != mhHolder) {
        // The outgoing camera keeps moving during the blend, so its frame is updated and read
        // again each time.
        float sourceDt = DeltaTime(kDeltaForCameras);
        Send(transition.mhSource, CameraMsg::kUpdateActiveOut, &sourceDt);
        const Frame source = GetFrame(transition.mhSource);
        transition.mSourceRight = source.mRight;
        transition.mSourceUp = source.mUp;
        transition.mSourceFront = source.mFront;
        transition.mSourcePos = source.mPos;
    }
    // The output starts as the source frame, so an incoming camera that writes only part of it, or
    // nothing, leaves the rest at the source view.
    transition.mOutputRight = transition.mSourceRight;
    transition.mOutputUp = transition.mSourceUp;
    transition.mOutputFront = transition.mSourceFront;
    transition.mOutputPos = transition.mSourcePos;
    // A result of 0 means the blend is over, and Send also gives 0 when nobody can answer.
    // EndTransition leaves the output fields as they are, so the last blended frame is still saved
    // below.
    if (Send(mhActiveCamera, CameraMsg::kUpdateTransition, &transition) == 0)
        EndTransition();
    mSavedFrame = Frame{transition.mOutputRight, transition.mOutputUp, transition.mOutputFront, transition.mOutputPos};
}

void CameraManager::EndTransition()
{
    // The incoming camera leaves the blend before the source is deactivated. Source handle and
    // type are cleared together because they are tested separately: callers look at the handle,
    // UpdateTransition at the type.
    Send(mhActiveCamera, CameraMsg::kExitTransition, nullptr);
    Send(mRecord.mTransition.mhSource, CameraMsg::kDeactivate, nullptr);
    mRecord.mTransition.mhSource = kNoGameObjHandle;
    mRecord.mTransition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

// --- Frame update ----------------------------------------------------------------------

void CameraManager::EnterActive(uint32_t)
{
    FindHolder();
    // The cast is needed because message data is a plain void pointer. The value is a constant, so
    // the receiver may only read it.
    Send(mhHolder, CameraMsg::kHolderActivate, const_cast<uint8_t*>(&kHolderActivateOn));
}

void CameraManager::FindHolder()
{
    const BaseArgs* args = GetArgs();
    const uint32_t name =
        args != nullptr ? args->ReadField<uint32_t>(kArgHolderName, kNoGameObjHandle) : kNoGameObjHandle;
    // Looked up on each entry into the active state and on each reset. If the holder is missing or
    // names no camera object, the record gets no handle and MeasureLens does nothing.
    mhHolder = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    GameObjHandle cameraObject = kNoGameObjHandle;
    Send(mhHolder, CameraMsg::kHolderGetCameraObject, &cameraObject);
    mRecord.mhCameraObject = cameraObject;
}

// Moves nothing itself. It posts kPostUpdateActive to flush phase 2, whose handler posts
// kUpdateAfterPhysic, which finally calls UpdateActiveAfterPhysic. The step passed in here is
// ignored; the handler fetches its own.
void CameraManager::UpdateActive(float)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mRecord.mhManager, nullptr, CameraMsg::kPostUpdateActive, nullptr, 0,
                                ENGINE_STATE_FLUSH_PHASE_2);
}

void CameraManager::UpdateActiveAfterPhysic(float dt)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Hero state, hero position and lens measurements are refreshed first so the cameras updated
    // below see this frame's values. Without a hero to answer, the flags are 0.
    uint32_t heroFlags = 0;
    Send(hero, CameraMsg::kHeroGetStateFlags, &heroFlags);
    PlayerData::smuiHeroStateFlags = heroFlags;
    StoreHeroPos(GetFrame(hero));
    MeasureLens();
    // Runs before the switch test, so a camera whose timer ends now can go on screen in this same
    // update.
    UpdateDifferedCamera(dt);

    // A killed camera cannot take part in a blend, so its handle is dropped and the view cuts to
    // the next candidate.
    if (!IsLive(mhActiveCamera)) {
        mhActiveCamera = kNoGameObjHandle;
        HandleCameraSwitch(CAMERA_TRANSITION_CUT);
    } else if (muiFlags & kFlagSwitchPending) {
        // Cleared before the switch, so a registration handled during the messages it sends raises
        // the flag anew and is kept for the next update.
        muiFlags &= ~kFlagSwitchPending;
        HandleCameraSwitch(muiPendingTransition);
    }

    if (mhActiveCamera != kNoGameObjHandle) {
        // From the first camera on, registrations keep the transition they ask for instead of
        // being turned into cuts.
        muiFlags &= ~kFlagNoCameraYet;
        if (muiFlags & kFlagRecentre) {
            float none = 0.0f;
            Send(mhActiveCamera, CameraMsg::kRecentre, &none);
            muiFlags &= ~kFlagRecentre;
        }
        float cameraDt = DeltaTime(kDeltaForCameras);
        Send(mhActiveCamera, CameraMsg::kUpdateActive, &cameraDt);
        // The order is fixed: the camera computes its view, a running blend may replace the saved
        // frame, the holder is moved there, and banking then offsets the lens beneath it.
        mSavedFrame = GetFrame(mhActiveCamera);
        UpdateTransition();
        PlaceAt(mhHolder, mSavedFrame);
        ApplyBanking();
    }
    // Told after the holder has moved, so listeners read the final place. They are called even
    // when no camera is active.
    for (uint32_t i = 0; i < muiUpdateListenerCount; ++i)
        Send(mahUpdateListeners[i], CameraMsg::kCameraUpdated, nullptr);
    UpdateParallax(DeltaTime(kDeltaForCameras));
}

// The stereo base plane eases toward the closest thing in view, no further
// than a wall straight ahead of the holder.
void CameraManager::UpdateParallax(float dt)
{
    if (gpAPI3DS == nullptr)
        return;
    const float closest = gpAPI3DS->GetLastFrameClosestObject();
    const uint32_t context = PlayerData::smPlayerInfo.muiPlayerContext;
    float most = context == kPlayerContextNearPlane2 || context == kPlayerContextNearPlane3 ? kNearContextBasePlane
                                                                                            : smfMaxParallaxBasePlane;
    if (closest > 0.0f && gpAPIPhysic != nullptr) {
        const Frame holder = GetFrame(mhHolder);
        PSRayIntersectionIn query;
        query.start = holder.mPos;
        BXVector3 front = holder.mFront;
        // The ray takes a direction of unit length, whatever the scale of the holder's axes.
        front.TryNormalize();
        query.rayVector = front;
        query.radius = kParallaxRayRadius;
        query.environmentMask = kParallaxRayEnvironmentMask;
        PSRayIntersectionOut result;
        // A hit scales the limit by the hit fraction: a limit of 0.2 with a fraction of 0.5
        // becomes 0.1, which the clamp below may raise again to the minimum.
        if (gpAPIPhysic->RayIntersect(query, result) != 0)
            most *= result.fraction;
    }
    mfBasePlaneTarget = std::clamp(std::min(closest, most), smfMinParallaxBasePlane, smfMaxParallaxBasePlane);
    float limit = 0.0f;
    float base = 0.0f;
    gpAPI3DS->Get3DSParallax(limit, base);
    // Closes a share of the gap per frame. At dt 1/60 the share is 0.1, so a base of 1.0 with a
    // target of 0.5 moves to 0.95. The share exceeds 1 and overshoots once dt passes 1/6 of a
    // second, hence the clamped step.
    base += (mfBasePlaneTarget - base) * (dt * kBasePlaneEaseRate);
    gpAPI3DS->Set3DSParallax(smfParallaxLimit, base);
}

void CameraManager::StoreHeroPos(const Frame& hero)
{
    // One axis per matrix row with the position last. The fourth column is 0 for the axes and 1
    // for the position, so a hero at (1, 2, 3) gives a last row of 1, 2, 3, 1.
    const BXVector3* rows[] = {&hero.mRight, &hero.mUp, &hero.mFront, &hero.mPos};
    for (int row = 0; row < 4; ++row) {
        PlayerData::smHeroPos.m[row][0] = rows[row]->x;
        PlayerData::smHeroPos.m[row][1] = rows[row]->y;
        PlayerData::smHeroPos.m[row][2] = rows[row]->z;
        PlayerData::smHeroPos.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
}

void CameraManager::MeasureLens()
{
    if (mRecord.mhCameraObject == kNoGameObjHandle || gpAPICamera == nullptr)
        return;
    const float halfFov = gpAPICamera->GetFOVAngle(mRecord.mhCameraObject, nullptr) * 0.5f;
    const float nearClip = gpAPICamera->GetNearClipping(mRecord.mhCameraObject, nullptr);
    const float aspect = gpAPICamera->GetAspectRatio(mRecord.mhCameraObject, nullptr);
    // The radius depends on these three values alone, so while they are unchanged the tangent and
    // square root are skipped. An exact comparison is enough, as the same readings are being
    // repeated.
    if (halfFov == mRecord.mfHalfFOV && nearClip == mRecord.mfNear && aspect == mRecord.mfAspectRatio)
        return;
    mRecord.mfHalfFOV = halfFov;
    mRecord.mfNear = nearClip;
    mRecord.mfAspectRatio = aspect;
    // Half the angle gives half the near plane's height. With a tangent of 0.5, near 0.1 and
    // aspect 2, the halves are 0.05 and 0.1, the half diagonal is about 0.112, and the margin
    // makes it about 0.149.
    const float halfHeight = std::tan(halfFov) * nearClip;
    const float halfWidth = halfHeight * aspect;
    mRecord.mfNearPlaneRadius = std::sqrt(halfHeight * halfHeight + halfWidth * halfWidth) * kNearPlaneRadiusMargin;
}

// The emotion system's sway and tilt, as the lens's place under the holder.
void CameraManager::ApplyBanking()
{
    BXMatrix4 banking = BXMatrix4::sIdentity;
    banking.SetTranslation(EmotionMatrixData::svCameraBanking);
    // The turn is about the Z axis, which is the front row of the identity matrix, so the tilt
    // rolls the view without changing where it looks.
    banking.Rotate(BXVector3(0.0f, 0.0f, 1.0f), EmotionMatrixData::sfCameraTiltAngle);
    const BXVector3 up = banking.GetRow(1);
    const BXVector3 front = banking.GetRow(2);
    const BXVector3 position = banking.GetTranslation();
    GLAPIGameObj::SetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, &up, &front, &position);
}

// --- Reset -------------------------------------------------------------------------------

void CameraManager::HandleReset()
{
    FindHolder();
    mSavedFrame.mFront = BXVector3();
    mSavedFrame.mPos = BXVector3();
    // Ended before the update below, so that the first view after a reset does not continue an old
    // blend.
    if (mRecord.mTransition.mhSource != kNoGameObjHandle)
        EndTransition();
    bool anyCamera = false;
    for (GameObjHandle camera : mahSlots)
        anyCamera = anyCamera || camera != kNoGameObjHandle;
    if (anyCamera) {
        // Updates at once instead of waiting for the next frame. The zero reaches only the
        // deferred timers, which therefore do not advance; the cameras still fetch their own step.
        // The active state is requested afterwards, so it wins over an idle request made during
        // this update.
        UpdateActiveAfterPhysic(0.0f);
        SetNextState(kStateActive, 0);
    } else {
        // With an empty table, the next camera registered will cut in and be recentred.
        muiFlags |= kFlagNoCameraYet | kFlagRecentre;
    }
    BaseCameraController::smbManualControlActivated = 1;
    BaseCameraController::smbAdaptDistanceToFOV = 0;
}

// --- Helpers -------------------------------------------------------------------------------

bool CameraManager::IsLive(GameObjHandle object)
{
    return object != kNoGameObjHandle && !GLAPIGameObj::IsKilled(object, nullptr);
}

uint32_t CameraManager::Send(GameObjHandle to, uint32_t id, void* data)
{
    // Callers set their answer variable to a default first, so an unsent message leaves that
    // default in place. This lets the code address an absent camera, holder or hero without
    // testing for it.
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

CameraManager::Frame CameraManager::GetFrame(GameObjHandle object)
{
    Frame frame;
    GLAPIGameObj::GetPos(object, nullptr, &frame.mRight, &frame.mUp, &frame.mFront, &frame.mPos);
    return frame;
}

void CameraManager::PlaceAt(GameObjHandle object, const Frame& frame)
{
    // Only up, front and position are passed; the right axis of the frame is not used.
    GLAPIGameObj::SetPos(object, nullptr, &frame.mUp, &frame.mFront, &frame.mPos);
}
