/*
 * Feeds the level table to the streaming manager and takes the game from a ready section into
 * play. PostInit sends one request per usable section; when a section is reported ready,
 * HandleSectionReady tells the listeners and the section's controller and, with the spawn status
 * in play, enters the waiting state. UpdateWaiting then polls the start gates, and once they open
 * it takes the loading screen down, settles the HUD flag and leaves the state. The derived
 * controller's restarts and death transitions go through SetIsRestarting first, because
 * smbRestarting decides which message and group the next ready section uses.
 */
#include "Gamelogic/Common/Manager/GlobalLevelController.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateBaseLevelControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseLevelControl>(args, first, second);
}

BaseObject* GLInstanciateGlobalLevelController(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GlobalLevelController>(args, first, second);
}

namespace {
// Plain objects (type 257) of one category answer the start gates.
constexpr uint32_t kQueryTypePlain = 0x1;

uint32_t Send(GameObjHandle target, uint32_t id, void* data)
{
    // A 0 can mean no engine, no target or a reply of 0, so callers that need an answer preset it
    // in the payload and read it back from there.
    return gpAPILogic != nullptr && target != kNoGameObjHandle ? gpAPILogic->SendMessage(target, nullptr, id, data) : 0;
}

// Asks the plain objects of the category one after the other with a shared
// answer that starts at initial; false as soon as an object leaves it at 0.
bool GateOpen(uint32_t category, uint32_t question, uint8_t initial)
{
    // Without the engine there is nobody to ask, so the gate counts as open instead of holding the
    // start back for good.
    if (gpAPILogic == nullptr || gpAPIGameObj == nullptr)
        return true;
    GetObjParams query;
    query.muiFlags = kQueryTypePlain | GetObjParams::kFlagGroupId;
    query.muiGroupId = category;
    // The answer is not reset between objects. Starting at 0, the first object must raise it or
    // the gate stays shut, while a second one that ignores the question leaves the 1 standing.
    // Starting at 1, only an object that writes 0 shuts the gate. With no object in the category
    // the gate is open either way.
    uint8_t answer = initial;
    for (GameObjHandle object = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         object != kNoGameObjHandle; object = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        gpAPILogic->SendMessage(object, nullptr, question, &answer);
        if (answer == 0)
            return false;
    }
    return true;
}
} // namespace

// --- BaseLevelControl -------------------------------------------------------------------

