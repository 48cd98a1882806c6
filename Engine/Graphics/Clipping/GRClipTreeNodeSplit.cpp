// Full update of a node: the only place where the tree changes shape.
// Crowded nodes split in two halves along their split axis, nearly empty
// leaves merge back, entries that fit a child are pushed down, and the
// node's bounds are recomputed exactly.
#include <type_traits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

namespace {

using Cell = GRClipTreeNode::SplitListInput;

// Moves the entries of list that the cell (centre, half, loose) includes to
// out, keeping the order of both. Returns the number moved.
template <class T>
unsigned SplitObjsFromList1Child(GRClipEntryLink& list, const BUVector3& center, const BUVector3& half,
                                 const BUVector3& loose, GRClipTreeNode::SplitListOutput& out)
{
    unsigned moved = 0;
    GRClipEntryLink* at = list.mpNext;
    while (at != &list) {
        T* entry = GRClipEntryOf<T>(at);
        // Step on first, because unlinking and appending rewrite the entry's links.
        at = at->mpNext;
        if (!GRClipTreeNode::CellIncludes(center, half, loose, entry->Center(), entry->Extents()))
            continue;
        entry->Unlink();
        entry->PushBack(out.mList);
        ++moved;
    }
    out.muiCount += moved;
    return moved;
}

// Two-way distribution: the lower cell is the candidate for a centre below
// the parent's centre on the axis, else the upper one (a centre on the plane
// goes up); entries the candidate cannot hold stay.
template <class T>
void SplitObjsFromList(GRClipEntryLink& list, const Cell& cell, int axis, float middle,
                       GRClipTreeNode::SplitListOutput& lower, GRClipTreeNode::SplitListOutput& upper)
{
    GRClipEntryLink* at = list.mpNext;
    while (at != &list) {
        T* entry = GRClipEntryOf<T>(at);
        at = at->mpNext;
        const bool isLower = GRClipAxis(entry->Center(), axis) < middle;
        const BUVector3& center = isLower ? cell.mLowerCenter : cell.mUpperCenter;
        // The side is chosen by one axis, but the test covers all three, so an entry too large for
        // the loose box remains with the parent.
        if (!GRClipTreeNode::CellIncludes(center, cell.mHalfExtents, cell.mLooseHalfExtents, entry->Center(),
                                          entry->Extents()))
            continue;
        GRClipTreeNode::SplitListOutput& out = isLower ? lower : upper;
        entry->Unlink();
        entry->PushBack(out.mList);
        ++out.muiCount;
    }
}

template <class T>
void ComputeEntryAABB(BUAABB& bounds, const GRClipEntryLink& list, float margin)
{
    GRClipTreeNode::EmptyAABB(bounds);
    for (const GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
        const T* entry = GRClipEntryOf<T>(at);
        GRClipGrowBounds(bounds, entry->Center(), entry->Extents(), 0.0f);
    }
    // The margin lets an entry at the edge move a little before EntryBoundsChanged has to take the
    // lock.
    bounds.mMin -= BUVector3(margin, margin, margin);
    bounds.mMax += BUVector3(margin, margin, margin);
}

// Callers run this before appending the list to another, so that it visits just the entries that
// change owner.
void PointListAt(GRClipEntryLink& list, GRClipTreeNode* node)
{
    for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext)
        static_cast<GRClipEntry*>(at)->mpNode = node;
}

} // namespace

// Must run before the lists are filled: the walks stop at the sentinel, and Total adds up the
// counts.
void GRClipTreeNode::SplitNodeLists::Init()
{
    for (SplitListOutput& out : maLists) {
        out.mList.InitSentinel();
        out.muiCount = 0;
    }
}

uint32_t GRClipTreeNode::SplitNodeLists::Total() const
{
    uint32_t total = 0;
    for (const SplitListOutput& out : maLists)
        total += out.muiCount;
    return total;
}

// Leaves out the environment kind, whose bounds ComputeBBox recomputes when the stale flag is set.
void GRClipTreeNode::ComputeDynamicKindBounds()
{
    GRClipForEachDynamicKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        ComputeEntryAABB<T>(maKindBounds[T::kListIndex], maLists[T::kListIndex], kBoundsMargin);
    });
}

