/*
 * Plays one cutscene resource through the states NotLoaded, BeforeLoading, Loading, Ready and
 * Playing. A play request sets a flag that survives loading; Ready acts on it, shows the opening
 * transition and moves on once the screen is covered. While playing, start and stop messages for
 * the cutscene's objects are answered from per-object settings in the argument record, and
 * animation events arrive as redirected messages. A natural end and a stop during play meet in
 * CutsceneEnd, which starts a replay or gives back the busy, HUD and input keys. The play and skip
 * flag words link these steps.
 */
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/PostFXUtil.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;

// Per-object setting (an element of the settings array).
constexpr size_t kSetPlaceAtEnd = 12;
constexpr size_t kSetActivation = 16;
constexpr size_t kSetBlendIn = 20;
constexpr size_t kSetBlendOut = 24;
constexpr size_t kSetName = 28;
constexpr size_t kSetKeepCollisions = 32;
constexpr size_t kSetClearActivationWord = 36;
// This field and the next hold action lists, so they are located with ListAt instead of being read
// as words.
constexpr size_t kSetStartActions = 40;
constexpr size_t kSetStopActions = 44;
constexpr size_t kSetPlaceAtStart = 48;
constexpr size_t kSetReplacement = 52;
constexpr size_t kSetHoldLastFrame = 56;

// Activation after the cutscene.
constexpr uint32_t kActivationActive = 0;
constexpr uint32_t kActivationInactive = 1;
// Also the fallback when an object has no setting. HandleCutsceneObjStop treats any value other
// than 0 and 1 as this one.
constexpr uint32_t kActivationAsBefore = 2;

// Global parameters: the first block of this parameter resource.
constexpr uint32_t kGlobalParamsName = 0x42A4DC87;
constexpr uint32_t kGlobalParamsType = 0x081160DE;
constexpr size_t kGlobalHoldToSkip = 12;
constexpr size_t kGlobalPromptHide = 16;
constexpr size_t kGlobalSkipFadeIn = 20;
constexpr size_t kGlobalSkipFadeOut = 24;
constexpr size_t kGlobalSkipHold = 28;
constexpr size_t kGlobalWindow = 32;
constexpr size_t kGlobalHoldText = 36;
constexpr size_t kGlobalCannotSkipText = 40;

// The prompt icons: a block of the player's own object naming two objects.
constexpr uint32_t kPromptIconsType = 0xF4333C0B;
constexpr size_t kPromptIconOffsets[2] = {12, 16};

// The camera object a cutscene may animate.
constexpr uint32_t kCameraObjectName = 0x27D4B1BB;

// The player's own object: group, group mask, pausable mask while loading.
constexpr uint32_t kPlayerGroup = 4;
constexpr uint32_t kAllGroupBits = 0xFFFFFFFFu;
constexpr uint32_t kPlayerGroupMask = 0x106000;
constexpr uint32_t kLoadingPausableMask = 2;
constexpr unsigned int kActivateOff = 0;
constexpr unsigned int kActivateOn = 1;
// Objects of the front-end package get no default camera and leave the hero alone.
constexpr uint32_t kFrontEndPackage = 3;

// Blocking cutscenes: flags raised and the input mask pushed.
constexpr GameStateManager::BusyFlag_e kBusyKind = GameStateManager::BUSYFLAG_MOVIE;
constexpr uint32_t kHUDManagerKind = 4;
constexpr uint32_t kInputMask = 0x827;
// Differs from kInputMask in bit 0x400 alone.
constexpr uint32_t kInputMaskControllable = 0xC27;
constexpr uint32_t kInputMaskPriority = 6;
// 3D objects of this group-mask bit are hidden during blocking cutscenes.
constexpr uint32_t kHiddenGroupMask = 0x8;
constexpr uint32_t kQueryType3dObj = 0x2;

// Logic inputs and the context they are read in.
constexpr uint32_t kInputSkip = 8;
constexpr uint32_t kInputFaceButtons = 9;
constexpr uint32_t kCutsceneInputContext = 0x800;

// Without a resource the cutscene ends after this long.
constexpr float kNoResourceDuration = 6.0f;
// The hero's stop without its own blend.
constexpr float kHeroStopBlend = 0.2f;
// Render-camera masks of the prompt icons.
constexpr uint32_t kIconShown = 15;
constexpr uint32_t kIconHidden = 0;
// Camera registration of the cutscene camera.
constexpr auto kCameraPriority = static_cast<Enums::CameraPriority_e>(12);
// StartCameraHandOver registers with this priority and layer and ExitPlaying unregisters with
// them, so both must keep using the same constants.
constexpr Enums::CameraPriorityLayer_e kCameraLayer = Enums::CAMERA_LAYER_LEVEL;
// Lens properties the cutscene sets on the hero's camera.
constexpr auto kFovPriority = static_cast<Enums::CameraPriority_e>(CameraManager::kAnimatedFovPriority);
constexpr float kMinNearClipping = 0.001f;
constexpr float kMinClippingGap = 0.001f;
constexpr float kColourScale = 255.0f;
// The fog record's values: start, end, red, green, blue (density kept).
constexpr size_t kFogStart = 0;
constexpr size_t kFogEnd = 1;
constexpr size_t kFogRed = 2;
constexpr size_t kFogGreen = 3;
constexpr size_t kFogBlue = 4;
// A cinematic's fog stands over the level's own and is set at once.
constexpr uint32_t kCutsceneFogPriority = Enums::POSTFX_PRIORITY_HIGHEST;
constexpr float kCutsceneFogBlend = 0.0f;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// Event records: fields after the header.
constexpr size_t kEventField1 = 12;
// The meaning of a field depends on the event: this one is the prompt's input index, the far
// clipping distance or the fog start.
constexpr size_t kEventField2 = 16;
constexpr size_t kEventField3 = 20;

// Reads block 0 of the resource. A missing API, name, resource or block gives null alike, and both
// 0 and kNoName count as no name.
const BaseArgs* FindResourceBlock(uint32_t name)
{
    if (gpAPIResource == nullptr || name == kNoName || name == 0)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

// An event without a value gives null, which the event cases that read fields have to test for.
const BaseArgs* EventRecord(const AnimEvent_MsgData& event)
{
    return event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
}

GameObjHandle HeroCamera()
{
    return PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
}

using MessageUtil::Post;
using MessageUtil::Send;

// Every 3D object whose group mask has the hidden bit.
void SendToHiddenGroup(uint32_t id)
{
    if (gpAPILogic == nullptr)
        return;
    GetObjParams query;
    query.muiFlags = kQueryType3dObj | GetObjParams::kFlagGroupMask;
    query.muiGroupMask = kHiddenGroupMask;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, id, nullptr);
}

// The state the object is in or about to enter.
uint32_t PendingState(const BaseObject& object)
{
    // A queued change counts at once. If a load request has just queued BeforeLoading, a play
    // request in the same step sees that state instead of NotLoaded and does not queue it again.
    const uint32_t next = object.GetNextState(0);
    return next != BaseObject::kNoState ? next : object.GetCurrentState(0);
}

} // namespace

BaseObject* GLInstanciateCutscenePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CutscenePlayer>(args, first, second);
}

