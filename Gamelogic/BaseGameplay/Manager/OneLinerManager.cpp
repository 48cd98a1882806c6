/*
 * Chooses voice-over lines from parameter graphs, hands them to VOManager and follows each one
 * until its cue ends. A request fills a slot's play data and sets its count to 1, which keeps the
 * slot busy; the end cue notifies those involved, then either starts the hero's retort in the same
 * slot or frees it. Incoming cues are reposted to the manager itself before they are handled, and
 * are matched to a slot by line id alone. Play budgets sit beside the graph in each slot and
 * outlive both the line and the graph.
 */
#include "Gamelogic/BaseGameplay/Manager/OneLinerManager.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/ParamGraphView.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kHeroStateBitCount = 32;

// The set-graph action's fields.
constexpr size_t kActionGraph = 12;
constexpr size_t kActionSlot = 16;
constexpr size_t kActionObject = 20;

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

BXVector3 PositionOf(GameObjHandle object)
{
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

bool IsBitSet(uint32_t bits, uint32_t bit)
{
    // Shifting a 32-bit word by 32 or more is undefined, so the range test has to come first.
    return bit < kHeroStateBitCount && (bits >> bit & 1u) != 0;
}

// Skips an unset handle, so callers can pass a listener or graph object that was never given.
void Send(GameObjHandle target, uint32_t id)
{
    if (target != kNoGameObjHandle)
        gpAPILogic->SendMessage(target, nullptr, id, nullptr);
}

} // namespace

BaseObject* GLInstanciateOneLinerManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<OneLinerManager>(args, first, second);
}

OneLinerManager::OneLinerManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhMyHandle(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    smhOneLinerManager = mhMyHandle;
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

OneLinerManager::~OneLinerManager()
{
    // Clears the shared handle only while it is still this manager's own, so a manager created
    // since then stays reachable.
    if (smhOneLinerManager == mhMyHandle)
        smhOneLinerManager = kNoGameObjHandle;
}

const OneLinerManager::GraphInfo& OneLinerManager::GetGraphInfo(uint32_t slot) const
{
    BU_ASSERT(slot < kGraphCount, "graph slot past the slots");
    return mGraphs[slot];
}

void OneLinerManager::CheckToCancelVO()
{
    // Resolved here, while kSelf still names the calling speaker; in the manager's handler it
    // would name the manager.
    const GameObjHandle caller = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->PostMessage(smhOneLinerManager, nullptr, kMsgCancelVO, &caller, sizeof(caller),
                            ENGINE_STATE_CURRENT_PHASE);
}

uint32_t OneLinerManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionSetGraph)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    // The object is named by hash; the current-object handle in its place
    // names the manager.
    const uint32_t objectName = action.ReadField<uint32_t>(kActionObject, kNoVO);
    // A missing slot field reads as kGraphCount, which the kMsgSetGraph case ignores as out of
    // range.
    const SetGraph_MsgData graph{
        action.ReadField<uint32_t>(kActionSlot, kGraphCount),
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_GRAPH, action.ReadField<uint32_t>(kActionGraph, kNoVO)),
        objectName == kSelf ? mhMyHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName)};
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgSetGraph, &graph, sizeof(graph), ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

