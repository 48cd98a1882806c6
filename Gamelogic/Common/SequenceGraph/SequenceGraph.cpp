/*
 * Runs a graph of nodes as a game logic with an active and a finished state. InitGraph looks up
 * the graph resource and builds one object per graph node; Reset then counts how many links lead
 * to each, and Start requests the active state. There UpdateActive executes the nodes in mActive,
 * and a finished node releases its targets through FollowLinks. Nodes are built before Reset, and
 * Reset comes before Start, because the wait counts decide when a target may begin.
 */
#include "Gamelogic/Common/SequenceGraph/SequenceGraph.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphNodeFactory.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kBlockTag = 1;

} // namespace

BaseObject* GLInstanciateSequenceGraph(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SequenceGraph>(args, first, second);
}

SequenceGraph::SequenceGraph(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    // The finished state gets no functions here, so once it is reached no node is executed until
    // the graph is started again.
    SetStateFn(kStateActive, static_cast<StepFn>(&SequenceGraph::UpdateActive),
               static_cast<TransitionFn>(&SequenceGraph::EnterActive),
               static_cast<TransitionFn>(&SequenceGraph::ExitActive), nullptr, nullptr, nullptr, kNoState);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskBit);
}

SequenceGraph::~SequenceGraph()
{
    DestroyNodes();
    mActive.Clear();
}

void SequenceGraph::Init()
{
    BaseLogic::Init();
    // If this fails the node count is zero, so the Reset that follows touches no node.
    InitGraph();
    Reset();
}

uint32_t SequenceGraph::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRebuild:
        // The old nodes have to go first, since CreateNodes refuses to run while mpNodes is set.
        DestroyNodes();
        InitGraph();
        Reset();
        return 1;
    case kMsgActivate:
        Start();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t SequenceGraph::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionDeactivate:
        Reset();
        return 1;
    case kActionActivate:
        Start();
        return 1;
    case kActionTriggerNode: {
        const uint32_t nodeId = action.ReadField<uint32_t>(kArgActionNodeId, kNone);
        // An id without a node gives kNone, which GetNode turns into null; the action still counts
        // as handled.
        if (SequenceGraphBaseNode* node = GetNode(FindNodeIndex(nodeId)))
            node->TriggerReceived();
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}

SequenceGraphBaseNode* SequenceGraph::GetNode(uint32_t index) const
{
    return mpNodes != nullptr && index < muiNodeCount ? mpNodes[index] : nullptr;
}

void SequenceGraph::InitGraph()
{
    const BaseArgs* args = GetArgs();
    const uint32_t graphName = args ? args->ReadField<uint32_t>(kArgGraphName, kNone) : kNone;
    const uint32_t startId = args ? args->ReadField<uint32_t>(kArgStartNode, kNone) : kNone;
    muiGraph = graphName != kNone && startId != kNone && gpAPIResource != nullptr
                   ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_GRAPH, graphName)
                   : kNone;
    // Without a graph there is nothing to play, so the object asks for its own removal.
    if (muiGraph == kNone || !CreateNodes()) {
        muiGraph = kNone;
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    // Null when the start id is not in the graph. EnterActive then enters nothing and the first
    // update finishes the graph.
    mpStart = GetNode(FindNodeIndex(startId));
}

uint32_t SequenceGraph::FindNodeIndex(uint32_t nodeId) const
{
    return muiGraph != kNone ? gpAPIResource->ParamGraphFindNodeIndexFromCRC(muiGraph, nodeId) : kNone;
}

bool SequenceGraph::CreateNodes()
{
    if (mpNodes != nullptr)
        return false;
    const uint32_t count = gpAPIResource->ParamGraphGetNodeCount(muiGraph);
    mpGraphNodes = static_cast<const ParamGraphNode*>(gpAPIResource->ParamGraphGetNodes(muiGraph));
    mpEdges = static_cast<const ParamGraphEdge*>(gpAPIResource->ParamGraphGetLinks(muiGraph));
    muiEdgeCount = mpEdges != nullptr ? gpAPIResource->ParamGraphGetLinkCount(muiGraph) : 0;
    if (mpGraphNodes == nullptr)
        return false;
    // Summed in 64 bits so that a total beyond the allocator's 32-bit size is detected instead of
    // wrapping.
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(SequenceGraphBaseNode*);
    for (uint32_t i = 0; i < count; ++i)
        bytes += SequenceGraphNodeFactory::GetNodeSize(&mpGraphNodes[i]);
    if (bytes == 0 || bytes > UINT32_MAX)
        return false;
    void* block = AllocUtil::MemAlloc(static_cast<uint32_t>(bytes), kBlockTag, MEMALLOCTYPE_OBJECT);
    if (block == nullptr)
        return false;
    std::memset(block, 0, static_cast<size_t>(bytes));
    mpNodes = static_cast<SequenceGraphBaseNode**>(block);
    muiNodeCount = count;
    // Node objects follow the pointer table. With three 8-byte pointers the first object starts at
    // offset 24; if CreateNode returns 40, 0 and 48, the second entry is null and the third object
    // starts at 64.
    uint8_t* next = reinterpret_cast<uint8_t*>(mpNodes + count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = SequenceGraphNodeFactory::CreateNode(&mpGraphNodes[i], next);
        // A node of an unknown type has no object: its entry stays empty.
        mpNodes[i] = size != 0 ? reinterpret_cast<SequenceGraphBaseNode*>(next) : nullptr;
        next += size;
    }
    return true;
}

