// A node of the loose clip tree: the cell it stands for (base box), the
// looser box its entries may reach, one list and one bounds box per entry
// kind, and the box around its whole subtree that cameras test. Bounds
// changes from any thread touch a node only through its atomic change
// counter and flags and, on their slow path, its lock; everything else
// changes inside the tree's per-frame maintenance on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"

class GRClipTreeNode {
    BU_DECLARE_POOL(GRClipTreeNode, 16)

public:
    enum Flags : uint32_t {
        kFlagBoundsDirty = 0x1,
        kFlagEnvBoundsStale = 0x2,
        kFlagOutOfNodeMask = 0x10 | 0x20 | 0x40 | 0x80 | 0x100,
        kFlagLeftChild = 0x1000,
        kFlagRightChild = 0x2000,
        kFlagChildMask = kFlagLeftChild | kFlagRightChild,
        kFlagMaySplit = 0x10000,
        kFlagInFullUpdateList = 0x20000,
    };

    static constexpr int32_t kFullUpdateThreshold = 128;
    static constexpr unsigned kMaxSplitDepth = 18;
    static constexpr float kMinSplitHalfExtent = 12.0f;
    static constexpr float kRootLooseHalfExtent = 1e8f;
    static constexpr float kEmptyBound = 1e8f;
    static constexpr float kBoundsMargin = 0.01f;
    static constexpr unsigned kSplitMinEntries = 20;
    static constexpr unsigned kMergeMaxEntries = 15;
    static constexpr unsigned kSplitRecursionDepth = 3;

    struct SplitListInput {
        BUVector3 mLowerCenter;
        BUVector3 mUpperCenter;
        BUVector3 mHalfExtents;
        BUVector3 mLooseHalfExtents;
    };
    struct SplitListOutput {
        GRClipEntryLink mList;
        uint32_t muiCount;
    };
    struct SplitNodeLists {
        SplitListOutput maLists[GRCLIPLIST_COUNT];
        void Init();
        uint32_t Total() const;
    };

    GRClipTreeNode(GRClipTreeNode* parent, unsigned depth, const BUBox& base);
    ~GRClipTreeNode();

    // Frame count of the engine, as node frames are stamped.
    static uint32_t CurrentFrame();
    static void EmptyAABB(BUAABB& bounds);
    static bool IsEmptyAABB(const BUAABB& bounds);
    // The loose half-extents of a cell: h + max(0.1 h, 2.0) per axis.
    static BUVector3 LooseHalfExtents(const BUVector3& halfExtents);
    // Whether a cell (centre, half-extents, loose half-extents) includes a volume.
    static bool CellIncludes(const BUVector3& cellCenter, const BUVector3& half, const BUVector3& loose,
                             const BUVector3& center, const BUVector3& extents);

    void SetBaseBox(const BUBox& base);
    bool IsIncludingVolume(const BUVector3& center, const BUVector3& extents) const;
    GRClipTreeNode* FindParentIncludingBoundingVolume(const BUVector3& center, const BUVector3& extents);
    GRClipTreeNode* FindChildIncludingBoundingVolume(const BUVector3& center, const BUVector3& extents);

    // A bounds change of one of the entry's five tree kinds.
    template <class T>
    void EntryBoundsChanged(T& entry);
    // An environment entry's box widens the environment subtree bounds only,
    // under the node lock.
    void IncludeEnvironment(const BUBox& box);
    // A newly linked environment entry's box widens the subtree box too, so
    // that a plane-set query before the tree's next update (which sends the
    // entry down and recomputes the box) still reaches it. Under the node lock.
    void IncludeNewEnvironment(const BUBox& box);

    // Entries linked in any node of any tree: a bound for per-clip arrays.
    static uint32_t GetLinkedEntryCount() { return suiLinkedEntries.load(std::memory_order_relaxed); }

    // Registration: the entry joins the front of its list here / leaves its
    // node, under the node lock (after the manager's).
    void LinkFront(GRClipEntry& entry, unsigned list);
    void UnlinkEntry(GRClipEntry& entry);

    void AddToFullUpdateList();
    void ClearFullUpdateListFlag() { ClearFlags(kFlagInFullUpdateList); }
    void IncreaseFullUpdatePriority(unsigned amount);
    void AddNodeToProcessObjOutOfNode();
    void SetBBoxDirty();
    void SetBBoxDirtyInternal();
    // An environment piece has left: the node's environment bounds are
    // recomputed, and its box with them, at the next bounds pass.
    void MarkEnvBoundsStale();
    void ComputeBBox();

