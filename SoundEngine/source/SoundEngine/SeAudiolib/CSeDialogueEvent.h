// The bank object behind dynamic dialogue: the argument ids (state groups),
// one per tree level, and the decision tree mapping a path of argument
// values to a sound node, kept as the bank gives it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// One node of the tree as stored in the bank: a key (argument value), then
// its children (inner node) or its sound node (leaf), weight, probability.
struct SeDecisionTreeNode {
    uint32_t key;
    union {
        struct {
            uint16_t uIdx;
            uint16_t uCount;
        } children;
        SeUniqueID audioNodeID;
    };
    uint16_t uWeight;
    uint16_t uProbability;
};
static_assert(sizeof(SeDecisionTreeNode) == 12, "tree nodes are copied from the bank as they stand");

class SeDecisionTree {
public:
    SeDecisionTree() = default;
    SeDecisionTree(const SeDecisionTree&) = delete;
    SeDecisionTree& operator=(const SeDecisionTree&) = delete;
    ~SeDecisionTree();

    // Copies the node block (none when size is 0); SE_InsufficientMemory
    // without memory.
    SERESULT Init(uint32_t depth, const void* nodes, uint32_t size, uint16_t probability, uint8_t mode);

    uint32_t Depth() const { return m_uDepth; }
    const SeDecisionTreeNode* Nodes() const { return m_pNodes; }
    uint32_t NodesSize() const { return m_uNodesSize; }
    uint16_t Probability() const { return m_uProbability; }
    uint8_t Mode() const { return m_uMode; }

private:
    uint32_t m_uDepth = 0;
    SeDecisionTreeNode* m_pNodes = nullptr;
    uint32_t m_uNodesSize = 0;
    uint16_t m_uProbability = 0;
    uint8_t m_uMode = 0;
};

class CSeDialogueEvent : public CSeIndexable {
public:
    // Indexed in the dialogue-events table; null without memory.
    static CSeDialogueEvent* Create(SeUniqueID id);

    // Depth, argument ids, node block size, probability, mode, nodes;
    // SE_InvalidFile for a body shorter than its counts.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    // Under the dialogue-events table's lock; the last release unindexes and frees.
    void AddRef() override;
    void Release() override;

    const SeUniqueID* Arguments() const { return m_pArguments; }
    const SeDecisionTree& DecisionTree() const { return m_decisionTree; }

    explicit CSeDialogueEvent(SeUniqueID id) : CSeIndexable(id) {}
    ~CSeDialogueEvent() override;

private:
    void FreeArguments();

    SeUniqueID* m_pArguments = nullptr;
    SeDecisionTree m_decisionTree;
};
