#include "Engine/Graphics/Shadows/GRProjShadowCache.h"

#include <algorithm>
#include <new>

#include "Engine/Graphics/GROctreeBC.h"

namespace {

// Appends the octree's handle unless it is listed or the list is full.
void AddHandle(const GROctreeBC* octree, uint32_t* handles, uint32_t& count)
{
    if (octree == nullptr || count >= GRProjShadowCache::kMaxOctrees)
        return;
    const uint32_t handle = octree->GetHandle();
    if (std::find(handles, handles + count, handle) == handles + count)
        handles[count++] = handle;
}

} // namespace

GRProjShadowCache::~GRProjShadowCache()
{
    FreeL2();
    FreeL1();
    delete[] mpOctreeHandles;
}

void GRProjShadowCache::FreeL2()
{
    delete[] reinterpret_cast<uint8_t*>(mpL2Vertices);
    mpL2Vertices = nullptr;
    mpL2Indices = nullptr;
    muiL2TriCount = muiL2VtxCount = 0;
    musFlags &= ~kFlagL2Built;
}

void GRProjShadowCache::FreeL1()
{
    delete[] reinterpret_cast<uint8_t*>(mpL1Vertices);
    mpL1Vertices = nullptr;
    mpL1Indices = nullptr;
    muiL1TriCount = muiL1VtxCount = muiL1Capacity = 0;
    musFlags &= ~kFlagL1Built;
}

// Distinct octrees are found by a search of the few handles kept so far, so
// no mark is written into the octrees and no lock is needed.
void GRProjShadowCache::InitOctreeHandles(GROctreePrim* const* prims, unsigned int primCount,
                                          GROctreeObjInstance* const* instances, unsigned int instanceCount)
{
    uint32_t found[kMaxOctrees];
    uint32_t count = 0;
    for (unsigned i = 0; i < primCount; ++i)
        AddHandle(prims[i]->mpOctree, found, count);
    for (unsigned i = 0; i < instanceCount; ++i)
        AddHandle(instances[i]->mpOctree, found, count);
    const uint32_t capacity = (count + kHandleRound - 1) / kHandleRound * kHandleRound;
    if (capacity > muiOctreeHandleCapacity) {
        delete[] mpOctreeHandles;
        mpOctreeHandles = new (std::nothrow) uint32_t[capacity];
        muiOctreeHandleCapacity = mpOctreeHandles ? capacity : 0;
    }
    musOctreeHandleCount = static_cast<uint16_t>(std::min(count, muiOctreeHandleCapacity));
    std::copy(found, found + musOctreeHandleCount, mpOctreeHandles);
}