// Sets up the state table, looks up the shared parameters and the resource, and picks the first
// state. Nothing is loaded here: that starts in Loading, once BeforeLoading lets it.
CutscenePlayer::CutscenePlayer(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    // NotLoaded has no step function. Its entry switches the object off, and it waits there for a
    // load or play request.
    SetStateFn(STATE_NOTLOADED, nullptr, static_cast<TransitionFn>(&CutscenePlayer::EnterNotLoaded), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_BEFORELOADING, static_cast<StepFn>(&CutscenePlayer::UpdateBeforeLoading),
               static_cast<TransitionFn>(&CutscenePlayer::EnterBeforeLoading),
               static_cast<TransitionFn>(&CutscenePlayer::ExitBeforeLoading), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOADING, static_cast<StepFn>(&CutscenePlayer::UpdateLoading),
               static_cast<TransitionFn>(&CutscenePlayer::EnterLoading),
               static_cast<TransitionFn>(&CutscenePlayer::ExitLoading), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_READY, static_cast<StepFn>(&CutscenePlayer::UpdateReady),
               static_cast<TransitionFn>(&CutscenePlayer::EnterReady), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_PLAYING, static_cast<StepFn>(&CutscenePlayer::UpdatePlaying),
               static_cast<TransitionFn>(&CutscenePlayer::EnterPlaying),
               static_cast<TransitionFn>(&CutscenePlayer::ExitPlaying), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);

    // The global parameters, when their resource holds the right block.
    const BaseArgs* global = FindResourceBlock(kGlobalParamsName);
    // A block of another type would have unrelated fields at these offsets, so it is dropped and
    // GlobalParam and GlobalWord give their fallbacks. This has to precede the HUD line below,
    // which already reads the window through GlobalWord.
    smpCutsceneGlobalParams = global != nullptr && global->muiTypeId == kGlobalParamsType ? global : nullptr;
    smhHUD = HUD(GlobalWord(kGlobalWindow, 0)).GetHandle();

    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kPlayerGroup);
    // Old bits are cleared before the new ones are added, so the mask ends up as exactly
    // kPlayerGroupMask.
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kAllGroupBits);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kPlayerGroupMask);

    const uint32_t name = Arg<uint32_t>(kArgResource, kNoName);
    if (gpAPIResource != nullptr && name != kNoName)
        mhResource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CUTSCENE, name);
    const uint32_t count =
        mhResource != kNoResourceHandle && gpAPICutscene != nullptr ? gpAPICutscene->GetObjCount(mhResource) : 0;
    // The number of records is fixed here and later bounds BuildObjRecords and the count of
    // playing objects. Without a resource there are none.
    mObjRecords.resize(count);

    // The object was switched off above, so loading at start has to switch it on again before
    // BeforeLoading can run.
    if (Arg<uint32_t>(kArgLoadAtStart, 0) != 0) {
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOn);
        SetNextState(STATE_BEFORELOADING, kExecutingSlot);
    } else {
        SetNextState(STATE_NOTLOADED, kExecutingSlot);
    }
}

CutscenePlayer::~CutscenePlayer()
{
    // Set first: stopping the instances below may still bring object stop messages, and Fire sends
    // no action list once this is set.
    mbInDestruction = true;
    ReleaseFlags();
    HideSkipPrompt();
    if ((muiPlayFlags & (kPlayPrepared | kPlayPlaying)) != 0) {
        StopInstance(mhCutscene);
        StopInstance(mhReplayCutscene);
    }
    ReleaseGeometries();
}

// --- Arguments ---------------------------------------------------------------------

template <class T>
T CutscenePlayer::Arg(size_t offset, T fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<T>(offset, fallback) : fallback;
}

// Returns a pointer into the record, not a copy, and null when the record ends before the whole
// list header.
const CutscenePlayer::ActionList* CutscenePlayer::ListAt(const BaseArgs* record, size_t offset) const
{
    if (record == nullptr || !record->Covers(offset, sizeof(ActionList)))
        return nullptr;
    return reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(record) + offset);
}

// Lists of a per-object setting are checked against the whole argument
// record, which holds the settings array.
void CutscenePlayer::Fire(const BaseArgs* record, const ActionList* list) const
{
    if (record == nullptr || list == nullptr || mbInDestruction)
        return;
    TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

void CutscenePlayer::FireArgList(size_t offset) const
{
    Fire(GetArgs(), ListAt(GetArgs(), offset));
}

float CutscenePlayer::GlobalParam(size_t offset, float fallback) const
{
    return smpCutsceneGlobalParams != nullptr ? smpCutsceneGlobalParams->ReadField<float>(offset, fallback) : fallback;
}

uint32_t CutscenePlayer::GlobalWord(size_t offset, uint32_t fallback) const
{
    return smpCutsceneGlobalParams != nullptr ? smpCutsceneGlobalParams->ReadField<uint32_t>(offset, fallback)
                                              : fallback;
}

// --- Requests ----------------------------------------------------------------------

uint32_t CutscenePlayer::HandleAction(const ActionContext* context)
{
    // The four actions do the same as the four request messages in HandleMessage. Other action
    // types go to the base class.
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionKill:
        KillCutscene();
        return 1;
    case kActionStop:
        StopCutscene();
        return 1;
    case kActionLoad:
        RequestLoad();
        return 1;
    case kActionPlay:
        RequestPlay();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t CutscenePlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlay:
        RequestPlay();
        return 1;
    case kMsgLoad:
        RequestLoad();
        return 1;
    case kMsgKill:
        KillCutscene();
        return 1;
    case kMsgStop:
        StopCutscene();
        return 1;
    case kMsgTransitionCovered:
        // Only a transition this player shows counts (not one of a cancelled play).
        if ((muiPlayFlags & kPlayTransitionShown) != 0)
            muiPlayFlags |= kPlayTransitionFinished;
        return 1;
    case kMsgGetGate:
        // A player that does not load at start answers 1 at once. One that does answers 0 until
        // its data has been loaded.
        if (data != nullptr) {
            const bool loaded = (muiSkipFlags & kSkipDataLoaded) != 0;
            *static_cast<uint8_t*>(data) = Arg<uint32_t>(kArgLoadAtStart, 0) != 0 ? loaded : 1;
        }
        return 1;
    case kMsgGetTime:
        // The message is answered with 1 even when nothing could be written, so the sender should
        // initialise its float.
        if (data != nullptr && gpAPICutscene != nullptr)
            *static_cast<float*>(data) = gpAPICutscene->GetTime(mhCutscene);
        return 1;
    case kMsgGetDuration:
        // The length belongs to the resource, which the constructor looks up, so no prepared
        // instance is needed for it.
        if (data != nullptr && gpAPICutscene != nullptr)
            *static_cast<float*>(data) = gpAPICutscene->GetDuration(mhResource);
        return 1;
    case kMsgCutsceneEnd: {
        const auto* end = static_cast<const Cutscene_MsgData*>(data);
        // Messages about other instances, such as the one prepared for a replay, are refused. The
        // last test stops an empty handle from matching an empty handle.
        if (end == nullptr || end->mhCutscene != mhCutscene || mhCutscene == kNoCutsceneHandle)
            return 0;
        // CutsceneEnd clears kPlayPlaying, so an end message that follows a stop is acknowledged
        // without ending the cutscene twice.
        if ((muiPlayFlags & kPlayPlaying) != 0)
            CutsceneEnd();
        return 1;
    }
    case kMsgObjectStart: {
        auto* start = static_cast<CutSceneObjectStart_MsgData*>(data);
        if (start == nullptr || start->mhCutscene != mhCutscene || mhCutscene == kNoCutsceneHandle)
            return 0;
        // The handler writes its wishes into the message itself, which is why the data is not
        // const here or for the stop.
        return HandleCutsceneObjStart(*start);
    }
    case kMsgObjectStop: {
        auto* stop = static_cast<CutSceneObjectStop_MsgData*>(data);
        if (stop == nullptr || stop->mhCutscene != mhCutscene || mhCutscene == kNoCutsceneHandle)
            return 0;
        return HandleCutsceneObjStop(*stop);
    }
    case kMsgResourcesReady: {
        const auto* ready = static_cast<const Cutscene_MsgData*>(data);
        if (ready == nullptr || ready->mhCutscene == kNoCutsceneHandle)
            return 0;
        // The instance for the replay is acknowledged too, but it must not set the flag of the one
        // about to play.
        if (ready->mhCutscene == mhCutscene)
            muiPlayFlags |= kPlayResourcesReady;
        return ready->mhCutscene == mhCutscene || ready->mhCutscene == mhReplayCutscene ? 1 : 0;
    }
    case kMsgResourceReleased: {
        const auto* released = static_cast<const Cutscene_MsgData*>(data);
        if (released == nullptr || released->mhResource != mhResource || mhResource == kNoResourceHandle)
            return 0;
        // BeforeLoading waits for this bit and EnterPlaying clears it, so a reload after a play is
        // held until the resource has been released.
        muiSkipFlags |= kSkipResourceReady;
        return 1;
    }
    case kMsgRedirected:
        return HandleRedirected(data);
    // Acknowledged without any change: a respawn neither stops nor reloads the cutscene here.
    case kMsgLevelRespawn:
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// If the data is already loaded, the loaded actions fire again at once, so a late requester gets
// its notice. While loading is under way nothing is fired, because UpdateLoading will do it.
void CutscenePlayer::RequestLoad()
{
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOn);
    const uint32_t state = PendingState(*this);
    if (state == STATE_NOTLOADED)
        SetNextState(STATE_BEFORELOADING, kExecutingSlot);
    else if (state == STATE_READY || state == STATE_PLAYING)
        FireArgList(kArgLoadedActions);
}

void CutscenePlayer::RequestPlay()
{
    if (PendingState(*this) == STATE_NOTLOADED) {
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOn);
        SetNextState(STATE_BEFORELOADING, kExecutingSlot);
    }
    // Kept through loading until UpdateReady acts on it. A request made during a play is cleared
    // by CutsceneEnd unless a replay follows.
    muiPlayFlags |= kPlayRequested;
}

