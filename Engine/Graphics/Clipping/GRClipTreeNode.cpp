/*
 * Keeps each clip entry under a cell that includes it and keeps the bounds around those cells
 * current. A bounds change counts towards a full update and ends there while the entry stays
 * inside its kind bounds; otherwise it widens them, or flags the entry and queues the node.
 * UpdateOutOfNodeObjs later rehomes flagged entries by climbing to an including ancestor and
 * descending again. Dirty bits climb towards the root, and ComputeBBox rebuilds the dirty part
 * below the node it is called on. Full-update stamps are kept as subtree minima, so one descent
 * finds the longest-waiting node.
 */
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipTreeBC.h"

BUPool<GRClipTreeNode, 16> GRClipTreeNode::sPool;
std::atomic<uint32_t> GRClipTreeNode::suiLinkedEntries{0};

namespace {

constexpr float kLooseFraction = 0.1f;
constexpr float kLooseMinimum = 2.0f;

// A node's kind bounds are read without its lock by the bounds changes of
// other threads while one of them widens them under it, so both go through
// atomic references (plain loads and stores on this machine). A stale read
// only sends a change down the slow path.
float LoadShared(float& value)
{
    return std::atomic_ref<float>(value).load(std::memory_order_relaxed);
}

void StoreShared(float& value, float to)
{
    std::atomic_ref<float>(value).store(to, std::memory_order_relaxed);
}

// Inverted empty bounds contain nothing, so the first entry of a kind takes the locked path and
// widens them.
bool SharedBoundsContain(BUAABB& bounds, const BUVector3& center, const BUVector3& extents)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float c = GRClipAxis(center, axis), e = GRClipAxis(extents, axis);
        if (c - e < LoadShared(GRClipAxisRef(bounds.mMin, axis)) ||
            c + e > LoadShared(GRClipAxisRef(bounds.mMax, axis)))
            return false;
    }
    return true;
}

// The caller holds the node's lock, so the comparisons may read plainly; the stores are atomic for
// readers that hold no lock.
void SharedGrowBounds(BUAABB& bounds, const BUVector3& center, const BUVector3& extents)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float c = GRClipAxis(center, axis), e = GRClipAxis(extents, axis);
        float& low = GRClipAxisRef(bounds.mMin, axis);
        float& high = GRClipAxisRef(bounds.mMax, axis);
        if (c - e < low)
            StoreShared(low, c - e);
        if (c + e > high)
            StoreShared(high, c + e);
    }
}

} // namespace

uint32_t GRClipTreeNode::CurrentFrame()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

// Writes inverted bounds, so the first entry grown in replaces both ends: one from 4 to 6 gives
// low 4, being below 1e8, and high 6, being above -1e8.
void GRClipTreeNode::EmptyAABB(BUAABB& bounds)
{
    bounds.mMin = BUVector3(kEmptyBound, kEmptyBound, kEmptyBound);
    bounds.mMax = BUVector3(-kEmptyBound, -kEmptyBound, -kEmptyBound);
}

// One axis is enough, because EmptyAABB inverts all three together.
bool GRClipTreeNode::IsEmptyAABB(const BUAABB& bounds)
{
    return bounds.mMin.x > bounds.mMax.x;
}

BUVector3 GRClipTreeNode::LooseHalfExtents(const BUVector3& h)
{
    // The fixed minimum decides up to a half-extent of 20: 10 becomes 12, 20 becomes 22, and 100
    // becomes 110.
    auto loose = [](float half) { return half + std::max(kLooseFraction * half, kLooseMinimum); };
    return BUVector3(loose(h.x), loose(h.y), loose(h.z));
}

// The centre must lie in the tight cell, while the volume may reach out to the loose box. With
// half 10 and loose 12, a centre 9 away with extent 3 just fits (9 + 3 = 12), extent 4 does not,
// and a centre 11 away is refused whatever its extent. Both limits are inclusive.
bool GRClipTreeNode::CellIncludes(const BUVector3& cellCenter, const BUVector3& half, const BUVector3& loose,
                                  const BUVector3& center, const BUVector3& extents)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float d = std::fabs(GRClipAxis(center, axis) - GRClipAxis(cellCenter, axis));
        if (d > GRClipAxis(half, axis) || d + GRClipAxis(extents, axis) > GRClipAxis(loose, axis))
            return false;
    }
    return true;
}