// Tries to split first, then to merge, then to push entries down, and finally refreshes stamps and
// bounds. The change in the number of nodes is added to delta, which the caller may carry across
// several nodes.
void GRClipTreeNode::FullUpdate(unsigned frame, int& delta)
{
    const uint32_t startChildren = GetFlags() & kFlagChildMask;
    const int startDelta = delta;
    // At least 20 entries held by the node itself and a free child slot are needed; entries
    // already in the children do not count.
    if ((GetFlags() & kFlagMaySplit) && muiEntryCount >= kSplitMinEntries && miSplitAxis != -1 &&
        !(mpLeft && mpRight)) {
        delta += static_cast<int>(IsLeaf() ? TrySplit2Children(0) : TrySplit1Child(0));
        if (mpLeft && mpRight)
            ClearFlags(kFlagMaySplit);
    }
    // Merging is tried when the split created nothing, so new children are not folded back in the
    // same update. The limits also differ: a child needs 20 entries to be created and merges as a
    // leaf with 14 or fewer, which keeps a count near one limit from flipping the tree back and
    // forth.
    if (delta == startDelta) {
        for (bool upper : {false, true}) {
            GRClipTreeNode*& child = Child(upper);
            if (!child || !child->IsLeaf() || child->muiEntryCount >= kMergeMaxEntries)
                continue;
            MergeFrom(child);
            ClearFlags(upper ? kFlagRightChild : kFlagLeftChild);
            // A child slot is free again, so a later full update may split this node.
            OrFlags(kFlagMaySplit);
            delete child;
            child = nullptr;
            --delta;
        }
    }
    // Skipped when the set of children changed: a split has just distributed the entries, and
    // after a merge the remaining ones wait for a later full update.
    if (muiEntryCount != 0 && (GetFlags() & kFlagChildMask) == startChildren) {
        if (mpLeft && mpRight)
            MoveEntriesToChildren();
        else if (mpLeft || mpRight)
            MoveEntriesToChild(mpLeft ? mpLeft : mpRight);
    }
    // The stamp has to be written first, since the next call derives the subtree minimum from it.
    muiLastFullUpdate = frame;
    UpdateChildLastFullUpdateFrameCount();
    miChangeCounter.store(0, std::memory_order_release);
    // Done after the entries have moved, so the bounds shrink to those still held here.
    ComputeDynamicKindBounds();
    MarkDirty();
}

// Checks no entry count itself; the two split functions refuse a child that would get fewer than
// 20 entries. The result includes nodes created further down.
unsigned GRClipTreeNode::TrySplit(unsigned depth)
{
    if (miSplitAxis == -1)
        return 0;
    const unsigned created = IsLeaf() ? TrySplit2Children(depth) : TrySplit1Child(depth);
    if (mpLeft && mpRight)
        ClearFlags(kFlagMaySplit);
    return created;
}

void GRClipTreeNode::ChildCells(SplitListInput& input) const
{
    const int axis = miSplitAxis;
    // Half of the half-extent, a quarter of the cell's length. A cell centred at 100 with
    // half-extent 40 gives 20, so the children are centred at 80 and 120 with half-extent 20 and
    // loose half-extent 22 on that axis.
    const float quarter = GRClipAxis(mBaseBox.mHalfExtents, axis) * 0.5f;
    input.mHalfExtents = mBaseBox.mHalfExtents;
    GRClipSetAxis(input.mHalfExtents, axis, quarter);
    input.mLowerCenter = input.mUpperCenter = mBaseBox.mCenter;
    GRClipSetAxis(input.mLowerCenter, axis, GRClipAxis(mBaseBox.mCenter, axis) - quarter);
    GRClipSetAxis(input.mUpperCenter, axis, GRClipAxis(mBaseBox.mCenter, axis) + quarter);
    input.mLooseHalfExtents = LooseHalfExtents(input.mHalfExtents);
}

// The entries' node pointers and the node's count were not touched by the distribution, so
// appending the lists is enough to undo it. Restored entries end up behind those that stayed.
void GRClipTreeNode::RestoreLists(SplitNodeLists& lists)
{
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list)
        GRClipAppendList(maLists[list], lists.maLists[list].mList);
}