    void UpdateOutOfNodeObjs();
    void MoveNewlyAddedStaticEntries();
    unsigned MoveObjsToNewRoot(GRClipTreeNode* newRoot, unsigned budget, unsigned& deleted);
    GRClipTreeNode* FindNodeWithMinFullUpdateFrameCount();
    void UpdateChildLastFullUpdateFrameCount();

    void FullUpdate(unsigned frame, int& delta);
    unsigned TrySplit(unsigned depth);
    unsigned TrySplit2Children(unsigned depth);
    unsigned TrySplit1Child(unsigned depth);
    void InitSplit(SplitNodeLists& lists);
    void MergeFrom(GRClipTreeNode* child);
    void MoveEntriesToChild(GRClipTreeNode* child);
    void MoveEntriesToChildren();

    const BUBox& GetSubtreeBox() const { return mSubtreeBox; }
    const BUBox& GetBaseBox() const { return mBaseBox; }
    const BUBox& GetLooseBox() const { return mLooseBox; }
    uint32_t GetFlags() const { return muiFlags.load(std::memory_order_relaxed); }
    GRClipTreeNode* GetLeft() const { return mpLeft; }
    GRClipTreeNode* GetRight() const { return mpRight; }
    GRClipTreeNode* GetParent() const { return mpParent; }
    uint32_t GetEntryCount() const { return muiEntryCount; }
    uint32_t GetDepth() const { return muiDepth; }
    int32_t GetChangeCounter() const { return miChangeCounter.load(std::memory_order_relaxed); }
    int32_t GetSplitAxis() const { return miSplitAxis; }
    uint32_t GetLastFullUpdate() const { return muiLastFullUpdate; }
    uint32_t GetOldestFullUpdate() const { return muiOldestFullUpdate; }
    const BUAABB& GetKindBounds(unsigned list) const { return maKindBounds[list]; }
    const BUAABB& GetEnvSubtreeBounds() const { return mEnvSubtreeBounds; }
    GRClipEntryLink& GetList(unsigned list) { return maLists[list]; }
    const GRClipEntryLink& GetList(unsigned list) const { return maLists[list]; }
    bool IsLeaf() const { return !mpLeft && !mpRight; }
    bool HasEntriesOrChildren() const { return muiEntryCount != 0 || !IsLeaf(); }

private:
    uint32_t OrFlags(uint32_t bits) { return muiFlags.fetch_or(bits, std::memory_order_acq_rel); }
    void ClearFlags(uint32_t bits) { muiFlags.fetch_and(~bits, std::memory_order_acq_rel); }
    void MarkDirty();
    void ComputeSplitAxis(bool depthLimit);
    void ComputeDynamicKindBounds();
    void ComputeEnvKindBounds();
    void ChildCells(SplitListInput& input) const;
    unsigned CreateChild(bool upper, const BUBox& cell, SplitNodeLists& lists, unsigned depth);
    void RestoreLists(SplitNodeLists& lists);
    GRClipTreeNode*& Child(bool upper) { return upper ? mpRight : mpLeft; }
    template <class T, class F>
    void MoveFlaggedEntries(uint8_t flag, F&& findTarget);
    template <class T>
    void UpdateOutOfNodeList();
    template <class T>
    bool WidenKindBounds(const T& entry, float margin);
    template <class T>
    void MoveEntryListToChild(SplitListOutput& out, GRClipTreeNode* child);

    static std::atomic<uint32_t> suiLinkedEntries;

    BUBox mSubtreeBox;
    std::atomic<uint32_t> muiFlags;
    GRClipTreeNode* mpLeft;
    GRClipTreeNode* mpRight;
    uint32_t muiEntryCount;
    BUBox mBaseBox;
    BUBox mLooseBox;
    BUAABB maKindBounds[GRCLIPLIST_COUNT];
    BUAABB mEnvSubtreeBounds;
    GRClipEntryLink maLists[GRCLIPLIST_COUNT];
    GRClipTreeNode* mpParent;
    uint32_t muiDepth;
    std::atomic<int32_t> miChangeCounter;
    uint32_t muiLastFullUpdate;
    uint32_t muiOldestFullUpdate;
    int32_t miSplitAxis;
    // Guards the node's lists, kind bounds and environment subtree bounds
    // while other threads may change bounds: their slow path, environment
    // boxes, and entries joining or leaving. Taken after the visibility
    // manager's lock.
    BUCriticalSection mCS;
};
