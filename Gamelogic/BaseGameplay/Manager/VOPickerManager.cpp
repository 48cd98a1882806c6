/*
 * Turns a play-from-graph request into at most one scheduled voice-over line. HandleMessage
 * unpacks the request, and PlayVOFromGraph finds the graph and its root and walks it with
 * RecursiveValidateAllNodes, which asks EvaluateCondition at inner nodes and gathers lines through
 * AddCandidate. Two random draws then choose a line and decide whether Schedule hands it to the VO
 * manager. The working tables live for one request only; between requests the manager keeps
 * nothing but its own handle.
 */
#include "Gamelogic/BaseGameplay/Manager/VOPickerManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/ParamGraphView.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

using ParamDescBlocks::PlayVOFromGraphActionArgs;
using ParamDescBlocks::VOConditionalPickerGraphArgs;

namespace {

constexpr uint32_t kStateCount = 0;
constexpr uint32_t kHeroStateBitCount = 32;
// The largest draw of the shared generator.
constexpr float kDrawMax = 32767.0f;
constexpr unsigned short kAllocTag = 1;

// The one variable is both the default and the reply buffer: the receiver writes into it, and if
// nobody does, the caller's default comes back. T must therefore match the type the message's
// receiver writes.
template <class T>
T Ask(GameObjHandle object, uint32_t id, T answer)
{
    gpAPILogic->SendMessage(object, nullptr, id, &answer);
    return answer;
}

GameObjHandle FindObject(uint32_t name)
{
    return name != VOPickerManager::kNone ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name) : kNoGameObjHandle;
}

const GLArgBlockArray<GLActionArgs>* ActionsAt(const BaseArgs& args, size_t offset)
{
    if (!args.Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(&args) + offset);
}

// The graph's value stands on the left and the speaker's answer on the right: OPERATOR_LESS with
// value 3 and answer 5 holds. An unknown operator fails.
bool Compare(uint32_t op, uint32_t value, uint32_t answer)
{
    switch (op) {
    case VOPickerManager::OPERATOR_LESS:
        return value < answer;
    case VOPickerManager::OPERATOR_LESSEQUAL:
        return value <= answer;
    case VOPickerManager::OPERATOR_GREATER:
        return value > answer;
    case VOPickerManager::OPERATOR_GREATEREQUAL:
        return value >= answer;
    case VOPickerManager::OPERATOR_EQUAL:
        return value == answer;
    default:
        return false;
    }
}

} // namespace

// The registry entry goes to the first picker only.
BaseObject* GLInstanciateVOPickerManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    auto* picker = static_cast<VOPickerManager*>(GLInstanciate<VOPickerManager>(args, first, second));
    if (picker != nullptr)
        Managers::Register(Managers::MANAGER_VOPICKER, picker->GetHandle());
    return picker;
}

VOPickerManager::VOPickerManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhMyHandle(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

VOPickerManager::~VOPickerManager()
{
    Managers::Unregister(Managers::MANAGER_VOPICKER, mhMyHandle);
}

uint32_t VOPickerManager::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgPlayVOFromGraph)
        return BaseLogic::HandleMessage(id, data);
    if (data != nullptr) {
        const auto* request = static_cast<const PlayVOFromGraph_MsgData*>(data);
        PlayVOFromGraph(static_cast<const ParamDescBlocks::PlayVOFromGraphActionArgs*>(request->mpArgs),
                        request->mhActor);
    }
    return 1;
}

