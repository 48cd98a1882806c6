/*
 * Maintains the clip tree between clips. Each Update fits the root to the environment, drops stale
 * shadow overrides, handles queued nodes, empties a replaced root and refreshes a few nodes before
 * it recomputes the boxes. When a root with children fits badly, it becomes the drain root and its
 * entries move to a new root over several frames; no further root is started until it is gone.
 * Nodes ask for work through two class-wide queues, each with its own lock. The node count covers
 * both trees, because BeginClip sizes its work memory from it.
 */
#include "Engine/Graphics/Clipping/GRClipTreeBC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryKinds.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

bool GRClipTreeBC::sbDrawAll = false;
GRClipTreeNode** GRClipTreeBC::spObjOutNodeArray = nullptr;
uint32_t GRClipTreeBC::suiObjOutNodeCount = 0;
uint32_t GRClipTreeBC::suiObjOutNodeArraySize = 0;
BUCriticalSection GRClipTreeBC::sObjOutNodeArrayCritical;
GRClipTreeNode** GRClipTreeBC::spFullUpdateNodeArray = nullptr;
uint32_t GRClipTreeBC::suiFullUpdateNodeCount = 0;
uint32_t GRClipTreeBC::suiFullUpdateArraySize = 0;
BUCriticalSection GRClipTreeBC::sFullUpdateArrayCritical;

namespace {

// Appends node to a queue of size slots, growing it by growth when full.
void Append(GRClipTreeNode**& queue, uint32_t& count, uint32_t& size, uint32_t growth, GRClipTreeNode* node)
{
    // Works for a null queue of size 0 as well. The caller holds the queue's lock, since the array
    // may be replaced here.
    if (count == size) {
        GRClipTreeNode** grown = new GRClipTreeNode*[size + growth];
        std::copy(queue, queue + count, grown);
        delete[] queue;
        queue = grown;
        size += growth;
    }
    queue[count++] = node;
}

// Back to an empty queue of size slots, reallocated when it had grown.
void ResetQueue(GRClipTreeNode**& queue, uint32_t& count, uint32_t& size, uint32_t startSize)
{
    count = 0;
    // A null queue falls through to the allocation, which is how the constructor gets its first
    // arrays.
    if (size == startSize && queue)
        return;
    delete[] queue;
    queue = new GRClipTreeNode*[startSize];
    size = startSize;
}

} // namespace

GRClipTreeBC::GRClipTreeBC()
    : muiClipCamCount(0), mpRoot(nullptr), mpDrainRoot(nullptr), maShadowCascadeOverrides{},
      muiShadowCascadeOverrideCount(0), mapWorkData{}, mpResultBuffer(nullptr), muiResultBufferSize(0),
      mpWorkBlock(nullptr), muiWorkBlockSize(0), muiNodeCount(0), muiStableFrames(0)
{
    {
        // The queues belong to the class, so constructing a tree discards whatever they held.
        BUScopedLock lock(sObjOutNodeArrayCritical);
        ResetQueue(spObjOutNodeArray, suiObjOutNodeCount, suiObjOutNodeArraySize, kOutOfNodeQueueSize);
    }
    BUScopedLock lock(sFullUpdateArrayCritical);
    ResetQueue(spFullUpdateNodeArray, suiFullUpdateNodeCount, suiFullUpdateArraySize, kFullUpdateListSize);
}

GRClipTreeBC::~GRClipTreeBC()
{
    delete mpDrainRoot;
    delete mpRoot;
    std::free(mpResultBuffer);
    std::free(mpWorkBlock);
    {
        BUScopedLock lock(sObjOutNodeArrayCritical);
        delete[] spObjOutNodeArray;
        // Pointer and sizes are cleared so that the next constructor finds an unallocated queue
        // and makes a new one.
        spObjOutNodeArray = nullptr;
        suiObjOutNodeCount = suiObjOutNodeArraySize = 0;
    }
    BUScopedLock lock(sFullUpdateArrayCritical);
    delete[] spFullUpdateNodeArray;
    spFullUpdateNodeArray = nullptr;
    suiFullUpdateNodeCount = suiFullUpdateArraySize = 0;
}

void GRClipTreeBC::Init()
{
    // The root starts as a point at the origin; UpdateBaseBBox refits it once the environment's
    // bounds lie far enough away.
    mpRoot = new GRClipTreeNode(nullptr, 0, BUBox(BUVector3(0, 0, 0), BUVector3(0, 0, 0)));
    ++muiNodeCount;
}

void GRClipTreeBC::AddNodeToOutOfNodeQueue(GRClipTreeNode* node)
{
    BUScopedLock lock(sObjOutNodeArrayCritical);
    Append(spObjOutNodeArray, suiObjOutNodeCount, suiObjOutNodeArraySize, kOutOfNodeQueueGrowth, node);
}

