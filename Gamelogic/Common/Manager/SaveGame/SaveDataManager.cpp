/*
 * Game state moves here between the live managers and the current slot of SaveGameManager's image.
 * The commit functions pull from the managers into the slot, and LoadCommittedSaveData_Safe pushes
 * the slot back out, by static calls for some owners and by messages to handles for others.
 * Everything depends on smuiCurrentSaveSlot: with an index outside the slots the functions return
 * without effect, or with null, false or 0. Collectibles have no commit step, since they are
 * written straight into the slot.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"

#include <cstring>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SuitTable.h"

namespace {

constexpr uint32_t kLowByte = 0xFF;

// The whole slot is needed where muiState is set, because GetCurSlotData gives only the records
// inside it.
SaveGameSlot* CurrentSlot()
{
    if (SaveGameManager::smuiCurrentSaveSlot >= SaveGameData::kSlotCount)
        return nullptr;
    return &SaveGameManager::smSaveGameData.mSlots[SaveGameManager::smuiCurrentSaveSlot];
}

// The record of the current slot that member names, null without one.
template <class Record>
Record* SlotRecord(Record AllGameSaveData::*member)
{
    AllGameSaveData* slot = SaveGameManager::GetCurSlotData();
    // The null test has to come before the member is applied, since the address of a member of a
    // null slot would not itself be null.
    return slot != nullptr ? &(slot->*member) : nullptr;
}

void Send(GameObjHandle owner, uint32_t id, void* record)
{
    // An owner that is not registered is skipped. On a commit its record in the slot then keeps
    // the contents it had.
    if (owner != kNoGameObjHandle)
        gpAPILogic->SendMessage(owner, nullptr, id, record);
}

void SendPersistence(uint32_t id, PersistanceSaveData& block)
{
    // The request lives on the stack for this call only, so the receiver must not keep a pointer
    // to it. The block it points to belongs to the slot.
    PersistanceManager::CommittedBlock_MsgData request{&block};
    Send(PersistanceManager::smhMyHandle, id, &request);
}

} // namespace

VigilanteSaveData* SaveDataManager::GetVigilanteSaveData()
{
    return SlotRecord(&AllGameSaveData::mVigilanteSaveData);
}

PlayerDataSaveData* SaveDataManager::GetPlayerDataSaveData()
{
    return SlotRecord(&AllGameSaveData::mPlayerDataSaveData);
}

FileManagerSaveData* SaveDataManager::GetFileManagerSaveData()
{
    return SlotRecord(&AllGameSaveData::mFileManagerSaveData);
}

PhotoManagerSaveData* SaveDataManager::GetPhotoManagerSaveData()
{
    return SlotRecord(&AllGameSaveData::mPhotoManagerSaveData);
}

VantorPhotoSaveData* SaveDataManager::GetVantorPhotoSaveData()
{
    return SlotRecord(&AllGameSaveData::mVantorPhotoSaveData);
}

UnlockablesManagerSaveData* SaveDataManager::GetUnlockablesManagerSaveData()
{
    return SlotRecord(&AllGameSaveData::mUnlockablesManagerSaveData);
}

PettyCrimeManagerMidSaveData* SaveDataManager::GetPettyCrimeManagerMidSaveData()
{
    return SlotRecord(&AllGameSaveData::mPettyCrimeManagerMidSaveData);
}

PhotoChallengeSaveData* SaveDataManager::GetPhotoChallengeManagerSaveData()
{
    return SlotRecord(&AllGameSaveData::mPhotoChallengeSaveData);
}

// The same four records serve both directions: id tells the owner whether to fill its record or to
// read from it.
void SaveDataManager::SendToOwners(AllGameSaveData& slot, uint32_t id)
{
    Send(PlayerData::smPlayerInfo.mhHero, id, &slot.mVantorPhotoSaveData);
    Send(smhVigilanteControl, id, &slot.mVigilanteSaveData);
    Send(smhFileManager, id, &slot.mFileManagerSaveData);
    Send(smhPhotoManager, id, &slot.mPhotoManagerSaveData);
}

// Power state is not copied here. It belongs to the progression data, so a commit without a
// checkpoint leaves the slot's earlier value in place.
void SaveDataManager::CommitPersitentData()
{
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    AllGameSaveData& data = slot->mData;
    GameManager::GetPersistentDataToSave(data.mGameSaveData);
    UpgradeManager::GetDataToSave(data.mUpgradeManagerSaveData);
    UnlockablesManager::GetDataToSave(data.mUnlockablesManagerSaveData);
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    PlayerDataSaveData& saved = data.mPlayerDataSaveData;
    saved.muiTechPoints = player.muiTechPoints;
    saved.muiExperience = player.muiExperiencePoints;
    saved.muiExperienceLevel = player.muiExperienceLevel;
    saved.muiSuitId = player.muiSuitValue;
    SendToOwners(data, kMsgGetDataToSave);
    // HoldsGame() is true for the slot from here on, even if it was empty before this commit.
    slot->muiState = SaveGameSlot::kStateGame;
}

// Builds on CommitPersitentData and adds what belongs to a checkpoint. mGameSaveData is filled in
// two parts, the persistent one by that call and the progression one after it.
void SaveDataManager::CommitProgressionData(const CheckpointRef* checkpoint)
{
    AllGameSaveData* data = SaveGameManager::GetCurSlotData();
    if (data == nullptr)
        return;
    data->muiGuard = AllGameSaveData::kGuardWord;
    CommitPersitentData();
    GameManager::GetProgressionDataToSave(data->mGameSaveData);
    SendPersistence(PersistanceManager::kMsgCommitMemory, data->mPersistanceSaveData);
    CheckpointUtil::GetDataToSave(data->mCheckpointUtilSaveData, checkpoint);
    LevelStreamingManager::GetDataToSave(data->mLevelStreamingManagerSaveData);
    GlobalLevelController::GetDataToSave(&data->mGlobalLevelControllerSaveData);
    data->mPlayerDataSaveData.muiPowerState = PlayerData::smPlayerInfo.muiPowerState;
}

// The slot's state byte is not consulted, so an empty slot is restored like any other. A new game
// relies on this: Clear writes the starting values and this call hands them to the live managers.
void SaveDataManager::LoadCommittedSaveData_Safe()
{
    AllGameSaveData* data = SaveGameManager::GetCurSlotData();
    if (data == nullptr)
        return;
    GameManager::SetLoadedData(data->mGameSaveData);
    SendPersistence(PersistanceManager::kMsgLoadCommittedMemory, data->mPersistanceSaveData);
    UpgradeManager::SetLoadedData(data->mUpgradeManagerSaveData);
    CheckpointUtil::SetLoadedData(data->mCheckpointUtilSaveData);
    LevelStreamingManager::SetLoadedData(data->mLevelStreamingManagerSaveData);
    GlobalLevelController::SetLoadedData(&data->mGlobalLevelControllerSaveData);
    LoadPlayerData(*data);
    UnlockablesManager::SetLoadedData(data->mUnlockablesManagerSaveData);
    SendToOwners(*data, kMsgSetLoadedData);
}

void SaveDataManager::LoadPlayerData(AllGameSaveData& slot)
{
    // The slot keeps its bytes; only the live copy is brought into range.
    PlayerDataSaveData saved = slot.mPlayerDataSaveData;
    // Validation works on the copy and must come before the assignments below, which take its
    // values into live state unchecked.
    saved.Validate();
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    player.muiPowerState = saved.muiPowerState;
    player.muiSuitValue = saved.muiSuitId;
    // The suit's resource hash is not saved. It is looked up again from the stored id, so the live
    // id and hash belong together.
    player.muiSuitHash = SuitTable::FindResource(saved.muiSuitId);
    player.muiTechPoints = saved.muiTechPoints;
    player.muiExperiencePoints = saved.muiExperience;
    player.muiExperienceLevel = saved.muiExperienceLevel;
    slot.mPlayerDataSaveData.muiTechPoints = player.muiTechPoints;
    slot.mPlayerDataSaveData.muiExperience = player.muiExperiencePoints;
    slot.mPlayerDataSaveData.muiExperienceLevel = player.muiExperienceLevel;
}

// The slot's guard word is not touched, nor are its state, date and play time, which lie outside
// these records. Only the slot changes: the live managers keep their old state until
// LoadCommittedSaveData runs.
void SaveDataManager::Clear(bool full)
{
    AllGameSaveData* data = SaveGameManager::GetCurSlotData();
    if (data == nullptr)
        return;
    data->mVantorPhotoSaveData = VantorPhotoSaveData{};
    // Count and arena are cleared together. The persistence loader stops at a header of size 0, so
    // a zeroed arena loads as no records.
    data->mPersistanceSaveData.muiRecordCount = 0;
    std::memset(data->mPersistanceSaveData.maArena, 0, sizeof(data->mPersistanceSaveData.maArena));
    data->mPhotoChallengeSaveData = PhotoChallengeSaveData{};
    data->mCollectibleSaveData = CollectibleSaveData{};
    data->mGameSaveData.Reset(full);
    data->mUpgradeManagerSaveData = UpgradeManagerSaveData{};
    data->mCheckpointUtilSaveData = CheckpointUtilSaveData{};
    data->mLevelStreamingManagerSaveData = LevelStreamingManagerSaveData{};
    data->mGlobalLevelControllerSaveData = GlobalLevelControllerSaveData{};
    data->mUnlockablesManagerSaveData = UnlockablesManagerSaveData{};
    // The suit has to be read before the next line resets the whole player record. It is put back
    // only when full is false.
    const uint32_t suit = data->mPlayerDataSaveData.muiSuitId;
    data->mPlayerDataSaveData = PlayerDataSaveData{};
    if (!full)
        data->mPlayerDataSaveData.muiSuitId = suit;
    data->mVigilanteSaveData.Reset();
    data->mFileManagerSaveData = FileManagerSaveData{};
    data->mPhotoManagerSaveData.muiCount = 0;
    // A new game starts with every petty crime to do again.
    data->mPettyCrimeManagerMidSaveData = PettyCrimeManagerMidSaveData{};
}

// Stores one entry per id: a repeated pickup finds its old entry and only refreshes level and
// type.
void SaveDataManager::SetCollectiblePickedUp(uint32_t id, uint32_t level, uint32_t type)
{
    CollectibleSaveData* table = SlotRecord(&AllGameSaveData::mCollectibleSaveData);
    if (table == nullptr)
        return;
    CollectibleSaveData::Entry* target = nullptr;
    // The search goes on after a free entry is found, because the id may sit further along. With a
    // free entry at 0 and the id at 5, target is first entry 0 and then becomes entry 5; stopping
    // early would store the id twice.
    for (CollectibleSaveData::Entry& entry : table->mEntries) {
        if (entry.muiNameHash == id) {
            target = &entry;
            break;
        }
        // The null test keeps the first free entry as the candidate.
        if (target == nullptr && entry.muiNameHash == CollectibleSaveData::kFreeEntry)
            target = &entry;
    }
    if (target == nullptr)
        return;
    target->muiNameHash = id;
    target->muiLevel = static_cast<uint8_t>(level & kLowByte);
    target->muiType = static_cast<uint8_t>(type & kLowByte);
}

bool SaveDataManager::WasCollectiblePickedUp(uint32_t id)
{
    const CollectibleSaveData* table = SlotRecord(&AllGameSaveData::mCollectibleSaveData);
    if (table == nullptr)
        return false;
    for (const CollectibleSaveData::Entry& entry : table->mEntries)
        if (entry.muiNameHash == id)
            return true;
    return false;
}

uint32_t SaveDataManager::GetCollectiblePickedUpCount(uint32_t level, uint32_t type)
{
    const CollectibleSaveData* table = SlotRecord(&AllGameSaveData::mCollectibleSaveData);
    if (table == nullptr)
        return 0;
    uint32_t count = 0;
    // Each comparison adds 0 or 1. Free entries are excluded by name because their level and type
    // bytes could match too. The arguments are cut to their low byte as they were when stored, so
    // level 258 matches entries kept as 2.
    for (const CollectibleSaveData::Entry& entry : table->mEntries)
        count += entry.muiNameHash != CollectibleSaveData::kFreeEntry && entry.muiLevel == (level & kLowByte) &&
                 entry.muiType == (type & kLowByte);
    return count;
}

// Forgets the three registered handles, so SendToOwners skips these owners until they register
// again. The hero's handle and the slot's records are not affected.
void SaveDataManager::ResetAll()
{
    smhVigilanteControl = kNoGameObjHandle;
    smhFileManager = kNoGameObjHandle;
    smhPhotoManager = kNoGameObjHandle;
}
