// The clip tree: every clip entry sorted into a loose binary tree of
// axis-aligned nodes, kept current a few nodes at a time each frame and
// walked once per camera per clip. A growing environment starts a new root
// while the old tree (the drain root) is emptied into it over some frames.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"

class GRClipCam;
class GRClipTreeNode;
struct GRPrecalcClipCam;

class GRClipTreeBC {
public:
    static constexpr unsigned kMaxShadowCascadeOverrides = 8;
    static constexpr unsigned kMaxClipCams = 16;
    static constexpr unsigned kOutOfNodeQueueSize = 64;
    static constexpr unsigned kOutOfNodeQueueGrowth = 32;
    static constexpr unsigned kFullUpdateListSize = 256;
    static constexpr unsigned kFullUpdateListGrowth = 128;
    static constexpr unsigned kDrainBudget = 256;
    static constexpr unsigned kQueuedFullUpdatesPerFrame = 3;
    static constexpr float kReboxThreshold = 10.0f;
    static constexpr float kShrinkSlack = 1.0f;
    static constexpr unsigned kShrinkStableFrames = 30;
    static constexpr GameObjHandle kHandleRunningLogic = 0x80000001u;
    static constexpr GameObjHandle kHandleNever = 0x80000006u;
    static constexpr unsigned kMinResultBufferSize = 256;

    GRClipTreeBC();
    ~GRClipTreeBC();
    GRClipTreeBC(const GRClipTreeBC&) = delete;
    GRClipTreeBC& operator=(const GRClipTreeBC&) = delete;

    void Init();
    // Per-frame maintenance, before the cameras walk the tree.
    void Update();

    void AddObjShadowCascadeOverride(GameObjHandle handle);
    void RemoveObjShadowCascadeOverride(GameObjHandle handle);
    unsigned GetObjShadowCascadeOverrideCount() const { return muiShadowCascadeOverrideCount; }
    GameObjHandle GetObjShadowCascadeOverride(unsigned index) const { return maShadowCascadeOverrides[index]; }

    // One clip: work data per camera, the phases per camera, then results.
    void BeginClip(unsigned camCount, GRClipCam** cams);
    void EndClip(GRClipCam** cams);
    GRClipCamWorkData* GetWorkData(unsigned index) const { return mapWorkData[index]; }

    GRClipTreeNode* GetRoot() const { return mpRoot; }
    GRClipTreeNode* GetDrainRoot() const { return mpDrainRoot; }
    uint32_t GetNodeCount() const { return muiNodeCount; }
    uint32_t GetResultBufferSize() const { return muiResultBufferSize; }
    // The size the result buffer takes for a need of needed bytes.
    static uint32_t WantedResultBufferSize(uint32_t current, uint32_t needed);

    // Class-wide queues, shared by every node.
    static void AddNodeToOutOfNodeQueue(GRClipTreeNode* node);
    static void AddNodeToFullUpdateList(GRClipTreeNode* node);
    static void RemoveNodeFromFullUpdateList(GRClipTreeNode* node);
    static unsigned GetFullUpdateNodeCount() { return suiFullUpdateNodeCount; }
    static GRClipTreeNode* GetFullUpdateNode(unsigned index) { return spFullUpdateNodeArray[index]; }

    // Every camera treats every node as fully visible.
    static bool sbDrawAll;

protected:
    // Appends, in pre-order, every node of the subtree that holds entries.
    static void AppendNodesWithEntries(GRClipTreeNode* node, GRClipCamWorkData::Array<GRClipTreeNode*>& out);
    void ProcessNode(GRClipTreeNode* node, GRPrecalcClipCam& cam, GRClipCamWorkData& work, uint32_t planeMask,
                     uint32_t occluderMask);
    void ProcessFullyVisibleNodeObjects(GRClipTreeNode* node, GRPrecalcClipCam& cam, GRClipCamWorkData& work);
    void ProcessFullyVisibleNodeEnv(GRClipTreeNode* node, uint32_t camMask, uint32_t flags, GRClipCamWorkData& work);
    void ProcessFustrumCulledNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work);
    void ProcessOccludedNodes(GRPrecalcClipCam& cam, GRClipCamWorkData& work);

    uint32_t muiClipCamCount;
    GRClipTreeNode* mpRoot;
    GRClipTreeNode* mpDrainRoot;

private:
    void UpdateBaseBBox();
    void UpdateObjShadowCascadeOverrides();
    void UpdateOutOfNodeQueue();
    void DrainOldRoot();
    void FullUpdateNode(GRClipTreeNode* node, unsigned frame);
    void FullUpdateNodes(unsigned max);
    static bool ShadowCascadeOverrideResolves(GameObjHandle handle);

    GameObjHandle maShadowCascadeOverrides[kMaxShadowCascadeOverrides];
    uint32_t muiShadowCascadeOverrideCount;
    // Guards the shadow-cascade override list.
    BUCriticalSection mCS;
    GRClipCamWorkData* mapWorkData[kMaxClipCams];
    unsigned char* mpResultBuffer;
    uint32_t muiResultBufferSize;
    unsigned char* mpWorkBlock;
    uint32_t muiWorkBlockSize;
    uint32_t muiNodeCount;
    uint32_t muiStableFrames;

    static GRClipTreeNode** spObjOutNodeArray;
    static uint32_t suiObjOutNodeCount;
    static uint32_t suiObjOutNodeArraySize;
    // Guards the out-of-node queue.
    static BUCriticalSection sObjOutNodeArrayCritical;
    static GRClipTreeNode** spFullUpdateNodeArray;
    static uint32_t suiFullUpdateNodeCount;
    static uint32_t suiFullUpdateArraySize;
    // Guards the full-update list.
    static BUCriticalSection sFullUpdateArrayCritical;
};
