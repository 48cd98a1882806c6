/*
 * Mirrors the engine's graph in its own node and link records and uses them to hand out search
 * routes that differ from one searcher to the next. Init builds the records and then measures the
 * links; from then on everything is driven by HandleMessage. Two marks on the node records are
 * shared by all searchers: the visit weight, which steers later routes away from nodes already
 * given out, and the searched flag, which decides when the whole area is done. The searcher list
 * drives the alert manager: going from empty to one raises the alert, going back to empty lowers
 * it.
 */
#include "Gamelogic/BaseEnemies/Objects/AlertGraph.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOGraph.h"
#include "Gamelogic/BaseGameplay/Helper/PatrolGraphHelper.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Serves both as the fallback when the field is read and as the value that means no object is
// named.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// Where a patrol-node block names its interaction object.
constexpr size_t kNodeInteractionObject = 16;
// The arrays live as long as the graph: object memory, not the scratch stack
// (graphs are not destroyed in the reverse order of their creation).
constexpr MemAllocType_e kGraphMemory = MEMALLOCTYPE_OBJECT;
constexpr unsigned short kGraphMemoryTag = 1;

// Marks a point that has not been filled in; GenerateSpreadPath tests x against FLT_MAX to see
// whether the first step is still open.
const BXVector3 kNoPoint(FLT_MAX, FLT_MAX, FLT_MAX);

// Leaves out the square root, which is enough for finding the nearest node; ComputeLinkLengths
// takes the root itself.
float SquaredDistance(const BXVector3& a, const BXVector3& b)
{
    const BXVector3 d = a - b;
    return d * d;
}

void TellAlertManager(uint32_t id, const void* data, uint32_t size)
{
    ManagerMessaging::SendOrPost(AlertManager::smhAlertManager, id, data, size);
}

} // namespace

BaseObject* GLInstanciateAlertGraph(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AlertGraph>(args, first, second);
}

AlertPathRequest::AlertPathRequest() : mvFocusPoint(kNoPoint), mvFirstStepPos(kNoPoint) {}

AlertGraph::AlertGraph(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

// The handle is set only when Init ran on a graph object, so an object that never registered posts
// nothing. Searchers still listed here can no longer unregister through this graph, so the alert
// raised for them is lowered now.
AlertGraph::~AlertGraph()
{
    FreeGraph();
    if (mhMyHandle == kNoGameObjHandle)
        return;
    if (gpAPILogic != nullptr) {
        gpAPILogic->PostMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgUnregisterGraph, &mhMyHandle,
                                sizeof(mhMyHandle), ENGINE_STATE_CURRENT_PHASE);
        if (!mSearchers.IsEmpty())
            gpAPILogic->PostMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgLowerAlert, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
    }
}

// Without args the limit is 0, and every kMsgMaySearch is then refused.
uint32_t AlertGraph::MaxSearchers() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgMaxSearchers, 0) : 0;
}

// The handle must be fetched before registering, since the message carries it, and the records
// must exist before their links can be measured. On an object that is not a graph the counts stay
// 0 and path requests are ignored.
void AlertGraph::Init()
{
    if (GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_GRAPH)
        return;
    mhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgRegisterGraph, &mhMyHandle,
                                sizeof(mhMyHandle), ENGINE_STATE_CURRENT_PHASE);
    CreateGraph();
    ComputeLinkLengths();
}

void AlertGraph::FreeGraph()
{
    if (mpNodes != nullptr) {
        // The nodes were constructed in raw memory, so their destructors are called by hand before
        // the memory goes. Links hold only plain values and need no such call.
        for (uint32_t i = 0; i < muiNodeCount; ++i)
            mpNodes[i].~AlertGraphNode();
        AllocUtil::MemFree(mpNodes, kGraphMemoryTag);
    }
    if (mpLinks != nullptr)
        AllocUtil::MemFree(mpLinks, kGraphMemoryTag);
    // Cleared pointers and counts leave an empty graph, so a second call frees nothing twice.
    mpNodes = nullptr;
    mpLinks = nullptr;
    muiNodeCount = 0;
    muiLinkCount = 0;
    mpEngineNodes = nullptr;
}

