/*
 * Descends a tree of groups with an explicit stack until it stands on a segment. Init starts at
 * the root; JumpNext first uses up the repeats of the current segment, then leaves finished groups
 * and searches on; JumpTo rebuilds the stack along the path to one item. Every choice goes through
 * SelectIn on the top of the stack, which also advances that group's record. KeepIfShared must
 * therefore run before a record changes, because JumpTo puts the copies back before it walks
 * again. After EndInit no copies exist, and a later jump leaves the shared records as they are.
 */
#include "SoundEngine/SeMusicEngine/SeRSIterator.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeRSNode.h"

namespace {

// Splits the groups by how they are left: a step group stays for its number of steps and is popped
// by PopObsoleteStackedItems, a continuous one stays until its selection reports the end.
bool IsStepGroup(const CSeRSSub* group)
{
    return group->m_eRSType == RSType_StepSequence || group->m_eRSType == RSType_StepRandom;
}

// RSType_StepRandom passes this test and IsStepGroup as well: it picks at random but keeps its
// record and its step count as step groups do.
bool IsRandomGroup(const CSeRSSub* group)
{
    return group->m_eRSType == RSType_ContinuousRandom || group->m_eRSType == RSType_StepRandom;
}

// A group worth entering: something below it can be played.
bool CanEnter(const CSeRSSub* group)
{
    return group->m_listChildren.Length() > 0 && group->m_bHasSegmentLeaves;
}

uint16_t NumChildren(const CSeRSSub* group)
{
    return static_cast<uint16_t>(group->m_listChildren.Length());
}

uint32_t WeightAt(const CSeRSSub* group, uint16_t position)
{
    return group->m_listChildren[position]->m_Weight;
}

// Bank weights need not add up: the remaining weight and count never wrap.
void Decrease(uint32_t& value, uint32_t by)
{
    value = value > by ? value - by : 0;
}

void Decrease(uint16_t& value)
{
    if (value > 0)
        --value;
}

// A new cycle of a random group: every child may play again, except those
// the avoid list still blocks.
void NewRandomCycle(const CSeRSSub* group, CSeRandomInfo* info)
{
    const uint16_t count = NumChildren(group);
    info->m_wCounter = count;
    info->ResetFlagsPlayed(count);
    // The weights of avoided children stay out of the new total. With weights 50, 30 and 20 and
    // the last one avoided, the draws of this cycle start from 80.
    uint32_t remaining = info->m_ulTotalWeight;
    for (uint32_t i = 0; i < info->m_listAvoid.Length(); ++i)
        Decrease(remaining, WeightAt(group, info->m_listAvoid[i]));
    info->m_ulRemainingWeight = remaining;
    // The minimum keeps the unsigned subtraction below from wrapping when the avoid list is longer
    // than the number of items left.
    const uint32_t avoided = std::min<uint32_t>(info->m_listAvoid.Length(), info->m_wRemainingItemsToPlay);
    info->m_wRemainingItemsToPlay = static_cast<uint16_t>(info->m_wRemainingItemsToPlay - avoided);
}

// The oldest avoided position may play again.
void ReleaseOldestAvoided(const CSeRSSub* group, CSeRandomInfo* info, bool onlyWhenNotPlayed)
{
    const uint16_t oldest = info->m_listAvoid[0];
    info->FlagAsUnBlocked(oldest);
    // In a shuffle, a child already played in this cycle stays out of the totals until the next
    // cycle. One blocked since the previous cycle was left out by NewRandomCycle and is counted
    // again here.
    if (!onlyWhenNotPlayed || !info->IsFlagSetPlayed(oldest)) {
        info->m_ulRemainingWeight += WeightAt(group, oldest);
        ++info->m_wRemainingItemsToPlay;
    }
    info->m_listAvoid.Erase(0);
}

} // namespace

