// Stand-in: the upgrade manager's question whether an upgrade level is
// bought and its save-record copies, until the upgrades land. Tests unlock
// levels by kind; kinds 1 to 3 (combat, web rush, web tech) are the saved
// ones, each with its blocked set.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

class UpgradeManagerStandIn {
public:
    static constexpr uint32_t kKindCount = 8;
    static constexpr uint32_t kLevelCount = 32;
    static constexpr uint32_t kFirstSavedKind = 1;
    static constexpr uint32_t kSavedKindCount = 3;

    static bool IsUnlocked(uint32_t kind, uint32_t level)
    {
        return kind < kKindCount && level < kLevelCount && (smuiUnlocked[kind] & (1u << level)) != 0;
    }
    static void Unlock(uint32_t kind, uint32_t level)
    {
        if (kind < kKindCount && level < kLevelCount)
            smuiUnlocked[kind] |= 1u << level;
    }
    static void Reset()
    {
        for (uint32_t& levels : smuiUnlocked)
            levels = 0;
        smuiBlocked[0] = UpgradeManagerSaveData::kNewCombatBlocked;
        smuiBlocked[1] = UpgradeManagerSaveData::kNewWebRushBlocked;
        smuiBlocked[2] = UpgradeManagerSaveData::kNewWebTechBlocked;
    }

    // The unlocked sets of the three saved kinds, then their blocked sets.
    static void GetDataToSave(UpgradeManagerSaveData& data)
    {
        for (uint32_t i = 0; i < kSavedKindCount; ++i) {
            data.muiSets[i] = smuiUnlocked[kFirstSavedKind + i];
            data.muiSets[kSavedKindCount + i] = smuiBlocked[i];
        }
    }
    static void SetLoadedData(const UpgradeManagerSaveData& data)
    {
        for (uint32_t i = 0; i < kSavedKindCount; ++i) {
            smuiUnlocked[kFirstSavedKind + i] = data.muiSets[i];
            smuiBlocked[i] = data.muiSets[kSavedKindCount + i];
        }
    }

    // A new game's blocked sets.
    static inline uint32_t smuiBlocked[kSavedKindCount] = {UpgradeManagerSaveData::kNewCombatBlocked,
                                                           UpgradeManagerSaveData::kNewWebRushBlocked,
                                                           UpgradeManagerSaveData::kNewWebTechBlocked};

private:
    static inline uint32_t smuiUnlocked[kKindCount] = {};
};