BaseLevelControl::BaseLevelControl(uint32_t stateCount, const BaseArgs* args) : BaseLogic(stateCount, args)
{
    // The handle is taken during construction, while this object is the current logic; the
    // level-control handles, the group mask and the section requests all use it later.
    if (gpAPIGameObj != nullptr && gpAPIGameObj->GetGameObj != nullptr)
        mhSelf = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

BaseLevelControl::~BaseLevelControl()
{
    if (spHooks != nullptr)
        spHooks->ResetPostFX();
}

void BaseLevelControl::Init()
{
    BaseLogic::Init();
    // The section control is cleared here and stays empty until a derived class claims it, as
    // GlobalLevelController does in PostInit.
    GameManager::smhMainLevelControl = mhSelf;
    GameManager::smhSectionLevelControl = kNoGameObjHandle;
    if (spHooks != nullptr)
        spHooks->EnableLightPrePassLighting(true);
}

void BaseLevelControl::Respawn(RespawnInfo* info)
{
    // The hero handles the respawn before the group and the camera hear of it, so the camera
    // resets last. The info is handed on unread, null included.
    Send(PlayerData::smPlayerInfo.mhHero, kMsgRespawn, info);
    if (gpAPILogic != nullptr)
        GameManager::SendToGroup(kGroupLevelRespawn, kMsgLevelRespawn, nullptr);
    Send(CameraManager::smhMyHandle, kMsgCameraReset, nullptr);
}

uint32_t BaseLevelControl::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRespawn:
        Respawn(static_cast<RespawnInfo*>(data));
        return 1;
    case kMsgDeathTransition:
        // GlobalLevelController answers this message itself with a full respawn, so this plain
        // respawn serves only controllers that let the message through to the base.
        GameManager::Respawn(nullptr, false);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// --- GlobalLevelController ------------------------------------------------------------

GlobalLevelController::GlobalLevelController(const BaseArgs* args) : BaseLevelControl(STATE_COUNT, args)
{
    // The waiting state has an update function and no other callbacks or parent; all its work is
    // in UpdateWaiting.
    SetStateFn(STATE_WAITING, static_cast<StepFn>(&GlobalLevelController::UpdateWaiting), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void GlobalLevelController::Init()
{
    BaseLevelControl::Init();
    // Joins the three groups whose level respawn, respawn preparation and post-respawn messages
    // concern this controller. It needs mhSelf from the base constructor.
    if (gpAPIGameObj != nullptr && gpAPIGameObj->AddGroupMask != nullptr)
        GLAPIGameObj::AddGroupMask(mhSelf, nullptr, kGroupLevelRespawn | kGroupRespawnPreparation | kGroupPostRespawn);
    muiHudFlag = kNoHudFlag;
    muiSecondHudFlag = kNoHudFlag;
    CheckpointUtil::EnableHud(true);
}

void GlobalLevelController::PostInit()
{
    // Set before any section is requested, because HandleSectionReady enters the waiting state
    // only with this status.
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    InitLevelStreaming();
    GameManager::smhSectionLevelControl = mhSelf;
}

uint32_t GlobalLevelController::InitLevelStreaming()
{
    const LevelUtil::LevelTable* table = LevelUtil::GetLevelTable();
    if (table == nullptr)
        return 0;
    // Counts the requests made, not the replies; a section that is skipped below does not count.
    uint32_t sent = 0;
    for (unsigned g = 0; g < table->maGroups.GetCount(*table); ++g) {
        const LevelUtil::LevelGroup* group = table->maGroups.Get(g);
        // An entry is read only if it lies wholly inside the table; a bad one is skipped and the
        // rest still go out. Sections and packages are checked the same way.
        if (!table->Contains(group, sizeof(*group)))
            continue;
        for (unsigned s = 0; s < group->maSections.GetCount(*table); ++s) {
            const LevelUtil::Section* entry = group->maSections.Get(s);
            if (!table->Contains(entry, sizeof(*entry)) ||
                entry->muiSectionId == LevelStreamingManager::kSectionNotStreamed)
                continue;
            const unsigned count = entry->maPackages.GetCount(*table);
            // A section with too many packages is left out whole instead of being cut short.
            if (count >= kPackageFlagsLimit)
                continue;
            StreamedSection section;
            section.muiSectionId = entry->muiSectionId;
            section.mhDeclaringController = mhSelf;
            section.muiControllerHash = entry->muiControllerHash;
            for (unsigned p = 0; p < count; ++p) {
                const LevelUtil::PackageEntry* package = entry->maPackages.Get(p);
                if (!table->Contains(package, sizeof(*package)) ||
                    package->muiPackageId == LevelStreamingManager::kNoPackageId)
                    continue;
                // The deferred flag and the activation flag are independent: a non-zero
                // muiDeferred with activation 2 gives kFlagDeferred and kFlagActivateOnRequest
                // together, while an activation other than 1 or 2 adds no activation flag.
                uint32_t flags = 0;
                if (package->muiDeferred != 0)
                    flags |= StreamedSection::kFlagDeferred;
                if (package->muiActivation == 1)
                    flags |= StreamedSection::kFlagActivateWithSection;
                else if (package->muiActivation == 2)
                    flags |= StreamedSection::kFlagActivateOnRequest;
                section.mPackages.PushBack({package->muiPackageId, flags});
            }
            Send(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgAddSection, &section);
            ++sent;
        }
    }
    return sent;
}

uint32_t GlobalLevelController::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSectionReady:
        // Without data the section stored last is handled again. The case then breaks, so the base
        // class sees the message too and supplies the return value.
        if (data != nullptr)
            std::memcpy(&smuiLastSectionReady, data, sizeof(smuiLastSectionReady));
        HandleSectionReady();
        break;
    case kMsgCurrentLevelSection:
        if (data != nullptr)
            std::memcpy(&GameManager::smuiCurrentLevelSection, data, sizeof(GameManager::smuiCurrentLevelSection));
        break;
    case kMsgPackageReady:
        if (data != nullptr && gpAPILogic != nullptr) {
            // The section-ready listeners of that package only.
            GetObjParams query;
            query.muiFlags = GetObjParams::kFlagGroupMask | GetObjParams::kFlagPackage;
            query.muiGroupMask = kGroupSectionReady;
            std::memcpy(&query.muiPackageIndex, data, sizeof(query.muiPackageIndex));
            // The package id only selects the receivers; what they are told is the current level
            // section.
            uint32_t section = GameManager::smuiCurrentLevelSection;
            gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, kMsgSectionReadyNotice, &section);
        }
        break;
    case kMsgLevelActivated:
        BeginLevel();
        return 1;
    case kMsgRestartLevel:
        Restart();
        return 1;
    case kMsgDeathTransition:
        // The restart mark must be set before the respawn starts, so that the section becoming
        // ready afterwards is announced with the after-restart message.
        SetIsRestarting(true);
        GameManager::FullRespawn(nullptr, false);
        return 1;
    case kMsgRespawnPreparation:
        if (spHooks != nullptr)
            spHooks->Transition(kTransitionIn, kTransitionOut);
        // The reset drops every raised HUD flag, so both stored keys are dead. They are
        // overwritten rather than removed, and one default flag is raised anew.
        GameStateManager::ResetHUDManagerFlag();
        muiHudFlag = kNoHudFlag;
        muiSecondHudFlag = GameStateManager::AddHUDManagerFlag(kHudKindDefault);
        return 1;
    case kMsgPostRespawn:
        // The loading screen gets its message a number of frames later, counted in frames only, so
        // the seconds argument stays 0.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostDelayedMessage(GameStateManager::smuiLoadingScreenId, nullptr, kMsgLoadingScreenPost,
                                           nullptr, 0, kLoadingScreenPostFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
        return 1;
    case kMsgCheckpointRespawn:
        // Without a hero or a checkpoint at the current index nothing happens, yet the message
        // still counts as handled.
        if (PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle) {
            const CheckpointRef* checkpoint = CheckpointUtil::GetCheckpointByIndex(GameManager::smuiCheckpointIndex);
            if (checkpoint != nullptr) {
                CheckpointUtil::CheckpointReached(checkpoint);
                VolumeManager::StartLevel();
                GameManager::Respawn(nullptr, false);
            }
        }
        return 1;
    default:
        break;
    }
    return BaseLevelControl::HandleMessage(id, data);
}