// Gives the group a fresh loop state and, for continuous types, a fresh record. A loop value of 0
// means endless. On failure the item may already own a record, so the caller has to call Clear.
SERESULT RSStackItem::Init(CSeRSSub* in_pSub)
{
    pRSNode = in_pSub;
    m_Loop.bIsEnabled = true;
    m_Loop.lLoopCount = static_cast<int16_t>(in_pSub->m_Loop);
    m_Loop.bIsInfinite = in_pSub->m_Loop == 0;
    const uint16_t count = NumChildren(in_pSub);
    switch (in_pSub->m_eRSType) {
    case RSType_ContinuousSequence:
        if (count == 0)
            return SE_Fail;
        pLocalRSInfo = CSeSequenceInfo::Create();
        return pLocalRSInfo ? SE_Success : SE_Fail;
    case RSType_ContinuousRandom: {
        if (count == 0)
            return SE_Fail;
        CSeRandomInfo* info = CSeRandomInfo::Create(count);
        if (!info)
            return SE_Fail;
        // Stored before Init runs, so that Clear in StackItem destroys the record when Init fails.
        pLocalRSInfo = info;
        if (info->Init(in_pSub->m_wAvoidRepeatCount) != SE_Success)
            return SE_Fail;
        if (in_pSub->m_bIsUsingWeight)
            info->m_ulTotalWeight = info->m_ulRemainingWeight = in_pSub->TotalWeight();
        return SE_Success;
    }
    case RSType_StepSequence:
    case RSType_StepRandom:
        // The loop count counts steps instead.
        m_Loop.bIsInfinite = true;
        return SE_Success;
    default:
        return SE_Fail;
    }
}

void RSStackItem::Clear()
{
    if (pLocalRSInfo)
        pLocalRSInfo->Destroy();
    pLocalRSInfo = nullptr;
}

// Pushes a group. The stack holds a plain copy of the item and with it the ownership of the
// record, so the local item is cleared only when the push did not happen.
SERESULT SeRSIterator::StackItem(CSeRSSub* in_pSub)
{
    RSStackItem item;
    if (item.Init(in_pSub) != SE_Success || !m_stack.AddLast(item)) {
        item.Clear();
        return SE_Fail;
    }
    return SE_Success;
}

RSStackItem& SeRSIterator::Top()
{
    BU_ASSERT(m_stack.Length() > 0, "a playlist selection without a group");
    return m_stack[m_stack.Length() - 1];
}

void SeRSIterator::PopItem()
{
    Top().Clear();
    m_stack.Erase(m_stack.Length() - 1);
}

void SeRSIterator::ClearStack()
{
    while (m_stack.Length() > 0)
        PopItem();
}

CSeContainerBaseInfo* SeRSIterator::Record(RSStackItem& item)
{
    return IsStepGroup(item.pRSNode) ? item.pRSNode->GetGlobalRSInfo() : item.pLocalRSInfo;
}

// Has to be called before the record is changed. The pointer comparison lets the records owned by
// stack items pass without a copy, as they die with their item and need no undoing.
void SeRSIterator::KeepIfShared(CSeRSSub* in_pSub, CSeContainerBaseInfo* info)
{
    if (m_bDoSaveOriginalGlobalRSInfo && info == in_pSub->m_pGlobalCntrBaseInfo)
        SaveOriginalGlobalRSInfo(in_pSub, info);
}

void SeRSIterator::SaveOriginalGlobalRSInfo(CSeRSSub* in_pSub, CSeContainerBaseInfo* info)
{
    // Only the first copy of a group counts: a later one would hold a state that selections have
    // already changed.
    for (uint32_t i = 0; i < m_arOriginalGlobalRSInfo.Length(); ++i) {
        if (m_arOriginalGlobalRSInfo[i].pSub == in_pSub)
            return;
    }
    CSeContainerBaseInfo* copy = info->Clone(NumChildren(in_pSub));
    if (copy && !m_arOriginalGlobalRSInfo.AddLast(GlobalRSInfoPair{in_pSub, copy}))
        copy->Destroy();
}

void SeRSIterator::DestroySavedInfo()
{
    for (uint32_t i = 0; i < m_arOriginalGlobalRSInfo.Length(); ++i)
        m_arOriginalGlobalRSInfo[i].pInfo->Destroy();
    m_arOriginalGlobalRSInfo.Term();
}

