// The game's save image and the helpers that read and fill its current
// slot. The image is written to and read from the save file as a whole;
// the owners of saved state reach their records through the current slot.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"

class SaveGameManager {
public:
    static constexpr char kSaveFileName[] = "KVR300_Save.wsv";

    static SaveGameData* GetSaveGameData() { return &smSaveGameData; }
    // The records of the current slot; null when the current slot is not
    // one of the three.
    static AllGameSaveData* GetCurSlotData();
    // Copies data into the current slot and marks it as holding a game;
    // nothing when the current slot is not one of the three.
    static void SetCurSlotData(const AllGameSaveData& data);
    static uint8_t* GetStreetPassActivation() { return &smSaveGameData.mbStreetPassActivation; }
    // Before a save: the header, and the date and play time of the
    // current slot.
    static void UpdateSaveDataForCurrentSlot();
    // Marks the three slots empty; nothing else changes.
    static void ClearSaveGame();
    // Copies the three slots of a loaded image; the header and the pass-by
    // flag keep their values.
    static void SetSaveData(const SaveGameData* data);

    // Saving is wanted and not switched off by a cheat.
    static bool IsAutoSave() { return smbAutoSave && !smbSaveDisabledByCheat; }

    static SaveGameData smSaveGameData;
    static inline uint32_t smuiCurrentSaveSlot = 0;
    // Turned on by the start screen, off by every failure and cancel.
    static inline bool smbAutoSave = false;
    static inline bool smbSaveDisabledByCheat = false;
};
