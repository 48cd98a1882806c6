// The counter: while the hero attacks this enemy and the combat tree picks
// this module, the hero's blow turns into one of the enemy's counter moves.
// The start arms the counter (and has the melee attack prepare its strike
// back); the hero's combat then asks for the counter move, and the combat
// synchronisation for the records that finish it.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class BaseEnemy;

class CounterAttack : public AttackModule {
public:
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoCounter = 0xFFFFFFFFu;
    // Leaf block fields.
    static constexpr uint32_t kLeafCounterListId = 0x10;
    static constexpr uint32_t kLeafNoCounterStrike = 0x14;
    // The counter list and its entries.
    static constexpr uint32_t kListEntries = 0x0C;
    static constexpr uint32_t kEntryStartRecord = 0x0C;
    static constexpr uint32_t kEntryCompletionRecord = 0x10;
    static constexpr uint32_t kEntryMinSize = 0x14;
    // The completion record: the three animation names of the counter's
    // synchronised phases.
    static constexpr uint32_t kCompletionRecordSize = 12;

    static constexpr uint32_t kMsgStart = 0x2F1A8D41;
    static constexpr uint32_t kMsgChoose = 0x9BFB91BC;   // const void* out
    static constexpr uint32_t kMsgComplete = 0x6B2E0DE5; // const void* out
    // To the target: the enemy's handle.
    static constexpr uint32_t kMsgForceBlockedAttack = 0x4ACAF42A;
    // To the enemy: the melee attack prepares its strike back.
    static constexpr uint32_t kMsgCounterStrike = 0x017F5E0A;

    explicit CounterAttack(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData&) override {}
    void Deactivate(LogicModuleDisabled_MsgData&) override {}
    void InitData(const BaseArgs* args) override;

    bool IsArmed() const { return mbArmed; }
    uint32_t GetChosenCounter() const { return muiChosenCounter; }

private:
    uint32_t Start();
    uint32_t Choose(const void** out);
    uint32_t Complete(const void** out);
    const BaseArgs* Entry(uint32_t index) const;
    // The record the entry's reference at field names; null when it does
    // not lie inside the counter list.
    const void* EntryRecord(uint32_t index, uint32_t field, uint32_t size) const;

    uint32_t muiChosenCounter = kNoCounter;
    bool mbArmed = false;
    const BaseArgs* mpCounterList = nullptr;
    const BaseArgs* mpLeaf = nullptr;
};