GRClipTreeNode::GRClipTreeNode(GRClipTreeNode* parent, unsigned depth, const BUBox& base)
    : mSubtreeBox(BUVector3(0, 0, 0), BUVector3(0, 0, 0)), muiFlags(0), mpLeft(nullptr), mpRight(nullptr),
      muiEntryCount(0), mBaseBox(base), mpParent(parent), muiDepth(depth), miChangeCounter(0)
{
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list) {
        maLists[list].InitSentinel();
        EmptyAABB(maKindBounds[list]);
    }
    EmptyAABB(mEnvSubtreeBounds);
    // A new node counts as just updated, so it does not become the oldest of its tree at once.
    muiLastFullUpdate = muiOldestFullUpdate = CurrentFrame();
    mLooseBox.mCenter = base.mCenter;
    mLooseBox.mHalfExtents = parent ? LooseHalfExtents(base.mHalfExtents)
                                    : BUVector3(kRootLooseHalfExtent, kRootLooseHalfExtent, kRootLooseHalfExtent);
    ComputeSplitAxis(true);
}

// A node goes with its subtree.
GRClipTreeNode::~GRClipTreeNode()
{
    delete mpLeft;
    delete mpRight;
    // The full update list was given this node's pointer, so the node has to leave it before its
    // memory goes.
    if (GetFlags() & kFlagInFullUpdateList)
        GRClipTreeBC::RemoveNodeFromFullUpdateList(this);
}

void GRClipTreeNode::ComputeSplitAxis(bool depthLimit)
{
    const BUVector3& h = mBaseBox.mHalfExtents;
    miSplitAxis = -1;
    // The longest axis is split, and ties go to the earlier one: half-extents (12, 20, 20) give
    // axis 1, since z is not greater than y. A cell whose longest half-extent is below 12 gets -1
    // and never splits, nor does one at depth 18 or more when the depth limit applies.
    if ((!depthLimit || muiDepth < kMaxSplitDepth) && std::max({h.x, h.y, h.z}) >= kMinSplitHalfExtent) {
        miSplitAxis = 0;
        if (h.y > h.x)
            miSplitAxis = 1;
        if (h.z > h.x && h.z > h.y)
            miSplitAxis = 2;
    }
    if (miSplitAxis != -1)
        OrFlags(kFlagMaySplit);
    else
        ClearFlags(kFlagMaySplit);
}

// Gives the node the root's unbounded loose box whatever its parent, and ignores the depth limit
// for the split axis. Existing children keep their own cells.
void GRClipTreeNode::SetBaseBox(const BUBox& base)
{
    mBaseBox = base;
    mLooseBox.mCenter = base.mCenter;
    mLooseBox.mHalfExtents = BUVector3(kRootLooseHalfExtent, kRootLooseHalfExtent, kRootLooseHalfExtent);
    ComputeSplitAxis(false);
}

bool GRClipTreeNode::IsIncludingVolume(const BUVector3& center, const BUVector3& extents) const
{
    // The root accepts any volume, which is what ends the upward search in
    // FindParentIncludingBoundingVolume.
    if (!mpParent)
        return true;
    return CellIncludes(mBaseBox.mCenter, mBaseBox.mHalfExtents, mLooseBox.mHalfExtents, center, extents);
}

GRClipTreeNode* GRClipTreeNode::FindParentIncludingBoundingVolume(const BUVector3& center, const BUVector3& extents)
{
    GRClipTreeNode* node = this;
    while (!node->IsIncludingVolume(center, extents))
        node = node->mpParent;
    return node;
}

// Descends while a child includes the volume and returns the last node that did. This node itself
// is not tested, so the caller must already know that it is a fitting start.
GRClipTreeNode* GRClipTreeNode::FindChildIncludingBoundingVolume(const BUVector3& center, const BUVector3& extents)
{
    GRClipTreeNode* node = this;
    for (;;) {
        GRClipTreeNode* child = node->mpLeft;
        if (node->mpLeft && node->mpRight) {
            const int axis = node->miSplitAxis;
            // A centre exactly on the split plane goes to the right child, the same rule
            // SplitObjsFromList uses when it distributes entries.
            if (GRClipAxis(center, axis) >= GRClipAxis(node->mBaseBox.mCenter, axis))
                child = node->mpRight;
        } else if (!child) {
            child = node->mpRight;
        }
        if (!child || !child->IsIncludingVolume(center, extents))
            return node;
        node = child;
    }
}

