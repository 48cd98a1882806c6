// Builds the run-time node of a graph node by its argument record's type.
#pragma once

#include <cstdint>

struct ParamGraphNode;
class SequenceGraphBaseNode;

class SequenceGraphNodeFactory {
public:
    // Bytes of the node object; 0 for an unknown type or no arguments.
    static uint32_t GetNodeSize(const ParamGraphNode* graphNode);
    // Constructs the node at `at` (when not null); returns its size.
    static uint32_t CreateNode(const ParamGraphNode* graphNode, void* at);
    // Destroys the node; its storage belongs to the caller.
    static void FreeNode(SequenceGraphBaseNode* node);
};
