/*
 * Picks the way through a patrol graph and fires the actions stored on its nodes and links.
 * SetupFirstPatrolNode chooses where to begin; after that the owner alternates
 * ShouldInteractWithCurrentNode on arrival with SetupNextPatrolNode on departure. The current
 * node, the block of the link that led to it and the name of the node before it are the state
 * these calls share. Results such as position, look points, walk anim and interaction are left in
 * members for the owner to read. Chances and weights all draw on one shared random generator.
 */
#include "Gamelogic/BaseGameplay/Helper/PatrolGraphHelper.h"

#include <cfloat>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Largest 15-bit draw: a draw is k / kDrawMax.
constexpr float kDrawMax = 32767.0f;

// PatrolGraphArgs.
constexpr unsigned kGraphDefaultWalkAnim = 12;
// Holds a 16-bit distance counted from this field itself, not from the start of the record.
constexpr unsigned kGraphEdgeOffset = 16;
// PatrolNodeArgs.
constexpr unsigned kNodeInteractProbability = 12;
constexpr unsigned kNodeProp = 16;
constexpr unsigned kNodeStartFlag = 20;
constexpr unsigned kNodeMaxInteractions = 24;
constexpr unsigned kNodeCustomResource = 28;
constexpr unsigned kNodeLoopCount = 32;
constexpr unsigned kNodeArriveActions = 36;
constexpr unsigned kNodeLeaveActions = 40;
constexpr unsigned kNodeInteractionType = PatrolGraphHelper::kNodeInteractionTypeOffset;
// The name of the object to look at follows directly at offset 52; DrawLookPoint reads it 4 bytes
// after the probability.
constexpr unsigned kNodeLookProbability = 48;
constexpr unsigned kNodeSelfArriveActions = 56;
constexpr unsigned kNodeSelfLeaveActions = 60;
constexpr unsigned kNodeSnapFlag = 64;
// PatrolEdgeArgs.
constexpr unsigned kEdgeWalkAnims = 12;
// As on nodes, the name of the look object follows 4 bytes later, at offset 20.
constexpr unsigned kEdgeLookProbability = 16;
constexpr unsigned kEdgeWeight = 24;
constexpr unsigned kEdgeLeaveActions = 28;
constexpr unsigned kEdgeArriveActions = 32;
constexpr unsigned kEdgeTeleportFlag = 36;
constexpr unsigned kEdgeSelfLeaveActions = 40;
constexpr unsigned kEdgeSelfArriveActions = 44;
// Walk-anim element: header, u32 anim, f32 weight.
constexpr unsigned kWalkAnimName = 12;
constexpr unsigned kWalkAnimWeight = 16;

// Marks a look point that was not drawn, so readers have to compare against it before looking
// there.
const BUVector3 kNoPoint(FLT_MAX, FLT_MAX, FLT_MAX);

// A field of a record, 0 when the record ends before it.
template <class T>
T Field(const BaseArgs& block, unsigned offset)
{
    // The zero default means that a record too short for a field reads as flag off, probability 0
    // or weight 0. Copying the bytes avoids any demand on the alignment of the record.
    T value{};
    if (block.Covers(offset, sizeof(T)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof(T));
    return value;
}

// Gives 0 to 1 with both ends possible. Callers test whether a probability is greater than the
// draw, so 0 never passes, while 1 fails only on the single highest draw.
float Draw()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kDrawMax;
}

// Gives a point from 0 to sum; the caller walks its weights and takes the first entry whose
// running total reaches that point.
float WeightedDraw(float sum)
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * sum / kDrawMax;
}

// Sends the action list embedded in a record at the given offset. A record that ends before the
// list has no actions and is skipped.
void FireList(const BaseArgs& block, unsigned offset)
{
    if (!block.Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(&block) + offset);
    TriggerUtil::SendActions(block, *list, nullptr, TriggerDebugInfo{});
}

