// Plays a small script authored as a parameter graph: nodes that fire
// action lists, wait for a time or wait for a trigger, joined by links. A
// node starts when every node linking to it has finished; the graph runs
// until no node runs, and a link back to the start node restarts it.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticList.h"

struct ParamGraphEdge;
struct ParamGraphNode;
class SequenceGraphBaseNode;

class SequenceGraph : public BaseLogic {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateFinished = 1;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kMsgRebuild = 18;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kActionTriggerNode = 0x29B6E156;
    static constexpr size_t kArgActionNodeId = 12;
    static constexpr size_t kArgGraphName = 12;
    static constexpr size_t kArgStartNode = 16;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr uint32_t kGroupMaskBit = 0x4000;
    static constexpr uint32_t kMaxActiveNodes = 64;

    explicit SequenceGraph(const BaseArgs* args);
    ~SequenceGraph() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The node built for the graph node at index, null for none.
    SequenceGraphBaseNode* GetNode(uint32_t index) const;
    uint32_t GetActiveCount() const { return mActive.GetCount(); }

private:
    void InitGraph();
    bool CreateNodes();
    void DestroyNodes();
    void Reset();
    void Start();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    // Follows the finished node's links; false when one restarted the graph.
    bool FollowLinks(const SequenceGraphBaseNode& node);
    void EnterNode(SequenceGraphBaseNode* node);
    SequenceGraphBaseNode* NodeOfLink(uint32_t from, uint32_t link) const;
    // The index of the graph node with the id, kNone when none has it.
    uint32_t FindNodeIndex(uint32_t nodeId) const;

    // The graph resource, kNone when not found; its node and edge arrays.
    uint32_t muiGraph = kNone;
    const ParamGraphNode* mpGraphNodes = nullptr;
    const ParamGraphEdge* mpEdges = nullptr;
    uint32_t muiEdgeCount = 0;
    StaticList<SequenceGraphBaseNode*, kMaxActiveNodes> mActive;
    SequenceGraphBaseNode** mpNodes = nullptr; // the block: the node table, then the nodes
    SequenceGraphBaseNode* mpStart = nullptr;
    uint32_t muiNodeCount = 0;
};
