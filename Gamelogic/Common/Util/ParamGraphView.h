// Reads a parameter-graph resource through the engine API: its nodes in
// order, each node's parameter record and its children. The graph comes
// from package data, so every link is checked against the graph's own
// arrays: a node's children are the edges from its first one that lie in
// the edge array, and an edge leading outside the nodes leads nowhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Engine/Resources/ResourceHandle.h"

class ParamGraphView {
public:
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;
    // The type of a node without a parameter record.
    static constexpr uint32_t kNoType = 0xFFFFFFFFu;

    explicit ParamGraphView(ResourceHandle graph);

    // A graph whose nodes the engine hands out.
    bool IsValid() const { return mpNodes != nullptr; }
    uint32_t GetNodeCount() const { return muiNodeCount; }
    const ParamGraphNode& GetNode(uint32_t index) const;
    // The index of the node of that name; kNoNode when none has it.
    uint32_t FindNode(uint32_t nameCrc) const;
    // The index of a node of this graph; kNoNode for any other pointer.
    uint32_t IndexOf(const ParamGraphNode* node) const;

    uint32_t GetChildCount(const ParamGraphNode& node) const;
    // Child i of the node; null when its edge leads outside the nodes.
    const ParamGraphNode* GetChild(const ParamGraphNode& node, uint32_t i) const;

    static uint32_t GetType(const ParamGraphNode& node);
    // The node record's field at offset; fallback without a record or past
    // its end.
    template <class T>
    static T ReadField(const ParamGraphNode& node, size_t offset, T fallback);
    // The u32 array at offset of the node's record (null when the record
    // ends before it), the number of its values and value i of it; an array
    // that does not lie in the record is empty.
    static const GLArgArray<uint32_t>* GetArray(const ParamGraphNode& node, size_t offset);
    static uint32_t GetArrayCount(const ParamGraphNode& node, size_t offset);
    static uint32_t GetArrayValue(const ParamGraphNode& node, size_t offset, uint32_t i);

private:
    ResourceHandle muiGraph;
    const ParamGraphNode* mpNodes = nullptr;
    uint32_t muiNodeCount = 0;
    const ParamGraphEdge* mpEdges = nullptr;
    uint32_t muiEdgeCount = 0;
};

template <class T>
T ParamGraphView::ReadField(const ParamGraphNode& node, size_t offset, T fallback)
{
    return node.mpParams != nullptr ? node.mpParams->ReadField<T>(offset, fallback) : fallback;
}