BUVector3 NodePos(GameObjHandle graph, unsigned index)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPIGraph->GetNodePos(graph, nullptr, index, nullptr, nullptr, nullptr, &pos);
    return pos;
}

} // namespace

// The two handles are set here and not in ResetAllGraphData, so the graph and patroller chosen by
// the owner survive each new setup.
PatrolGraphHelper::PatrolGraphHelper() : mhGraph(kNoGameObjHandle), mhPatroller(kNoGameObjHandle)
{
    ResetAllGraphData();
}

// Runs at the start of each ShouldInteractWithCurrentNode, so a node without interaction does not
// show the values of the one before.
void PatrolGraphHelper::ResetInteraction()
{
    miMaxInteractions = -1;
    mhProp = kNoGameObjHandle;
    mpCustomBlock = nullptr;
    miLoopCount = -1;
    muiInteractionType = kInteractionNone;
}

void PatrolGraphHelper::ClearLookPoints()
{
    mLeaveLookPoint = kNoPoint;
    mLinkLookPoint = kNoPoint;
    mArrivalLookPoint = kNoPoint;
}

void PatrolGraphHelper::ResetAllGraphData()
{
    mpCurrentNode = nullptr;
    mpCurrentLink = nullptr;
    mpCurrentLinkBlock = nullptr;
    ResetInteraction();
    mNodePos = BUVector3(0.0f, FLT_MAX, 0.0f);
    mbSnap = false;
    mbTeleport = false;
    ClearLookPoints();
    muiLinkWalkAnim = kNone;
    muiDefaultWalkAnim = kNone;
    muiPreviousNode = kNone;
}

// Nodes are identified by their place in the graph's node array, so the pointer has to come from
// the graph in mhGraph; a node of another graph would give a meaningless index.
unsigned PatrolGraphHelper::NodeIndex(const GOGraphNode* node) const
{
    const GOGraphNode* nodes = gpAPIGraph->GetNodes(mhGraph, nullptr);
    BU_ASSERT(nodes != nullptr && node >= nodes, "node outside the graph");
    return static_cast<unsigned>(node - nodes);
}

// Sends the patroller one message for each element of the list, in list order.
void PatrolGraphHelper::SendSelfActions(const BaseArgs& block, unsigned offset) const
{
    if (!block.Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&block) + offset);
    const unsigned count = list->GetCount(block);
    if (count == 0)
        return;
    // Without a patroller the actions go to the object whose logic is running.
    const GameObjHandle patroller = mhPatroller != kNoGameObjHandle
                                        ? mhPatroller
                                        : gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        ActionContext context(patroller, 0);
        context.mpAction = list->Get(i);
        ManagerMessaging::SendOrPost(patroller, TriggerUtil::kMsgDoAction, &context, sizeof(context));
    }
}

// Writes out only when the record names an object, the draw passes and the object exists.
// Otherwise the value the caller had stays, which is why look points are cleared beforehand.
void PatrolGraphHelper::DrawLookPoint(const BaseArgs& block, unsigned probabilityOffset, BUVector3& out) const
{
    const uint32_t target = Field<uint32_t>(block, probabilityOffset + 4);
    if (target == kNone)
        return;
    if (!(Field<float>(block, probabilityOffset) > Draw()))
        return;
    const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, target);
    if (object == kNoGameObjHandle)
        return;
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &out);
}

