/*
 * Owns the collision data of one environment: load and release, material lookup and changes, and
 * the stamps that queries leave on triangles, primitives and instances. Load fills the arrays
 * through PSCollisionMapLoader, and Release returns the map to its empty state. Material setters
 * mark the entry as changed and announce the change to the physics manager. NextQueryStamp hands
 * out the stamp values and wipes the old marks when its counter wraps.
 */
#include "Engine/Physic/PSCollisionMap.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSCollisionMapLoader.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSShape.h"

PSCollisionMap::PSCollisionMap(EnvironmentHandle environment, uint32_t identifier)
    : mhEnvironment(environment), muiIdentifier(identifier)
{
}

PSCollisionMap::~PSCollisionMap()
{
    Release();
}

bool PSCollisionMap::Load(LDChunk& chunk, BUStream& stream)
{
    // The old contents go first, since the loader writes into this same map.
    Release();
    PSCollisionMapLoader loader(*this, chunk, stream);
    const PSCollisionMapLoader::Result result = loader.Run();
    // Only a broken load is emptied again; any other result short of kLoaded returns false without
    // a release.
    if (result == PSCollisionMapLoader::kBroken)
        Release();
    return result == PSCollisionMapLoader::kLoaded;
}

void PSCollisionMap::Release()
{
    mMaterialTable.Clear();
    // The shapes live inside mpShapeBlock, so their destructors are called by hand before the
    // block is freed as a whole. Slots may be null. Pointers and counts are reset along the way,
    // which lets Release run again on an empty map.
    for (uint32_t i = 0; i < muiShapeCount; ++i) {
        if (mppShapes[i] != nullptr)
            mppShapes[i]->~PSShape();
    }
    delete[] mppShapes;
    mppShapes = nullptr;
    muiShapeCount = 0;
    ::operator delete(mpShapeBlock, std::align_val_t{PSCollisionMapLoader::kBlockAlign});
    mpShapeBlock = nullptr;
    ::operator delete(mpHullBytes, std::align_val_t{PSCollisionMapLoader::kBlockAlign});
    mpHullBytes = nullptr;
    delete[] mpHullDefs;
    mpHullDefs = nullptr;
    for (uint32_t i = 0; i < muiPageCount; ++i)
        delete[] mppPages[i];
    delete[] mppPages;
    mppPages = nullptr;
    muiPageCount = 0;
    muiTriangleCount = 0;
    delete[] mpMaterials;
    mpMaterials = nullptr;
    muiMaterialCount = 0;
    delete[] mpNodes;
    mpNodes = nullptr;
    muiNodeCount = 0;
    delete[] mppLeafTriangles;
    delete[] mppLeafPrims;
    delete[] mppLeafInstances;
    mppLeafTriangles = nullptr;
    mppLeafPrims = nullptr;
    mppLeafInstances = nullptr;
    delete[] mpPrims;
    mpPrims = nullptr;
    muiPrimCount = 0;
    delete[] mpInstances;
    mpInstances = nullptr;
    muiInstanceCount = 0;
    delete[] mpInstanceLists;
    delete[] mppInstanceListPrims;
    mpInstanceLists = nullptr;
    mppInstanceListPrims = nullptr;
    muiInstanceListCount = 0;
    mRootCentre = BUVector3(0.0f, 0.0f, 0.0f);
    mRootHalfSize = BUVector3(0.0f, 0.0f, 0.0f);
}

int PSCollisionMap::FindColMatIndexFromCRC(uint32_t crc) const
{
    const unsigned int index = mMaterialTable.Find(crc);
    return index == 0xFFFFFFFFu ? kNoMaterial : static_cast<int>(index);
}

int PSCollisionMap::GetMaterialIndex(const PSEnvColMaterial* material) const
{
    // The range test must precede the subtraction, which is only meaningful inside the array. It
    // counts elements, so the third material gives 2.
    if (material == nullptr || material < mpMaterials || material >= mpMaterials + muiMaterialCount)
        return kNoMaterial;
    return static_cast<int>(material - mpMaterials);
}

namespace {

void RaiseMapChange(uint32_t changeFlags, uint32_t purgeMask)
{
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->AddCollisionMapChange(changeFlags, purgeMask);
}

} // namespace

void PSCollisionMap::ClearMaterialChangedFlags()
{
    for (uint32_t i = 0; i < muiMaterialCount; ++i)
        mpMaterials[i].flags &= ~kMaterialChanged;
}

void PSCollisionMap::ColMaterialSetFlags(uint32_t index, uint32_t flags)
{
    PSEnvColMaterial* material = GetMaterial(index);
    if (material == nullptr || material->flags == flags)
        return;
    const bool wasOff = (material->flags & PSEnvColAttrib::kFlagCollisionOff) != 0;
    const bool isOff = (flags & PSEnvColAttrib::kFlagCollisionOff) != 0;
    // Nothing is stored or announced unless the collision-off bit flips.
    if (wasOff == isOff)
        return;
    material->flags = flags | kMaterialChanged;
    if (wasOff)
        RaiseMapChange(PSCollisionWorld::kFlagMaterialLost, 0);
    else
        RaiseMapChange(PSCollisionWorld::kFlagMaterialGained, material->collisionFlags);
}

void PSCollisionMap::ColMaterialSetCollisionFlags(uint32_t index, uint32_t flags)
{
    PSEnvColMaterial* material = GetMaterial(index);
    if (material == nullptr || material->collisionFlags == flags)
        return;
    material->flags |= kMaterialChanged;
    const uint32_t current = material->collisionFlags;
    if (current == 0)
        RaiseMapChange(PSCollisionWorld::kFlagMaterialGained | PSCollisionWorld::kFlagMaterialFirstBits, flags);
    else if (flags > current)
        RaiseMapChange(PSCollisionWorld::kFlagMaterialGained, flags - current);
    else
        RaiseMapChange(PSCollisionWorld::kFlagMaterialLost, 0);
    material->collisionFlags = flags;
}

uint32_t PSCollisionMap::NextQueryStamp()
{
    BUScopedLock lock(mCS);
    ++muiQueryStamp;
    // Zero is the cleared state and is never handed out. When the masked bits wrap to zero, old
    // marks could equal coming stamps, so all are wiped and the counter steps on to the next
    // value. The lock keeps two callers from drawing the same number.
    if ((muiQueryStamp & kStampMask) == 0) {
        ClearStamps();
        ++muiQueryStamp;
    }
    return muiQueryStamp & kStampMask;
}

bool PSCollisionMap::InstancePasses(const PSEnvColPrimInstances& instance, uint32_t mask)
{
    // One primitive sharing a bit with the mask is enough; an empty list or a zero mask never
    // passes.
    for (uint32_t k = 0; k < instance.primList->count; ++k) {
        if ((instance.primList->prims[k]->attrib->collisionFlags & mask) != 0)
            return true;
    }
    return false;
}

void PSCollisionMap::ClearStamps()
{
    // Triangles keep the stamp inside their flags word, so only those bits are cleared, while
    // primitives and instances have a field of their own.
    for (uint32_t i = 0; i < muiTriangleCount; ++i)
        GetTriangle(i)->data.flags &= ~PSEnvColTriangleData::kStampMask;
    for (uint32_t i = 0; i < muiPrimCount; ++i)
        mpPrims[i].queryStamp = 0;
    for (uint32_t i = 0; i < muiInstanceCount; ++i)
        mpInstances[i].queryStamp = 0;
}
