// Makes a composite object's human walk a patrol graph: runs a human patrol
// in its layer on the object's pathfinding block, starts and stops it by
// action and keeps the object's position across checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

class CompositeObject;

namespace ParamDescBlocks {

struct CompositeObjectHumanPatrolArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xECE45C70;
    // Bone CRC, idle and walk anims (type 23), patrol graph CRC (type 264),
    // anim tree word, idle and walk of the second layer, start at registration.
    static constexpr size_t kBone = 12;
    static constexpr size_t kIdleAnim = 16;
    static constexpr size_t kWalkAnim = 20;
    static constexpr size_t kGraph = 24;
    static constexpr size_t kAnimTree = 28;
    static constexpr size_t kIdleSecondAnim = 32;
    static constexpr size_t kWalkSecondAnim = 36;
    static constexpr size_t kStart = 40;
};

} // namespace ParamDescBlocks

class CompositeObjectPatrol : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectHumanPatrolArgs;

    static constexpr uint32_t kActionStart = 0xA9A5A55D;
    static constexpr uint32_t kActionStop = 0xC575B6A1;
    // Anim tree word when the arguments give none.
    static constexpr uint32_t kDefaultAnimTree = 0x5E26D394;
    // The saved position.
    static constexpr uint32_t kSavedBytes = 12;
    static constexpr uint32_t kPatrolLayer = 0;

    explicit CompositeObjectPatrol(const Args* args);
    // Empties the patrol's lists before the base destructors run.
    ~CompositeObjectPatrol() override;

    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    HumanPatrol& GetPatrol() { return mPatrol; }
    bool GetStartFlag() const { return mbStart; }

private:
    CompositeObject* Owner() const;
    uint32_t Restore(uint8_t*& cursor);
    uint32_t Save(uint8_t*& cursor);

    HumanPatrol mPatrol;
    bool mbStart = false;
};

uint32_t CompositeObjectPatrolCreate(uint8_t* buffer, const BaseArgs* args);