// --- NotLoaded and loading ------------------------------------------------------------

void CutscenePlayer::EnterNotLoaded(uint32_t)
{
    ReleaseGeometries();
    muiSkipFlags &= ~kSkipDataLoaded;
    // The handles are dropped without a stop here. KillCutscene, which queues this state, has
    // stopped prepared instances beforehand.
    mhCutscene = kNoCutsceneHandle;
    mhReplayCutscene = kNoCutsceneHandle;
    muiPlayFlags &= ~(kPlayResourcesReady | kPlayPrepared);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

// The object keeps running while its package is paused.
void CutscenePlayer::EnterBeforeLoading(uint32_t)
{
    // Read before it is overwritten. ExitBeforeLoading or ExitLoading puts it back, depending on
    // where this state leads.
    muiSavedPausableMask = GLAPIGameObj::GetPackagePausableMask(kSelf, nullptr);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kLoadingPausableMask);
}

void CutscenePlayer::UpdateBeforeLoading(float)
{
    if ((muiSkipFlags & kSkipResourceReady) != 0)
        SetNextState(STATE_LOADING, kExecutingSlot);
}

// Left for anything but loading: the mask is restored here rather than by
// the loading state.
void CutscenePlayer::ExitBeforeLoading(uint32_t next)
{
    if (next != STATE_LOADING)
        GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, muiSavedPausableMask);
}

void CutscenePlayer::EnterLoading(uint32_t)
{
    // Clears what the last play left behind. kPlayRequested is not among these bits, so a play
    // asked for earlier still happens.
    muiPlayFlags &= ~(kPlayResourcesReady | kPlaySkipped | kPlayStopped);
    muiSkipFlags &= ~(kSkipRequested | kSkipTransitionShown);
    // Counts the objects that have yet to stop. HandleCutsceneObjStop counts it down and fires the
    // all-stopped list at 0.
    muiObjectsPlaying = static_cast<uint32_t>(mObjRecords.size());
    // Has to come before the replay instance is prepared, because it fills muiOptionFlags, which
    // decides whether there is one.
    LoadData();
    mhCutscene = PrepareInstance();
    mhReplayCutscene = (muiOptionFlags & kOptionReplay) != 0 ? PrepareInstance() : kNoCutsceneHandle;
    if (mhCutscene != kNoCutsceneHandle)
        muiPlayFlags |= kPlayPrepared;
}

void CutscenePlayer::UpdateLoading(float)
{
    if (!AreGeometriesLoaded())
        return;
    // Set once the requested geometries are in memory. kMsgGetGate reports this bit to others.
    muiSkipFlags |= kSkipDataLoaded;
    FireArgList(kArgLoadedActions);
    SetNextState(STATE_READY, kExecutingSlot);
}

// Runs however Loading is left, a kill included, so the mask is restored in those cases too.
void CutscenePlayer::ExitLoading(uint32_t)
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, muiSavedPausableMask);
}

void CutscenePlayer::LoadData()
{
    FindPromptIcons();
    FindCameras();
    mfCameraBlendTime = Arg<float>(kArgCameraBlend, 0.0f);
    mOpening = CutsceneTransitionData::FromRecord(FindResourceBlock(Arg<uint32_t>(kArgOpening, kNoName)));
    mClosing = CutsceneTransitionData::FromRecord(FindResourceBlock(Arg<uint32_t>(kArgClosing, kNoName)));
    // An assignment, so options from an earlier load do not linger. The two hide bits are set
    // without asking an argument.
    muiOptionFlags = kOptionHideOthers | kOptionHideOthers2;
    const std::pair<size_t, uint32_t> options[] = {
        {kArgSkippable, kOptionSkippable},
        {kArgReplay, kOptionReplay},
        {kArgMusic, kOptionMusic},
        {kArgPlayOption, kOptionPlay},
        {kArgControllable, kOptionControllableCamera},
    };
    for (const auto& [offset, bit] : options)
        if (Arg<uint32_t>(offset, 0) != 0)
            muiOptionFlags |= bit;
    // This argument is inverted: 0 makes the cutscene blocking. With the skippable word at 1 and
    // the other option words at 0, the result is the two hide bits plus skippable and blocking.
    if (Arg<uint32_t>(kArgNonBlocking, 0) == 0)
        muiOptionFlags |= kOptionBlocking;
    BuildObjRecords();
}

void CutscenePlayer::FindPromptIcons()
{
    // Cleared first so that icons from an earlier load do not survive when no matching block is
    // found.
    mahPromptIcons[0] = mahPromptIcons[1] = kNoGameObjHandle;
    const unsigned int count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data == nullptr || data->muiTypeId != kPromptIconsType)
            continue;
        for (uint32_t icon = 0; icon < 2; ++icon) {
            const uint32_t name = data->ReadField<uint32_t>(kPromptIconOffsets[icon], kNoName);
            mahPromptIcons[icon] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
        }
        // The first block of the right type decides, even if one of its names finds no object.
        return;
    }
}

// The argument's camera, else (outside the front end) the default
// cutscene camera; the camera object is the cutscene's own camera, if it
// animates one.
void CutscenePlayer::FindCameras()
{
    mhCamera = kNoGameObjHandle;
    const uint32_t cameraName = Arg<uint32_t>(kArgCameraObject, kNoName);
    if (cameraName != kNoName)
        mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, cameraName);
    else if (!IsFrontEnd())
        mhCamera = Arg<uint32_t>(kArgControllable, 0) != 0 ? smhControllableCameraCutscene : smhCameraCutscene;

    mhCameraObject = kNoGameObjHandle;
    if (mhResource == kNoResourceHandle || gpAPICutscene == nullptr)
        return;
    const uint32_t count = gpAPICutscene->GetObjCount(mhResource);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object = gpAPICutscene->GetObjByIndex(mhResource, i);
        // Name and type must both match. If no object does, StartCameraHandOver leaves the camera
        // alone.
        if (GLAPIGameObj::GetGameObjCRC(object, nullptr) == kCameraObjectName &&
            GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ) {
            mhCameraObject = object;
            return;
        }
    }
}