void GRClipTreeBC::AddNodeToFullUpdateList(GRClipTreeNode* node)
{
    BUScopedLock lock(sFullUpdateArrayCritical);
    Append(spFullUpdateNodeArray, suiFullUpdateNodeCount, suiFullUpdateArraySize, kFullUpdateListGrowth, node);
}

void GRClipTreeBC::RemoveNodeFromFullUpdateList(GRClipTreeNode* node)
{
    BUScopedLock lock(sFullUpdateArrayCritical);
    // The slot is blanked, not closed up, so the index with which FullUpdateNodes walks the list
    // stays right. That walk skips nulls.
    std::replace(spFullUpdateNodeArray, spFullUpdateNodeArray + suiFullUpdateNodeCount, node,
                 static_cast<GRClipTreeNode*>(nullptr));
}

void GRClipTreeBC::AddObjShadowCascadeOverride(GameObjHandle handle)
{
    BUScopedLock lock(mCS);
    // A ninth override is ignored. A handle added twice takes two places, and removal takes out
    // the first one only.
    if (muiShadowCascadeOverrideCount < kMaxShadowCascadeOverrides)
        maShadowCascadeOverrides[muiShadowCascadeOverrideCount++] = handle;
}

void GRClipTreeBC::RemoveObjShadowCascadeOverride(GameObjHandle handle)
{
    BUScopedLock lock(mCS);
    GameObjHandle* end = maShadowCascadeOverrides + muiShadowCascadeOverrideCount;
    GameObjHandle* found = std::find(maShadowCascadeOverrides, end, handle);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --muiShadowCascadeOverrideCount;
}

bool GRClipTreeBC::ShadowCascadeOverrideResolves(GameObjHandle handle)
{
    // This handle stands for no object: it resolves while a logic instance is current.
    // kHandleNever is refused, and other handles must be found by the object manager.
    if (handle == kHandleRunningLogic)
        return GLLogicMgrBC::GetCurrentLogicInstance() != nullptr;
    if (handle == kHandleNever || gpGameObjMgrPtr == nullptr)
        return false;
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false) != nullptr;
}

void GRClipTreeBC::UpdateObjShadowCascadeOverrides()
{
    BUScopedLock lock(mCS);
    // An override that fails to resolve in a single update is dropped for good and has to be added
    // again.
    GameObjHandle* end =
        std::remove_if(maShadowCascadeOverrides, maShadowCascadeOverrides + muiShadowCascadeOverrideCount,
                       [](GameObjHandle handle) { return !ShadowCascadeOverrideResolves(handle); });
    muiShadowCascadeOverrideCount = static_cast<uint32_t>(end - maShadowCascadeOverrides);
}

void GRClipTreeBC::UpdateBaseBBox()
{
    BUAABB env = mpRoot->GetEnvSubtreeBounds();
    if (mpDrainRoot)
        GRClipUnite(env, mpDrainRoot->GetEnvSubtreeBounds());
    // Empty bounds would give meaningless differences, so they become the same point that Init
    // gives the root.
    if (GRClipTreeNode::IsEmptyAABB(env))
        env = BUAABB(BUVector3(0, 0, 0), BUVector3(0, 0, 0));
    const BUBox& base = mpRoot->GetBaseBox();
    const BUVector3 baseMin = base.mCenter - base.mHalfExtents;
    const BUVector3 baseMax = base.mCenter + base.mHalfExtents;
    float difference = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        difference += std::fabs(GRClipAxis(baseMin, axis) - GRClipAxis(env.mMin, axis));
        difference += std::fabs(GRClipAxis(baseMax, axis) - GRClipAxis(env.mMax, axis));
    }
    // The offsets of all six faces are summed, so small ones add up: 2 units on five faces make
    // 10, which already counts as a misfit.
    if (difference < kReboxThreshold) {
        muiStableFrames = 0;
        return;
    }
    if (mpDrainRoot)
        return;
    BUBox fitted;
    fitted.FromMinMax(env.mMin, env.mMax);
    const BUVector3 slack(kShrinkSlack, kShrinkSlack, kShrinkSlack);
    BUAABB shrunk(env.mMin + slack, env.mMax - slack);
    // Bounds that stay within the base box, give or take the slack, have only shrunk, and the
    // refit waits for the 30th such frame. For a base of 0 to 100 on one axis, bounds of 0 to 80
    // shrink to 1 to 79 and wait; bounds of 0 to 120 give 1 to 119, stick out and refit at once.
    if (GRClipBoundsContain(BUAABB(baseMin, baseMax), (shrunk.mMin + shrunk.mMax) * 0.5f,
                            (shrunk.mMax - shrunk.mMin) * 0.5f)) {
        if (++muiStableFrames < kShrinkStableFrames)
            return;
    }
    muiStableFrames = 0;
    // A root without children takes the new box in place; one with children is replaced and
    // drained.
    if (mpRoot->IsLeaf()) {
        mpRoot->SetBaseBox(fitted);
        return;
    }
    mpDrainRoot = mpRoot;
    mpRoot = new GRClipTreeNode(nullptr, 0, fitted);
    ++muiNodeCount;
}

