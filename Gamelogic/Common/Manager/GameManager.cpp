/*
 * Holds the game-wide state in static members (settings, difficulty, checkpoint, progress) and
 * steers the hero's death, respawn and despawn. These run as message chains: a step sets the spawn
 * status, asks for a transition screen or posts delayed messages, and the notice that comes back
 * is read against that status to choose the next step. Busy flags mark the phases in the game
 * state manager, and their keys are kept so that each can be lowered later. Progress and settings
 * are copied out for saving, and SetLoadedData brings them back, checking the checkpoint against
 * the level table.
 */
#include "Gamelogic/Common/Manager/GameManager.h"

#include <algorithm>
#include <cstring>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/PropertyFile.h"

namespace {

constexpr uint32_t kMainState = 0;
constexpr uint32_t kStateCount = 1;
// Sound-engine parameter ids of the volumes in the construction arguments.
constexpr uint32_t kVoiceVolumeArg = 12;
constexpr uint32_t kSFXVolumeArg = 16;
constexpr uint32_t kMusicVolumeArg = 20;
constexpr uint32_t kActionValueOffset = 12;
constexpr uint32_t kGoToFrontScreenSection = 2;
constexpr uint32_t kFrontScreenQuietMode = 0;
constexpr uint32_t kFrontScreenMode = 2;
constexpr uint32_t kGoToCheckpointMode = 1;
constexpr uint32_t kDeathTimerUsesScale = false;
constexpr size_t kObjectiveClearSize = 16;
constexpr size_t kLoadControlPresetSize = 16;
constexpr size_t kLoadControlPresetByte = 4;
constexpr float kNoFade = 0.0f;
constexpr uint32_t kGlobalRTPCKey = 0;
// Parameter-block layouts. Dungeon collectible table: an array at 12 of
// level entries {u32 level at 12, array at 16 of {u32 type at 12, u32 total
// at 16}}. Level table: an array at 12 of level groups {array at 12 of
// sections {u32 section id at 20}, u32 entry checkpoint at 16, u32 game
// level at 20}.
constexpr uint32_t kLevelTableBlock = 0x1E689601;
constexpr size_t kBlockArrayOffset = 12;
constexpr size_t kCollectibleLevelOffset = 12;
constexpr size_t kCollectibleTypesOffset = 16;
constexpr size_t kCollectibleTypeOffset = 12;
constexpr size_t kCollectibleTotalOffset = 16;
constexpr size_t kGroupSectionsOffset = 12;
constexpr size_t kGroupEntryCheckpointOffset = 16;
constexpr size_t kGroupLevelOffset = 20;
constexpr size_t kSectionIdOffset = 20;
// Sections with this id are not streamed.
constexpr uint32_t kUnstreamedSection = 1;

using ArgArray = GLArgBlockArray<BaseArgs>;

// Gives null both when the resource is missing and when it holds no block, so callers have one
// case to handle.
const BaseArgs* FindBlock(uint32_t name)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

// The array field at offset of record, or null when the record is too short.
const ArgArray* ArrayAt(const BaseArgs& record, size_t offset)
{
    if (!record.Covers(offset, sizeof(ArgArray)))
        return nullptr;
    return reinterpret_cast<const ArgArray*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Calls fn with each element of the array field at offset of record while
// fn returns true; the elements must lie inside block (nested arrays point
// past their element).
template <class Fn>
void ForEachElement(const BaseArgs& block, const BaseArgs& record, size_t offset, Fn fn)
{
    const ArgArray* array = ArrayAt(record, offset);
    // The array header itself must lie in the block before its count can be read.
    if (array == nullptr || !block.Contains(array, sizeof(*array)))
        return;
    const unsigned count = array->GetCount(block);
    for (unsigned i = 0; i < count; ++i)
        if (!fn(*array->Get(i)))
            return;
}

bool IsKnownSection(const BaseArgs& table, uint32_t section)
{
    bool known = false;
    ForEachElement(table, table, kBlockArrayOffset, [&](const BaseArgs& group) {
        ForEachElement(table, group, kGroupSectionsOffset, [&](const BaseArgs& entry) {
            // An entry too short to hold an id counts as the unstreamed section 1. Returning
            // !known stops both the inner and the outer walk at the first match.
            known = entry.ReadField<uint32_t>(kSectionIdOffset, kUnstreamedSection) == section;
            return !known;
        });
        return !known;
    });
    return known;
}

// Flags travel in messages and save records as one byte, 0 or 1.
uint8_t AsByte(bool value)
{
    return value ? 1 : 0;
}

// The object that shows subtitles.
constexpr uint32_t kSubtitleManagerName = 0x55D262BBu;

void SetSubtitlesVisible(bool visible)
{
    uint8_t shown = AsByte(visible);
    // The object is looked up by name on every call, so no handle has to be kept up to date.
    gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSubtitleManagerName), nullptr,
                            SubtitleManager::kMsgSetVisible, &shown);
}