// Starts at the node nearest the patroller, but a node with the start flag beats any without it.
// With squared distances 4, 25 and 9 and the flag only on the second, the second is chosen. False
// means that there is no graph data or that the chosen node carries a block of another type.
bool PatrolGraphHelper::SetupFirstPatrolNode()
{
    ResetAllGraphData();
    const GOGraphNode* nodes = gpAPIGraph->GetNodes(mhGraph, nullptr);
    const unsigned count = gpAPIGraph->GetNodeCount(mhGraph, nullptr);
    if (nodes == nullptr || count == 0)
        return false;

    const unsigned blockCount = gpAPIGameObj->GetParamBlockCount(mhGraph, nullptr);
    for (unsigned i = 0; i < blockCount; ++i) {
        const auto* holder = static_cast<const GLParamBlock*>(gpAPIGameObj->GetParamBlock(mhGraph, nullptr, i));
        const BaseArgs* block = holder != nullptr ? holder->GetData() : nullptr;
        // Only the first block with the right type and size is used; the loop stops after it.
        if (block == nullptr || block->muiTypeId != kPatrolGraphArgsId || block->muiSize != kPatrolGraphArgsSize)
            continue;
        muiDefaultWalkAnim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                                Field<uint32_t>(*block, kGraphDefaultWalkAnim));
        const uint16_t edgeOffset = Field<uint16_t>(*block, kGraphEdgeOffset);
        // A stored 8 puts the link block 24 bytes into the record: 16 for the field plus 8. It
        // serves as the link leading to the first node, so its walk anim and look point apply and
        // its arrive actions fire there.
        const auto* edge =
            reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(block) + kGraphEdgeOffset + edgeOffset);
        // The embedded link block is data: only take it when it lies inside.
        if (edgeOffset != 0 && block->Contains(edge, BaseArgs::kHeaderSize) && edge->muiTypeId == kPatrolEdgeArgsId)
            ExtractInfoFromEdgeData(*edge);
        break;
    }

    BUVector3 here(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(mhPatroller, nullptr, nullptr, nullptr, nullptr, &here);
    unsigned best = count;
    unsigned bestStart = count;
    float bestDist = FLT_MAX;
    float bestStartDist = FLT_MAX;
    for (unsigned i = 0; i < count; ++i) {
        const BUVector3 d = NodePos(mhGraph, i) - here;
        const float dist = d.x * d.x + d.y * d.y + d.z * d.z;
        // The second test accepts the first node whatever its distance, so best is a real index
        // even if no distance compares below FLT_MAX.
        if (dist < bestDist || best == count) {
            bestDist = dist;
            best = i;
        }
        const BaseArgs* block = nodes[i].params;
        const bool start =
            block != nullptr && block->muiTypeId == kPatrolNodeArgsId && Field<uint32_t>(*block, kNodeStartFlag) != 0;
        if (start && (dist < bestStartDist || bestStart == count)) {
            bestStartDist = dist;
            bestStart = i;
        }
    }
    const unsigned chosen = bestStart != count ? bestStart : best;
    mpCurrentNode = &nodes[chosen];
    mNodePos = NodePos(mhGraph, chosen);
    // A node without a block is a valid stop: it has a position but no look point, snap flag or
    // actions.
    if (const BaseArgs* block = mpCurrentNode->params) {
        if (block->muiTypeId != kPatrolNodeArgsId)
            return false;
        ExtractInfoFromTargetNodeData(*block);
    }
    return true;
}

