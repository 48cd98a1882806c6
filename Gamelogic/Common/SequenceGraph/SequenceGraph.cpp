#include "Gamelogic/Common/SequenceGraph/SequenceGraph.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLAPIStandIn.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/SequenceGraph/ParamGraphStandIn.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphNodeFactory.h"
#include "Gamelogic/Common/Util/UtilityAPIStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr unsigned short kBlockTag = 1;

} // namespace

BaseObject* GLInstanciateSequenceGraph(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SequenceGraph>(args, first, second);
}

SequenceGraph::SequenceGraph(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&SequenceGraph::UpdateActive),
               static_cast<TransitionFn>(&SequenceGraph::EnterActive),
               static_cast<TransitionFn>(&SequenceGraph::ExitActive), nullptr, nullptr, nullptr, kNoState);
    UtilityAPIStandIn::GameObjAddGroupMask(kSelf, kGroupMaskBit);
}

SequenceGraph::~SequenceGraph()
{
    DestroyNodes();
    mActive.Clear();
}

void SequenceGraph::Init()
{
    BaseLogic::Init();
    InitGraph();
    Reset();
}

uint32_t SequenceGraph::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRebuild:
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
        const uint32_t index = mpGraph ? ParamGraphStandIn::FindNodeIndexFromCRC(*mpGraph, nodeId) : kNone;
        if (SequenceGraphBaseNode* node = GetNode(index))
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
    mpGraph = graphName != kNone && startId != kNone ? ParamGraphStandIn::Find(graphName) : nullptr;
    if (mpGraph == nullptr || !CreateNodes()) {
        mpGraph = nullptr;
        GLAPIStandIn::GameObjKill(kSelf, nullptr);
        return;
    }
    mpStart = GetNode(ParamGraphStandIn::FindNodeIndexFromCRC(*mpGraph, startId));
}

bool SequenceGraph::CreateNodes()
{
    if (mpNodes != nullptr)
        return false;
    const uint32_t count = ParamGraphStandIn::GetNodeCount(*mpGraph);
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(SequenceGraphBaseNode*);
    for (uint32_t i = 0; i < count; ++i)
        bytes += SequenceGraphNodeFactory::GetNodeSize(&mpGraph->mpNodes[i]);
    if (bytes == 0 || bytes > UINT32_MAX)
        return false;
    void* block = AllocUtil::MemAlloc(static_cast<uint32_t>(bytes), kBlockTag, MEMALLOCTYPE_OBJECT);
    if (block == nullptr)
        return false;
    std::memset(block, 0, static_cast<size_t>(bytes));
    mpNodes = static_cast<SequenceGraphBaseNode**>(block);
    muiNodeCount = count;
    uint8_t* next = reinterpret_cast<uint8_t*>(mpNodes + count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = SequenceGraphNodeFactory::CreateNode(&mpGraph->mpNodes[i], next);
        // A node of an unknown type has no object: its entry stays empty.
        mpNodes[i] = size != 0 ? reinterpret_cast<SequenceGraphBaseNode*>(next) : nullptr;
        next += size;
    }
    return true;
}

void SequenceGraph::DestroyNodes()
{
    mActive.Clear();
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        SequenceGraphNodeFactory::FreeNode(mpNodes[i]);
    AllocUtil::MemFree(mpNodes, kBlockTag);
    mpNodes = nullptr;
    mpStart = nullptr;
    muiNodeCount = 0;
}

SequenceGraphBaseNode* SequenceGraph::NodeOfLink(uint32_t from, uint32_t link) const
{
    return GetNode(ParamGraphStandIn::TargetIndex(*mpGraph, mpGraph->mpNodes[from].mpLinks[link]));
}

void SequenceGraph::Reset()
{
    SetNextState(kNoState, kExecutingSlot);
    GLAPIStandIn::GameObjActivate(kSelf, nullptr, 0);
    mActive.Clear();
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        if (mpNodes[i] != nullptr)
            mpNodes[i]->Reset();
    }
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        for (uint32_t link = 0; link < mpGraph->mpNodes[i].muiLinkCount; ++link) {
            if (SequenceGraphBaseNode* target = NodeOfLink(i, link))
                target->AddWait();
        }
    }
}

void SequenceGraph::Start()
{
    GLAPIStandIn::GameObjActivate(kSelf, nullptr, 1);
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
        if (!FollowLinks(*node))
            return;
        it = mActive.Erase(it);
    }
}

bool SequenceGraph::FollowLinks(const SequenceGraphBaseNode& node)
{
    const ParamGraphNode& graphNode = *node.GetGraphNode();
    const uint32_t from = static_cast<uint32_t>(&graphNode - mpGraph->mpNodes);
    for (uint32_t link = 0; link < graphNode.muiLinkCount; ++link) {
        SequenceGraphBaseNode* target = NodeOfLink(from, link);
        if (target == nullptr)
            continue;
        if (target == mpStart) {
            Reset();
            Start();
            if (gpAPILogic != nullptr)
                gpAPILogic->ForceStateTransition();
            return false;
        }
        if (target->CompleteWait() == 0 && target->GetRunState() == SequenceGraphBaseNode::kNotRun)
            EnterNode(target);
    }
    return true;
}

void SequenceGraph::ExitActive(uint32_t)
{
    mActive.Clear();
}