float GetDisplayAdjustment()
{
    DisplayParams params;
    DisplayParamsStandIn::GetDisplayParameters(params);
    return params.mfDisplayValue2;
}

// The adjustment goes in alone: its two neighbouring values are cleared.
void SetDisplayAdjustment(float adjustment)
{
    DisplayParams params;
    // The current record is read first, so whatever else it holds keeps its value when it is
    // written back.
    DisplayParamsStandIn::GetDisplayParameters(params);
    params.mfDisplayValue1 = 0.0f;
    params.mfDisplayValue2 = adjustment;
    params.mfDisplayValue3 = 0.0f;
    DisplayParamsStandIn::SetDisplayParameters(params);
}

} // namespace

BXMatrix4 GameManager::smMatCheckpointOverwritePos = BXMatrix4::sIdentity;

BaseObject* GLInstanciateGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GameManager>(args, first, second);
}

GameManager::GameManager(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    // The one state has no functions: the work is done in the message and action handlers and in
    // the methods they call.
    SetStateFn(kMainState, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
}

GameManager::~GameManager()
{
    // Flags still raised would otherwise stay in the game state manager after their keys' owner is
    // gone.
    LowerBusy(smuiBusyFlagKillHero);
    LowerBusy(smuiBusyFlagRestart);
    LowerBusy(smuiBusyFlagRespawn);
}

void GameManager::Init()
{
    // The language has to be known before the subtitle default is worked out below, which looks up
    // its bit in the language mask.
    smuiCurrentLanguage = static_cast<uint8_t>(gpAPIEngine->GetActiveLanguage());
    gpAPILogic->SetMultiValueState(kDifficultyState, smuiGameplayDifficulty);
    // This handle is the requester of the transitions and the target of the death timer. Without
    // it KillHero cannot wait and starts the transition at once.
    smhMyId = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Joining this group brings the message posted at the end of Respawn back to this object,
    // where it lowers the respawn flag.
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupPostRespawn);
    smbSubtitles = GetSubtitlesEnabledByDefault() && !PropertyFile::sGlobalFile.GetBool(kPropertyNoSubtitles, false);
    SetSubtitlesVisible(smbSubtitles);
    SetNextState(kMainState, kExecutingSlot);
}

void GameManager::ResetAll()
{
    // The flags are lowered through their keys first, as the game state manager needs those keys
    // to find them.
    LowerBusy(smuiBusyFlagKillHero);
    LowerBusy(smuiBusyFlagRestart);
    LowerBusy(smuiBusyFlagRespawn);
    smuiCurrentLanguage = 1;
    smbSubtitles = false;
    smbCameraYAxisInvertedDefault = false;
    smbCameraYAxisInverted = false;
    smbCameraXAxisInverted = false;
    smbMapRotating = true;
    smbGyroEnabled = true;
    smuiSpawnStatus = SPAWNSTATUS_INPLAY;
    smbIsVNDying = false;
    smhMainLevelControl = kNoGameObjHandle;
    smhSectionLevelControl = kNoGameObjHandle;
    smuiCurrentLevel = kStartLevel;
    smuiCurrentLevelSection = kStartSection;
    smuiDungeonInProgress = kNoDungeon;
    smuiCheckpointLevel = kStartLevel;
    smuiCheckpointLevelSection = kStartSection;
    smuiCheckpointIndex = 0;
    smfBGMVolume = smfSFXVolume = smfVoiceVolume = 1.0f;
    smuiGameplayDifficulty = kDefaultDifficulty;
    smuiLowestGameplayDifficultyUsed = kStartLowestDifficulty;
    smuiDeathTransitionParamsCRC = kNoTransitionParams;
    suiPauseFlagHandle = 0;
    smhMyId = kNoGameObjHandle;
    smRescueChoice = 0;
    smkFlowType = 0;
    smTaskComplete = 0;
    smbFromDebugLevelSelect = false;
    smVuderozevMode = false;
    smuiCheckpointIndexToOvewrite = 0;
    smMatCheckpointOverwritePos = BXMatrix4::sIdentity;
}

