/*
 * Runs the visibility pass over all clip cameras in separate rounds: every camera is begun, then
 * each selects occluders and goes through the broad and narrow phases, and finally all are ended.
 * The per-camera working data lives in one block from the calling thread's work buffer.
 */
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"

#include <new>

#include "Engine/Multithread/MTThreadMgr.h"

namespace {

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

} // namespace

// Cameras with a reference camera sit after every camera without one, so a
// reference is always prepared before the cameras that follow it.
void GRClippingMgrImp::Clip()
{
    ManageEntryArrays();
    GRClipTree& tree = GetClipTree();
    tree.Update();
    SortCameras();
    const uint32_t count = muiClipCamCount;
    tree.BeginClip(count, mapClipCams);
    const unsigned bytes = unsigned(count * sizeof(GRPrecalcClipCam));
    void* block = WorkBuffer().Get(bytes);
    mpPrecalcCams = static_cast<GRPrecalcClipCam*>(block);
    // The block is raw memory, so each element has to be constructed in place before BeginClip
    // writes to its atomic counters.
    for (uint32_t i = 0; i < count; ++i)
        new (&mpPrecalcCams[i]) GRPrecalcClipCam;
    for (uint32_t i = 0; i < count; ++i) {
        GRClipCam* reference = mapClipCams[i]->mpReferenceCam;
        mapClipCams[i]->BeginClip(&mpPrecalcCams[i], reference ? &mpPrecalcCams[reference->muiSlotIndex] : nullptr);
    }
    for (uint32_t i = 0; i < count; ++i) {
        GRClipCam* cam = mapClipCams[i];
        cam->SelectOccluders(GetOccluderList(), &tree);
        tree.BroadPhase(&mpPrecalcCams[i], nullptr);
        tree.NarrowPhase(cam);
    }
    for (uint32_t i = 0; i < count; ++i)
        mapClipCams[i]->EndClip();
    mpPrecalcCams = nullptr;
    // Only now can the block go back: EndClip still reads the hidden counts from it.
    WorkBuffer().Free(bytes, block);
    tree.EndClip(mapClipCams);
}
