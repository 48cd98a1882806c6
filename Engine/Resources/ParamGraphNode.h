// The records of a parameter-graph resource as game code reads them: named
// nodes with a parameter block, joined by directed edges with their own.
#pragma once

#include <cstdint>

struct BaseArgs;
struct ParamGraphEdge;

struct ParamGraphNode {
    uint32_t muiNameCRC;
    const BaseArgs* mpParams;
    // Kept as stored: the number of edges from mpFirstEdge on that leave
    // this node.
    uint32_t muiEdgeCount;
    ParamGraphEdge* mpFirstEdge;
    uint32_t muiZero;
    void* mpReserved;
};

struct ParamGraphEdge {
    const BaseArgs* mpParams;
    ParamGraphNode* mpFrom;
    ParamGraphNode* mpTo;
    void* mpReserved;
};