void GameManager::LowerBusy(uint32_t& key)
{
    // An idle key is ignored, so callers may lower all three flags without asking which are
    // raised.
    if (key == kNoBusyFlag)
        return;
    GameStateManager::RemoveBusyFlag(key);
    key = kNoBusyFlag;
}

void GameManager::RaiseBusy(uint32_t& key, uint32_t kind)
{
    // Each key stands for at most one raised flag. A second raise keeps the first, so a single
    // LowerBusy is enough to clear it.
    if (key != kNoBusyFlag)
        return;
    const unsigned int raised = GameStateManager::AddBusyFlag(static_cast<GameStateManager::BusyFlag_e>(kind));
    // Key 0: every flag of the kind is taken; nothing to lower later.
    key = raised != 0 ? raised : kNoBusyFlag;
}

void GameManager::SendToGroup(uint32_t group, uint32_t id, void* data)
{
    // Receivers are addressed by group mask instead of handle. The message is sent directly,
    // whereas PostToGroup queues it for the current phase.
    GetObjParams query;
    query.muiFlags = GetObjParams::kFlagGroupMask;
    query.muiGroupMask = group;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, id, data);
}

void GameManager::PostToGroup(uint32_t group, uint32_t id, const void* data, uint32_t length)
{
    GetObjParams query;
    query.muiFlags = GetObjParams::kFlagGroupMask;
    query.muiGroupMask = group;
    gpAPILogic->PostMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, id, data, length, ENGINE_STATE_CURRENT_PHASE);
}

void GameManager::SendGoToSection(uint32_t section, uint32_t mode)
{
    GoToSection_MsgData request{section, mode};
    gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr, kMsgGoToSection, &request);
}

// The level music knows the hero is dead and takes its death state.
void GameManager::SetMusicDeathState()
{
    // The flag is set even when the level has no death state; only the call to the sound engine
    // depends on that.
    MusicManager::smuiMyFlags |= MusicManager::kFlagHeroDead;
    if (MusicManager::smuiDeathState != MusicManager::kNoState && gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetGameState(MusicManager::muiLevelStateGroup, MusicManager::smuiDeathState);
}

void GameManager::KillHero(KillHeroData* data)
{
    smbIsVNDying = false;
    // A kill during a restart or respawn is ignored, so the hero cannot die again while being
    // brought back. The dying mark has been cleared by then in either case.
    if (smuiBusyFlagRestart != kNoBusyFlag || smuiBusyFlagRespawn != kNoBusyFlag)
        return;
    RaiseBusy(smuiBusyFlagKillHero, GameStateManager::BUSYFLAG_DEATH);
    // OnTransitionDone acts on a death only in this status, so it must be set before the
    // transition is requested.
    smuiSpawnStatus = SPAWNSTATUS_DYING;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgKillHero, data);
    SetMusicDeathState();
    if (data == nullptr) {
        smuiDeathTransitionParamsCRC = kDefaultTransitionParams;
        DeathTransition();
        return;
    }
    // Kept in a static because the transition may start later from the timer, when the caller's
    // data is no longer at hand.
    smuiDeathTransitionParamsCRC = data->muiTransitionParams;
    // Both conditions must hold: an immediate kind skips even a long delay, and another kind with
    // a delay below kMinKillDelay skips it too.
    const bool waits =
        data->muiKind != kKillKindImmediate && data->muiKind != kKillKindImmediate2 && data->mfDelay >= kMinKillDelay;
    if (waits && smhMyId != kNoGameObjHandle)
        GLAPIGameObj::TimerSingleShot(smhMyId, nullptr, kDeathTimerId, data->mfDelay, kDeathTimerUsesScale);
    else
        DeathTransition();
}

