/*
 * Fetches a graph's node and edge arrays once, in the constructor, and answers later queries from
 * them. Pointers found inside nodes and edges are compared with those arrays before they are
 * followed, so a bad link yields no child instead of a stray read. The view copies nothing and
 * points into the resource, which must stay loaded while the view is used.
 */
#include "Gamelogic/Common/Util/ParamGraphView.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIResource.h"

ParamGraphView::ParamGraphView(ResourceHandle graph) : muiGraph(graph)
{
    // Leaving here keeps the null arrays and zero counts, which the lookups treat as an empty
    // graph.
    if (gpAPIResource == nullptr || graph == kNoResourceHandle)
        return;
    mpNodes = static_cast<const ParamGraphNode*>(gpAPIResource->ParamGraphGetNodes(graph));
    // The count is asked for only when the array exists, so a null array goes with a count of
    // zero.
    muiNodeCount = mpNodes != nullptr ? gpAPIResource->ParamGraphGetNodeCount(graph) : 0;
    mpEdges = static_cast<const ParamGraphEdge*>(gpAPIResource->ParamGraphGetLinks(graph));
    muiEdgeCount = mpEdges != nullptr ? gpAPIResource->ParamGraphGetLinkCount(graph) : 0;
}

const ParamGraphNode& ParamGraphView::GetNode(uint32_t index) const
{
    BU_ASSERT(index < muiNodeCount, "node index past the graph");
    return mpNodes[index];
}

uint32_t ParamGraphView::FindNode(uint32_t nameCrc) const
{
    if (!IsValid())
        return kNoNode;
    const uint32_t index = gpAPIResource->ParamGraphFindNodeIndexFromCRC(muiGraph, nameCrc);
    // Any answer outside the graph, whatever the engine uses for an unknown name, becomes kNoNode.
    return index < muiNodeCount ? index : kNoNode;
}

uint32_t ParamGraphView::IndexOf(const ParamGraphNode* node) const
{
    if (node == nullptr || mpNodes == nullptr || node < mpNodes || node >= mpNodes + muiNodeCount)
        return kNoNode;
    return static_cast<uint32_t>(node - mpNodes);
}

uint32_t ParamGraphView::GetChildCount(const ParamGraphNode& node) const
{
    const ParamGraphEdge* first = node.mpFirstEdge;
    if (node.muiEdgeCount == 0 || first == nullptr || mpEdges == nullptr || first < mpEdges ||
        first >= mpEdges + muiEdgeCount)
        return 0;
    // Clips a run that passes the end of the edge array: with 10 edges, a node claiming 5 from
    // edge 8 gets 2.
    const size_t left = static_cast<size_t>(mpEdges + muiEdgeCount - first);
    return static_cast<uint32_t>(std::min<size_t>(node.muiEdgeCount, left));
}

const ParamGraphNode* ParamGraphView::GetChild(const ParamGraphNode& node, uint32_t i) const
{
    if (i >= GetChildCount(node))
        return nullptr;
    // An index below GetChildCount can still give null here, so callers must test each child.
    const ParamGraphNode* to = node.mpFirstEdge[i].mpTo;
    return IndexOf(to) != kNoNode ? to : nullptr;
}

uint32_t ParamGraphView::GetType(const ParamGraphNode& node)
{
    return node.mpParams != nullptr ? node.mpParams->muiTypeId : kNoType;
}

const GLArgArray<uint32_t>* ParamGraphView::GetArray(const ParamGraphNode& node, size_t offset)
{
    // Only the array's own header has to fit here; GetCount receives the record to judge the
    // values.
    if (node.mpParams == nullptr || !node.mpParams->Covers(offset, sizeof(GLArgArray<uint32_t>)))
        return nullptr;
    return reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(node.mpParams) + offset);
}

uint32_t ParamGraphView::GetArrayCount(const ParamGraphNode& node, size_t offset)
{
    const GLArgArray<uint32_t>* array = GetArray(node, offset);
    return array != nullptr ? array->GetCount(*node.mpParams) : 0;
}

uint32_t ParamGraphView::GetArrayValue(const ParamGraphNode& node, size_t offset, uint32_t i)
{
    const GLArgArray<uint32_t>* array = GetArray(node, offset);
    // Callers must keep i below GetArrayCount; unlike ReadField, there is no fallback value.
    BU_ASSERT(array != nullptr && i < array->GetCount(*node.mpParams), "array value past the array");
    return array->Get(i);
}
