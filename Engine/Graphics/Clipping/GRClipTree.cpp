/*
 * Starts a camera's walk over the current tree and the one being drained, with every plane and
 * occluder still to be tested.
 */
#include "Engine/Graphics/Clipping/GRClipTree.h"

#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/Clipping/GRPrecalcClipCam.h"

namespace {

uint32_t LowBits(uint32_t count)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Six planes give 0x3F.
    return count >= 32 ? ~0u : (1u << count) - 1u;
}

} // namespace

void GRClipTree::BroadPhase(GRPrecalcClipCam* cam, GRClipCamWorkData* work)
{
    GRClipCamWorkData& data = work ? *work : *GetWorkData(cam->muiCamIndex);
    if (sbDrawAll) {
        AppendNodesWithEntries(mpRoot, data.mFullyVisible);
        return;
    }
    const uint32_t planeMask = LowBits(cam->muiPlaneCount);
    const uint32_t occluderMask = LowBits(cam->muiOccluderCount);
    ProcessNode(mpRoot, *cam, data, planeMask, occluderMask);
    if (mpDrainRoot)
        ProcessNode(mpDrainRoot, *cam, data, planeMask, occluderMask);
}