unsigned GRClipTreeNode::CreateChild(bool upper, const BUBox& cell, SplitNodeLists& lists, unsigned depth)
{
    GRClipTreeNode* child = new GRClipTreeNode(this, muiDepth + 1, cell);
    BU_ASSERT(child != nullptr, "clip-tree node pool exhausted");
    Child(upper) = child;
    OrFlags(upper ? kFlagRightChild : kFlagLeftChild);
    const uint32_t count = lists.Total();
    child->InitSplit(lists);
    BU_ASSERT(muiEntryCount >= count, "split moved more entries than the node held");
    muiEntryCount -= count;
    // The count must be in place before the recursion below, because a further split subtracts
    // from it.
    child->muiEntryCount = count;
    // Depths 0 to 2 recurse, so one full update can add up to four levels of nodes.
    if (depth < kSplitRecursionDepth)
        return 1 + child->TrySplit(depth + 1);
    // The new node's counter starts at 0, so adding at least 128 crosses the threshold and queues
    // it; splitting goes on in its own full update.
    child->IncreaseFullUpdatePriority(count + kFullUpdateThreshold);
    return 1;
}

unsigned GRClipTreeNode::TrySplit2Children(unsigned depth)
{
    SplitListInput cell;
    ChildCells(cell);
    SplitNodeLists lower;
    SplitNodeLists upper;
    lower.Init();
    upper.Init();
    const int axis = miSplitAxis;
    const float middle = GRClipAxis(mBaseBox.mCenter, axis);
    GRClipForEachKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        constexpr unsigned index = T::kListIndex;
        SplitObjsFromList<T>(maLists[index], cell, axis, middle, lower.maLists[index], upper.maLists[index]);
    });
    unsigned created = 0;
    for (bool isUpper : {false, true}) {
        SplitNodeLists& lists = isUpper ? upper : lower;
        // Each half is judged alone. If 22 entries fit the lower cell and 8 the upper, the lower
        // child is created and the 8 go back to this node.
        if (lists.Total() < kSplitMinEntries) {
            RestoreLists(lists);
            continue;
        }
        const BUBox box(isUpper ? cell.mUpperCenter : cell.mLowerCenter, cell.mHalfExtents);
        created += CreateChild(isUpper, box, lists, depth);
    }
    // Splitting moves environment entries too, so this node's environment bounds no longer match
    // its list.
    if (created)
        OrFlags(kFlagEnvBoundsStale);
    return created;
}

unsigned GRClipTreeNode::TrySplit1Child(unsigned depth)
{
    BU_ASSERT((mpLeft == nullptr) != (mpRight == nullptr), "one-child split of a node without exactly one child");
    SplitListInput cell;
    ChildCells(cell);
    // Fills the missing side. No side is chosen by the split plane here, so an entry centred
    // exactly on it may also go to a new lower child.
    const bool upper = mpLeft != nullptr;
    const BUVector3& center = upper ? cell.mUpperCenter : cell.mLowerCenter;
    SplitNodeLists lists;
    lists.Init();
    GRClipForEachKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        constexpr unsigned index = T::kListIndex;
        SplitObjsFromList1Child<T>(maLists[index], center, cell.mHalfExtents, cell.mLooseHalfExtents,
                                   lists.maLists[index]);
    });
    if (lists.Total() < kSplitMinEntries) {
        RestoreLists(lists);
        return 0;
    }
    OrFlags(kFlagEnvBoundsStale);
    return CreateChild(upper, BUBox(center, cell.mHalfExtents), lists, depth);
}

// Takes over the distributed entries and computes the dynamic bounds exactly. Environment bounds
// are left to ComputeBBox, and MarkDirty makes sure that the ancestors are visited too.
void GRClipTreeNode::InitSplit(SplitNodeLists& lists)
{
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list) {
        PointListAt(lists.maLists[list].mList, this);
        GRClipAppendList(maLists[list], lists.maLists[list].mList);
    }
    ComputeDynamicKindBounds();
    OrFlags(kFlagEnvBoundsStale);
    MarkDirty();
}