void GRClipTreeBC::UpdateOutOfNodeQueue()
{
    // Nodes are only queued by bounds changes, which never overlap the clip.
    for (uint32_t i = 0; i < suiObjOutNodeCount; ++i)
        spObjOutNodeArray[i]->UpdateOutOfNodeObjs();
    // Taken only after the loop, so that no node's update runs while the queue is locked.
    BUScopedLock lock(sObjOutNodeArrayCritical);
    ResetQueue(spObjOutNodeArray, suiObjOutNodeCount, suiObjOutNodeArraySize, kOutOfNodeQueueSize);
}

void GRClipTreeBC::DrainOldRoot()
{
    if (!mpDrainRoot)
        return;
    unsigned deleted = 0;
    // Nodes deleted during the move are reported back to keep the node count true. The old root
    // itself is counted separately below, when it has neither children nor entries.
    mpDrainRoot->MoveObjsToNewRoot(mpRoot, kDrainBudget, deleted);
    muiNodeCount -= deleted;
    if (mpDrainRoot->IsLeaf() && mpDrainRoot->GetEntryCount() == 0) {
        delete mpDrainRoot;
        mpDrainRoot = nullptr;
        --muiNodeCount;
    }
}

void GRClipTreeBC::FullUpdateNode(GRClipTreeNode* node, unsigned frame)
{
    int delta = 0;
    node->FullUpdate(frame, delta);
    // The delta may be negative; unsigned wrap-around then subtracts, so 10 nodes and a delta of
    // -2 give 8.
    muiNodeCount += delta;
}

void GRClipTreeBC::FullUpdateNodes(unsigned max)
{
    const unsigned frame = GRClipTreeNode::CurrentFrame();
    unsigned updated = 0;
    uint32_t index = 0;
    while (index < suiFullUpdateNodeCount && updated < max) {
        GRClipTreeNode* node = spFullUpdateNodeArray[index++];
        if (!node)
            continue;
        // Flag and slot are both cleared before the update, so during it the node no longer counts
        // as queued.
        node->ClearFullUpdateListFlag();
        RemoveNodeFromFullUpdateList(node);
        // A node below the threshold leaves the list without using up the allowance.
        if (node->GetChangeCounter() >= GRClipTreeNode::kFullUpdateThreshold) {
            FullUpdateNode(node, frame);
            ++updated;
        }
    }
    BUScopedLock lock(sFullUpdateArrayCritical);
    if (index >= suiFullUpdateNodeCount) {
        ResetQueue(spFullUpdateNodeArray, suiFullUpdateNodeCount, suiFullUpdateArraySize, kFullUpdateListSize);
        return;
    }
    // If of ten entries the first is null, the second below the threshold and the next three
    // updated, index is 5 and the last five move to the front. The ranges may overlap, which
    // std::copy allows because the destination starts before the source.
    std::copy(spFullUpdateNodeArray + index, spFullUpdateNodeArray + suiFullUpdateNodeCount, spFullUpdateNodeArray);
    suiFullUpdateNodeCount -= index;
}

void GRClipTreeBC::Update()
{
    const unsigned frame = GRClipTreeNode::CurrentFrame();
    UpdateBaseBBox();
    UpdateObjShadowCascadeOverrides();
    UpdateOutOfNodeQueue();
    // Comes after UpdateBaseBBox, so a root replaced in this frame starts to empty at once.
    DrainOldRoot();
    mpRoot->MoveNewlyAddedStaticEntries();
    GRClipTreeNode* oldest = mpRoot->FindNodeWithMinFullUpdateFrameCount();
    // A node already in the list is left to FullUpdateNodes, which could otherwise update it a
    // second time.
    if (oldest && !(oldest->GetFlags() & GRClipTreeNode::kFlagInFullUpdateList))
        FullUpdateNode(oldest, frame);
    FullUpdateNode(mpRoot, frame);
    FullUpdateNodes(kQueuedFullUpdatesPerFrame);
    // The boxes come last because the steps above move entries and change nodes.
    mpRoot->ComputeBBox();
    if (mpDrainRoot)
        mpDrainRoot->ComputeBBox();
}
