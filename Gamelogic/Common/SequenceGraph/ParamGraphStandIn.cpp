/*
 * Keeps a small fixed table of parameter graphs, filled by Add, emptied by Clear and searched in
 * order by Find, and turns node ids and link pointers into node positions.
 */
#include "Gamelogic/Common/SequenceGraph/ParamGraphStandIn.h"

namespace {

struct Entry {
    uint32_t muiNameId;
    const ParamGraph* mpGraph;
};

Entry sGraphs[ParamGraphStandIn::kGraphCount];
uint32_t suiGraphCount = 0;

} // namespace

const ParamGraph* ParamGraphStandIn::Find(uint32_t nameId)
{
    for (uint32_t i = 0; i < suiGraphCount; ++i) {
        if (sGraphs[i].muiNameId == nameId)
            return sGraphs[i].mpGraph;
    }
    return nullptr;
}

// Stores just the pointer, so the graph must outlive its entry. Under a repeated name id Find
// keeps returning the earlier graph; a full table returns false.
bool ParamGraphStandIn::Add(uint32_t nameId, const ParamGraph* graph)
{
    if (suiGraphCount == kGraphCount)
        return false;
    sGraphs[suiGraphCount++] = {nameId, graph};
    return true;
}

void ParamGraphStandIn::Clear()
{
    suiGraphCount = 0;
}

uint32_t ParamGraphStandIn::FindNodeIndexFromCRC(const ParamGraph& graph, uint32_t nodeId)
{
    for (uint32_t i = 0; i < graph.muiNodeCount; ++i) {
        if (graph.mpNodes[i].muiId == nodeId)
            return i;
    }
    return kNotFound;
}

uint32_t ParamGraphStandIn::TargetIndex(const ParamGraph& graph, const ParamGraphLink& link)
{
    // Compared as addresses: a hostile link may point anywhere.
    const uintptr_t base = reinterpret_cast<uintptr_t>(graph.mpNodes);
    const uintptr_t target = reinterpret_cast<uintptr_t>(link.mpTarget);
    // A target part-way into a node is rejected; one exactly two nodes past the base gives 2.
    if (target < base || (target - base) % sizeof(ParamGraphNode) != 0)
        return kNotFound;
    const uintptr_t index = (target - base) / sizeof(ParamGraphNode);
    return index < graph.muiNodeCount ? static_cast<uint32_t>(index) : kNotFound;
}