// A transition from the named parameter block, reported to the manager.
void GameManager::QueueTransition(uint32_t block)
{
    HUDTransitionScreenData transition;
    // When the block cannot be read, no transition is requested and so no end notice follows from
    // here.
    if (!HUDTransitionScreen::ReadParamBlock(block, transition))
        return;
    // As requester, this object gets the notice that OnTransitionDone turns into the next step of
    // a death or despawn.
    transition.mhRequester = smhMyId;
    HUDTransitionScreen::Request(transition);
}

void GameManager::DeathTransition()
{
    QueueTransition(smuiDeathTransitionParamsCRC);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
}

void GameManager::Respawn(const RespawnInfo* info, bool keepHero)
{
    // The three delayed messages below share this group, so a new respawn first withdraws those of
    // an earlier one that are still pending.
    gpAPILogic->CancelPostedDelayedMessages(kRespawnCancelGroup);
    TimeStamp::smbCalculateTime = true;
    HUDManager::ResetAllHUDs();
    // The death or restart phase hands over to the respawn phase, whose flag stays up until
    // kMsgPostRespawn arrives.
    LowerBusy(smuiBusyFlagKillHero);
    LowerBusy(smuiBusyFlagRestart);
    RaiseBusy(smuiBusyFlagRespawn, GameStateManager::BUSYFLAG_RESPAWN);
    if (PlayerData::smhCityRespawnManager != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smhCityRespawnManager, nullptr, kMsgCityRespawn, nullptr);
    if (!keepHero)
        Despawn(0);
    smbIsVNDying = false;
    // Set after Despawn, which leaves the status at SPAWNSTATUS_INPLAY and would otherwise
    // overwrite it.
    smuiSpawnStatus = SPAWNSTATUS_RESPAWNING;

    // The respawn is spread over three delayed messages, each with its own delay counted in
    // frames: preparation for a group, the respawn itself for the main level control, and the
    // closing notice. Preparation also tells its receivers whether the hero is kept.
    GetObjParams preparation;
    preparation.muiFlags = GetObjParams::kFlagGroupMask;
    preparation.muiGroupMask = kGroupRespawnPreparation;
    uint8_t keep = AsByte(keepHero);
    gpAPILogic->PostDelayedMessage(GOGameObjMgrBC::kHandleQueryFirst, &preparation, kMsgRespawnPreparation, &keep,
                                   sizeof(keep), kRespawnPreparationFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f,
                                   kRespawnCancelGroup);
    // Without info the message goes out with a null payload of length 0 rather than a zeroed
    // record, so its receiver can tell the two cases apart.
    RespawnInfo record{};
    if (info != nullptr)
        record = *info;
    gpAPILogic->PostDelayedMessage(smhMainLevelControl, nullptr, kMsgRespawn, info != nullptr ? &record : nullptr,
                                   info != nullptr ? sizeof(record) : 0, kRespawnFrames, MSG_TIME_DELAY_FRAMES_ONLY,
                                   0.0f, kRespawnCancelGroup);
    // This object is in the group too, having joined it in Init, and ends the respawn when the
    // message comes in.
    GetObjParams post;
    post.muiFlags = GetObjParams::kFlagGroupMask;
    post.muiGroupMask = kGroupPostRespawn;
    gpAPILogic->PostDelayedMessage(GOGameObjMgrBC::kHandleQueryFirst, &post, kMsgPostRespawn, nullptr, 0,
                                   kPostRespawnFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, kRespawnCancelGroup);
}

void GameManager::FullRespawn(const RespawnInfo* info, bool)
{
    // Delayed messages of a plain respawn must not arrive while the section is being loaded anew.
    gpAPILogic->CancelPostedDelayedMessages(kRespawnCancelGroup);
    RaiseBusy(smuiBusyFlagRespawn, GameStateManager::BUSYFLAG_RESPAWN);
    smuiSpawnStatus = SPAWNSTATUS_RESPAWNING;
    if (PlayerData::smhCityRespawnManager != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smhCityRespawnManager, nullptr, kMsgCityRespawn, nullptr);
    // The info only decides whether the hero is switched off; its contents are not used here.
    if (info == nullptr)
        Despawn(0);
    // The load comes before the section is read below, so a checkpoint it restores is the one the
    // request goes to.
    SaveDataManager::LoadCommittedSaveData();
    SendGoToSection(smuiCheckpointLevelSection, kGoToCheckpointMode);
}