void VOPickerManager::PlayVOFromGraph(const PlayVOFromGraphActionArgs* args, GameObjHandle speaker)
{
    // The fallback is 0, not kNone, so a record that does not hold the field is refused as well.
    if (args == nullptr || args->ReadField<uint32_t>(PlayVOFromGraphActionArgs::kReservedOffset, 0) != kNone)
        return;
    const uint32_t blockName = args->ReadField<uint32_t>(PlayVOFromGraphActionArgs::kPickerBlockOffset, kNone);
    const BaseArgs* picker = blockName != kNone ? LevelUtil::FindBlock(blockName) : nullptr;
    if (picker == nullptr)
        return;
    const ParamGraphView graph(gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_PARAM_GRAPH, picker->ReadField<uint32_t>(VOConditionalPickerGraphArgs::kGraphOffset, kNone)));
    const uint32_t root = graph.FindNode(picker->ReadField<uint32_t>(VOConditionalPickerGraphArgs::kRootOffset, kNone));
    if (root == ParamGraphView::kNoNode)
        return;

    // Counts the leaves of the whole graph, reachable or not, which gives an upper bound for the
    // candidate list before the walk starts.
    uint32_t leaves = 0;
    for (uint32_t i = 0; i < graph.GetNodeCount(); ++i)
        leaves += ParamGraphView::GetType(graph.GetNode(i)) == kLineLeafType;
    if (leaves == 0)
        return;
    // Both tables belong to this call. Past this point every path must reach the two MemFree
    // calls, so an early return here would leak them.
    Candidates candidates{AllocUtil::NewTable<uint32_t>(leaves, MEMALLOCTYPE_OBJECT), 0, leaves,
                          AllocUtil::NewTable<uint8_t>(graph.GetNodeCount(), MEMALLOCTYPE_OBJECT)};
    if (candidates.mpIds != nullptr && candidates.mpVisited != nullptr) {
        // The marks must start at 0, since the walk skips a node whose byte is set.
        std::memset(candidates.mpVisited, 0, graph.GetNodeCount());
        RecursiveValidateAllNodes(graph, graph.GetNode(root), speaker, candidates);
        if (candidates.muiCount != 0) {
            // The remainder maps the draw to an index: a draw of 10 with 4 candidates takes index
            // 2.
            const uint32_t id = candidates.mpIds[MathUtil::smRandGen.Rand() % candidates.muiCount];
            // A second, separate draw scaled to 0 to 1. With a probability of 0.5 a draw of 16383
            // passes and 16384 does not; a probability of 1 lets the largest draw pass too.
            const float draw = static_cast<float>(MathUtil::smRandGen.Rand()) / kDrawMax;
            if (draw <= args->ReadField<float>(PlayVOFromGraphActionArgs::kProbabilityOffset, 0.0f))
                Schedule(*args, id, speaker);
        }
    }
    AllocUtil::MemFree(candidates.mpVisited, kAllocTag);
    AllocUtil::MemFree(candidates.mpIds, kAllocTag);
}

// A leaf adds its line; any other node is a condition whose children are
// visited when it holds. A node reached a second time (two parents, or a
// cycle back to it) is not visited again.
void VOPickerManager::RecursiveValidateAllNodes(const ParamGraphView& graph, const ParamGraphNode& node,
                                                GameObjHandle speaker, Candidates& candidates)
{
    const uint32_t index = graph.IndexOf(&node);
    BU_ASSERT(index != ParamGraphView::kNoNode, "node outside the graph");
    if (candidates.mpVisited[index] != 0)
        return;
    // Marked before the children are visited; marking afterwards would let a cycle recurse without
    // end.
    candidates.mpVisited[index] = 1;

    if (ParamGraphView::GetType(node) == kLineLeafType) {
        uint32_t id = ParamGraphView::ReadField<uint32_t>(node, kLeafVO, kNone);
        if (id == kNone) {
            const GLArgArray<uint32_t>* variations = ParamGraphView::GetArray(node, kLeafVariations);
            if (variations != nullptr)
                id = VO::SelectVariation(speaker, *variations, *node.mpParams);
        }
        AddCandidate(id, candidates);
        return;
    }
    // A failed condition closes only the way through this node; its children can still be reached
    // through another parent.
    if (!EvaluateCondition(node, speaker))
        return;
    const uint32_t children = graph.GetChildCount(node);
    for (uint32_t i = 0; i < children; ++i) {
        if (const ParamGraphNode* child = graph.GetChild(node, i))
            RecursiveValidateAllNodes(graph, *child, speaker, candidates);
    }
}

