// Runs a behaviour tree for its owner: evaluates it at the update interval
// (or when forced) and hands the owner, by messages, the behaviours the
// nodes on the running path stand for, parents first. The tree never runs
// a module itself.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/BT/BTEnums.h"
#include "Gamelogic/BaseGameplay/BT/UpdateBehaviorMsgData.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BaseModule;
class BTBaseNode;
struct BehaviorTreeModuleUpdateInfo;

class BehaviorTreeModule {
public:
    // To the owner: switch to the payload's behaviour (UpdateBehaviorMsgData).
    static constexpr uint32_t kMsgUpdateBehavior = 0xE37A2209;
    // To the owner: a forced change to an event's module (UpdateBehaviorMsgData).
    static constexpr uint32_t kMsgBehaviorEvent = 0xA2E86BB6;
    // To the owner: drop the current behaviour; the payload is the tree module.
    static constexpr uint32_t kMsgDropBehavior = 0x282312C0;

    static constexpr uint8_t kFlagForce = 0x1;
    static constexpr uint8_t kFlagActive = 0x2;
    static constexpr uint8_t kFlagCompleted = 0x4;
    // Behaviour-carrying nodes set up at once; more are refused.
    static constexpr uint32_t kQueueCapacity = 2;

    BehaviorTreeModule() = default;
    virtual ~BehaviorTreeModule();
    BehaviorTreeModule(const BehaviorTreeModule&) = delete;
    BehaviorTreeModule& operator=(const BehaviorTreeModule&) = delete;

    // The root, and as owner the object whose logic is running.
    void SetBehaviorTree(BTBaseNode& root);
    void InitNodes(BehaviorTreeModuleUpdateInfo& info);
    void Reset(BehaviorTreeModuleUpdateInfo* info);
    void Update(float dt, BehaviorTreeModuleUpdateInfo* info);
    // One evaluation without messages: a running tree hands out the module
    // of the deepest queued behaviour; otherwise out stays as it was.
    void EvaluateTree(BehaviorTreeModuleUpdateInfo* info, BaseModule*& out);
    AIBehaviorStatus_e RunTree(BehaviorTreeModuleUpdateInfo* info);
    void Activate(bool active);
    void ForceNextUpdate() { muiFlags |= kFlagForce; }
    void SetBehaviorCompleted(bool completed);
    bool IsBehaviorCompleted() const { return (muiFlags & kFlagCompleted) != 0; }
    // Stops evaluating and hands the owner the module as an event.
    void ThrowEvent(BaseModule& module);
    // Queues a behaviour; a third at once is refused.
    void SetStateUpdateData(const UpdateBehaviorMsgData& data);
    // Drops the first queued entry of the record's node, keeping the order.
    void ResetStateUpdateData(const UpdateBehaviorMsgData& data);

    void SetUpdateInterval(float interval) { mfUpdateInterval = interval; }
    void SetAccumulatedTime(float time) { mfAccumulatedTime = time; }
    GameObjHandle GetOwner() const { return mhOwner; }
    BTBaseNode* GetRoot() const { return mpRoot; }
    bool IsActive() const { return (muiFlags & kFlagActive) != 0; }
    uint32_t GetQueuedCount() const { return mQueue.GetCount(); }
    const UpdateBehaviorMsgData& GetQueued(uint32_t index) const { return mQueue[index]; }

private:
    GameObjHandle mhOwner = kNoGameObjHandle;
    BTBaseNode* mpRoot = nullptr;
    float mfUpdateInterval = 0.0f;
    float mfAccumulatedTime = 0.0f;
    StaticArray<UpdateBehaviorMsgData, kQueueCapacity> mQueue;
    uint8_t muiFlags = kFlagActive;
};