uint16_t SeRSIterator::SelectIn(RSStackItem& item, bool& out_bIsEnd)
{
    return IsRandomGroup(item.pRSNode) ? SelectRandomly(item, out_bIsEnd) : Select(item, out_bIsEnd);
}

// Takes the child after the last one chosen. Past the final child it wraps to 0 and uses up one
// loop: three children with a loop count of 2 give 0, 1, 2, 0, 1, 2 and then the end. Step groups
// are marked infinite and simply wrap.
uint16_t SeRSIterator::Select(RSStackItem& item, bool& out_bIsEnd)
{
    out_bIsEnd = false;
    auto* info = static_cast<CSeSequenceInfo*>(Record(item));
    if (!info) {
        out_bIsEnd = true;
        return 0;
    }
    KeepIfShared(item.pRSNode, info);
    const int32_t next = info->m_i16LastPositionChosen + 1;
    if (next < NumChildren(item.pRSNode)) {
        info->m_i16LastPositionChosen = static_cast<int16_t>(next);
        return static_cast<uint16_t>(next);
    }
    info->m_i16LastPositionChosen = 0;
    if (!item.m_Loop.bIsEnabled)
        out_bIsEnd = true;
    else if (!item.m_Loop.bIsInfinite && --item.m_Loop.lLoopCount <= 0)
        out_bIsEnd = true;
    return 0;
}

// Draws one eligible child and books it with UpdateRandomItem. The returned position means nothing
// when out_bIsEnd is set.
uint16_t SeRSIterator::SelectRandomly(RSStackItem& item, bool& out_bIsEnd)
{
    out_bIsEnd = false;
    CSeRSSub* group = item.pRSNode;
    auto* info = static_cast<CSeRandomInfo*>(Record(item));
    if (!info) {
        out_bIsEnd = true;
        return 0;
    }
    // Copied before the new cycle changes it.
    KeepIfShared(group, info);
    // A counter of 0 closes the cycle. This costs one loop, and only if another loop remains does
    // a new cycle begin.
    if (info->m_wCounter == 0) {
        if (!item.m_Loop.bIsEnabled || (!item.m_Loop.bIsInfinite && --item.m_Loop.lLoopCount <= 0)) {
            out_bIsEnd = true;
            return 0;
        }
        NewRandomCycle(group, info);
    }
    const uint16_t count = NumChildren(group);
    const auto eligible = [&](uint16_t position) {
        // A shuffle plays each child once per cycle, so played and blocked children are both out.
        // Otherwise only the avoid list can exclude a child, and children may repeat within a
        // cycle.
        if (group->m_bIsShuffle)
            return !info->IsFlagSetPlayed(position) && !info->IsFlagBlocked(position);
        return group->m_wAvoidRepeatCount == 0 || !info->IsFlagBlocked(position);
    };
    int64_t draw = 0;
    if (group->m_bIsUsingWeight) {
        // With nothing left to draw from, child 0 is returned without being booked, and the zero
        // counter makes the next selection open a new cycle.
        if (info->m_ulRemainingWeight == 0) {
            info->m_wCounter = 0;
            return 0;
        }
        draw = info->GetRandomValue();
    } else {
        if (info->m_wRemainingItemsToPlay == 0) {
            info->m_wCounter = 0;
            return 0;
        }
        draw = SERANDOM::Rand() % info->m_wRemainingItemsToPlay;
    }
    uint16_t chosen = 0;
    // Starting at -1 makes the running sum the last draw that belongs to a child. With weights 50,
    // 30 and 20 the sums are 49, 79 and 99, so a draw of 49 takes the first child and 50 the
    // second. Unweighted children count 1 each. If the sum never reaches the draw, the last
    // eligible child stands.
    int64_t sum = -1;
    for (uint16_t position = 0; position < count; ++position) {
        if (!eligible(position))
            continue;
        sum += group->m_bIsUsingWeight ? WeightAt(group, position) : 1;
        chosen = position;
        if (sum >= draw)
            break;
    }
    UpdateRandomItem(group, chosen, info);
    return chosen;
}

