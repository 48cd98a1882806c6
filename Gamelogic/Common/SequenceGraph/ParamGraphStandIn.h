// Stand-in: the parameter graph resource (resource type 31) and its
// lookups, until the resource loader lands: graphs are entered by name id
// and found through FindResourceFromCRC's role here, Find.
#pragma once

#include <cstdint>

struct BaseArgs;
struct ParamGraphNode;

// An outgoing link; the second word names the target node.
struct ParamGraphLink {
    uint32_t muiReserved;
    const ParamGraphNode* mpTarget;
};

struct ParamGraphNode {
    uint32_t muiId;
    const BaseArgs* mpArgs;
    uint32_t muiLinkCount;
    const ParamGraphLink* mpLinks;
};

struct ParamGraph {
    const ParamGraphNode* mpNodes;
    uint32_t muiNodeCount;
};

class ParamGraphStandIn {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    static constexpr uint32_t kGraphCount = 8;

    // The graph entered under the name id, or null.
    static const ParamGraph* Find(uint32_t nameId);
    static bool Add(uint32_t nameId, const ParamGraph* graph);
    static void Clear();

    static uint32_t GetNodeCount(const ParamGraph& graph) { return graph.muiNodeCount; }
    // Position of the node with the id, kNotFound when none has it.
    static uint32_t FindNodeIndexFromCRC(const ParamGraph& graph, uint32_t nodeId);
    // Position of a link's target in the node array, kNotFound when it
    // points outside it.
    static uint32_t TargetIndex(const ParamGraph& graph, const ParamGraphLink& link);
};
