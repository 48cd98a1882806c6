// The hero upgrades of the three kinds (combat, web rush, web tech): which
// are unlocked and which are blocked (not offered yet). The sets live in
// statics that the save data manager copies to and from the current slot;
// the manager object changes them on messages and actions from the screens
// and the level, and tells the object its argument names when an upgrade
// stops being blocked.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

struct BaseArgs;

class UpgradeManager : public BaseLogic {
public:
    enum UpgradeType_e : uint32_t { UPGRADE_COMBAT = 1, UPGRADE_WEBRUSH = 2, UPGRADE_WEBTECH = 3 };

    struct UpgradeData {
        uint32_t muiType;
        uint32_t muiNumber;
    };

    // Messages, UpgradeData where a type and number are needed.
    static constexpr uint32_t kMsgUnlock = 0xF7C7C50C;
    static constexpr uint32_t kMsgLock = 0x5EC3D2EE;
    static constexpr uint32_t kMsgUnlockAll = 0x4E135CDE;
    static constexpr uint32_t kMsgLockAll = 0xE06ABED0;
    static constexpr uint32_t kMsgBlock = 0x92C98C02;
    static constexpr uint32_t kMsgBlockAll = 0x72DC25FB;
    static constexpr uint32_t kMsgUnblockAll = 0x95CA711E;
    static constexpr uint32_t kMsgUnblock = 0xDC640B41;
    // Actions, the upgrade number after the action's header.
    static constexpr uint32_t kActionBlockCombat = 0xAD667C44;
    static constexpr uint32_t kActionBlockWebRush = 0x28865180;
    static constexpr uint32_t kActionBlockWebTech = 0x4B5D585A;
    static constexpr uint32_t kActionUnblockCombat = 0xE2690916;
    static constexpr uint32_t kActionUnblockWebRush = 0xADAC6E2D;
    static constexpr uint32_t kActionUnblockWebTech = 0xCE7767F7;
    static constexpr uint32_t kActionValueOffset = 12;
    // Notice of an upgrade no longer blocked: {u32 kind}.
    static constexpr uint32_t kMsgUpgradeAvailable = 0x644136B4;
    static constexpr uint32_t kNoticeCombatOrWebRush = 22;
    static constexpr uint32_t kNoticeWebTech = 23;
    // The argument naming the object told of unblocked upgrades.
    static constexpr uint32_t kArgNotifiedOffset = 12;
    static constexpr uint32_t kUpgradeCount = 32;
    static constexpr uint32_t kTypeCount = 3;

    explicit UpgradeManager(const BaseArgs* args);
    ~UpgradeManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static bool IsUnlocked(uint32_t type, uint32_t n);
    static bool IsWebRushUpgradeUnlocked(uint32_t n) { return IsUnlocked(UPGRADE_WEBRUSH, n); }
    static bool IsWebTechUpgradeUnlocked(uint32_t n) { return IsUnlocked(UPGRADE_WEBTECH, n); }
    // The upgrade's blocked bit is clear; false for an unknown type or an
    // upgrade past the set.
    static bool IsUnblocked(uint32_t type, uint32_t n);
    // Asks the manager to unlock it.
    static void UnlockUpgrade(uint32_t type, uint32_t n);
    void ApplyUnblockUpgrade(const UpgradeData& data);

    static void GetDataToSave(UpgradeManagerSaveData& data);
    static void SetLoadedData(const UpgradeManagerSaveData& data);

    static inline uint32_t smuiCombatUpgradesUnlocked = 0;
    static inline uint32_t smuiWebRushUpgradesUnlocked = 0;
    static inline uint32_t smuiWebTechUpgradesUnlocked = 0;
    static inline uint32_t smuiCombatUpgradesBlocked = UpgradeManagerSaveData::kNewCombatBlocked;
    static inline uint32_t smuiWebRushUpgradesBlocked = UpgradeManagerSaveData::kNewWebRushBlocked;
    static inline uint32_t smuiWebTechUpgradesBlocked = UpgradeManagerSaveData::kNewWebTechBlocked;
    static inline GameObjHandle smhUpgradeManager = kNoGameObjHandle;

private:
    // The type's set; null for an unknown type.
    static uint32_t* UnlockedSet(uint32_t type);
    static uint32_t* BlockedSet(uint32_t type);
    // Bit n, 0 when n is past the set.
    static uint32_t Mask(uint32_t n) { return n < kUpgradeCount ? 1u << n : 0u; }
    static void SetAll(uint32_t* (*set)(uint32_t), uint32_t value);

    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateUpgradeManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