// Books a choice in the record. The totals, the played flags and the avoid list have to change
// together, because the next draw is taken from the totals but walks over the flags.
void SeRSIterator::UpdateRandomItem(CSeRSSub* in_pSub, uint16_t in_wPosition, CSeRandomInfo* info)
{
    KeepIfShared(in_pSub, info);
    const uint16_t count = NumChildren(in_pSub);
    const uint32_t weight = WeightAt(in_pSub, in_wPosition);
    if (in_pSub->m_bIsShuffle) {
        Decrease(info->m_ulRemainingWeight, weight);
        Decrease(info->m_wRemainingItemsToPlay);
        Decrease(info->m_wCounter);
        info->FlagSetPlayed(in_wPosition);
        // A position that cannot be remembered cannot be released later either, so the cycle is
        // cut short and the next selection starts anew.
        if (!info->m_listAvoid.AddLast(in_wPosition)) {
            info->m_wCounter = 0;
            return;
        }
        info->FlagAsBlocked(in_wPosition);
        // At least one position is avoided even when the count is 0, so the last child of a cycle
        // does not open the next one. At most count - 1 are, so one child stays eligible: three
        // children with a repeat count of 5 give 2.
        const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(in_pSub->m_wAvoidRepeatCount, 1), count - 1u);
        if (info->m_listAvoid.Length() > limit)
            ReleaseOldestAvoided(in_pSub, info, true);
        return;
    }
    // Outside a shuffle the counter falls only when a child plays for the first time in the cycle,
    // so the cycle lasts until every child was heard.
    if (!info->IsFlagSetPlayed(in_wPosition)) {
        info->FlagSetPlayed(in_wPosition);
        Decrease(info->m_wCounter);
    }
    // Without avoidance the totals stay untouched and every draw is made from all children.
    if (in_pSub->m_wAvoidRepeatCount == 0)
        return;
    Decrease(info->m_wRemainingItemsToPlay);
    if (!info->m_listAvoid.AddLast(in_wPosition)) {
        info->m_wCounter = 0;
        return;
    }
    info->FlagAsBlocked(in_wPosition);
    Decrease(info->m_ulRemainingWeight, weight);
    // Each further play now releases one position for the one it blocks. With four children and a
    // repeat count of 2, starting from 4 items, the number to draw from goes 3, 2, then 1 and back
    // to 2.
    if (info->m_listAvoid.Length() > std::min<uint32_t>(in_pSub->m_wAvoidRepeatCount, count - 1u))
        ReleaseOldestAvoided(in_pSub, info, false);
}

// Makes the forced child the first choice of a new cycle. It does nothing when the group has no
// record or the node is not a direct child.
void SeRSIterator::ForceSelectRandomly(CSeRSNode* in_pForcedNode)
{
    RSStackItem& item = Top();
    CSeRSSub* group = item.pRSNode;
    auto* info = static_cast<CSeRandomInfo*>(Record(item));
    const int32_t index = group->IndexOf(in_pForcedNode);
    if (!info || index < 0)
        return;
    KeepIfShared(group, info);
    const auto position = static_cast<uint16_t>(index);
    // The child leaves the avoid list before the new cycle is set up. Otherwise its weight would
    // be taken off twice and UpdateRandomItem would list it a second time.
    info->FlagAsUnBlocked(position);
    const int32_t avoided = info->m_listAvoid.Find(position);
    if (avoided >= 0)
        info->m_listAvoid.Erase(static_cast<uint32_t>(avoided));
    NewRandomCycle(group, info);
    UpdateRandomItem(group, position, info);
}

