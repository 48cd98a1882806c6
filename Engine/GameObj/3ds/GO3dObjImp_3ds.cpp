#include "Engine/GameObj/3ds/GO3dObjImp.h"

#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"

void GO3dObjImp::GeometrySize(RZGeometry* geometry, bool staticHierarchy, unsigned int& size)
{
    if (!geometry)
        return;
    const unsigned lods = geometry->GetLODCount();
    if (!staticHierarchy && geometry->GetMorphCount() != 0)
        size += 2 * lods * sizeof(void*);
    if (geometry->GetSecondMorphCount() != 0)
        size += 4 * lods * sizeof(void*);
}

void GO3dObjImp::HierarchySize(RZHierarchy* hierarchy, unsigned int& size)
{
    if (hierarchy)
        size += hierarchy->GetNodeCount() * kSkinMatrixBytes;
}

void GO3dObjImp::GeometryRemapPointers(RZGeometry* geometry, unsigned, uint8_t*& cursor)
{
    unsigned size = 0;
    GeometrySize(geometry, IsStatic(), size);
    cursor += size;
}

void GO3dObjImp::HierarchyRemapPointers(uint8_t*& cursor)
{
    skinMatrices = reinterpret_cast<float*>(cursor);
    unsigned size = 0;
    HierarchySize(sourceInfo ? sourceInfo->hierarchy : nullptr, size);
    cursor += size;
}

void GO3dObjImp::GeometryLoaded(unsigned slot)
{
    GO3dObjBC::GeometryLoaded(slot);
    if (slot < geomInstanceCount)
        geomInstanceInfos[slot].renderReady = 1;
}

void GO3dObjImp::GeometryUnloaded(unsigned slot)
{
    GO3dObjBC::GeometryUnloaded(slot);
    if (slot < geomInstanceCount)
        geomInstanceInfos[slot].renderReady = 0;
}

void GO3dObjImp::GeometryFree(unsigned slot)
{
    GeometryUnloaded(slot);
}

void GO3dObjImp::HierarchyFree()
{
    skinMatrices = nullptr;
}