void GameManager::RestartLevel()
{
    uint8_t clear[kObjectiveClearSize] = {};
    gpAPILogic->SendMessage(Managers::smManagers[Managers::MANAGER_OBJECTIVETRACKER], nullptr, kMsgObjectiveClear,
                            clear);
    // The transition screen is requested before the reload starts. The null info passed on then
    // makes FullRespawn switch the hero off.
    QueueTransition(kRestartTransitionParams);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
    FullRespawn(nullptr, false);
}

void GameManager::Despawn(unsigned int flags)
{
    TimeStamp::smbCalculateTime = false;
    // With neither flag the hero is deactivated at once and no screen is shown. Either flag alone
    // is enough to take the path through the transition; kDespawnTellHero also sends the hero a
    // message first.
    if ((flags & (kDespawnTellHero | kDespawnTransition)) == 0) {
        uint8_t out = 0;
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgActivate, &out, sizeof(out),
                                ENGINE_STATE_CURRENT_PHASE);
        smuiSpawnStatus = SPAWNSTATUS_INPLAY;
        return;
    }
    if ((flags & kDespawnTellHero) != 0)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgDespawnHero, nullptr);
    QueueTransition(kDefaultTransitionParams);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
    // Here the hero is not deactivated yet: this status makes OnTransitionDone do it when the
    // screen reports back.
    smuiSpawnStatus = SPAWNSTATUS_DESPAWNED;
}

void GameManager::ReturnToFrontScreen(bool quiet)
{
    // Both ways go to section 2; quiet sends mode 0, otherwise mode 2.
    SendGoToSection(kGoToFrontScreenSection, quiet ? kFrontScreenQuietMode : kFrontScreenMode);
    PostToGroup(kGroupFrontScreen, kMsgFrontScreen, nullptr, 0);
}

void GameManager::NewGame()
{
    // Only progress is cleared: checkpoint, dungeon, play time, player data, choices and tasks.
    // Volumes, camera settings and difficulty stay as the player left them.
    CheckpointUtil::Reset();
    smuiDungeonInProgress = kNoDungeon;
    CheckpointUtil::SetLastCheckpointDungeon(kNoDungeon);
    smuiCheckpointLevel = kStartLevel;
    smuiCheckpointLevelSection = kStartSection;
    smuiCheckpointIndex = 0;
    TimeStamp::smPlayTime = {};
    PlayerData::ResetAllData();
    smRescueChoice = 0;
    smTaskComplete = 0;
    smkFlowType = 0;
}

void GameManager::SetDifficulty(uint32_t difficulty)
{
    // The lowest value can only fall. From 2, choosing 1 makes it 1, and going back to 2 leaves it
    // at 1.
    smuiLowestGameplayDifficultyUsed = std::min(smuiLowestGameplayDifficultyUsed, difficulty);
    smuiGameplayDifficulty = difficulty;
    gpAPILogic->SetMultiValueState(kDifficultyState, difficulty);
    PostToGroup(kGroupDifficulty, kMsgDifficultyChanged, nullptr, 0);
}

void GameManager::SetTaskComplete(uint32_t task)
{
    // Each task is one bit of a 64-bit mask and a shift by 64 or more is undefined, so kTaskCount
    // must not exceed 64.
    if (task >= kTaskCount)
        return;
    const uint64_t bit = uint64_t{1} << task;
    // A task that is already marked sends nothing, so repeating the action does not tell the
    // currency manager twice. Task 5, for example, tests and sets bit 0x20.
    if ((smTaskComplete & bit) != 0)
        return;
    smTaskComplete |= bit;
    gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_CURRENCY], nullptr, kMsgTaskComplete, &task,
                            sizeof(task), ENGINE_STATE_CURRENT_PHASE);
}

void GameManager::SetCheckpointSectionIndex(uint32_t section, uint32_t checkpoint)
{
    // The level is taken from the current one, so the section passed in has to belong to the level
    // being played.
    smuiCheckpointLevel = smuiCurrentLevel;
    smuiCheckpointLevelSection = section;
    smuiCheckpointIndex = checkpoint;
}