void VOPickerManager::AddCandidate(uint32_t id, Candidates& candidates)
{
    // A line found in several leaves is listed once, so it gets no extra weight: leaves 5, 5 and 9
    // give two candidates with equal shares.
    for (uint32_t i = 0; i < candidates.muiCount; ++i)
        if (candidates.mpIds[i] == id)
            return;
    // Every leaf adds at most one line, and the list holds one per leaf.
    BU_ASSERT(candidates.muiCount < candidates.muiCapacity, "more lines than leaves");
    if (candidates.muiCount < candidates.muiCapacity)
        candidates.mpIds[candidates.muiCount++] = id;
}

bool VOPickerManager::EvaluateCondition(const ParamGraphNode& node, GameObjHandle speaker)
{
    // A node without parameters has nothing to test and lets the walk through to its children.
    if (node.mpParams == nullptr)
        return true;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t value = ParamGraphView::ReadField<uint32_t>(node, kConditionValue, kNone);
    const uint32_t second = ParamGraphView::ReadField<uint32_t>(node, kConditionSecond, kNone);
    switch (ParamGraphView::GetType(node)) {
    case kConditionHeroStateBit:
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined; a
        // missing value reads as kNone and fails here.
        if (value >= kHeroStateBitCount || (PlayerData::smuiHeroStateFlags >> value & 1u) == 0)
            return false;
        // For bit 7 the hero must also not mask it. An unanswered question keeps the default 0, so
        // the bit then counts as set.
        return value != kMaskableHeroStateBit || Ask<uint8_t>(hero, kMsgAskHeroMasksBit7, 0) == 0;
    case kConditionSpeakerFlag:
        return Ask<uint8_t>(speaker, kMsgAskSpeakerFlag, 0) != 0;
    case kConditionSpeakerValue:
        // Here the second word is the operator: second 2, value 3 and answer 1 test 3 > 1, which
        // holds.
        return Compare(second, value, Ask<uint32_t>(speaker, kMsgAskSpeakerValue, 0));
    case kConditionHeroFlag:
        // Both sides are reduced to a bool before comparing, so a value of 0 asks for the flag to
        // be off and any other value for it to be on.
        return (Ask<uint8_t>(hero, kMsgAskHeroFlag, 0) != 0) == (value != 0);
    case kConditionBackPackOn:
        return (PlayerData::smPlayerInfo.mbBackPackOn != 0) == (value != 0);
    case kConditionSpeakerCount:
        // The value travels in the message and the count comes back in muiAnswer. Without a reply
        // the count stays 0, which is enough only when the second word is 0.
        return Ask<SpeakerCount_MsgData>(speaker, kMsgAskSpeakerCount, {0, value}).muiAnswer >= second;
    case kConditionIsOne:
        return value == 1;
    default:
        return false;
    }
}

void VOPickerManager::Schedule(const PlayVOFromGraphActionArgs& args, uint32_t id, GameObjHandle speaker)
{
    const uint32_t speakerName = args.ReadField<uint32_t>(PlayVOFromGraphActionArgs::kSpeakerOffset, kNone);
    if (speakerName != kNone)
        speaker = FindObject(speakerName);
    const uint32_t boneName = args.ReadField<uint32_t>(PlayVOFromGraphActionArgs::kBoneOffset, kNone);
    // The bone is looked up on the speaker chosen just above, so the name override has to be
    // applied first.
    const uint32_t bone =
        boneName != kNone ? GLAPI3dObj::FindBoneIndexFromCRC(speaker, nullptr, boneName) : kDefaultBone;
    // The record and the action lists go out as pointers into the request's own arguments; a list
    // that does not fit the record goes out as null.
    VOManager::ScheduleVO(id, speaker, bone,
                          FindObject(args.ReadField<uint32_t>(PlayVOFromGraphActionArgs::kNotifiedOffset, kNone)),
                          &args, ActionsAt(args, PlayVOFromGraphActionArgs::kStartActionsOffset),
                          ActionsAt(args, PlayVOFromGraphActionArgs::kEndActionsOffset));
}