void SequenceGraph::DestroyNodes()
{
    // Active entries point into the block, so they are dropped before it is freed.
    mActive.Clear();
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        SequenceGraphNodeFactory::FreeNode(mpNodes[i]);
    AllocUtil::MemFree(mpNodes, kBlockTag);
    mpNodes = nullptr;
    mpStart = nullptr;
    muiNodeCount = 0;
}

// The node an edge of the graph node leads to; null for an edge outside the
// edge array or a target outside the nodes.
SequenceGraphBaseNode* SequenceGraph::NodeOfLink(uint32_t from, uint32_t link) const
{
    const ParamGraphEdge* first = mpGraphNodes[from].mpFirstEdge;
    if (first == nullptr || first < mpEdges)
        return nullptr;
    // The link number counts from the node's first edge: first edge 5 and link 2 give edge 7.
    // Callers keep link below the node's own edge count.
    const size_t edge = static_cast<size_t>(first - mpEdges) + link;
    if (edge >= muiEdgeCount || mpEdges[edge].mpTo == nullptr || mpEdges[edge].mpTo < mpGraphNodes)
        return nullptr;
    return GetNode(static_cast<uint32_t>(mpEdges[edge].mpTo - mpGraphNodes));
}

void SequenceGraph::Reset()
{
    SetNextState(kNoState, kExecutingSlot);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    mActive.Clear();
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        if (mpNodes[i] != nullptr)
            mpNodes[i]->Reset();
    }
    // A separate pass, so that no node is reset after its waits have been counted. A node with two
    // incoming links gets two AddWait calls.
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        for (uint32_t link = 0; link < mpGraphNodes[i].muiEdgeCount; ++link) {
            if (SequenceGraphBaseNode* target = NodeOfLink(i, link))
                target->AddWait();
        }
    }
}

void SequenceGraph::Start()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    SetNextState(kStateActive, kExecutingSlot);
}

void SequenceGraph::EnterActive(uint32_t)
{
    if (mpStart != nullptr)
        EnterNode(mpStart);
}

void SequenceGraph::EnterNode(SequenceGraphBaseNode* node)
{
    // Beyond the list's capacity a node is entered but never tracked.
    if (!mActive.IsFull())
        mActive.PushFront(node);
    node->OnEnter();
}

void SequenceGraph::UpdateActive(float dt)
{
    if (mActive.IsEmpty()) {
        SetNextState(kStateFinished, kExecutingSlot);
        return;
    }
    auto it = mActive.begin();
    while (it != mActive.end()) {
        SequenceGraphBaseNode* node = *it;
        if (node->Execute(dt) != SequenceGraphBaseNode::kFinished) {
            ++it;
            continue;
        }
        node->OnExit();
        // After a restart the list has been cleared and the iterator is no longer valid, so the
        // update ends at once.
        if (!FollowLinks(*node))
            return;
        it = mActive.Erase(it);
    }
}

bool SequenceGraph::FollowLinks(const SequenceGraphBaseNode& node)
{
    const ParamGraphNode& graphNode = *node.GetGraphNode();
    // Pointer subtraction gives the index, so the node's graph node must lie in mpGraphNodes.
    const uint32_t from = static_cast<uint32_t>(&graphNode - mpGraphNodes);
    for (uint32_t link = 0; link < graphNode.muiEdgeCount; ++link) {
        SequenceGraphBaseNode* target = NodeOfLink(from, link);
        if (target == nullptr)
            continue;
        // A link to the start node restarts the whole graph without waiting for other links, and
        // the remaining links of this node are not followed.
        if (target == mpStart) {
            Reset();
            Start();
            if (gpAPILogic != nullptr)
                gpAPILogic->ForceStateTransition();
            return false;
        }
        // Joins branches: the target is entered by the link that brings its waits to zero, and not
        // if it has already run.
        if (target->CompleteWait() == 0 && target->GetRunState() == SequenceGraphBaseNode::kNotRun)
            EnterNode(target);
    }
    return true;
}

void SequenceGraph::ExitActive(uint32_t)
{
    // Nodes still active are dropped without a call to OnExit.
    mActive.Clear();
}
