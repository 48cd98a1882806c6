/*
 * Draws the queued transparent entries from the highest key to the lowest, grouping neighbours of
 * one kind. Begin takes the entry block from the calling thread's work buffer and End gives it
 * back, so both belong on the same thread. Render sorts pointers rather than entries, then lets
 * the renderer of the current kind draw a whole run and move the walk on to the next kind. An end
 * marker behind the last entry stops both the runs and the outer loop.
 */
#include "Engine/Graphics/GRTransparencyList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/Graphics/3ds/GROctreeImp.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderMotionTrail.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// The mode the octree draws a queued instance in.
constexpr unsigned kTransparentInstanceMode = 2;

float SortKey(const TransSortEntry* entry)
{
    // A NaN compares false with everything, which would break the strict weak ordering std::sort
    // requires; as -FLT_MAX it has a definite place among the lowest keys.
    return std::isnan(entry->mfKey) ? -FLT_MAX : entry->mfKey;
}

bool IsSameKind(const TransSortEntry* const* walk, uint8_t kind)
{
    return (*walk)->mucKind == kind;
}

void RenderOctreeEnv(TransSortEntry* entry, GRCamera* camera)
{
    GROctreePrim* prim = static_cast<GROctreePrim*>(entry->mpObject);
    GROctreeImp::RenderPrimMeshes(camera, &prim, 1, false);
}

// An environment instance is drawn with its pre-pass, at the LOD the
// octree pass chose.
void RenderOctreeInstance(TransSortEntry* entry, GRCamera* camera)
{
    GROctreeImp::RenderTransInstance(kTransparentInstanceMode, camera,
                                     static_cast<GROctreeObjInstance*>(entry->mpObject), true, entry->mValue2.mui);
}

// A 3D object's transparent part at the LOD and distance fade its pass chose.
void Render3dObject(TransSortEntry* entry, GRCamera* camera)
{
    GRObjectDraw::Draw(static_cast<GO3dObj*>(entry->mpObject), entry->mValue2.mui, camera, entry->mfValue1,
                       GO3dObjImp::kPassTransparent, GO3DOBJ_RENDER_NORMAL);
}

// The three kinds drawn as material meshes share one vertex layout.
template <void (*Draw)(TransSortEntry*, GRCamera*)>
void RenderMaterialRun(TransSortEntry**& walk, GRCamera* camera)
{
    // Kept before the walk moves, since the loop compares later entries with it. Three 3D objects
    // in a row thus share one Begin and End pair.
    const uint8_t kind = (*walk)->mucKind;
    gpGraphicsMgrPtr->GetRenderer().BeginVtxAttribMaterial();
    do {
        Draw(*walk, camera);
        ++walk;
    } while (IsSameKind(walk, kind));
    gpGraphicsMgrPtr->GetRenderer().EndVtxAttribMaterial();
}

void RenderParticles(TransSortEntry**& walk, GRCamera* camera)
{
    do {
        // mValue2 is read as a float here but as an unsigned LOD for octree instances and 3D
        // objects, so whoever queues an entry must fill the member its kind reads.
        static_cast<GOEmitter*>((*walk)->mpObject)->Render(camera, (*walk)->mValue2.mf);
        ++walk;
    } while (IsSameKind(walk, TransSortEntry::kParticles));
}

void RenderMotionTrails(TransSortEntry**& walk, GRCamera* camera)
{
    GRRenderMotionTrail::Begin();
    do {
        GRRenderMotionTrail::Render(static_cast<const GRMotionTrail*>((*walk)->mpObject), camera, (*walk)->mValue2.mf);
        ++walk;
    } while (IsSameKind(walk, TransSortEntry::kMotionTrail));
    GRRenderMotionTrail::End();
}

} // namespace

// Indexed by mucKind, so the order here must follow the kind values.
GRTransparencyList::KindRenderer GRTransparencyList::smapRenderers[kKinds] = {
    &RenderMaterialRun<&RenderOctreeEnv>,
    &RenderMaterialRun<&RenderOctreeInstance>,
    &RenderMaterialRun<&Render3dObject>,
    &RenderParticles,
    &RenderMotionTrails,
};

bool GRTransparencyList::CompareTransSortEntries(const TransSortEntry* a, const TransSortEntry* b)
{
    return SortKey(a) > SortKey(b);
}

void GRTransparencyList::Begin(unsigned capacity)
{
    mpEntries = static_cast<TransSortEntry*>(WorkBuffer().Get(unsigned(capacity * sizeof(TransSortEntry))));
    // A failed allocation leaves a capacity of 0, matching the null block.
    muiCapacity = mpEntries != nullptr ? capacity : 0;
}

void GRTransparencyList::End()
{
    if (mpEntries != nullptr)
        WorkBuffer().Free(unsigned(muiCapacity * sizeof(TransSortEntry)), mpEntries);
    mpEntries = nullptr;
}

void GRTransparencyList::Render(GRCamera* camera)
{
    if (muiCount == 0)
        return;
    // One pointer more than there are entries, for the end marker: 5 entries take 6 pointers.
    const unsigned bytes = unsigned((muiCount + 1) * sizeof(TransSortEntry*));
    auto** order = static_cast<TransSortEntry**>(WorkBuffer().Get(bytes));
    if (order == nullptr)
        return;
    for (uint32_t i = 0; i < muiCount; ++i)
        order[i] = &mpEntries[i];
    TransSortEntry end;
    end.mucKind = TransSortEntry::kEndMarker;
    end.mfKey = -FLT_MAX;
    // The marker lies outside the sorted range, so it stays last whatever the keys are. It lives
    // on the stack, which is enough because order is given back before the return.
    order[muiCount] = &end;
    // Through a lambda, so the comparison is inlined into the sort.
    std::sort(order, order + muiCount,
              [](const TransSortEntry* a, const TransSortEntry* b) { return CompareTransSortEntries(a, b); });
    TransSortEntry** walk = order;
    while ((*walk)->mucKind != TransSortEntry::kEndMarker) {
        BU_ASSERT((*walk)->mucKind < kKinds, "transparent entry of an unknown kind");
        // The renderer takes walk by reference and advances it by at least one entry, so the loop
        // always progresses. Only neighbours are grouped: particles, particles, trail, particles
        // make three calls.
        smapRenderers[(*walk)->mucKind](walk, camera);
    }
    WorkBuffer().Free(bytes, order);
}
