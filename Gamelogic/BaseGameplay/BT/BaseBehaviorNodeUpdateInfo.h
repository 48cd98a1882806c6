// The record handed to every node during one tree operation.
#pragma once

#include <cstdint>

class AIBaseKnowledgeBank;
class BaseKnowledgeBank;
class BehaviorTreeModule;
struct BehaviorTreeModuleUpdateInfo;

struct BaseBehaviorNodeUpdateInfo {
    BehaviorTreeModule* mpTreeModule;
    // Null when the owner resets the tree without one.
    BehaviorTreeModuleUpdateInfo* mpOwnerInfo;
    uint32_t muiZero;

    // The owner's bank of that type; null when it has none.
    BaseKnowledgeBank* GetBank(uint32_t type) const;
    // The AI bank (type 0), whose clock the timed nodes read.
    AIBaseKnowledgeBank* GetAIBank() const;
};