template <class T>
void GRClipTreeNode::EntryBoundsChanged(T& entry)
{
    // Testing for equality lets exactly one caller see the step from 127 to 128, so concurrent
    // changes add the node once. FullUpdate sets the counter back to zero.
    if (miChangeCounter.fetch_add(1, std::memory_order_acq_rel) + 1 == kFullUpdateThreshold)
        AddToFullUpdateList();
    const BUVector3& center = entry.Center();
    const BUVector3 extents = entry.Extents();
    // This path takes no lock. An entry whose centre has left the cell may stay here as long as
    // the kind bounds still cover it.
    if (SharedBoundsContain(maKindBounds[T::kListIndex], center, extents))
        return;
    BUScopedLock lock(mCS);
    if (mpParent && !IsIncludingVolume(center, extents)) {
        // A flagged entry has already been moved to the front and its node queued, so further
        // changes have nothing to add.
        if (entry.mucFlags & GRClipEntry::kFlagOutOfNode)
            return;
        entry.mucFlags |= GRClipEntry::kFlagOutOfNode;
        entry.Unlink();
        // MoveFlaggedEntries starts at the front and stops at the first entry without the flag, so
        // the flagged entry has to be moved there.
        entry.PushFront(maLists[T::kListIndex]);
        // OrFlags returns the bits from before the call. The node is queued when no kind had an
        // out-of-node bit yet, so a second kind sets its bit without queueing the node again.
        if (!(OrFlags(T::kOutOfNodeBit) & kFlagOutOfNodeMask))
            AddNodeToProcessObjOutOfNode();
        return;
    }
    SharedGrowBounds(maKindBounds[T::kListIndex], center, extents);
    MarkDirty();
}

// The template's body is in this source file, so the five kinds are instantiated here for callers
// elsewhere.
template void GRClipTreeNode::EntryBoundsChanged(GRClipEntrySphere&);
template void GRClipTreeNode::EntryBoundsChanged(GRClipEntrySphereObj&);
template void GRClipTreeNode::EntryBoundsChanged(GRClipEntryBox&);
template void GRClipTreeNode::EntryBoundsChanged(GRClipEntryBoxObj&);
template void GRClipTreeNode::EntryBoundsChanged(GRClipEntrySimpleSphere&);

void GRClipTreeNode::IncludeEnvironment(const BUBox& box)
{
    BUScopedLock lock(mCS);
    // The widening lasts until the next ComputeBBox of this node, which rebuilds these bounds from
    // the environment kind bounds and the children.
    mEnvSubtreeBounds.Include(box);
}

void GRClipTreeNode::IncludeNewEnvironment(const BUBox& box)
{
    BUScopedLock lock(mCS);
    mEnvSubtreeBounds.Include(box);
    BUAABB all(box.mCenter - box.mHalfExtents, box.mCenter + box.mHalfExtents);
    const BUBox& old = mSubtreeBox;
    // A box computed over nothing has negative extents and adds nothing.
    if (old.mHalfExtents.x >= 0.0f)
        GRClipUnite(all, BUAABB(old.mCenter - old.mHalfExtents, old.mCenter + old.mHalfExtents));
    // Back from corners to centre and half-extents: an old box from 0 to 4 united with a new one
    // from 6 to 10 gives centre 5 and half-extent 5.
    mSubtreeBox.mCenter = (all.mMin + all.mMax) * 0.5f;
    mSubtreeBox.mHalfExtents = (all.mMax - all.mMin) * 0.5f;
}

void GRClipTreeNode::LinkFront(GRClipEntry& entry, unsigned list)
{
    BUScopedLock lock(mCS);
    entry.PushFront(maLists[list]);
    entry.mpNode = this;
    entry.mucFlags = 0;
    ++muiEntryCount;
    suiLinkedEntries.fetch_add(1, std::memory_order_relaxed);
}