// One record per object of the cutscene, with the setting of its name and
// the geometry whose data is not in memory yet (requested here).
void CutscenePlayer::BuildObjRecords()
{
    const BaseArgs* args = GetArgs();
    const auto* settings = args != nullptr && args->Covers(kArgObjSettings, sizeof(GLArgBlockArray<BaseArgs>))
                               ? reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
                                     reinterpret_cast<const uint8_t*>(args) + kArgObjSettings)
                               : nullptr;
    const unsigned settingCount = settings != nullptr ? settings->GetCount(*args) : 0;
    // The lower count wins, so the loop cannot run past the records sized in the constructor: with
    // 5 objects reported and 4 records, the fifth is left out.
    const uint32_t count =
        gpAPICutscene != nullptr && mhResource != kNoResourceHandle
            ? std::min<uint32_t>(gpAPICutscene->GetObjCount(mhResource), static_cast<uint32_t>(mObjRecords.size()))
            : 0;
    for (uint32_t i = 0; i < count; ++i) {
        ObjRecord& record = mObjRecords[i];
        // A geometry requested by an earlier load stays requested until unloaded.
        const ResourceHandle requested = record.mhGeometry;
        record = ObjRecord{};
        record.mhGeometry = requested;
        record.mhObject = gpAPICutscene->GetObjByIndex(mhResource, i);
        const uint32_t name = GLAPIGameObj::GetGameObjCRC(record.mhObject, nullptr);
        for (unsigned s = 0; s < settingCount; ++s) {
            const BaseArgs* setting = settings->Get(s);
            // The first setting with the object's name is taken. An object without one keeps a
            // null setting and gets the defaults on start and stop.
            if (setting->ReadField<uint32_t>(kSetName, kNoName) != name)
                continue;
            record.mpSetting = setting;
            record.mpStartActions = ListAt(setting, kSetStartActions);
            record.mpStopActions = ListAt(setting, kSetStopActions);
            break;
        }
        if (requested != kNoResourceHandle || gpAPI3dObj == nullptr || gpAPIResource == nullptr ||
            GLAPIGameObj::GetType(record.mhObject, nullptr) != GAMEOBJ_3DOBJ)
            continue;
        const ResourceHandle geometry = gpAPI3dObj->GeometryGet(record.mhObject, nullptr);
        // Data already in memory is not requested and its handle is not stored, so
        // ReleaseGeometries will not unload what this player did not ask for.
        if (geometry == kNoResourceHandle || gpAPIResource->IsDiscardableDataLoaded(geometry))
            continue;
        record.mhGeometry = geometry;
        gpAPIResource->LoadDiscardableData(geometry);
    }
}

// Asks for a new instance of the same resource at each call, which is how one player can have one
// to play and another waiting for the replay. Without an API or a resource the result is
// kNoCutsceneHandle.
CutsceneHandle CutscenePlayer::PrepareInstance() const
{
    if (gpAPICutscene == nullptr || mhResource == kNoResourceHandle)
        return kNoCutsceneHandle;
    CutscenePlayParams params{};
    params.mhResource = mhResource;
    params.muiPlayFlags = Arg<uint32_t>(kArgPrepareFlag, 0) != 0 ? CutscenePlayParams::kFlagSoundtrackOption : 0;
    params.muiUnused = kNoName;
    params.mhTarget = mhSelf;
    for (CutsceneSoundtrackParams& soundtrack : params.maSoundtracks)
        soundtrack = CutsceneSoundtrackParams{};
    return gpAPICutscene->Prepare(params);
}

// Records without a requested geometry count as loaded, so a cutscene with none leaves Loading on
// its first update. A handle is stored only when gpAPIResource exists, so testing it first also
// covers that pointer.
bool CutscenePlayer::AreGeometriesLoaded() const
{
    for (const ObjRecord& record : mObjRecords)
        if (record.mhGeometry != kNoResourceHandle && !gpAPIResource->IsDiscardableDataLoaded(record.mhGeometry))
            return false;
    return true;
}

void CutscenePlayer::ReleaseGeometries()
{
    for (ObjRecord& record : mObjRecords) {
        if (record.mhGeometry == kNoResourceHandle)
            continue;
        if (gpAPIResource != nullptr)
            gpAPIResource->UnloadDiscardableData(record.mhGeometry);
        // Forgetting the handle makes a repeated call harmless. The destructor and EnterNotLoaded
        // both come through here.
        record.mhGeometry = kNoResourceHandle;
    }
}

// --- Ready ---------------------------------------------------------------------------

void CutscenePlayer::EnterReady(uint32_t)
{
    // Lets UpdateReady show the opening transition once for each stay in this state.
    muiPlayFlags &= ~(kPlayTransitionShown | kPlayTransitionFinished);
}

void CutscenePlayer::UpdateReady(float)
{
    // A request made while the game is paused is not lost: the flag stays set and is looked at
    // again on the next update.
    if ((muiPlayFlags & kPlayRequested) == 0 ||
        GameStateManager::GetTotalPauseFlagCount(GameStateManager::PAUSEFLAG_COUNT) != 0)
        return;
    if ((muiPlayFlags & kPlayTransitionShown) == 0) {
        muiPlayFlags |= kPlayTransitionShown;
        // An opening of no length covers nothing, so no message would come to wait for, and play
        // starts in this same update. Otherwise kMsgTransitionCovered sets the bit later.
        if (mOpening.GetTotalTime() <= 0.0f)
            muiPlayFlags |= kPlayTransitionFinished;
        else
            ShowTransition(mOpening);
        if (IsBlocking()) {
            // A replay that had to load again arrives here with its keys still held. Adding
            // another flag would overwrite the key and leave the first flag with nothing to remove
            // it by.
            if (muiBusyKey == kNoKey) {
                const unsigned int key = GameStateManager::AddBusyFlag(kBusyKind);
                // A key of 0 is stored as kNoKey, the one value the removing code compares with.
                muiBusyKey = key != 0 ? key : kNoKey;
            }
            if (muiHUDKey == kNoKey) {
                const unsigned int key = GameStateManager::AddHUDManagerFlag(kHUDManagerKind);
                muiHUDKey = key != 0 ? key : kNoKey;
            }
        }
    }
    if ((muiPlayFlags & kPlayTransitionFinished) != 0)
        SetNextState(STATE_PLAYING, kExecutingSlot);
}

// The transition's colour words are the screen's colour, word for word.
void CutscenePlayer::ShowTransition(const CutsceneTransitionData& transition)
{
    HUDTransitionScreenData request;
    request.mfInTime = transition.mfFadeIn;
    request.mfHoldTime = transition.mfHold;
    request.mfOutTime = transition.mfFadeOut;
    // Copies the bits instead of converting the number: a word of 0x3F800000 becomes 1.0 as a
    // float, while a conversion would give 1065353216.
    std::memcpy(&request.mfRed, &transition.mauiStyle[0], sizeof(request.mfRed));
    std::memcpy(&request.mfGreen, &transition.mauiStyle[1], sizeof(request.mfGreen));
    std::memcpy(&request.mfBlue, &transition.mauiStyle[2], sizeof(request.mfBlue));
    request.mfAlpha = transition.mfAlpha;
    request.mhRequester = mhSelf;
    request.muiPriority = kTransitionPriority;
    request.muiEventResource = HUDTransitionScreenData::kNoEventResource;
    HUDTransitionScreen::Request(request);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
}

// --- Playing -------------------------------------------------------------------------

void CutscenePlayer::EnterPlaying(uint32_t)
{
    // Hidden for the length of the play. CutsceneEnd shows it again, and so does a prompt answered
    // correctly.
    SetIconShown(mahPromptIcons[0], false);
    if ((muiOptionFlags & kOptionMusic) != 0)
        MusicManager::EnableMusic(MusicManager::smuiCutsceneState);
    mfPlayTime = 0.0f;
    mfSkipHoldTime = 0.0f;
    // Clearing the first bit means the skip input must read 0 again before it counts. Clearing the
    // second makes the next BeforeLoading wait until this play's resource is released.
    muiSkipFlags &= ~(kSkipReleasedOnce | kSkipResourceReady);
    // From here the flag tracks the closing transition.
    muiPlayFlags = (muiPlayFlags | kPlayPlaying) & ~kPlayTransitionShown;
    muiPromptIndex = kNoPrompt;
    mfPromptTimer = -1.0f;

    const uint32_t promptName = Arg<uint32_t>(kArgPromptObject, kNoName);
    mhPromptObject =
        promptName != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, promptName) : kNoGameObjHandle;
    if (gpAPICutscene != nullptr && mhCutscene != kNoCutsceneHandle) {
        const CutscenePlayPreparedParams play{
            {CutscenePlayPreparedParams::kTag, sizeof(CutscenePlayPreparedParams)}, mhCutscene, HeroCamera()};
        gpAPICutscene->PlayPrepared(play);
    }
    StartCameraHandOver();
    if (IsBlocking())
        StartBlocking();
    if (!IsFrontEnd())
        StartHero();
    FireArgList(kArgStartActions);
    // Paired with ReleaseActivities in ExitPlaying, which tests the same argument.
    if (Arg<uint32_t>(kArgRetainVO, 0) != 0)
        VOManager::RetainActivities();
}