// Leaves the current node, draws a link and makes its end the new current node. The order matters:
// leave actions need the old node and old link block, which are replaced further down. False means
// the patrol cannot go on from here.
bool PatrolGraphHelper::SetupNextPatrolNode()
{
    ClearLookPoints();
    muiLinkWalkAnim = kNone;
    mbSnap = false;
    mbTeleport = false;
    if (mpCurrentNode == nullptr)
        return false;

    const BaseArgs* nodeBlock = mpCurrentNode->params;
    // A node without a block can be reached but not left by this call, so the patrol ends there.
    if (nodeBlock == nullptr || nodeBlock->muiTypeId != kPatrolNodeArgsId)
        return false;
    // The leave look point and actions come before the links are examined, so they also happen at
    // a dead end.
    DrawLookPoint(*nodeBlock, kNodeLookProbability, mLeaveLookPoint);
    FireList(*nodeBlock, kNodeLeaveActions);
    SendSelfActions(*nodeBlock, kNodeSelfLeaveActions);

    const unsigned linkCount = mpCurrentNode->storedWord;
    const GOGraphLink* links = mpCurrentNode->link;
    // Clearing the node at a dead end makes later calls to this method and to
    // ShouldInteractWithCurrentNode return false without firing anything again.
    if (linkCount == 0 || links == nullptr) {
        mpCurrentNode = nullptr;
        mpCurrentLink = nullptr;
        return false;
    }
    const GOGraphLink* chosen = &links[0];
    // A single link is taken even when it leads back. With several, the link to the previous node
    // weighs 0, and a link with a block of another type ends the patrol.
    if (linkCount > 1) {
        float sum = 0.0f;
        for (unsigned i = 0; i < linkCount; ++i) {
            const GOGraphLink& link = links[i];
            if (link.params != nullptr && link.params->muiTypeId != kPatrolEdgeArgsId)
                return false;
            const bool back = link.firstNode != nullptr && link.firstNode->nameCrc == muiPreviousNode;
            sum += back ? 0.0f : link.params == nullptr ? kPlainLinkWeight : Field<float>(*link.params, kEdgeWeight);
        }
        // With weights 1 and 3 and a way back, the sum is 4. A draw of 2.5 passes the first link,
        // whose running total is 1, and takes the second, where it is 4.
        const float r = WeightedDraw(sum);
        float running = 0.0f;
        // The last link is the fallback in case rounding leaves the running total just under the
        // draw.
        chosen = &links[linkCount - 1];
        for (unsigned i = 0; i < linkCount; ++i) {
            const GOGraphLink& link = links[i];
            const bool back = link.firstNode != nullptr && link.firstNode->nameCrc == muiPreviousNode;
            running += back                     ? 0.0f
                       : link.params == nullptr ? kPlainLinkWeight
                                                : Field<float>(*link.params, kEdgeWeight);
            // The second test is needed for a draw of 0: a way back listed first has a running
            // total of 0 and would otherwise be taken. If all weights are 0, the first link that
            // does not lead back wins.
            if (running >= r && !back) {
                chosen = &link;
                break;
            }
        }
    }

    // This is still the link travelled to reach the node being left, not the one just chosen.
    if (mpCurrentLinkBlock != nullptr) {
        FireList(*mpCurrentLinkBlock, kEdgeLeaveActions);
        SendSelfActions(*mpCurrentLinkBlock, kEdgeSelfLeaveActions);
    }

    mpCurrentLink = chosen;
    if (chosen->firstNode == nullptr)
        return false;
    // Has to be stored before the current node changes, since the next draw uses it to recognise
    // the way back.
    muiPreviousNode = mpCurrentNode->nameCrc;
    mpCurrentNode = chosen->firstNode;
    if (const BaseArgs* target = mpCurrentNode->params) {
        if (target->muiTypeId != kPatrolNodeArgsId)
            return false;
        ExtractInfoFromTargetNodeData(*target);
    }
    mNodePos = NodePos(mhGraph, NodeIndex(mpCurrentNode));

    // A link without a block must leave none behind, or the arrive actions of the earlier link
    // would fire again at the next node.
    mpCurrentLinkBlock = nullptr;
    if (chosen->params == nullptr)
        return true;
    if (chosen->params->muiTypeId != kPatrolEdgeArgsId)
        return false;
    ExtractInfoFromEdgeData(*chosen->params);
    return true;
}