bool GameManager::GetSubtitlesEnabledByDefault()
{
    // The bound is tested before the shift, so an unknown language simply has no subtitles.
    // Language 3 looks at bit 3, mask 0x8.
    return smuiCurrentLanguage < kLanguageBits && ((kSubtitledLanguages >> smuiCurrentLanguage) & 1u) != 0;
}

uint32_t GameManager::GetDungeonCollectibleTotalCount(uint32_t level, uint32_t type)
{
    const BaseArgs* table = FindBlock(kDungeonCollectibleBlock);
    if (table == nullptr)
        return 0;
    uint32_t total = 0;
    ForEachElement(*table, *table, kBlockArrayOffset, [&](const BaseArgs& entry) {
        // Returning true goes on to the next entry, false ends the walk.
        if (entry.ReadField<uint32_t>(kCollectibleLevelOffset, 0) != level)
            return true;
        ForEachElement(*table, entry, kCollectibleTypesOffset, [&](const BaseArgs& count) {
            if (count.ReadField<uint32_t>(kCollectibleTypeOffset, 0) != type)
                return true;
            total = count.ReadField<uint32_t>(kCollectibleTotalOffset, 0);
            return false;
        });
        // The first entry for the level settles the result: if it lacks the type, the total stays
        // 0 and later entries are not searched.
        return false;
    });
    return total;
}

void GameManager::CheckRestartSection()
{
    const BaseArgs* table = FindBlock(kLevelTableBlock);
    // Without the table nothing can be checked, so the checkpoint stays as it is. The same holds
    // when its section is listed.
    if (table == nullptr || IsKnownSection(*table, smuiCheckpointLevelSection))
        return;
    // A section the streaming table does not hold would never finish a
    // respawn: restart from the level's first streamed section instead.
    bool found = false;
    ForEachElement(*table, *table, kBlockArrayOffset, [&](const BaseArgs& group) {
        if (group.ReadField<uint32_t>(kGroupLevelOffset, 0) != smuiCheckpointLevel)
            return true;
        ForEachElement(*table, group, kGroupSectionsOffset, [&](const BaseArgs& entry) {
            const uint32_t section = entry.ReadField<uint32_t>(kSectionIdOffset, kUnstreamedSection);
            // For a level listing sections 1 and 7, section 1 is passed over and 7 becomes the
            // checkpoint section.
            if (section == kUnstreamedSection)
                return true;
            smuiCheckpointLevelSection = section;
            // The old index belonged to the section being replaced, so the group's entry
            // checkpoint takes its place.
            smuiCheckpointIndex = group.ReadField<uint32_t>(kGroupEntryCheckpointOffset, 0);
            found = true;
            return false;
        });
        // A matching group with only unstreamed sections does not end the search; a later group of
        // the same level may still provide one.
        return !found;
    });
    if (found)
        return;
    // No usable section exists for the level, so the checkpoint falls back to the start of the
    // game.
    smuiCheckpointLevel = kStartLevel;
    smuiCheckpointLevelSection = kStartSection;
    smuiCheckpointIndex = 0;
}

uint32_t GameManager::GetPersistentDataToSave(GameSaveData& data)
{
    // Settings only; progress is written separately by GetProgressionDataToSave. SetLoadedData
    // reads both parts back, so a field added here needs its counterpart there.
    data.mfVoiceVolume = smfVoiceVolume;
    data.mfSoundVolume = smfSFXVolume;
    data.mfMusicVolume = smfBGMVolume;
    data.mfDisplayAdjustment = GetDisplayAdjustment();
    data.mbSubtitles = AsByte(smbSubtitles);
    data.mbCameraYAxisInverted = AsByte(smbCameraYAxisInverted);
    data.mbCameraXAxisInverted = AsByte(smbCameraXAxisInverted);
    data.mbMapRotating = AsByte(smbMapRotating);
    data.mbGyroEnabled = AsByte(smbGyroEnabled);
    // Only the first player's preset is stored.
    data.muiControlPreset = InputManager::smuiPlayerCurrentControlPreset[0];
    data.muiDifficulty = smuiGameplayDifficulty;
    return 1;
}

