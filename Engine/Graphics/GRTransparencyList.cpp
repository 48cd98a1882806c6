#include "Engine/Graphics/GRTransparencyList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRRenderPassesStandIn.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

float SortKey(const TransSortEntry* entry)
{
    return std::isnan(entry->mfKey) ? -FLT_MAX : entry->mfKey;
}

bool IsSameKind(const TransSortEntry* const* walk, uint8_t kind)
{
    return (*walk)->mucKind == kind;
}

// The three kinds drawn as material meshes share one vertex layout.
template <void (*Draw)(TransSortEntry*, GRCamera*)>
void RenderMaterialRun(TransSortEntry**& walk, GRCamera* camera)
{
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
        GRRenderPassesStandIn::RenderEmitter((*walk)->mpObject, camera, (*walk)->mValue2.mf);
        ++walk;
    } while (IsSameKind(walk, TransSortEntry::kParticles));
}

void RenderMotionTrails(TransSortEntry**& walk, GRCamera* camera)
{
    GRRenderPassesStandIn::BeginMotionTrails();
    do {
        GRRenderPassesStandIn::RenderMotionTrail((*walk)->mpObject, camera, (*walk)->mValue2.mf);
        ++walk;
    } while (IsSameKind(walk, TransSortEntry::kMotionTrail));
    GRRenderPassesStandIn::EndMotionTrails();
}

} // namespace

GRTransparencyList::KindRenderer GRTransparencyList::smapRenderers[kKinds] = {
    &RenderMaterialRun<&GRRenderPassesStandIn::RenderOctreeEnv>,
    &RenderMaterialRun<&GRRenderPassesStandIn::RenderOctreeInstance>,
    &RenderMaterialRun<&GRRenderPassesStandIn::Render3dObject>,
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
    const unsigned bytes = unsigned((muiCount + 1) * sizeof(TransSortEntry*));
    auto** order = static_cast<TransSortEntry**>(WorkBuffer().Get(bytes));
    if (order == nullptr)
        return;
    for (uint32_t i = 0; i < muiCount; ++i)
        order[i] = &mpEntries[i];
    TransSortEntry end;
    end.mucKind = TransSortEntry::kEndMarker;
    end.mfKey = -FLT_MAX;
    order[muiCount] = &end;
    // Through a lambda, so the comparison is inlined into the sort.
    std::sort(order, order + muiCount,
              [](const TransSortEntry* a, const TransSortEntry* b) { return CompareTransSortEntries(a, b); });
    TransSortEntry** walk = order;
    while ((*walk)->mucKind != TransSortEntry::kEndMarker) {
        BU_ASSERT((*walk)->mucKind < kKinds, "transparent entry of an unknown kind");
        smapRenderers[(*walk)->mucKind](walk, camera);
    }
    WorkBuffer().Free(bytes, order);
}
