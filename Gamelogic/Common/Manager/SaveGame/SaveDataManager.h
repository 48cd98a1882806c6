// Connects the live game state with the current slot of the save image:
// commits the managers' state into the slot (the persistent data at every
// save, the progression data as well at a checkpoint), restores every owner
// from the slot after a load or a new game, and resets the slot for a new
// game. Owners that are logic objects (the hero, the vigilante control, the
// file and photo managers) get a pointer to their record by message, sent
// directly; static owners are called. Committing only writes the image in
// memory. Values read from a file are brought into range where they are
// restored into live state; the slot keeps its bytes as read.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

class SaveDataManager {
public:
    // Payload: a pointer to the owner's record in the current slot.
    static constexpr uint32_t kMsgGetDataToSave = 0xCD8E0157;
    static constexpr uint32_t kMsgSetLoadedData = 0x43896F07;

    static void RegisterVigilanteControl(GameObjHandle handle) { smhVigilanteControl = handle; }
    static void RegisterFileManager(GameObjHandle handle) { smhFileManager = handle; }
    static void RegisterPhotoManager(GameObjHandle handle) { smhPhotoManager = handle; }
    static void UnregisterVigilanteControl() { smhVigilanteControl = kNoGameObjHandle; }
    static void UnregisterFileManager() { smhFileManager = kNoGameObjHandle; }
    static void UnregisterPhotoManager() { smhPhotoManager = kNoGameObjHandle; }

    // Records of the current slot; null when the current slot is not one
    // of the three.
    static VigilanteSaveData* GetVigilanteSaveData();
    static PlayerDataSaveData* GetPlayerDataSaveData();
    static FileManagerSaveData* GetFileManagerSaveData();
    static PhotoManagerSaveData* GetPhotoManagerSaveData();
    static VantorPhotoSaveData* GetVantorPhotoSaveData();
    static UnlockablesManagerSaveData* GetUnlockablesManagerSaveData();
    static PettyCrimeManagerMidSaveData* GetPettyCrimeManagerMidSaveData();
    static PhotoChallengeSaveData* GetPhotoChallengeManagerSaveData();

    // Options, upgrades, unlockables, progression points, the owners'
    // records; the slot then holds a game.
    static void CommitPersitentData();
    // The guard word, the persistent data, the story progress, the
    // persistence arena, checkpoints, streaming, the level controller and
    // the power state.
    static void CommitProgressionData(const CheckpointRef* checkpoint);
    static void LoadCommittedSaveData() { LoadCommittedSaveData_Safe(); }
    static void LoadCommittedSaveData_Safe();
    // The slot's records back to the values of a new slot, options and
    // suit only when full; the slot header stays.
    static void Clear(bool full);

    // Level and type are kept as their low bytes. A full table is left
    // unchanged.
    static void SetCollectiblePickedUp(uint32_t id, uint32_t level, uint32_t type);
    static bool WasCollectiblePickedUp(uint32_t id);
    static uint32_t GetCollectiblePickedUpCount(uint32_t level, uint32_t type);

    static void ResetAll();

    static inline GameObjHandle smhVigilanteControl = kNoGameObjHandle;
    static inline GameObjHandle smhFileManager = kNoGameObjHandle;
    static inline GameObjHandle smhPhotoManager = kNoGameObjHandle;

private:
    // Sends id with each registered owner's record of the slot.
    static void SendToOwners(AllGameSaveData& slot, uint32_t id);
    static void LoadPlayerData(AllGameSaveData& slot);
};