void AlertGraph::CreateGraph()
{
    if (gpAPIGraph == nullptr)
        return;
    // These arrays stay the engine's: the records keep pointers into them, so they have to outlive
    // the records.
    const GOGraphNode* nodes = gpAPIGraph->GetNodes(kSelf, nullptr);
    const GOGraphLink* links = gpAPIGraph->GetLinks(kSelf, nullptr);
    const uint32_t nodeCount = nodes != nullptr ? gpAPIGraph->GetNodeCount(kSelf, nullptr) : 0;
    const uint32_t linkCount = links != nullptr ? gpAPIGraph->GetLinkCount(kSelf, nullptr) : 0;
    if (nodeCount != 0) {
        mpNodes = AllocUtil::ConstructArray(AllocUtil::NewTable<AlertGraphNode>(nodeCount, kGraphMemory), nodeCount);
        if (mpNodes == nullptr)
            return;
        // The count is set only once the array exists, so loops bounded by it never touch a null
        // array.
        muiNodeCount = nodeCount;
        mpEngineNodes = nodes;
        for (uint32_t i = 0; i < nodeCount; ++i)
            mpNodes[i].mpEngineNode = &nodes[i];
    }
    if (linkCount == 0)
        return;
    // Links come after the nodes because RecordOf needs mpEngineNodes and muiNodeCount to turn
    // engine pointers into records.
    mpLinks = AllocUtil::ConstructArray(AllocUtil::NewTable<AlertGraphLink>(linkCount, kGraphMemory), linkCount);
    if (mpLinks == nullptr)
        return;
    muiLinkCount = linkCount;
    for (uint32_t i = 0; i < linkCount; ++i) {
        AlertGraphLink& link = mpLinks[i];
        link.mpEngineLink = &links[i];
        // The engine keeps a link's destination as its first node.
        link.mpFrom = RecordOf(links[i].secondNode);
        link.mpTo = RecordOf(links[i].firstNode);
        // A node lists at most kMaxLinksPerNode links each way. A further outgoing link keeps its
        // record and both ends, but routes cannot follow it because they walk mOutLinks.
        if (link.mpFrom != nullptr && !link.mpFrom->mOutLinks.IsFull())
            link.mpFrom->mOutLinks.PushBack(&link);
        if (link.mpTo != nullptr && !link.mpTo->mInLinks.IsFull())
            link.mpTo->mInLinks.PushBack(&link);
    }
}

// Both arrays share their order, so the offset in the engine array is the index of the record:
// mpEngineNodes + 3 gives &mpNodes[3]. The range check must come first, as the offset means
// nothing for a foreign pointer.
AlertGraph::AlertGraphNode* AlertGraph::RecordOf(const GOGraphNode* node) const
{
    if (node == nullptr || mpEngineNodes == nullptr || node < mpEngineNodes || node >= mpEngineNodes + muiNodeCount)
        return nullptr;
    return &mpNodes[node - mpEngineNodes];
}

// The index comes from the record's address, so the argument must be an element of mpNodes, not a
// copy. The engine node's own position is the answer when there is no graph API.
BXVector3 AlertGraph::NodePosition(const AlertGraphNode& node) const
{
    BUVector3 position(node.mpEngineNode->position);
    if (gpAPIGraph != nullptr)
        gpAPIGraph->GetNodePos(kSelf, nullptr, static_cast<unsigned int>(&node - mpNodes), nullptr, nullptr, nullptr,
                               &position);
    return BXVector3(position);
}

void AlertGraph::ComputeLinkLengths()
{
    for (uint32_t i = 0; i < muiLinkCount; ++i) {
        AlertGraphLink& link = mpLinks[i];
        // A link missing an end keeps its length of 0.
        if (link.mpFrom == nullptr || link.mpTo == nullptr)
            continue;
        link.mfLength = std::sqrt(SquaredDistance(NodePosition(*link.mpFrom), NodePosition(*link.mpTo)));
    }
}

