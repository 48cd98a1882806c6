// What the triggers share: their argument records are read in place, action
// lists are fired through TriggerUtil, sub-record arrays are walked with the
// first element's size as the stride, and small state records are kept in
// the persistence arena under the object's name hash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"

struct ActionContext;

class TriggerHelper {
public:
    using ActionList = GLArgBlockArray<GLActionArgs>;
    using SubRecords = GLArgBlockArray<BaseArgs>;

    // The trigger's own object, as the engine API names it.
    static constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr unsigned int kDeactivate = 0;
    static constexpr unsigned int kActivate = GLAPIGameObj::kActivateOn;

    // Messages and groups the triggers share.
    static constexpr uint32_t kMsgActivate = GameManager::kMsgActivate;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgCheckpointReached = CheckpointUtil::kMsgCheckpointReached;
    static constexpr uint32_t kGroupCheckpoint = CheckpointUtil::kGroupCheckpointReached;
    // Posted to itself from PostInit: every object of the package has run it.
    static constexpr uint32_t kMsgAfterPostInit = 0x0FD4B3F6;
    static constexpr uint32_t kMsgPostRespawn = GameManager::kMsgPostRespawn;
    static constexpr uint32_t kGroupPostRespawn = GameManager::kGroupPostRespawn;
    static constexpr uint32_t kMsgRespawnPreparation = GameManager::kMsgRespawnPreparation;
    static constexpr uint32_t kGroupRespawnPreparation = GameManager::kGroupRespawnPreparation;
    static constexpr uint32_t kMsgLevelRespawn = GlobalLevelController::kMsgLevelRespawn;
    static constexpr uint32_t kGroupLevelRespawn = GlobalLevelController::kGroupLevelRespawn;
    // Size of the state record most triggers keep across checkpoints.
    static constexpr uint32_t kStateRecordSize = 4;

    // The action list at offset of a record; null when the record ends
    // before it.
    static const ActionList* ListAt(const BaseArgs* record, size_t offset);
    // The sub-record array at offset; null when the record ends before it.
    static const SubRecords* SubRecordsAt(const BaseArgs* record, size_t offset);
    // The number of sub-records that lie inside the record.
    static unsigned SubRecordCount(const BaseArgs* record, size_t offset);
    // Sub-record i, or null past the count.
    static const BaseArgs* SubRecord(const BaseArgs* record, size_t offset, unsigned i);

    // Fires the list at offset of the record that holds it (the trigger's
    // argument record, or a sub-record of it: outer is the whole record the
    // list must lie in). A null context fires as the trigger's own object.
    static void Fire(const BaseArgs* outer, const BaseArgs* holder, size_t offset, ActionContext* context = nullptr);
    static void Fire(const BaseArgs* record, size_t offset, ActionContext* context = nullptr)
    {
        Fire(record, record, offset, context);
    }

    // Fires the list of value 0 or value 1 with actor as the acting object;
    // any other value fires nothing.
    static void FireChoice(const BaseArgs* record, uint32_t value, size_t value0List, size_t value1List,
                           GameObjHandle actor);

    // The action id of an incoming action: the type id of its record; 0
    // without one.
    static uint32_t ActionId(const ActionContext* context);
    // An action's own u32 field at offset of its record, or fallback.
    static uint32_t ActionField(const ActionContext* context, size_t offset, uint32_t fallback);

    // The committed record of the trigger's object, when it holds at least
    // size bytes: a shorter one belongs to another object of the same name
    // or to another data version and counts as none.
    static const uint8_t* GetCommitted(uint32_t size);
    // The record of the trigger's object with the size, created when
    // needed; null when refused.
    static uint8_t* GetMemory(uint32_t size);

    static uint32_t ReadU32(const uint8_t* at);
    static void WriteU32(uint8_t* at, uint32_t value);
    static float ReadF32(const uint8_t* at);
    static void WriteF32(uint8_t* at, float value);

    // The game's shared generator: min + r (max - min) k, one step.
    static float RandRange(float min, float max);
};