void GRClipTreeNode::UnlinkEntry(GRClipEntry& entry)
{
    BUScopedLock lock(mCS);
    BU_ASSERT(entry.mpNode == this && muiEntryCount > 0, "entry unlinked from a node that does not hold it");
    entry.Unlink();
    --muiEntryCount;
    entry.mpNode = nullptr;
    suiLinkedEntries.fetch_sub(1, std::memory_order_relaxed);
    // A departure counts like a bounds change, because the kind bounds are not shrunk here; for
    // the dynamic kinds a full update does that.
    if (miChangeCounter.fetch_add(1, std::memory_order_acq_rel) + 1 == kFullUpdateThreshold)
        AddToFullUpdateList();
}

void GRClipTreeNode::AddToFullUpdateList()
{
    // The root never enters the full update list, even when its counter crosses the threshold.
    if (!mpParent)
        return;
    OrFlags(kFlagInFullUpdateList);
    GRClipTreeBC::AddNodeToFullUpdateList(this);
}

void GRClipTreeNode::IncreaseFullUpdatePriority(unsigned amount)
{
    const int32_t before = miChangeCounter.fetch_add(static_cast<int32_t>(amount), std::memory_order_acq_rel);
    // Acts on the crossing alone: from 120, adding 10 queues the node, while from 130 it does not.
    // An amount of zero can never queue it.
    if (before < kFullUpdateThreshold && before + static_cast<int32_t>(amount) >= kFullUpdateThreshold)
        AddToFullUpdateList();
}

void GRClipTreeNode::AddNodeToProcessObjOutOfNode()
{
    GRClipTreeBC::AddNodeToOutOfNodeQueue(this);
}

void GRClipTreeNode::MarkDirty()
{
    // A node that was already dirty has dirty ancestors as well, so the climb can be skipped.
    if (!(OrFlags(kFlagBoundsDirty) & kFlagBoundsDirty))
        SetBBoxDirtyInternal();
}

void GRClipTreeNode::MarkEnvBoundsStale()
{
    // The stale bit goes in before the dirty bit, so a pass that finds the node dirty also
    // recomputes its environment bounds.
    OrFlags(kFlagEnvBoundsStale);
    MarkDirty();
}

// Marks this node and its ancestors, stopping at the first one already dirty, since everything
// above that is dirty too.
void GRClipTreeNode::SetBBoxDirty()
{
    for (GRClipTreeNode* node = this; node; node = node->mpParent) {
        if (node->OrFlags(kFlagBoundsDirty) & kFlagBoundsDirty)
            return;
    }
}

// Starts at the parent because the caller has just set this node's own bit; starting here would
// stop at once.
void GRClipTreeNode::SetBBoxDirtyInternal()
{
    if (mpParent)
        mpParent->SetBBoxDirty();
}

void GRClipTreeNode::ComputeEnvKindBounds()
{
    BUAABB& bounds = maKindBounds[GRCLIPLIST_ENV];
    EmptyAABB(bounds);
    const GRClipEntryLink& list = maLists[GRCLIPLIST_ENV];
    for (const GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext) {
        const GRClipEntryBoxEnv* entry = GRClipEntryOf<GRClipEntryBoxEnv>(at);
        GRClipGrowBounds(bounds, entry->Center(), entry->Extents(), 0.0f);
    }
    // With an empty list the bounds stay inverted, as 0.01 is far too small to matter against 1e8.
    bounds.mMin -= BUVector3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    bounds.mMax += BUVector3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
}

