/*
 * Picks a node class by the type id in the graph node's argument record, then measures or
 * constructs it. Both uses run through one switch, so the size reported is the size of the object
 * built. A caller asks for the size, provides storage, constructs the node there and later frees
 * it, which runs the destructor but releases no memory.
 */
#include "Gamelogic/Common/SequenceGraph/SequenceGraphNodeFactory.h"

#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphActionNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphTimerNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphWaitingNode.h"

namespace {

template <class Node>
uint32_t Build(const ParamGraphNode* graphNode, void* at)
{
    // Construction is skipped for a null address, yet the size is still returned, which is how
    // GetNodeSize works.
    if (at != nullptr)
        new (at) Node(graphNode);
    return static_cast<uint32_t>(sizeof(Node));
}

} // namespace

uint32_t SequenceGraphNodeFactory::GetNodeSize(const ParamGraphNode* graphNode)
{
    return CreateNode(graphNode, nullptr);
}

uint32_t SequenceGraphNodeFactory::CreateNode(const ParamGraphNode* graphNode, void* at)
{
    if (graphNode == nullptr || graphNode->mpParams == nullptr)
        return 0;
    switch (graphNode->mpParams->muiTypeId) {
    case SequenceGraphActionNode::kTypeId:
        return Build<SequenceGraphActionNode>(graphNode, at);
    case SequenceGraphTimerNode::kTypeId:
        return Build<SequenceGraphTimerNode>(graphNode, at);
    case SequenceGraphWaitingNode::kTypeId:
        return Build<SequenceGraphWaitingNode>(graphNode, at);
    default:
        return 0;
    }
}

void SequenceGraphNodeFactory::FreeNode(SequenceGraphBaseNode* node)
{
    if (node != nullptr)
        node->~SequenceGraphBaseNode();
}