uint32_t GlobalLevelController::HandleAction(const ActionContext* context)
{
    // A missing context or action is passed to the base class like any action of another type.
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionRestart) {
        Restart();
        return 1;
    }
    return BaseLevelControl::HandleAction(context);
}

void GlobalLevelController::Restart()
{
    SetIsRestarting(true);
    GameManager::RestartLevel();
}

void GlobalLevelController::SetIsRestarting(bool restarting)
{
    // Only setting the mark zeroes the timed-start clock; clearing it leaves the elapsed time
    // alone.
    smbRestarting = restarting;
    if (restarting)
        gfHackPlusPlus = 0.0f;
}

void GlobalLevelController::HandleSectionReady()
{
    if (smuiLastSectionReady == kNoSection)
        return;
    // Preset to the not-streamed value, which remains if no streaming manager answers. The section
    // lookup then uses that value.
    uint32_t current = LevelStreamingManager::kSectionNotStreamed;
    Send(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgGetCurrentSection, &current);
    LevelStreamingManager::SectionPointer_MsgData query{current, nullptr};
    Send(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgGetSection, &query);
    // Leaving here keeps smbRestarting set, so the restart is still announced by the next ready
    // section that can be resolved.
    if (query.mpSection == nullptr)
        return;
    GameManager::smuiCurrentLevel = LevelUtil::FindGameLevelFromSection(current);
    // Message and group are both chosen before the mark is cleared; clearing it first would
    // announce each restart as an ordinary start.
    const uint32_t message = smbRestarting ? kMsgSectionReadyAfterRestart : kMsgSectionReadyNotice;
    const uint32_t group = smbRestarting ? kGroupSectionReadyAfterRestart : kGroupSectionReady;
    smbRestarting = false;
    if (gpAPILogic != nullptr)
        GameManager::PostToGroup(group, message, &smuiLastSectionReady, sizeof(smuiLastSectionReady));
    // The section's own controller is addressed directly, besides the group, with the same message
    // and section id.
    if (query.mpSection->mhController != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(query.mpSection->mhController, nullptr, message, &smuiLastSectionReady,
                                sizeof(smuiLastSectionReady), ENGINE_STATE_CURRENT_PHASE);
    if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_INPLAY) {
        mbWaiting = true;
        SetNextState(STATE_WAITING, kExecutingSlot);
    }
}

void GlobalLevelController::UpdateWaiting(float step)
{
    // Asked again on each update, in this order, and a shut gate keeps the later ones from being
    // asked. The first two need an object to say yes; the suit gate starts at yes and needs an
    // object to object.
    if (!GateOpen(kGateCutscene, kMsgGateCutscene, 0) || !GateOpen(kGate51, kMsgGate51, 0) ||
        !GateOpen(kGateSuit, kMsgGateSuit, 1))
        return;
    if (GameManager::smuiCurrentLevelSection == kTimedStartSection) {
        // Time adds up only while all three gates are open, and the step that reaches the limit
        // exactly already passes. Nothing here but a restart zeroes the clock, so a second wait in
        // this section without one passes at once.
        gfHackPlusPlus += step;
        if (gfHackPlusPlus < kTimedStartSeconds)
            return;
    }
    if (PlayerData::smPlayerInfo.mhHero == kNoGameObjHandle) {
        // No hero to hand over to: the screen goes at once.
        uint32_t noWait = 0;
        Send(GameStateManager::smuiLoadingScreenId, kMsgLoadingScreenDeActivate, &noWait);
        // The old flag is lowered before the no-hero kind is raised, so this controller never
        // holds two under one key.
        if (muiSecondHudFlag != kNoHudFlag)
            GameStateManager::RemoveHUDManagerFlag(muiSecondHudFlag);
        muiSecondHudFlag = GameStateManager::AddHUDManagerFlag(kHudKindNoHero);
    } else {
        Send(GameStateManager::smuiLoadingScreenId, kMsgLoadingScreenDeActivate, nullptr);
        if (muiHudFlag != kNoHudFlag)
            GameStateManager::RemoveHUDManagerFlag(muiHudFlag);
        muiHudFlag = kNoHudFlag;
        // A flag already held, such as the one raised during respawn preparation, is kept; raising
        // another would lose the first key.
        if (muiSecondHudFlag == kNoHudFlag)
            muiSecondHudFlag = GameStateManager::AddHUDManagerFlag(kHudKindDefault);
    }
    mbWaiting = false;
    // Leaving the state stops these updates until HandleSectionReady enters it again.
    SetNextState(kNoState, kExecutingSlot);
}