// Unites the node's kind bounds with the children's boxes. Dirty children are recomputed first and
// clean ones supply their stored box, so the cost follows the dirty part of the tree.
void GRClipTreeNode::ComputeBBox()
{
    if (GetFlags() & kFlagEnvBoundsStale)
        ComputeEnvKindBounds();
    BUAABB all;
    EmptyAABB(all);
    for (const BUAABB& bounds : maKindBounds)
        GRClipUnite(all, bounds);
    mEnvSubtreeBounds = maKindBounds[GRCLIPLIST_ENV];
    for (GRClipTreeNode* child : {mpLeft, mpRight}) {
        if (!child)
            continue;
        if (child->GetFlags() & kFlagBoundsDirty)
            child->ComputeBBox();
        GRClipUnite(mEnvSubtreeBounds, child->mEnvSubtreeBounds);
        const BUBox& box = child->mSubtreeBox;
        // An empty child has centre 0 and half-extents -1e8, which turn back into low 1e8 and high
        // -1e8, the inverted form EmptyAABB writes.
        GRClipUnite(all, BUAABB(box.mCenter - box.mHalfExtents, box.mCenter + box.mHalfExtents));
    }
    mSubtreeBox.mCenter = (all.mMin + all.mMax) * 0.5f;
    mSubtreeBox.mHalfExtents = (all.mMax - all.mMin) * 0.5f;
    ClearFlags(kFlagBoundsDirty | kFlagEnvBoundsStale);
}

template <class T>
bool GRClipTreeNode::WidenKindBounds(const T& entry, float margin)
{
    if (!GRClipGrowBounds(maKindBounds[T::kListIndex], entry.Center(), entry.Extents(), margin))
        return false;
    if (!(OrFlags(kFlagBoundsDirty) & kFlagBoundsDirty) && mpParent)
        mpParent->SetBBoxDirty();
    return true;
}

// Walks the entries at the front of a list that carry flag, clears it and
// moves each to the end of the list of the node findTarget names (widening
// that node's bounds with a margin), or widens this node's bounds when it
// names this node.
template <class T, class F>
void GRClipTreeNode::MoveFlaggedEntries(uint8_t flag, F&& findTarget)
{
    GRClipEntryLink& list = maLists[T::kListIndex];
    unsigned moved = 0;
    GRClipEntryLink* at = list.mpNext;
    while (at != &list) {
        T* entry = GRClipEntryOf<T>(at);
        if (!(entry->mucFlags & flag))
            break;
        // Step on before the entry is relinked, since its links then belong to the target's list.
        at = at->mpNext;
        entry->mucFlags &= ~flag;
        GRClipTreeNode* target = findTarget(*entry);
        if (target != this) {
            entry->Unlink();
            // Goes to the back so that it does not stand in front of flagged entries in the
            // target's list, where it would end their walk early.
            entry->PushBack(target->maLists[T::kListIndex]);
            entry->mpNode = target;
            ++target->muiEntryCount;
            ++moved;
        }
        target->WidenKindBounds(*entry, kBoundsMargin);
    }
    BU_ASSERT(muiEntryCount >= moved, "more entries moved out than the node held");
    muiEntryCount -= moved;
}

template <class T>
void GRClipTreeNode::UpdateOutOfNodeList()
{
    MoveFlaggedEntries<T>(GRClipEntry::kFlagOutOfNode, [this](const T& entry) {
        const BUVector3& center = entry.Center();
        const BUVector3 extents = entry.Extents();
        // The entry may have moved back into the cell since it was flagged; it then stays, and its
        // bounds are widened.
        if (!mpParent || IsIncludingVolume(center, extents))
            return this;
        GRClipTreeNode* target = mpParent;
        if (!target->IsIncludingVolume(center, extents) && target->mpParent)
            target = target->FindParentIncludingBoundingVolume(center, extents);
        // The ancestor is only the turning point: descending from it can lead into a sibling's
        // branch, down to the deepest cell that includes the volume.
        return target->FindChildIncludingBoundingVolume(center, extents);
    });
}

void GRClipTreeNode::UpdateOutOfNodeObjs()
{
    const uint32_t flags = GetFlags();
    if (flags & GRClipEntrySphere::kOutOfNodeBit)
        UpdateOutOfNodeList<GRClipEntrySphere>();
    if (flags & GRClipEntryBox::kOutOfNodeBit)
        UpdateOutOfNodeList<GRClipEntryBox>();
    if (flags & GRClipEntrySphereObj::kOutOfNodeBit)
        UpdateOutOfNodeList<GRClipEntrySphereObj>();
    if (flags & GRClipEntrySimpleSphere::kOutOfNodeBit)
        UpdateOutOfNodeList<GRClipEntrySimpleSphere>();
    if (flags & GRClipEntryBoxObj::kOutOfNodeBit)
        UpdateOutOfNodeList<GRClipEntryBoxObj>();
    // With the bits cleared, the next entry to leave can queue the node again.
    ClearFlags(kFlagOutOfNodeMask);
}

