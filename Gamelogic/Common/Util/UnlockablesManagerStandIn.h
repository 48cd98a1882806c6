// Stand-in: the unlockables manager's unlocked and viewed sets and their
// save-record copies, until the unlockables land.
#pragma once

#include <cstdint>
#include <cstring>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

// Keeps two byte tables, with one row of kSetBytes per type, and copies them whole to and from the
// save record. The tables take their dimensions from the record's own constants, which keeps both
// sides of each copy in step.
class UnlockablesManagerStandIn {
public:
    static constexpr uint32_t kTypeCount = UnlockablesManagerSaveData::kTypeCount;
    static constexpr uint32_t kSetBytes = UnlockablesManagerSaveData::kSetBytes;

    static void GetDataToSave(UnlockablesManagerSaveData& data)
    {
        std::memcpy(data.maUnlocked, smaUnlocked, sizeof(smaUnlocked));
        std::memcpy(data.maViewed, smaViewed, sizeof(smaViewed));
    }
    static void SetLoadedData(const UnlockablesManagerSaveData& data)
    {
        std::memcpy(smaUnlocked, data.maUnlocked, sizeof(smaUnlocked));
        std::memcpy(smaViewed, data.maViewed, sizeof(smaViewed));
    }
    // Goes through the load path with a freshly built record, so both tables are overwritten
    // completely.
    static void Reset() { SetLoadedData(UnlockablesManagerSaveData{}); }

    static inline uint8_t smaUnlocked[kTypeCount][kSetBytes] = {};
    static inline uint8_t smaViewed[kTypeCount][kSetBytes] = {};
};