uint32_t AlertGraph::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgMaySearch:
        // Asking reserves no place; the count changes only on registration. With a limit of 2, one
        // registered searcher still gets a yes and two get a no.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mSearchers.GetCount() < MaxSearchers() ? kSearchAllowed : kSearchRefused;
        return 1;
    case kMsgRegisterSearcher:
        if (data != nullptr)
            RegisterSearcher(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgUnregisterSearcher:
        if (data != nullptr)
            UnregisterSearcher(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgPathRequest: {
        auto* request = static_cast<AlertPathRequest*>(data);
        // A request that fails these checks goes back untouched, so a fresh one still reads
        // RESULT_NONE.
        if (request != nullptr && muiNodeCount != 0 && muiLinkCount != 0 && request->mfSpreadFactor > 0.0f)
            GenerateSpreadPath(*request);
        return 1;
    }
    case kMsgNodeLeft:
        if (data != nullptr)
            NodeLeft(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgLevelRespawn:
    case kMsgWebRushReset:
        ResetWeights();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void AlertGraph::RegisterSearcher(GameObjHandle searcher)
{
    if (mSearchers.IsFull())
        return;
    // A searcher listed twice would need two removals before the list could empty and the alert be
    // lowered.
    for (GameObjHandle known : mSearchers)
        if (known == searcher)
            return;
    mSearchers.PushBack(searcher);
    if (mSearchers.GetCount() == 1)
        TellAlertManager(AlertManager::kMsgRaiseAlert, nullptr, 0);
}

void AlertGraph::UnregisterSearcher(GameObjHandle searcher)
{
    // An unknown handle changes nothing, so the alert is lowered only by the removal that really
    // empties the list.
    if (!mSearchers.EraseFirstUnordered(searcher) || !mSearchers.IsEmpty())
        return;
    // The next group of searchers starts with an unsearched area. Visit weights are kept and go
    // only with ResetWeights.
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        mpNodes[i].mbSearched = false;
    TellAlertManager(AlertManager::kMsgLowerAlert, nullptr, 0);
}

// Marks and tests in a single pass; the flag is set before it is tested, so the report that
// completes the area already counts. Flags stay set afterwards, so later reports tell the
// searchers again until the last one leaves.
void AlertGraph::NodeLeft(uint32_t nodeId)
{
    bool allSearched = true;
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        AlertGraphNode& node = mpNodes[i];
        if (node.mpEngineNode->nameCrc == nodeId)
            node.mbSearched = true;
        allSearched = allSearched && node.mbSearched;
    }
    if (!allSearched || gpAPILogic == nullptr)
        return;
    for (GameObjHandle searcher : mSearchers)
        gpAPILogic->SendMessage(searcher, nullptr, kMsgAllSearched, nullptr);
}

void AlertGraph::ResetWeights()
{
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        mpNodes[i].mucFlags = 0;
        mpNodes[i].mfVisitWeight = 0.0f;
    }
}

// Starts at the node nearest the requester and walks outgoing links greedily, at each step taking
// the neighbour with the lowest visit weight. The ids are appended to those already in the
// request, and the walk ends early at a dead end or a full id list.
void AlertGraph::GenerateSpreadPath(AlertPathRequest& request)
{
    request.mucResult = AlertPathRequest::RESULT_NODE_ROUTE;
    BUVector3 from(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(request.mhRequester, nullptr, nullptr, nullptr, nullptr, &from);
    const BXVector3 requester(from);

    AlertGraphNode* start = nullptr;
    float best = FLT_MAX;
    for (uint32_t i = 0; i < muiNodeCount; ++i) {
        const float d = SquaredDistance(NodePosition(mpNodes[i]), requester);
        // The first node is taken whatever its distance, so a graph with nodes always yields a
        // start.
        if (start == nullptr || d < best) {
            start = &mpNodes[i];
            best = d;
        }
    }
    if (start == nullptr)
        return;

    const BaseArgs* data = start->mpEngineNode->params;
    // The field offset holds only for this args type, so the type id is checked before reading.
    // Otherwise the focus point stays as the sender had it.
    if (data != nullptr && data->muiTypeId == PatrolGraphHelper::kPatrolNodeArgsId) {
        const uint32_t name = data->ReadField<uint32_t>(kNodeInteractionObject, kNoName);
        const GameObjHandle object =
            name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name) : kNoGameObjHandle;
        if (object != kNoGameObjHandle) {
            BUVector3 focus(0.0f, 0.0f, 0.0f);
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &focus);
            request.mvFocusPoint = BXVector3(focus);
        }
    }
    // The route below leaves the start out, so it is marked here instead of waiting for a report.
    start->mbSearched = true;

    AlertGraphNode* current = start;
    float weight = kfFirstStepWeight;
    for (uint32_t step = 0; step < kMaxRouteSteps; ++step) {
        AlertGraphNode* next = nullptr;
        for (AlertGraphLink* link : current->mOutLinks) {
            AlertGraphNode* other = link->mpTo;
            if (other == nullptr || other == start)
                continue;
            bool listed = false;
            for (uint32_t i = 0; i < request.muiNodeIdCount; ++i)
                listed = listed || request.mauiNodeIds[i] == other->mpEngineNode->nameCrc;
            if (listed)
                continue;
            // The strict comparison lets the first link win a tie. If one neighbour carries 1000
            // from an earlier route and another 0, the second is taken.
            if (next == nullptr || other->mfVisitWeight < next->mfVisitWeight)
                next = other;
        }
        if (next == nullptr || request.muiNodeIdCount >= AlertPathRequest::kMaxNodeIds)
            return;
        request.mauiNodeIds[request.muiNodeIdCount++] = next->mpEngineNode->nameCrc;
        if (request.mvFirstStepPos.x == FLT_MAX)
            request.mvFirstStepPos = NodePosition(*next);
        // Added at once, so the next request already sees it. A full route adds 1000, 500, 250,
        // 125 and 62.5: nodes reached early repel later searchers most.
        next->mfVisitWeight += weight;
        weight *= AlertGraph::kfStepWeightFactor;
        current = next;
    }
}