// Takes over the child's entries, bounds and count, so nothing still points at the child when
// FullUpdate deletes it. Uniting the bounds is enough, as FullUpdate recomputes the dynamic kinds
// exactly afterwards.
void GRClipTreeNode::MergeFrom(GRClipTreeNode* child)
{
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list) {
        PointListAt(child->maLists[list], this);
        GRClipAppendList(maLists[list], child->maLists[list]);
        GRClipUnite(maKindBounds[list], child->maKindBounds[list]);
    }
    muiEntryCount += child->muiEntryCount;
    child->muiEntryCount = 0;
}

namespace {

// Appends a distributed list to the child, widening its bounds (no margin).
template <class T>
bool MoveEntryListToChild(GRClipEntryLink& list, GRClipTreeNode* child, BUAABB& bounds)
{
    bool grew = false;
    for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
        T* entry = GRClipEntryOf<T>(at);
        entry->mpNode = child;
        // The call stands on the right of |= so that it runs for every entry; a short-circuiting
        // test would stop widening after the first growth.
        grew |= GRClipGrowBounds(bounds, entry->Center(), entry->Extents(), 0.0f);
    }
    return grew;
}

} // namespace

template <class T>
void GRClipTreeNode::MoveEntryListToChild(SplitListOutput& out, GRClipTreeNode* child)
{
    // The leading :: selects the free function above; without it the name would find this member
    // template.
    const bool grew = ::MoveEntryListToChild<T>(out.mList, child, child->maKindBounds[T::kListIndex]);
    GRClipAppendList(child->maLists[T::kListIndex], out.mList);
    BU_ASSERT(muiEntryCount >= out.muiCount, "pushed down more entries than the node held");
    muiEntryCount -= out.muiCount;
    child->muiEntryCount += out.muiCount;
    // Sets the child's dirty bit, and marks this node and its ancestors if the child was clean
    // before. When nothing grew, the stored boxes still cover the entries.
    if (grew && !(child->OrFlags(kFlagBoundsDirty) & kFlagBoundsDirty))
        SetBBoxDirty();
}

// Handles the dynamic kinds alone; environment entries go down through a split or
// MoveNewlyAddedStaticEntries.
void GRClipTreeNode::MoveEntriesToChild(GRClipTreeNode* child)
{
    const BUBox& cell = child->mBaseBox;
    const BUVector3& loose = child->mLooseBox.mHalfExtents;
    GRClipForEachDynamicKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        SplitListOutput out;
        out.mList.InitSentinel();
        out.muiCount = 0;
        const unsigned n =
            SplitObjsFromList1Child<T>(maLists[T::kListIndex], cell.mCenter, cell.mHalfExtents, loose, out);
        if (n > 0)
            MoveEntryListToChild<T>(out, child);
        // Entries pushed down count towards the child's own full update, where they may be split
        // or pushed further.
        child->IncreaseFullUpdatePriority(n);
    });
}

void GRClipTreeNode::MoveEntriesToChildren()
{
    SplitListInput cell;
    cell.mLowerCenter = mpLeft->mBaseBox.mCenter;
    cell.mUpperCenter = mpRight->mBaseBox.mCenter;
    // The left child's sizes serve for both sides, because ChildCells gives the two halves equal
    // extents.
    cell.mHalfExtents = mpLeft->mBaseBox.mHalfExtents;
    cell.mLooseHalfExtents = mpLeft->mLooseBox.mHalfExtents;
    const int axis = miSplitAxis;
    const float middle = GRClipAxis(mBaseBox.mCenter, axis);
    GRClipForEachDynamicKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        // The braces zero the counts, but the sentinels still have to be set up before entries can
        // be appended.
        SplitListOutput lower{};
        SplitListOutput upper{};
        lower.mList.InitSentinel();
        upper.mList.InitSentinel();
        SplitObjsFromList<T>(maLists[T::kListIndex], cell, axis, middle, lower, upper);
        const unsigned toLeft = lower.muiCount;
        const unsigned toRight = upper.muiCount;
        if (toLeft > 0)
            MoveEntryListToChild<T>(lower, mpLeft);
        if (toRight > 0)
            MoveEntryListToChild<T>(upper, mpRight);
        mpLeft->IncreaseFullUpdatePriority(toLeft);
        mpRight->IncreaseFullUpdatePriority(toRight);
    });
}