// Keeps a pointer to the link block, not a copy, because its actions fire later on arrival and on
// leaving. The record therefore has to stay loaded until the next link replaces it.
void PatrolGraphHelper::ExtractInfoFromEdgeData(const BaseArgs& edge)
{
    mpCurrentLinkBlock = &edge;
    mbTeleport = Field<uint32_t>(edge, kEdgeTeleportFlag) != 0;
    DrawLookPoint(edge, kEdgeLookProbability, mLinkLookPoint);

    if (!edge.Covers(kEdgeWalkAnims, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* anims =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&edge) + kEdgeWalkAnims);
    const unsigned count = anims->GetCount(edge);
    if (count == 0)
        return;
    float sum = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& element = *anims->Get(i);
        // One element without an anim name cancels the choice for the whole link, and
        // muiLinkWalkAnim keeps its cleared value.
        if (Field<uint32_t>(element, kWalkAnimName) == kNone)
            return;
        sum += Field<float>(element, kWalkAnimWeight);
    }
    // A single anim is taken whatever its weight and uses no random number.
    if (count == 1) {
        muiLinkWalkAnim = Field<uint32_t>(*anims->Get(0), kWalkAnimName);
        return;
    }
    const float r = WeightedDraw(sum);
    float running = 0.0f;
    // Set to the last anim first, as a fallback for rounding. With weights 1 and 1, a draw of
    // exactly 1 still takes the first, because reaching the running total is enough.
    muiLinkWalkAnim = Field<uint32_t>(*anims->Get(count - 1), kWalkAnimName);
    for (unsigned i = 0; i < count; ++i) {
        running += Field<float>(*anims->Get(i), kWalkAnimWeight);
        if (running >= r) {
            muiLinkWalkAnim = Field<uint32_t>(*anims->Get(i), kWalkAnimName);
            break;
        }
    }
}

void PatrolGraphHelper::ExtractInfoFromTargetNodeData(const BaseArgs& node)
{
    // Arrival and departure read the same probability and object of a node but draw separately, so
    // a node may give a look point on one and not on the other.
    DrawLookPoint(node, kNodeLookProbability, mArrivalLookPoint);
    mbSnap = Field<uint32_t>(node, kNodeSnapFlag) != 0;
}

// More than a query: it fires the arrive actions of the node and of the link that led to it, so
// call it once per arrival. Those actions fire whatever the answer is.
bool PatrolGraphHelper::ShouldInteractWithCurrentNode()
{
    ResetInteraction();
    if (mpCurrentNode == nullptr)
        return false;
    const BaseArgs* node = mpCurrentNode->params;
    const bool isNodeBlock = node != nullptr && node->muiTypeId == kPatrolNodeArgsId;
    if (isNodeBlock) {
        FireList(*node, kNodeArriveActions);
        SendSelfActions(*node, kNodeSelfArriveActions);
    }
    if (mpCurrentLinkBlock != nullptr) {
        FireList(*mpCurrentLinkBlock, kEdgeArriveActions);
        SendSelfActions(*mpCurrentLinkBlock, kEdgeSelfArriveActions);
    }

    // Tested only now so that the link's arrive actions also fire at a node without a block.
    if (!isNodeBlock)
        return false;
    const uint32_t type = Field<uint32_t>(*node, kNodeInteractionType);
    if (type == kInteractionNone)
        return false;
    if (!(Field<float>(*node, kNodeInteractProbability) > Draw()))
        return false;
    // A custom interaction needs its parameter block. If the name is missing or the block cannot
    // be found, the answer is false and the interaction fields keep their reset values.
    if (type == kInteractionCustom) {
        const uint32_t name = Field<uint32_t>(*node, kNodeCustomResource);
        if (name == kNone)
            return false;
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
        const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
        mpCustomBlock = block != nullptr ? block->GetData() : nullptr;
        if (mpCustomBlock == nullptr)
            return false;
    }
    // The interaction fields are filled only after all checks have passed. A prop that is not
    // found does not change the answer, so the owner should check mhProp before using it.
    miLoopCount = Field<int32_t>(*node, kNodeLoopCount);
    miMaxInteractions = Field<int32_t>(*node, kNodeMaxInteractions);
    mhProp = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, Field<uint32_t>(*node, kNodeProp));
    muiInteractionType = type;
    return true;
}
