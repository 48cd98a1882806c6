// The registry of every checkpoint seen since start, with the current
// permanent checkpoint. Reaching a checkpoint records the restart point and
// the respawn transform, tells every checkpoint-aware object, shows the
// checkpoint notice, commits the progression data to the current save slot
// and asks for an automatic save. The registry goes into the save.
//
// Records loaded from a save whose checkpoint has not registered in this run
// are kept for the next save but marked unresolved: their stored handle
// belongs to an earlier run, so they are never messaged or queried until
// their checkpoint registers and brings its live handle.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class CheckpointUtil {
public:
    static constexpr uint32_t kMaxCheckpoints = CheckpointUtilSaveData::kCheckpointCount;
    // To a checkpoint object: run its reaching.
    static constexpr uint32_t kMsgReach = 0xD223C55E;
    // To group kGroupCheckpointReached, with the reached CheckpointRef.
    static constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690;
    static constexpr uint32_t kGroupCheckpointReached = 0x100000;
    // To a checkpoint object: writes its u32 level section into the payload.
    static constexpr uint32_t kMsgGetLevelSection = 0xB4332430;
    // A checkpoint in this section is never taken.
    static constexpr uint32_t kRefusedSection = 1;
    static constexpr uint32_t kHudName = 0x160F93BF;
    static constexpr uint32_t kHudElementCheckpoint = 7;
    static constexpr uint32_t kNoDungeon = CheckpointUtilSaveData::kDefaultDungeon;

    // Replaces the registered record of the same id, keeping its reached
    // flag, or appends the record; false when the registry is full.
    static bool RegisterCheckpoint(const CheckpointRef& checkpoint);
    // Runs the reaching of the registered record with that id; 0 when none.
    static uint32_t CheckpointReached(uint32_t id);
    // Marks the registered record with the checkpoint's id reached and asks
    // its object to run its reaching. Only in the single-threaded part of the
    // frame, outside constructors and initialisation, for a record with a
    // live object not reached yet: 1, else 0.
    static uint32_t CheckpointReached(const CheckpointRef* checkpoint);
    // The registered record with that id, null when none.
    static const CheckpointRef* GetCheckpointByIndex(uint32_t id);
    static const CheckpointRef* GetCurrentCheckpoint() { return smpCurrentPermanentCheckpoint; }
    // The current checkpoint's id, 0 when there is none.
    static uint32_t GetCurrentCheckpointIndex();
    static bool HasCheckpoint() { return smpCurrentPermanentCheckpoint != nullptr; }
    static void SetLastCheckpointDungeon(uint32_t level) { smLastCheckpointDungeon = level; }
    static void EnableHud(bool on) { smbHUDEnabled = on; }
    // Restart point section 1 checkpoint 0, no current checkpoint, every
    // record not reached, notice off, the notice's HUD object looked up.
    static void Reset();

    // Nothing without a current record; else the whole save record.
    static void GetDataToSave(CheckpointUtilSaveData& data, const CheckpointRef* current);
    static void SetLoadedData(const CheckpointUtilSaveData& data);

    // Registrations and loaded records refused because the registry was full.
    static uint32_t GetRefusedCount() { return smuiRefusedCount; }
    static bool IsUnresolved(const CheckpointRef* checkpoint);
    // Every static back to its start-up value: an empty registry.
    static void ResetAll();

    static StaticArray<CheckpointRef, kMaxCheckpoints> smvCheckpoints;
    static inline const CheckpointRef* smpCurrentPermanentCheckpoint = nullptr;
    static inline uint32_t smLastCheckpointDungeon = kNoDungeon;
    static inline bool smbHUDEnabled = false;
    static inline GameObjHandle smhHud = kNoGameObjHandle;

private:
    static uint32_t CheckpointReached_Internal(CheckpointRef& checkpoint);
    // The registered record with that id, null when none.
    static CheckpointRef* Find(uint32_t id);
    static uint32_t IndexOf(const CheckpointRef* checkpoint);
    // The record object's level section; kRefusedSection for a record
    // whose object is not known in this run.
    static uint32_t AskLevelSection(const CheckpointRef& checkpoint);
    // Appends a record; false (and counted) when the registry is full.
    static bool Append(const CheckpointRef& checkpoint, bool unresolved);

    // Per registry entry: loaded from a save, its checkpoint not registered
    // yet in this run.
    static inline bool smabUnresolved[kMaxCheckpoints] = {};
    static inline uint32_t smuiRefusedCount = 0;
};