// Works on the top of the stack, so the parent of the node has to be stacked just before.
void SeRSIterator::ForceSelect(CSeRSNode* in_pForcedNode)
{
    RSStackItem& item = Top();
    if (IsRandomGroup(item.pRSNode)) {
        ForceSelectRandomly(in_pForcedNode);
        return;
    }
    auto* info = static_cast<CSeSequenceInfo*>(Record(item));
    const int32_t index = item.pRSNode->IndexOf(in_pForcedNode);
    if (!info || index < 0)
        return;
    KeepIfShared(item.pRSNode, info);
    // The next selection continues after it.
    info->m_i16LastPositionChosen = static_cast<int16_t>(index);
}

// Called when a selection in the group is used up. A count of 3 gives three selections: the first
// two calls lower it to 2 and 1 and stay, the third pops the group. A count of 0 stays for good.
// Leaving a step group also completes one step of its parent, hence the climb.
CSeRSSub* SeRSIterator::PopObsoleteStackedItems(CSeRSSub* in_pSub)
{
    CSeRSSub* group = in_pSub;
    while (group && IsStepGroup(group)) {
        RSStackItem& top = Top();
        BU_ASSERT(top.pRSNode == group, "the playlist stack out of step with its groups");
        if (top.m_Loop.lLoopCount == 0)
            break;
        if (top.m_Loop.lLoopCount > 1) {
            --top.m_Loop.lLoopCount;
            break;
        }
        PopItem();
        group = group->m_pParent;
    }
    return group;
}

void SeRSIterator::TakeSegment(const CSeRSSegment& segment)
{
    m_actualSegment = segment.m_SegmentID;
    // A segment ID of 0 is treated as no segment, although the item itself was reached.
    m_bIsSegmentValid = segment.m_SegmentID != 0;
    m_LastSegmentPlayingID = segment.m_ID;
    m_uSegmentLoopCount = static_cast<int16_t>(segment.m_Loop);
}

// Alternates between going down into chosen groups and climbing out of finished ones. The group
// selecting is kept equal to the group on top of the stack.
bool SeRSIterator::SearchSegment(CSeRSSub* in_pSelecting)
{
    CSeRSSub* selecting = in_pSelecting;
    for (uint32_t selections = 0; selecting && selections < kMaxSelections; ++selections) {
        bool end = false;
        const uint16_t position = SelectIn(Top(), end);
        if (end) {
            PopItem();
            selecting = PopObsoleteStackedItems(selecting->m_pParent);
            continue;
        }
        CSeRSNode* child = selecting->m_listChildren[position];
        if (child->IsSegment()) {
            TakeSegment(static_cast<const CSeRSSegment&>(*child));
            return true;
        }
        auto* group = static_cast<CSeRSSub*>(child);
        // The choice is already booked, so the next round picks again from the same group. If no
        // child can be entered, an endless group is stopped by the selection limit alone.
        if (!CanEnter(group))
            continue;
        if (StackItem(group) != SE_Success) {
            Term();
            return false;
        }
        selecting = group;
    }
    return false;
}

SERESULT SeRSIterator::Init()
{
    m_actualSegment = 0;
    m_bIsSegmentValid = true;
    m_bDoSaveOriginalGlobalRSInfo = true;
    CSeRSNode* node = &m_pRSCntr->m_playListRoot;
    for (uint32_t selections = 0; selections < kMaxSelections; ++selections) {
        if (!node)
            return SE_Fail;
        if (node->IsSegment()) {
            TakeSegment(static_cast<const CSeRSSegment&>(*node));
            return SE_Success;
        }
        auto* group = static_cast<CSeRSSub*>(node);
        // A group that cannot be entered is not stacked, and its parent, still on top, chooses
        // again. Without a parent, node stays null and the next round fails.
        CSeRSSub* selecting = group->m_pParent;
        if (CanEnter(group)) {
            if (StackItem(group) != SE_Success) {
                Term();
                return SE_Fail;
            }
            selecting = group;
        }
        node = nullptr;
        while (selecting && m_stack.Length() > 0) {
            bool end = false;
            const uint16_t position = SelectIn(Top(), end);
            if (!end) {
                node = selecting->m_listChildren[position];
                break;
            }
            PopItem();
            selecting = selecting->m_pParent;
        }
    }
    return SE_Fail;
}