// Needs both a camera and an animated camera object, otherwise the view stays as it is. The camera
// is given its target before it is registered, so it has something to follow when the manager
// takes it up.
void CutscenePlayer::StartCameraHandOver()
{
    if (mhCamera == kNoGameObjHandle || mhCameraObject == kNoGameObjHandle)
        return;
    CameraFollow_MsgData follow{mhCameraObject, mfCameraBlendTime};
    Send(mhCamera, kMsgCameraFollow, &follow);
    // A blend time of exactly 0 cuts to the cutscene camera, and any other value, such as 0.5,
    // moves over linearly.
    CameraManager::RegisterCamera(mhCamera, kCameraPriority, kCameraLayer,
                                  mfCameraBlendTime == 0.0f ? CAMERA_TRANSITION_CUT : CAMERA_TRANSITION_LINEAR);
    // Names this player as the camera object's redirect target, the route by which
    // HandleRedirected gets its animation updates. ExitPlaying takes the target away again.
    GameObjHandle self = mhSelf;
    Send(mhCameraObject, kMsgSetRedirectTarget, &self);
}

void CutscenePlayer::StartBlocking()
{
    Send(PlayerData::smhDialogManager, kMsgDialogReset, nullptr);
    // Undone by kMsgShow in CutsceneEnd, but not between replays, so the objects stay hidden
    // through a whole series.
    if ((muiOptionFlags & kOptionHideOthers) != 0)
        SendToHiddenGroup(kMsgHide);
    Post(TimeScaleManager::smhTimeScaleManager, kMsgTimeScaleCancelAll, nullptr, 0);
    // On a replay the mask of the first play is still held, so it must not be added a second time.
    if (muiInputMaskKey == kNoKey) {
        const uint32_t mask = (muiOptionFlags & kOptionControllableCamera) != 0 ? kInputMaskControllable : kInputMask;
        const unsigned int key = GameStateManager::smInputMask.AddMask(mask, kInputMaskPriority);
        muiInputMaskKey = key != 0 ? key : kNoKey;
    }
}

// A hero who takes part gets the argument word before the start messages. A blocking cutscene
// sends the start messages even to a hero who is not in it, while a non-blocking one without the
// hero leaves him alone.
void CutscenePlayer::StartHero()
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero == kNoGameObjHandle)
        return;
    const bool takesPart = IsHeroInCutscene();
    if (takesPart) {
        const uint32_t word = Arg<uint32_t>(kArgHeroWord, 0);
        Post(hero, kMsgHeroCutsceneArg, &word, sizeof(word));
    }
    if (takesPart || IsBlocking()) {
        Send(hero, kMsgHeroCutsceneStart, nullptr);
        Send(hero, kMsgHeroCutsceneStartAfter, nullptr);
    }
}

void CutscenePlayer::UpdatePlaying(float dt)
{
    mfPlayTime += dt;
    // With no resource there is no instance whose end message could finish the play, so the timer
    // has to.
    if (mhResource == kNoResourceHandle) {
        if (mfPlayTime >= kNoResourceDuration)
            CutsceneEnd();
        return;
    }
    const float duration = gpAPICutscene != nullptr ? gpAPICutscene->GetDuration(mhResource) : 0.0f;
    // Starts the closing transition early enough for its fade-in to end together with the
    // cutscene. With a duration of 20 and a fade-in of 1.5 it starts at 18.5. The flag keeps it
    // from being requested again on later updates.
    if ((muiPlayFlags & kPlayTransitionShown) == 0 && mClosing.GetTotalTime() > 0.0f &&
        duration - mfPlayTime <= mClosing.mfFadeIn) {
        muiPlayFlags |= kPlayTransitionShown;
        ShowTransition(mClosing);
    }
    UpdatePrompt(dt);
    // Skipping belongs to blocking cutscenes, but the in-cutscene prompt above is updated for both
    // kinds.
    if (!IsBlocking())
        return;
    const bool skippable = (muiOptionFlags & kOptionSkippable) != 0;
    // Once a skip is requested, SkipCutscene is called on each update until it sets kPlaySkipped.
    // After that the input check runs again.
    if (skippable && (muiSkipFlags & kSkipRequested) != 0 && (muiPlayFlags & kPlaySkipped) == 0)
        SkipCutscene(dt);
    else
        CheckUserSkip(dt);
}

void CutscenePlayer::ExitPlaying(uint32_t)
{
    if (mhCamera != kNoGameObjHandle) {
        const RegisterCamData unregister{kCameraPriority, kCameraLayer, kNoGameObjHandle, CAMERA_TRANSITION_NEGOTIATE};
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &unregister,
                                    sizeof(unregister), ENGINE_STATE_CURRENT_PHASE);
        GameObjHandle none = kNoGameObjHandle;
        Send(mhCameraObject, kMsgSetRedirectTarget, &none);
    }
    if ((muiOptionFlags & kOptionMusic) != 0)
        MusicManager::DisableMusic(MusicManager::smuiCutsceneState);
    if (Arg<uint32_t>(kArgRetainVO, 0) != 0)
        VOManager::ReleaseActivities();
    // Sent whether or not a prompt is still running, so one cut off by the end of the play is
    // closed too.
    Send(mhPromptObject, kMsgPromptEnd, nullptr);
}

// --- The in-cutscene prompt ------------------------------------------------------------

void CutscenePlayer::StartPrompt(const BaseArgs* record)
{
    if (record == nullptr)
        return;
    const uint32_t index = record->ReadField<uint32_t>(kEventField2, kNoPrompt);
    // The index comes from animation data: only the four mapped inputs start a prompt.
    if (index >= kPromptInputCount)
        return;
    muiPromptIndex = index;
    // A record without a time reads as 0, and the next UpdatePrompt then ends the prompt as
    // failed.
    mfPromptTimer = record->ReadField<float>(kEventField1, 0.0f);
    // The prompt object takes the event's data word: {u32 prompt kind}.
    Post(mhPromptObject, kMsgShowHUD, &index, sizeof(index));
}

void CutscenePlayer::UpdatePrompt(float dt)
{
    // kNoPrompt lies outside the range of inputs, so this test also covers the case of no running
    // prompt.
    if (muiPromptIndex >= kPromptInputCount)
        return;
    // Time is taken off before the inputs are read, so a correct press in the update that uses up
    // the time comes too late.
    mfPromptTimer -= dt;
    if (mfPromptTimer <= 0.0f) {
        EndPrompt(false);
        return;
    }
    if (gpAPIInput == nullptr)
        return;
    bool right = false;
    bool other = false;
    for (uint32_t i = 0; i < kPromptInputCount; ++i) {
        if (!gpAPIInput->IsInputDown(smuiInputMap[i], kCutsceneInputContext))
            continue;
        (i == muiPromptIndex ? right : other) = true;
    }
    // A wrong input outweighs the right one when both are down. Setting the timer to 0 delays the
    // failure to the next update, where the subtraction brings it to 0 or below.
    if (other)
        mfPromptTimer = 0.0f;
    else if (right)
        EndPrompt(true);
}

// Success shows icon 0 and hides icon 1, and failure does the reverse. The failed message goes out
// ahead of the end message, and resetting the index stops UpdatePrompt from ending the same prompt
// twice.
void CutscenePlayer::EndPrompt(bool success)
{
    SetIconShown(mahPromptIcons[1], !success);
    SetIconShown(mahPromptIcons[0], success);
    if (!success)
        Send(mhPromptObject, kMsgPromptFailed, nullptr);
    Send(mhPromptObject, kMsgPromptEnd, nullptr);
    muiPromptIndex = kNoPrompt;
    mfPromptTimer = -1.0f;
}

void CutscenePlayer::SetIconShown(GameObjHandle icon, bool shown)
{
    // Either icon may be missing, so callers pass the handles without testing them.
    if (icon != kNoGameObjHandle && gpAPI3dObj != nullptr)
        gpAPI3dObj->SetRenderCamMask(icon, nullptr, shown ? kIconShown : kIconHidden);
}

// --- Skipping ------------------------------------------------------------------------

