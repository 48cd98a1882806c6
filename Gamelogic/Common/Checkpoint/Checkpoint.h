// A checkpoint placed by level data: registers itself with the checkpoint
// registry, runs the reaching when touched (restart point, action list,
// registry), keeps its reached state in the persistence arena, and after a
// respawn at it fires its respawn list (and, after a restart, its restart
// list first).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class Checkpoint : public BaseLogic {
public:
    // Fires the list after a restart.
    static constexpr uint32_t kMsgRestarted = 0x02410693;
    // Fires the list after each respawn at this checkpoint.
    static constexpr uint32_t kMsgRespawned = 0xDD7DB3C6;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    // Section ready during a restart.
    static constexpr uint32_t kMsgSectionReadyAfterRestart = 0xBFAA4D9F;
    static constexpr uint32_t kActionReach = 0x7B2D4196;
    static constexpr uint32_t kGroupPostRespawn = 0x8000;
    static constexpr uint32_t kGroupSectionReadyAfterRestart = 0x80000;
    // Argument offsets.
    static constexpr uint32_t kArgRestartList = 12;
    static constexpr uint32_t kArgReachedList = 16;
    static constexpr uint32_t kArgId = 20;
    static constexpr uint32_t kArgSection = 32;
    static constexpr uint32_t kArgRespawnValue = 36;
    static constexpr uint32_t kArgRespawnList = 48;
    // The persistence record: u32, all bits set once reached.
    static constexpr uint32_t kRecordSize = 4;
    static constexpr uint32_t kRecordReached = 0xFFFFFFFF;
    static constexpr uint32_t kRecordNotReached = 0;

    explicit Checkpoint(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void CheckPointReached();

    uint32_t GetId() const { return muiId; }
    bool IsReached() const { return mbReached != 0; }
    bool IsRestarted() const { return mbRestarted != 0; }

private:
    void FireList(uint32_t offset) const;
    void OnPostRespawn();
    void StoreReached() const;

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint32_t muiId = 0;
    uint32_t muiSection = 0;
    uint32_t muiRespawnValue = 0;
    uint8_t mbReached = 0;
    uint8_t mbRestarted = 0;
};

BaseObject* GLInstanciateCheckpoint(const BaseArgs* args, uint32_t* first, uint32_t* second);
