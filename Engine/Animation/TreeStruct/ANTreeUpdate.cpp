/*
 * Keeps a fixed-size stack of update nodes in the calling thread's work buffer. The constructor
 * takes the whole array at once, pushes and releases only move the count, and Terminate, also run
 * by the destructor, gives the array back. A second count follows the nodes that carry a cue.
 */
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// Get and Free must be passed this same size.
constexpr unsigned int kArrayBytes = ANTreeUpdate::kCapacity * sizeof(ANUpdateNode);

} // namespace

ANTreeUpdate::ANTreeUpdate(float dt, ANBuffersInfo* info) : mpBuffersInfo(info), mfTimeStep(dt)
{
    mpNodes = static_cast<ANUpdateNode*>(WorkBuffer().Get(kArrayBytes));
}

void ANTreeUpdate::Terminate()
{
    if (mpNodes == nullptr)
        return;
    WorkBuffer().Free(kArrayBytes, mpNodes);
    mpNodes = nullptr;
    muiCount = 0;
    muiCueNodeCount = 0;
}

ANUpdateNode* ANTreeUpdate::PushUpdateNode(ANAnimCue* cue)
{
    if (mpNodes == nullptr || muiCount >= muiCapacity)
        return nullptr;
    // Placement new resets a slot that may still hold an earlier, popped node.
    ANUpdateNode* node = new (&mpNodes[muiCount++]) ANUpdateNode;
    node->mpCue = cue;
    if (cue != nullptr)
        ++muiCueNodeCount;
    return node;
}

void ANTreeUpdate::ReleaseUpdateNode(ANUpdateNode& node)
{
    const ANUpdateNode* target = &node;
    BU_ASSERT(target >= mpNodes && target <= mpNodes + muiCount, "update node not from this stack");
    // With five nodes, releasing the one at index 2 pops 4, 3 and 2 and leaves a count of 2. A
    // node's mpCue must not change between null and non-null while it is stacked, or the cue count
    // drifts.
    while (muiCount > 0 && &mpNodes[muiCount - 1] >= target) {
        --muiCount;
        if (mpNodes[muiCount].mpCue != nullptr) {
            BU_ASSERT(muiCueNodeCount > 0, "cue-node count below the cue nodes");
            --muiCueNodeCount;
        }
    }
}