// A press from before the cutscene does not count: SKIPCUT must read 0
// once. Any face button shows the prompt; holding SKIPCUT long enough asks
// for the skip; with nothing held the prompt hides after a while.
void CutscenePlayer::CheckUserSkip(float dt)
{
    if (gpAPIInput == nullptr)
        return;
    if ((muiSkipFlags & kSkipReleasedOnce) == 0) {
        if (gpAPIInput->GetInput(kInputSkip, kCutsceneInputContext) != 0.0f)
            return;
        muiSkipFlags |= kSkipReleasedOnce;
    }
    const bool skippable = (muiOptionFlags & kOptionSkippable) != 0;
    if (gpAPIInput->GetInput(kInputFaceButtons, kCutsceneInputContext) != 0.0f) {
        // mfSkipHoldTime has two meanings: above 0 it is how long the skip input has been held,
        // and at 0 or below it counts the idle time backwards. A face button after an idle spell
        // therefore starts again from 0 and shows the prompt.
        if (mfSkipHoldTime <= 0.0f) {
            mfSkipHoldTime = 0.0f;
            ShowSkipPrompt(skippable ? GlobalWord(kGlobalHoldText, 0) : GlobalWord(kGlobalCannotSkipText, 0));
        }
        // Hold time grows when a face button and the skip input are both down. If the skip input
        // is let go while a face button stays down, the time gathered so far is kept.
        if (!skippable || gpAPIInput->GetInput(kInputSkip, kCutsceneInputContext) == 0.0f)
            return;
        mfSkipHoldTime += dt;
        // With a threshold of 1.0 the request comes after a second of holding. If the parameter is
        // missing the threshold is 0, and the first held update is enough.
        if (mfSkipHoldTime >= GlobalParam(kGlobalHoldToSkip, 0.0f))
            muiSkipFlags |= kSkipRequested;
        return;
    }
    // Letting go throws the hold time away and starts the idle count from 0 on the next update.
    if (mfSkipHoldTime > 0.0f) {
        mfSkipHoldTime = 0.0f;
        return;
    }
    const float hide = -GlobalParam(kGlobalPromptHide, 0.0f);
    // Finds the one update in which the idle count crosses the limit. With a hide time of 2, going
    // from -1.99 to -2.01 hides the prompt, and later updates do not hide it again.
    const bool wasShowing = mfSkipHoldTime > hide;
    mfSkipHoldTime -= dt;
    if (wasShowing && mfSkipHoldTime <= hide)
        HideSkipPrompt();
}

// Covers the view with the skip transition, then skips once the screen is
// covered half-way through its hold.
void CutscenePlayer::SkipCutscene(float dt)
{
    if ((muiSkipFlags & kSkipTransitionShown) == 0) {
        muiSkipFlags |= kSkipTransitionShown;
        CutsceneTransitionData skip;
        skip.mfFadeIn = GlobalParam(kGlobalSkipFadeIn, 0.0f);
        skip.mfFadeOut = GlobalParam(kGlobalSkipFadeOut, 0.0f);
        skip.mfHold = GlobalParam(kGlobalSkipHold, 0.0f);
        ShowTransition(skip);
        // With a fade-in of 0.5 and a hold of 1.0 the timer is 1.0: the screen is covered from 0.5
        // to 1.5, so the jump falls in the middle and the picture change is not seen.
        mfSkipTimer = skip.mfFadeIn + skip.mfHold * 0.5f;
        return;
    }
    mfSkipTimer -= dt;
    if (mfSkipTimer > 0.0f)
        return;
    if (gpAPICutscene != nullptr) {
        const CutsceneSkipParams skip{{CutsceneSkipParams::kTag, sizeof(CutsceneSkipParams)}, mhCutscene, 0.0f};
        gpAPICutscene->Skip(skip);
    }
    // Stops UpdatePlaying from coming back here, rules out a replay and makes object stops report
    // a skip. CutsceneEnd is not called here: that is left to the end message.
    muiPlayFlags |= kPlaySkipped;
    FireArgList(kArgSkipActions);
}

void CutscenePlayer::ShowSkipPrompt(uint32_t text) const
{
    HUD prompt;
    prompt.InitFromHandle(smhHUD);
    if (!prompt.IsValid())
        return;
    // Without the HUD API the window is still shown, with whatever text it already has.
    if (gpAPIHUD != nullptr)
        prompt.SetText(gpAPIHUD->FindStringFromCRC(text));
    prompt.SetVisible(true);
}

void CutscenePlayer::HideSkipPrompt() const
{
    HUD prompt;
    prompt.InitFromHandle(smhHUD);
    if (prompt.IsValid())
        prompt.SetVisible(false);
}

// --- Ending --------------------------------------------------------------------------

void CutscenePlayer::CutsceneEnd()
{
    SetIconShown(mahPromptIcons[0], true);
    // Clearing kPlayPlaying here keeps StopCutscene and late end messages from entering this
    // method again for the same play.
    muiPlayFlags &= ~(kPlayPrepared | kPlayResourcesReady | kPlayPlaying);
    muiPromptIndex = kNoPrompt;
    HideSkipPrompt();
    // The usual way on is to load again. It is a default that a ready replay below, or
    // KillCutscene, replaces with its own next state.
    SetNextState(STATE_BEFORELOADING, kExecutingSlot);

    bool playbackFollows = false;
    const bool replay = (muiOptionFlags & kOptionReplay) != 0;
    // A skip or a stop breaks the chain of replays.
    if (replay && (muiPlayFlags & (kPlaySkipped | kPlayStopped)) == 0) {
        playbackFollows = true;
        // The second instance can take over only if it is prepared and the geometries are in
        // memory. Otherwise the replay goes the long way through loading.
        const bool secondReady = mhReplayCutscene != kNoCutsceneHandle && gpAPICutscene != nullptr &&
                                 gpAPICutscene->IsPrepared(mhReplayCutscene) && AreGeometriesLoaded();
        if (secondReady) {
            // The second instance plays at once; a new one is prepared behind it.
            std::swap(mhCutscene, mhReplayCutscene);
            // With A finished and B waiting, the swap makes B the current instance and leaves A in
            // the replay slot, where a newly prepared C replaces it.
            mhReplayCutscene = PrepareInstance();
            muiPlayFlags |= kPlayPrepared;
            // This path bypasses EnterLoading, so the count of objects yet to stop has to be
            // refilled here.
            muiObjectsPlaying = static_cast<uint32_t>(mObjRecords.size());
            mfPlayTime = 0.0f;
            mfSkipHoldTime = 0.0f;
            mfSkipTimer = 0.0f;
            SetNextState(STATE_PLAYING, kExecutingSlot);
            // The player is already in Playing, so the flag asks for the state to be entered anew,
            // which lets EnterPlaying start the second instance.
            if (BaseObjectStateInfo* info = GetStateInfo(kExecutingSlot))
                info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
        } else {
            // The player reloads first, and with this flag set UpdateReady then starts the replay
            // without a new request.
            muiPlayFlags |= kPlayRequested;
        }
    } else {
        muiPlayFlags &= ~kPlayRequested;
        // KillCutscene calls StopCutscene, which finds kPlayPlaying already cleared and returns
        // before it would call this method again.
        if (!replay && Arg<uint32_t>(kArgKillAtEnd, 0) != 0)
            KillCutscene();
    }

    // While a replay follows, the hidden objects, the keys and the field of view are kept and the
    // end actions wait, so the series looks like one cutscene from outside.
    if (!playbackFollows) {
        if (IsBlocking() && (muiOptionFlags & kOptionHideOthers) != 0)
            SendToHiddenGroup(kMsgShow);
        ReleaseFlags();
        if (mhCamera != kNoGameObjHandle) {
            CamPropertySet reset{CAMPROPERTY_FOV, kFovPriority, HeroCamera()};
            Send(CameraManager::smhMyHandle, CameraMsg::kPropertyClear, &reset);
        }
        FireArgList(kArgEndActions);
    }
    // Sent at the end of each play, also between replays, where EnterPlaying goes through
    // StartHero again.
    Send(PlayerData::smPlayerInfo.mhHero, kMsgHeroCutsceneEnd, nullptr);
}