uint32_t GameManager::GetProgressionDataToSave(GameSaveData& data)
{
    // The choice is narrowed to one byte in the record, so values above 255 would not survive a
    // save.
    data.muiRescueChoice = static_cast<uint8_t>(smRescueChoice);
    data.muiCheckpointLevel = smuiCheckpointLevel;
    data.muiCheckpointSection = smuiCheckpointLevelSection;
    data.muiCheckpointIndex = smuiCheckpointIndex;
    data.muiDungeonInProgress = smuiDungeonInProgress;
    data.muiFlowType = smkFlowType;
    data.mTaskComplete = smTaskComplete;
    return 1;
}

void GameManager::SetLoadedData(const GameSaveData& saved)
{
    // Values from the file are brought into range before they are used.
    GameSaveData data = saved;
    data.Validate(InputManager::smuiPresetCount);
    // The start value matches no real state, so if the message goes unanswered the block below is
    // skipped.
    uint32_t state = GameStateManager::GAMESTATE_COUNT;
    gpAPILogic->SendMessage(GameStateManager::smhGameStateManagerHandle, nullptr, GameStateManager::kMsgGetState,
                            &state);
    // Volumes, subtitles and display adjustment are taken over only in this state. A load in any
    // other state keeps the current ones, while camera, controls and progress are restored every
    // time.
    if (state == GameStateManager::GAMESTATE_2) {
        smfVoiceVolume = data.mfVoiceVolume;
        smfSFXVolume = data.mfSoundVolume;
        smfBGMVolume = data.mfMusicVolume;
        // The handlers of these messages read the static volumes, so those have to be assigned
        // first.
        gpAPILogic->SendMessage(smhMyId, nullptr, kMsgApplyVoiceVolume, nullptr);
        gpAPILogic->SendMessage(smhMyId, nullptr, kMsgApplySFXVolume, nullptr);
        gpAPILogic->SendMessage(smhMyId, nullptr, kMsgApplyMusicVolume, nullptr);
        smbSubtitles = data.mbSubtitles != 0;
        // smbSubtitles keeps the saved choice even when the property hides the subtitles, so
        // saving again does not lose it.
        SetSubtitlesVisible(smbSubtitles && !PropertyFile::sGlobalFile.GetBool(kPropertyNoSubtitles, false));
        SetDisplayAdjustment(data.mfDisplayAdjustment);
    }
    smbCameraYAxisInverted = data.mbCameraYAxisInverted != 0;
    smbCameraXAxisInverted = data.mbCameraXAxisInverted != 0;
    smbGyroEnabled = data.mbGyroEnabled != 0;
    uint8_t preset[kLoadControlPresetSize] = {};
    // The preset travels in byte 4 of a 16-byte payload whose other bytes are zero.
    preset[kLoadControlPresetByte] = data.muiControlPreset;
    gpAPILogic->SendMessage(InputManager::smuiMyObjHandle, nullptr, InputManager::kMsgLoadControlPreset, preset);
    smuiCheckpointLevel = data.muiCheckpointLevel;
    smuiCheckpointLevelSection = data.muiCheckpointSection;
    smuiCheckpointIndex = data.muiCheckpointIndex;
    // Works on the three checkpoint values just assigned and may replace them, so it has to follow
    // them.
    CheckRestartSection();
    // An interior level the block does not list could never be finished.
    smuiDungeonInProgress =
        data.muiDungeonInProgress == kNoDungeon || LevelUtil::IsInteriorLevel(data.muiDungeonInProgress)
            ? data.muiDungeonInProgress
            : kNoDungeon;
    smRescueChoice = data.muiRescueChoice;
    smTaskComplete = data.mTaskComplete;
    smkFlowType = data.muiFlowType;
    // Going through SetDifficulty also updates the lowest difficulty used and tells the difficulty
    // group, which a plain assignment would not.
    SetDifficulty(data.muiDifficulty);
    smbMapRotating = data.mbMapRotating != 0;
}

void GameManager::ApplyVolume(uint32_t argOffset, float volume) const
{
    // The sound parameter's id comes from the construction arguments. When they are missing or too
    // short to hold it, the volume is not applied.
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(argOffset, sizeof(uint32_t)))
        return;
    const uint32_t parameter = args->ReadField<uint32_t>(argOffset, 0);
    // No object is named, so the value is set for the whole sound engine, and it changes without a
    // fade.
    gpAPIAudio2->SetRTPCValue(kNoGameObjHandle, nullptr, kGlobalRTPCKey, parameter, volume, kNoFade, AD_CURVE_LINEAR);
}