uint32_t OneLinerManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetGraph: {
        const auto* graph = static_cast<const SetGraph_MsgData*>(data);
        // Only the graph and its object change. A line in play and the budget stay, so the line's
        // node may belong to the previous graph; CheckToPlayRetort tests for that.
        if (graph != nullptr && graph->muiSlot < kGraphCount) {
            mGraphs[graph->muiSlot].muiGraph = graph->muiGraph;
            mGraphs[graph->muiSlot].mhGraphObject = graph->mhObject;
        }
        return 1;
    }
    case kMsgRemoveGraph: {
        const auto* slot = static_cast<const uint32_t*>(data);
        if (slot != nullptr && *slot < kGraphCount) {
            mGraphs[*slot].muiGraph = kNoResourceHandle;
            // Frees the slot as well, so a later cue for the dropped line finds no slot. The
            // budget and the graph object are kept.
            ClearLine(mGraphs[*slot]);
        }
        return 1;
    }
    case kMsgPlayCivilianVO: {
        auto* info = static_cast<PlayCivilianVOInfo*>(data);
        if (info == nullptr)
            return 1;
        info->mbPlayed = 0;
        // Civilian lines use slots 0 and 1 only, and a line in play in either one blocks both.
        // Slot 1 is tried only when slot 0 answers false, either for want of a usable node or
        // because the budget refused the line.
        if (mGraphs[0].muiPlayingCount != 1 && mGraphs[1].muiPlayingCount != 1 && !TryPlayCivilianVOInGraph(0, *info))
            TryPlayCivilianVOInGraph(1, *info);
        return 1;
    }
    case kMsgPlaySpecificVO:
    case kMsgPlaySpecificVO2:
        if (data != nullptr)
            PlaySpecificVOImp(*static_cast<PlaySpecificVOInfo*>(data));
        return 1;
    case kMsgCancelVO:
        if (data != nullptr)
            CancelVO(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgCueEnded:
    case kMsgCueSkipped:
        RepostCue(kMsgHandleCueEnd, data);
        return 1;
    case kMsgCueStarted:
        RepostCue(kMsgHandleCueStart, data);
        return 1;
    case kMsgHandleCueStart:
        if (data != nullptr)
            HandleCueStart(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgHandleCueEnd:
        if (data != nullptr)
            HandleCueEnd(*static_cast<const uint32_t*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Only the leading line id is taken from the notice and posted on, so the cue is handled later
// rather than inside the scheduler's call. The bytes are copied because the payload's type and
// alignment are not known here.
void OneLinerManager::RepostCue(uint32_t id, const void* data)
{
    if (data == nullptr)
        return;
    uint32_t vo;
    std::memcpy(&vo, data, sizeof(vo));
    gpAPILogic->PostMessage(kSelf, nullptr, id, &vo, sizeof(vo), ENGINE_STATE_CURRENT_PHASE);
}

// A lower score means more stress, and each limit belongs to the mood below it: 0.33 is stressed,
// 0.5 and 0.66 are neutral, 0.7 is calm.
uint32_t OneLinerManager::CurrentMood()
{
    const float score = EmotionMatrixData::sfEmotionScore;
    if (score <= kStressedScore)
        return kMoodStressed;
    return score <= kNeutralScore ? kMoodNeutral : kMoodCalm;
}

// Whether every bit the array at offset names is set in bits; a bit number
// past the word is never set.
bool OneLinerManager::AllBitsIn(const ParamGraphNode& node, size_t offset, uint32_t bits)
{
    // An empty or absent array gives true, so a node that lists no hero bits suits any hero state.
    const uint32_t count = ParamGraphView::GetArrayCount(node, offset);
    for (uint32_t i = 0; i < count; ++i)
        if (!IsBitSet(bits, ParamGraphView::GetArrayValue(node, offset, i)))
            return false;
    return true;
}

// Fields missing from a node read as kNoVO, or -1 for key B, so they match only a request carrying
// that same value. A node without a mood never matches, as it equals neither kMoodAny nor a
// current mood.
bool OneLinerManager::Matches(const ParamGraphNode& node, const PlayCivilianVOInfo& info, uint32_t mood)
{
    const uint32_t nodeMood = ParamGraphView::ReadField<uint32_t>(node, kCivilianMood, kNoVO);
    if (nodeMood != kMoodAny && nodeMood != mood)
        return false;
    const uint32_t keyF = ParamGraphView::ReadField<uint32_t>(node, kCivilianKeyF, kNoVO);
    if (ParamGraphView::ReadField<uint32_t>(node, kCivilianKeyA, kNoVO) != info.muiKeyA ||
        ParamGraphView::ReadField<int32_t>(node, kCivilianKeyB, -1) != info.miKeyB ||
        ParamGraphView::ReadField<uint32_t>(node, kCivilianKeyC, kNoVO) != info.muiKeyC ||
        ParamGraphView::ReadField<uint32_t>(node, kCivilianKeyD, kNoVO) != info.muiKeyD ||
        ParamGraphView::ReadField<uint32_t>(node, kCivilianKeyE, kNoVO) != info.muiKeyE ||
        (keyF != 0 && keyF != info.muiKeyF))
        return false;
    if (!AllBitsIn(node, kCivilianHeroBits, PlayerData::smuiHeroStateFlags))
        return false;
    if (info.muiRequiredBits == 0)
        return true;
    // Here an empty array refuses, unlike the hero bits: a request with bits needs a node that
    // lists some. The node's bits must lie within the request's, not cover them. For request bits
    // 6 (bits 1 and 2), a node listing 1 matches, while one listing 1 and 3 does not.
    return ParamGraphView::GetArrayCount(node, kCivilianRequestBits) != 0 &&
           AllBitsIn(node, kCivilianRequestBits, info.muiRequiredBits);
}

// The entry is made on a line's first play and holds the plays that may follow. That first play is
// not deducted: an event with 3 samples stores 3, so the line is granted 4 times in all and then
// refused.
bool OneLinerManager::SpendCivilianBudget(GraphInfo& graph, uint32_t id)
{
    Budget::Iterator left = graph.mBudget.Find(id);
    if (left != graph.mBudget.end()) {
        if (left->mValue == 0)
            return false;
        --left->mValue;
        return true;
    }
    // A full budget takes no new line: the line is refused.
    left = graph.mBudget.Insert(id);
    if (left == graph.mBudget.end())
        return false;
    const ResourceHandle event = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, id);
    // At least 1, so an event that reports no samples still leaves one play after the first.
    left->mValue = std::max<uint32_t>(gpAPIAudio2->GetSamplesCountInEvent(event), 1);
    return true;
}

// The first matching node that yields a line id decides, so node order in the graph is priority.
// If the randomly drawn line has no id, the search moves to the next node rather than drawing
// again.
bool OneLinerManager::TryPlayCivilianVOInGraph(uint32_t slot, PlayCivilianVOInfo& info)
{
    BU_ASSERT(slot < kGraphCount, "graph slot past the slots");
    GraphInfo& graph = mGraphs[slot];
    if (graph.muiGraph == kNoResourceHandle)
        return false;
    const ParamGraphView view(graph.muiGraph);
    const uint32_t mood = CurrentMood();
    for (uint32_t i = 0; i < view.GetNodeCount(); ++i) {
        const ParamGraphNode& node = view.GetNode(i);
        if (ParamGraphView::GetType(node) != kCivilianNodeType || !Matches(node, info, mood))
            continue;
        // A node without lines speaks no more than a line without an id.
        const uint32_t lines = view.GetChildCount(node);
        if (lines == 0)
            continue;
        const ParamGraphNode* line = view.GetChild(node, MathUtil::smRandGen.Rand() % lines);
        const uint32_t id = line != nullptr ? ParamGraphView::ReadField<uint32_t>(*line, kLineVO, kNoVO) : kNoVO;
        if (id == kNoVO)
            continue;
        // Answers false although a node matched, which lets the caller go on to the other slot.
        if (ParamGraphView::ReadField<uint32_t>(*line, kLineLimited, 0) != 0 && !SpendCivilianBudget(graph, id))
            return false;
        if (graph.muiPlayingCount == 0) {
            PlayLine(graph, {info.mhSpeaker, kNoGameObjHandle, line, id});
            info.mbPlayed = 1;
            info.muiGraphUsed = slot;
        }
        return true;
    }
    return false;
}

// Searches the slots in order and takes the first node with the id. An id found in no graph is
// still played, through slot 1 and without a node. mbPlayed is written only on success, so the
// requester must clear it beforehand.
void OneLinerManager::PlaySpecificVOImp(PlaySpecificVOInfo& info)
{
    uint32_t slot = Enums::ONELINERMANAGERGRAPHTYPE_1;
    const ParamGraphNode* found = nullptr;
    for (uint32_t s = 0; s < kGraphCount && found == nullptr; ++s) {
        if (mGraphs[s].muiGraph == kNoResourceHandle)
            continue;
        const ParamGraphView view(mGraphs[s].muiGraph);
        for (uint32_t i = 0; i < view.GetNodeCount() && found == nullptr; ++i) {
            const ParamGraphNode& node = view.GetNode(i);
            if (ParamGraphView::GetType(node) == kSpecificNodeType &&
                ParamGraphView::ReadField<uint32_t>(node, kSpecificVO, kNoVO) == info.muiVOId) {
                found = &node;
                slot = s;
            }
        }
    }
    GraphInfo& graph = mGraphs[slot];
    if (found != nullptr && ParamGraphView::ReadField<uint32_t>(*found, kSpecificLimited, 0) != 0) {
        // A limited line plays once for the manager's life; a full budget
        // takes no new one.
        if (graph.mBudget.Find(info.muiVOId) != graph.mBudget.end())
            return;
        const Budget::Iterator entered = graph.mBudget.Insert(info.muiVOId);
        if (entered == graph.mBudget.end())
            return;
        // Zero plays left: the entry's presence alone blocks this path, and the value makes
        // SpendCivilianBudget refuse the same id in this slot too.
        entered->mValue = 0;
    }
    if (graph.muiPlayingCount != 0)
        return;
    PlayLine(graph, {info.mhSpeaker, info.mhListener, found, info.muiVOId});
    info.mbPlayed = 1;
}

// The caller must have checked that the slot is free, since whatever it held is overwritten. The
// id and count stored here are what FindPlayingSlot compares with the cues.
void OneLinerManager::PlayLine(GraphInfo& graph, const VOPlayData& line)
{
    graph.mPlayData = line;
    graph.muiPlayingCount = 1;
    VOManager::ScheduleVO(VO(line.muiVOId, line.mhSpeaker, kDefaultBone, mhMyHandle));
}

void OneLinerManager::ClearLine(GraphInfo& graph)
{
    graph.mPlayData = VOPlayData();
    graph.muiPlayingCount = 0;
}

// If two slots play the same id, the lower one is taken for each cue until it is cleared.
uint32_t OneLinerManager::FindPlayingSlot(uint32_t id) const
{
    for (uint32_t slot = 0; slot < kGraphCount; ++slot)
        if (mGraphs[slot].muiPlayingCount == 1 && mGraphs[slot].mPlayData.muiVOId == id)
            return slot;
    return kGraphCount;
}

// The speaker (unless it is the hero), the graph object and the listener
// hear whose line it is.
void OneLinerManager::Notify(const GraphInfo& graph, uint32_t heroMessage, uint32_t otherMessage) const
{
    const bool hero = graph.mPlayData.mhSpeaker == Hero();
    const uint32_t id = hero ? heroMessage : otherMessage;
    if (!hero)
        Send(graph.mPlayData.mhSpeaker, id);
    Send(graph.mhGraphObject, id);
    Send(graph.mPlayData.mhListener, id);
}

void OneLinerManager::HandleCueStart(uint32_t id)
{
    const uint32_t slot = FindPlayingSlot(id);
    if (slot < kGraphCount)
        Notify(mGraphs[slot], kMsgHeroSpeaks, kMsgOtherSpeaks);
}

void OneLinerManager::HandleCueEnd(uint32_t id)
{
    const uint32_t slot = FindPlayingSlot(id);
    // A cancelled line, or one whose graph was removed, ends up here, so its late cue notifies
    // nobody.
    if (slot == kGraphCount)
        return;
    GraphInfo& graph = mGraphs[slot];
    // Must run before the slot is cleared or given to a retort, because it reads the speaker and
    // listener from the play data.
    Notify(graph, kMsgHeroDone, kMsgOtherDone);
    // The hero's own lines draw no retort, so an exchange stops after one answer. When a retort
    // has started, the slot already holds it, and clearing would lose it.
    if (graph.mPlayData.mhSpeaker != Hero() && CheckToPlayRetort(graph))
        return;
    ClearLine(graph);
}

// Draws one retort at random and plays it only if it has an id, wins its probability draw and the
// hero is near enough. Each failure returns before the slot is touched, leaving the caller to
// clear it.
bool OneLinerManager::CheckToPlayRetort(GraphInfo& graph)
{
    // The line's node is read only while it still belongs to the slot's
    // graph: a graph given since may have replaced the data.
    const ParamGraphView view(graph.muiGraph);
    if (view.IndexOf(graph.mPlayData.mpNode) == ParamGraphView::kNoNode)
        return false;
    const ParamGraphNode& line = *graph.mPlayData.mpNode;
    const uint32_t retorts = view.GetChildCount(line);
    if (retorts == 0)
        return false;
    const ParamGraphNode* retort = view.GetChild(line, MathUtil::smRandGen.Rand() % retorts);
    if (retort == nullptr)
        return false;
    const uint32_t id = ParamGraphView::ReadField<uint32_t>(*retort, kRetortVO, kNoVO);
    if (id == kNoVO)
        return false;
    const float chance = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
    // A missing probability reads as 0, which no draw of 0 or more falls below. The negated test
    // also refuses a NaN.
    if (!(chance < ParamGraphView::ReadField<float>(*retort, kRetortProbability, 0.0f)))
        return false;
    const float distance = ParamGraphView::ReadField<float>(*retort, kRetortDistance, 0.0f);
    // Squared lengths avoid a square root, and the limit itself is allowed: with distance 5, an
    // offset of (3, 0, 4) gives 25 against 25 and the retort plays.
    if ((PositionOf(Hero()) - PositionOf(graph.mPlayData.mhSpeaker)).SquaredLength() > distance * distance)
        return false;
    ClearLine(graph);
    PlayLine(graph, {Hero(), kNoGameObjHandle, retort, id});
    return true;
}

// Frees each slot in which the speaker has a line. Only the graph object is told; the speaker
// asked for this itself and the listener gets no message. The scheduler is not called, so a cue
// may still arrive, but it no longer finds the slot.
void OneLinerManager::CancelVO(GameObjHandle speaker)
{
    for (GraphInfo& graph : mGraphs) {
        if (graph.muiPlayingCount == 0 || graph.mPlayData.mhSpeaker != speaker)
            continue;
        // Sent before clearing, while the slot still describes the line.
        Send(graph.mhGraphObject, kMsgOtherDone);
        ClearLine(graph);
    }
}