// Before or during the opening transition this just withdraws the request and the flags
// UpdateReady raised, and the loaded data stays for a later play. During a play it stops the
// instances and ends it. The input mask is left to ReleaseFlags, because it is added on entering
// Playing and not earlier.
void CutscenePlayer::StopCutscene()
{
    if (muiBusyKey != kNoKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    if (muiHUDKey != kNoKey)
        GameStateManager::RemoveHUDManagerFlag(muiHUDKey);
    muiBusyKey = muiHUDKey = kNoKey;
    // A later play shows its transition (and raises the flags) again.
    muiPlayFlags &= ~(kPlayRequested | kPlayTransitionShown | kPlayTransitionFinished);
    if ((muiPlayFlags & kPlayPlaying) == 0)
        return;
    // Set before the instances are stopped, so object stops handled from here on report a stop,
    // and CutsceneEnd does not start a replay.
    muiPlayFlags |= kPlayStopped;
    StopInstance(mhCutscene);
    StopInstance(mhReplayCutscene);
    CutsceneEnd();
}

void CutscenePlayer::KillCutscene()
{
    StopCutscene();
    // Covers a cutscene that was prepared but not playing, for which StopCutscene returned early.
    // After a play the bit is already clear, and the instances are not stopped a second time.
    if ((muiPlayFlags & kPlayPrepared) != 0) {
        StopInstance(mhCutscene);
        StopInstance(mhReplayCutscene);
        muiPlayFlags &= ~kPlayPrepared;
    }
    // Comes last so that it replaces the BeforeLoading that CutsceneEnd may just have queued.
    // Entering NotLoaded then unloads the geometries.
    SetNextState(STATE_NOTLOADED, kExecutingSlot);
}

void CutscenePlayer::StopInstance(CutsceneHandle handle) const
{
    if (handle == kNoCutsceneHandle || gpAPICutscene == nullptr)
        return;
    CutsceneStopParams stop;
    stop.mhCutscene = handle;
    stop.mucAtOnce = 1;
    gpAPICutscene->StopNew(stop);
}

// Each key is set back to kNoKey after use, so the method can run again after a stop, at the end
// and in the destructor without removing a flag twice.
void CutscenePlayer::ReleaseFlags()
{
    if (muiBusyKey != kNoKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    if (muiHUDKey != kNoKey)
        GameStateManager::RemoveHUDManagerFlag(muiHUDKey);
    if (muiInputMaskKey != kNoKey)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiBusyKey = muiHUDKey = muiInputMaskKey = kNoKey;
}

// --- Objects of the cutscene ---------------------------------------------------------

CutscenePlayer::ObjRecord* CutscenePlayer::FindRecord(GameObjHandle object)
{
    // Rejected up front, so an empty handle cannot match a record that has no object.
    if (object == kNoGameObjHandle)
        return nullptr;
    for (ObjRecord& record : mObjRecords)
        if (record.mhObject == object)
            return &record;
    return nullptr;
}

bool CutscenePlayer::IsHero(GameObjHandle object) const
{
    // The first test matters when no hero is set: two empty handles would otherwise compare equal.
    return object != kNoGameObjHandle && object == PlayerData::smPlayerInfo.mhHero;
}

// The hero is one of the objects, or a setting names it.
bool CutscenePlayer::IsHeroInCutscene() const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t heroName = GLAPIGameObj::GetGameObjCRC(hero, nullptr);
    for (const ObjRecord& record : mObjRecords)
        if (record.mhObject == hero)
            return true;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgObjSettings, sizeof(GLArgBlockArray<BaseArgs>)))
        return false;
    const auto* settings =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgObjSettings);
    const unsigned count = settings->GetCount(*args);
    for (unsigned i = 0; i < count; ++i)
        if (settings->Get(i)->ReadField<uint32_t>(kSetName, kNoName) == heroName)
            return true;
    return false;
}

bool CutscenePlayer::IsFrontEnd() const
{
    return GLAPIGameObj::GetPackage(kSelf, nullptr) == kFrontEndPackage;
}

// The message doubles as the reply: flags, times and the attach target are written into it before
// the method returns. Objects with no record or no setting get the default flags alone.
uint32_t CutscenePlayer::HandleCutsceneObjStart(CutSceneObjectStart_MsgData& start)
{
    // Set as the default for any object and taken back further down if its setting keeps
    // collisions.
    start.muiFlags |= CutSceneObjectStart_MsgData::kFlagDrivenMarks;
    if (start.mhAttachTarget == kNoGameObjHandle)
        start.muiFlags |= CutSceneObjectStart_MsgData::kFlagDriveRoot;
    ObjRecord* record = FindRecord(start.mhObject);
    if (record == nullptr || record->mpSetting == nullptr) {
        // Saved even without a setting, because the stop handler then restores the activation from
        // this value.
        if (record != nullptr)
            record->muiSavedActivation = GLAPIGameObj::GetActivationState(start.mhObject, nullptr);
        return kObjectStartAnswer;
    }
    const BaseArgs& setting = *record->mpSetting;
    if (setting.ReadField<uint32_t>(kSetReplacement, 0) != 0) {
        // The object writes the handle into this variable. If it gives none, the target in the
        // message stays as it was.
        GameObjHandle replacement = kNoGameObjHandle;
        Send(start.mhObject, kMsgReplacement, &replacement);
        if (replacement != kNoGameObjHandle)
            start.mhAttachTarget = replacement;
    }
    const float blendIn = setting.ReadField<float>(kSetBlendIn, 0.0f);
    // A time of 0 or less leaves the flag off. The transition time below follows the same rule.
    if (blendIn > 0.0f) {
        start.muiFlags |= CutSceneObjectStart_MsgData::kFlagBlendPlacement;
        start.mfPlacementBlendTime = blendIn;
    }
    const float blendOut = setting.ReadField<float>(kSetBlendOut, 0.0f);
    if (blendOut > 0.0f) {
        start.muiFlags |= CutSceneObjectStart_MsgData::kFlagTransition;
        start.mfTransitionTime = blendOut;
    }
    if (setting.ReadField<uint32_t>(kSetPlaceAtStart, 0) != 0) {
        // The rotation is nine floats in rows of three: 3 to 5 are the up axis and 6 to 8 the at
        // axis. The first row is not passed to SetPos.
        const BUVector3 up(start.mafRotation[3], start.mafRotation[4], start.mafRotation[5]);
        const BUVector3 at(start.mafRotation[6], start.mafRotation[7], start.mafRotation[8]);
        const BUVector3 position(start.mafPosition[0], start.mafPosition[1], start.mafPosition[2]);
        GLAPIGameObj::SetPos(start.mhObject, nullptr, &up, &at, &position);
    }
    // Taken before the start actions fire, since those could change the object's activation and
    // the stop would then restore the wrong state.
    record->muiSavedActivation = GLAPIGameObj::GetActivationState(start.mhObject, nullptr);
    if (setting.ReadField<uint32_t>(kSetKeepCollisions, 0) != 0)
        start.muiFlags &= ~CutSceneObjectStart_MsgData::kFlagDrivenMarks;
    if (setting.ReadField<uint32_t>(kSetClearActivationWord, 0) != 0) {
        start.mucActivationState = 0;
        std::fill(std::begin(start.maucPad), std::end(start.maucPad), uint8_t{0});
    }
    // The list lies in a setting inside the argument record, so the whole record is passed with
    // it.
    Fire(GetArgs(), record->mpStartActions);
    return kObjectStartAnswer;
}