void GameManager::OnTransitionDone(bool post)
{
    // The end of a despawn: both level controls are told directly, then the hero's deactivation is
    // posted. Setting the status to INPLAY makes a further transition notice do nothing.
    if (smuiSpawnStatus == SPAWNSTATUS_DESPAWNED) {
        gpAPILogic->SendMessage(smhMainLevelControl, nullptr, kMsgLevelControlDespawned, nullptr);
        gpAPILogic->SendMessage(smhSectionLevelControl, nullptr, kMsgLevelControlDespawned, nullptr);
        uint8_t out = 0;
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgActivate, &out, sizeof(out),
                                ENGINE_STATE_CURRENT_PHASE);
        smuiSpawnStatus = SPAWNSTATUS_INPLAY;
        return;
    }
    if (smuiSpawnStatus != SPAWNSTATUS_DYING)
        return;
    // Both branches reach the same receivers, the section's level control and the death group, but
    // one queues the message and the other delivers it directly. The status stays DYING until a
    // respawn changes it.
    if (post) {
        gpAPILogic->PostMessage(smhSectionLevelControl, nullptr, kMsgDeathTransition, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        PostToGroup(kGroupDeathTransition, kMsgDeathTransition, nullptr, 0);
        return;
    }
    gpAPILogic->SendMessage(smhSectionLevelControl, nullptr, kMsgDeathTransition, nullptr);
    SendToGroup(kGroupDeathTransition, kMsgDeathTransition, nullptr);
}

uint32_t GameManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Timers other than the death timer belong to the base class.
        if (timer == nullptr || timer->id != kDeathTimerId)
            return BaseLogic::HandleMessage(id, data);
        DeathTransition();
        // The reply asks for the timer to be deleted, as the death delay runs only once.
        timer->reply = GOTimer::kReplyDelete;
        return 1;
    }
    case kMsgTransitionDone:
        OnTransitionDone(false);
        return 1;
    case kMsgTransitionScreenDone:
        OnTransitionDone(true);
        return 1;
    case kMsgPostRespawn:
        // Closes the phase opened in Respawn or FullRespawn; from here KillHero is accepted again
        // unless a restart is still flagged.
        LowerBusy(smuiBusyFlagRespawn);
        smuiSpawnStatus = SPAWNSTATUS_RESPAWNED;
        return 1;
    case kMsgReturnToFrontScreen:
        ReturnToFrontScreen(true);
        return 1;
    case kMsgQuitWithoutSaving:
        // Auto-save is turned off before the shared quit path starts, so the return to the front
        // screen runs with it already off.
        SaveGameManager::smbAutoSave = false;
        [[fallthrough]];
    case kMsgQuitToFrontScreen:
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgReturnToFrontScreen, nullptr);
        return 1;
    case kMsgLeavePause:
        // The pause is lifted first, then the same quiet return is made as for the other ways out.
        GameStateManager::RemovePauseFlag(suiPauseFlagHandle);
        ReturnToFrontScreen(true);
        return 1;
    case kMsgApplyVoiceVolume:
        ApplyVolume(kVoiceVolumeArg, smfVoiceVolume);
        return 1;
    case kMsgApplySFXVolume:
        ApplyVolume(kSFXVolumeArg, smfSFXVolume);
        return 1;
    case kMsgApplyMusicVolume:
        ApplyVolume(kMusicVolumeArg, smfBGMVolume);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t GameManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    // The three actions handled here keep their value at the same offset, so it is read once; an
    // action too short to hold it gives 0.
    const uint32_t value = context->mpAction->ReadField<uint32_t>(kActionValueOffset, 0);
    switch (context->mpAction->muiTypeId) {
    case kActionSetRescueChoice:
        smRescueChoice = value;
        return 1;
    case kActionSetFlowType:
        smkFlowType = value;
        return 1;
    case kActionSetTaskComplete:
        // Goes through the method rather than setting the bit here, so the range check and the
        // notice to the currency manager apply.
        SetTaskComplete(value);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