void GRClipTreeNode::MoveNewlyAddedStaticEntries()
{
    MoveFlaggedEntries<GRClipEntryBoxEnv>(GRClipEntry::kFlagNewlyAdded, [this](const GRClipEntryBoxEnv& entry) {
        return FindChildIncludingBoundingVolume(entry.Center(), entry.Extents());
    });
}

// Empties the subtree into newRoot, children first, and returns the number of entries moved. The
// budget is checked between nodes, so a node's lists move whole and may overshoot it: with a
// budget of 100, a left child that moves 70 leaves 30, and a right child holding 50 ends the call
// at 120.
unsigned GRClipTreeNode::MoveObjsToNewRoot(GRClipTreeNode* newRoot, unsigned budget, unsigned& deleted)
{
    unsigned moved = 0;
    for (bool upper : {false, true}) {
        GRClipTreeNode*& child = Child(upper);
        if (!child)
            continue;
        const unsigned fromChild = child->MoveObjsToNewRoot(newRoot, budget - moved, deleted);
        moved += fromChild;
        // Stopping here leaves an emptied child in place; a later call finds it and deletes it.
        if (moved >= budget)
            return moved;
        if (child->IsLeaf() && child->muiEntryCount == 0) {
            delete child;
            child = nullptr;
            ClearFlags(upper ? kFlagRightChild : kFlagLeftChild);
            ++deleted;
        }
    }
    GRClipForEachKind([&](auto kind) {
        using T = typename decltype(kind)::type;
        GRClipEntryLink& list = maLists[T::kListIndex];
        while (!list.IsEmpty()) {
            // Taking from the back and pushing to the front keeps the order: A, B, C arrive as A,
            // B, C, ahead of what the new root held.
            T* entry = GRClipEntryOf<T>(list.mpPrev);
            entry->Unlink();
            entry->PushFront(newRoot->maLists[T::kListIndex]);
            entry->mpNode = newRoot;
            ++newRoot->muiEntryCount;
            ++moved;
            if constexpr (T::kListIndex == GRCLIPLIST_ENV) {
                // Flagged entries at the front are what MoveNewlyAddedStaticEntries picks up to
                // send down the new tree.
                entry->mucFlags = GRClipEntry::kFlagNewlyAdded;
            } else {
                entry->mucFlags = 0;
                if constexpr (std::is_base_of_v<GRClipEntryObjFields, T>)
                    entry->mfNearestVisibleDistance = entry->mfNearestDistance = kGRClipFarDistance;
            }
        }
    });
    muiEntryCount = 0;
    return moved;
}

// Follows the child whose subtree minimum equals this node's until a node carries that stamp
// itself. With own stamp 50, left minimum 40 and right minimum 30, it goes right. Returns null
// when no child carries the value.
GRClipTreeNode* GRClipTreeNode::FindNodeWithMinFullUpdateFrameCount()
{
    const uint32_t oldest = muiOldestFullUpdate;
    GRClipTreeNode* node = this;
    while (node->muiLastFullUpdate != oldest) {
        if (node->mpLeft && node->mpLeft->muiOldestFullUpdate == oldest)
            node = node->mpLeft;
        else if (node->mpRight && node->mpRight->muiOldestFullUpdate == oldest)
            node = node->mpRight;
        else
            return nullptr;
    }
    return node;
}

void GRClipTreeNode::UpdateChildLastFullUpdateFrameCount()
{
    for (GRClipTreeNode* node = this; node; node = node->mpParent) {
        uint32_t oldest = node->muiLastFullUpdate;
        for (GRClipTreeNode* child : {node->mpLeft, node->mpRight}) {
            if (child)
                oldest = std::min(oldest, child->muiOldestFullUpdate);
        }
        // An unchanged minimum cannot alter any ancestor's, so the climb ends here.
        if (oldest == node->muiOldestFullUpdate)
            return;
        node->muiOldestFullUpdate = oldest;
    }
}