uint32_t CutscenePlayer::HandleCutsceneObjStop(CutSceneObjectStop_MsgData& stop)
{
    // This stop is acknowledged but not counted, so it does not bring the all-stopped actions
    // forward.
    if ((stop.muiFlags & CutSceneObjectStop_MsgData::kFlagWasBlendingOut) != 0)
        return kObjectStopAnswer;
    // Keeps the unsigned count from wrapping below 0, and keeps the all-stopped list from firing
    // again.
    if (muiObjectsPlaying == 0)
        return kObjectStopAnswer;
    BU_ASSERT(muiObjectsPlaying <= mObjRecords.size(), "more objects playing than the cutscene has");
    --muiObjectsPlaying;

    ObjRecord* record = FindRecord(stop.mhObject);
    // A killed or unknown object is still counted above, but nothing is done to it.
    if (record != nullptr && !GLAPIGameObj::IsKilled(stop.mhObject, nullptr)) {
        const BaseArgs* setting = record->mpSetting;
        // Lets an object without a setting go through the same steps on the fallbacks: not moved,
        // last frame not held, activation as before.
        const auto word = [setting](size_t offset, uint32_t fallback) {
            return setting != nullptr ? setting->ReadField<uint32_t>(offset, fallback) : fallback;
        };
        if (word(kSetPlaceAtEnd, 0) != 0) {
            const BUVector3 up(stop.mafEndRotation[3], stop.mafEndRotation[4], stop.mafEndRotation[5]);
            const BUVector3 at(stop.mafEndRotation[6], stop.mafEndRotation[7], stop.mafEndRotation[8]);
            const BUVector3 position(stop.mafEndPosition[0], stop.mafEndPosition[1], stop.mafEndPosition[2]);
            GLAPIGameObj::SetPos(stop.mhObject, nullptr, &up, &at, &position);
        }
        const bool replayPending = (muiPlayFlags & kPlayStopped) != 0 && (muiOptionFlags & kOptionReplay) != 0;
        if (word(kSetHoldLastFrame, 0) != 0 && !replayPending)
            stop.muiFlags |= CutSceneObjectStop_MsgData::kFlagHoldLastFrame;
        // The setting's numbers run opposite to those Activate takes: 0 in the setting means
        // active, while Activate expects 1 for on.
        switch (word(kSetActivation, kActivationAsBefore)) {
        case kActivationActive:
            GLAPIGameObj::Activate(stop.mhObject, nullptr, kActivateOn);
            break;
        case kActivationInactive:
            GLAPIGameObj::Activate(stop.mhObject, nullptr, kActivateOff);
            break;
        default:
            // The low bit of the saved state is what counts: a saved value of 5 switches the
            // object on and 4 switches it off.
            GLAPIGameObj::Activate(stop.mhObject, nullptr, record->muiSavedActivation & kActivateOn);
            break;
        }
        // The hero blends out of the cutscene over kHeroStopBlend unless the argument asks to keep
        // his own blend.
        if (IsHero(stop.mhObject) && Arg<uint32_t>(kArgKeepHeroBlend, 0) == 0) {
            stop.muiFlags |= CutSceneObjectStop_MsgData::kFlagBlendEnd;
            stop.mfEndBlendTime = kHeroStopBlend;
        }
        Fire(GetArgs(), record->mpStopActions);
        uint32_t how = ObjectDone_MsgData::kNormal;
        // A stop takes precedence, so a cutscene that was skipped and then stopped reports
        // kStopped.
        if ((muiPlayFlags & kPlayStopped) != 0)
            how = ObjectDone_MsgData::kStopped;
        else if ((muiPlayFlags & kPlaySkipped) != 0)
            how = ObjectDone_MsgData::kSkipped;
        const ObjectDone_MsgData done{mhSelf, mhResource, mhCutscene, how};
        Post(stop.mhObject, kMsgObjectDone, &done, sizeof(done));
    }
    // Stands outside the record block, so the list fires even when the last object to stop was
    // killed. With 3 objects the count goes 2, 1, 0 and the third stop fires it.
    if (muiObjectsPlaying == 0 && !mbInDestruction)
        FireArgList(kArgAllStoppedActions);
    return kObjectStopAnswer;
}

// --- Events of the cutscene's objects -----------------------------------------------------

uint32_t CutscenePlayer::HandleRedirected(void* data)
{
    const auto* redirected = static_cast<const RedirectionObj::Redirected*>(data);
    // Accepts messages during Playing and from objects of this cutscene, so leftovers from before
    // or after a play have no effect.
    if (redirected == nullptr || GetCurrentState(0) != STATE_PLAYING || FindRecord(redirected->mhSender) == nullptr ||
        redirected->mpData == nullptr)
        return 0;
    // The id decides what type the payload is read as, so a new case must cast to the type its
    // sender uses.
    switch (redirected->muiId) {
    case ANJobsKF::kMsgAnimEvent:
        HandleAnimEvent(*static_cast<const AnimEvent_MsgData*>(redirected->mpData));
        return 1;
    case ANCamera::kMsgCameraAnimUpdate:
        HandleCameraAnimUpdate(*static_cast<const CameraAnimUpdate_MsgData*>(redirected->mpData));
        return 1;
    default:
        return 0;
    }
}

void CutscenePlayer::HandleAnimEvent(const AnimEvent_MsgData& event)
{
    const BaseArgs* record = EventRecord(event);
    switch (event.muiId) {
    case kEventSkipTransition:
        // The event sits in the animation either way, and in a play that was not skipped it does
        // nothing.
        if ((muiPlayFlags & kPlaySkipped) != 0)
            ShowTransition(CutsceneTransitionData::FromRecord(record));
        return;
    case kEventFov: {
        if (record == nullptr)
            return;
        const float degrees = record->ReadField<float>(kEventField1, 0.0f);
        // The record holds degrees and the camera property takes radians: 60 becomes about 1.047.
        CameraManager::CameraPropertiesSetValue(HeroCamera(), CAMPROPERTY_FOV, degrees * kDegreesToRadians,
                                                kFovPriority, 0.0f, 0.0f, CamPropertyData::kNoDuration);
        return;
    }
    case kEventPromptFail:
        Send(mhPromptObject, kMsgPromptFailed, nullptr);
        return;
    case kEventClipping: {
        if (record == nullptr || gpAPICamera == nullptr)
            return;
        // Near is at least 0.001 and far at least 0.001 beyond near, so the range cannot be empty
        // or reversed. A record of 0 and 0 gives 0.001 and 0.002.
        const float nearClip = std::max(record->ReadField<float>(kEventField1, 0.0f), kMinNearClipping);
        const float farClip = std::max(record->ReadField<float>(kEventField2, 0.0f), nearClip + kMinClippingGap);
        gpAPICamera->SetNearClipping(HeroCamera(), nullptr, nearClip);
        gpAPICamera->SetFarClipping(HeroCamera(), nullptr, farClip);
        return;
    }
    case kEventFog: {
        if (record == nullptr)
            return;
        const uint32_t colour = record->ReadField<uint32_t>(kEventField1, 0);
        // The colour is packed with red in the lowest byte. 0x00FF8000 gives red 0, green 128/255,
        // about 0.502, and blue 1.0, and the top byte is ignored.
        const auto channel = [colour](uint32_t byte) {
            return static_cast<float>((colour >> (byte * 8)) & 0xFFu) / kColourScale;
        };
        PostFx_Fog fog;
        fog.values[kFogStart] = record->ReadField<float>(kEventField2, 0.0f);
        fog.values[kFogEnd] = record->ReadField<float>(kEventField3, 0.0f);
        fog.values[kFogRed] = channel(0);
        fog.values[kFogGreen] = channel(1);
        fog.values[kFogBlue] = channel(2);
        PostFXManager::SetupFog(PostFXUtil::GetPlayerLense(), fog, kCutsceneFogPriority, kCutsceneFogBlend);
        return;
    }
    case kEventPrompt:
        // The record may be null here, since StartPrompt tests it itself.
        StartPrompt(record);
        return;
    default:
        return;
    }
}

// There are three outcomes: an update without the field-of-view flag withdraws the value set at
// kFovPriority, a flagged value of 0 leaves the current one in place, and any other value is set.
// The value is passed on unconverted, so it is expected in radians, unlike the one in the
// animation event.
void CutscenePlayer::HandleCameraAnimUpdate(const CameraAnimUpdate_MsgData& update) const
{
    if ((update.muiFlags & CameraManager::kAnimFlagFov) == 0) {
        CamPropertySet reset{CAMPROPERTY_FOV, kFovPriority, HeroCamera()};
        Send(CameraManager::smhMyHandle, CameraMsg::kPropertyClear, &reset);
        return;
    }
    if (update.mfFov == 0.0f)
        return;
    CameraManager::CameraPropertiesSetValue(HeroCamera(), CAMPROPERTY_FOV, update.mfFov, kFovPriority, 0.0f, 0.0f,
                                            CamPropertyData::kNoDuration);
}
