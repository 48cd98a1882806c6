// A behaviour-tree node: children in a singly linked list (first child,
// next sibling) whose order is the priority and sequence order, and
// optionally a behaviour it stands for (an owner's module or state), which
// the tree queues for the owner while the node is set up.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTEnums.h"

class BaseModule;
class BehaviorTreeModule;
struct BaseBehaviorNodeUpdateInfo;

class BTBaseNode {
public:
    static constexpr uint16_t kNoStateId = 0xFFFF;

    BTBaseNode() = default;
    BTBaseNode(BaseModule* module, unsigned int value);
    // Nodes are never destroyed one by one: code-built ones are members of
    // their owner, data-built trees one raw block.
    virtual ~BTBaseNode() = default;
    BTBaseNode(const BTBaseNode&) = delete;
    BTBaseNode& operator=(const BTBaseNode&) = delete;

    // The children first, then the tree module is recorded.
    virtual void InitNode(BaseBehaviorNodeUpdateInfo& info);
    // Appends to the child list.
    virtual void AddChild(BTBaseNode& node);
    // Tears the node down when set up, then resets the children.
    virtual void Reset(BaseBehaviorNodeUpdateInfo* info);
    // Queues the behaviour the node stands for; marks it set up.
    virtual void Setup(BaseBehaviorNodeUpdateInfo* info);
    virtual AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info);
    // Tears the first child down (composites with more override this),
    // unqueues the behaviour, clears the set-up mark.
    virtual void Teardown(BaseBehaviorNodeUpdateInfo* info);

    bool IsSetup() const { return mbSetup; }
    bool CarriesBehavior() const { return mpModule != nullptr || muiStateId != kNoStateId; }
    BTBaseNode* GetFirstChild() const { return mpFirstChild; }
    BTBaseNode* GetNextSibling() const { return mpNextSibling; }
    BehaviorTreeModule* GetTreeModule() const { return mpTreeModule; }
    BaseModule* GetModule() const { return mpModule; }
    uint16_t GetStateId() const { return muiStateId; }
    void SetStateId(uint16_t state) { muiStateId = state; }
    // Binds the behaviour a leaf found late (an enemy's attack module).
    void SetModule(BaseModule* module) { mpModule = module; }

protected:
    // Sets the child up when idle, then runs it.
    static AIBehaviorStatus_e RunChild(BTBaseNode& child, float dt, BaseBehaviorNodeUpdateInfo* info);
    // A passed guard: success without a child, else the first child's run.
    AIBehaviorStatus_e RunGuarded(float dt, BaseBehaviorNodeUpdateInfo* info);
    static bool IsDone(AIBehaviorStatus_e result)
    {
        return result == AIBEHAVIORSTATUS_SUCCESS || result == AIBEHAVIORSTATUS_FAILURE;
    }

private:
    BTBaseNode* mpFirstChild = nullptr;
    BTBaseNode* mpNextSibling = nullptr;
    BehaviorTreeModule* mpTreeModule = nullptr;
    BaseModule* mpModule = nullptr;
    // Carried into the queued record unread.
    uint16_t muiValue = 0;
    uint16_t muiStateId = kNoStateId;
    bool mbSetup = false;
};