// A segment with a loop count of 3 stays for two calls and is left on the third; a count of 0
// never leaves. The end takes two calls: the first yields segment 0 while still valid, the next
// one clears the valid flag.
void SeRSIterator::JumpNext()
{
    if (m_uSegmentLoopCount > 1) {
        --m_uSegmentLoopCount;
        return;
    }
    if (m_uSegmentLoopCount == 0)
        return;
    if (m_actualSegment == 0) {
        m_bIsSegmentValid = false;
        return;
    }
    m_actualSegment = 0;
    m_bIsSegmentValid = true;
    if (m_stack.Length() == 0)
        return;
    SearchSegment(PopObsoleteStackedItems(Top().pRSNode));
}

// Searches depth first and leaves the path from the root to the item in io_jmpList. A node without
// the item below it removes itself again, so the list holds only ancestors of the current node.
SERESULT SeRSIterator::FindAndSelect(CSeRSNode* in_pNode, uint32_t in_playlistElementID,
                                     CSeArray<CSeRSNode*, kPathGrowBy>& io_jmpList, bool& io_bFound)
{
    if (!io_jmpList.AddLast(in_pNode))
        return SE_Fail;
    if (in_pNode->m_ID == in_playlistElementID) {
        io_bFound = true;
        return SE_Success;
    }
    if (!in_pNode->IsSegment()) {
        const auto* group = static_cast<const CSeRSSub*>(in_pNode);
        for (uint32_t i = 0; i < group->m_listChildren.Length(); ++i) {
            if (FindAndSelect(group->m_listChildren[i], in_playlistElementID, io_jmpList, io_bFound) != SE_Success)
                return SE_Fail;
            if (io_bFound)
                return SE_Success;
        }
    }
    io_jmpList.Erase(io_jmpList.Length() - 1);
    return SE_Success;
}

// A failed jump does not return to the old place: the records are restored and the stack is
// emptied before the item is looked for.
SERESULT SeRSIterator::JumpTo(uint32_t in_playlistElementID)
{
    for (uint32_t i = 0; i < m_arOriginalGlobalRSInfo.Length(); ++i) {
        CSeRSSub* group = m_arOriginalGlobalRSInfo[i].pSub;
        group->Clear();
        group->m_pGlobalCntrBaseInfo = m_arOriginalGlobalRSInfo[i].pInfo;
    }
    // The groups own the copies now, so the list is only emptied; DestroySavedInfo would destroy
    // records that are in use again.
    m_arOriginalGlobalRSInfo.RemoveAll();
    ClearStack();
    m_bIsSegmentValid = true;
    m_actualSegment = 0;

    CSeArray<CSeRSNode*, kPathGrowBy> path;
    bool found = false;
    SERESULT result = FindAndSelect(&m_pRSCntr->m_playListRoot, in_playlistElementID, path, found);
    if (result != SE_Success || !found) {
        path.Term();
        return SE_Fail;
    }
    for (uint32_t i = 0; i < path.Length(); ++i) {
        CSeRSNode* node = path[i];
        if (node->IsSegment()) {
            TakeSegment(static_cast<const CSeRSSegment&>(*node));
            path.Term();
            return SE_Success;
        }
        // Each group is stacked first, then its record is set to the next node of the path, so
        // that later selections continue from there.
        if (StackItem(static_cast<CSeRSSub*>(node)) != SE_Success) {
            Term();
            path.Term();
            return SE_Fail;
        }
        if (i + 1 < path.Length())
            ForceSelect(path[i + 1]);
    }
    // The path ends on a group: the walk goes on below it.
    auto* group = static_cast<CSeRSSub*>(path[path.Length() - 1]);
    path.Term();
    return SearchSegment(group) ? SE_Success : SE_Fail;
}

void SeRSIterator::EndInit()
{
    DestroySavedInfo();
    m_bDoSaveOriginalGlobalRSInfo = false;
}

// The items are popped one by one before the array goes, since each may own a record. The
// destructor calls this too.
void SeRSIterator::Term()
{
    ClearStack();
    m_stack.Term();
    DestroySavedInfo();
}
