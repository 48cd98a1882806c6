// Platform part of the 3D object: the render-side buffers carved out of the
// per-slot and hierarchy blocks (morph and LOD arrays, one skin matrix per
// bone) and the per-slot render state the renderer reads.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GO3dObjBC.h"

class RZGeometry;
class RZHierarchy;
struct GO3dObjGeomInfo;

class GO3dObjImp : public GO3dObjBC {
public:
    // One 3x4 skin matrix a bone.
    static constexpr unsigned kSkinMatrixBytes = 48;

    explicit GO3dObjImp(unsigned int nameCrc) : GO3dObjBC(nameCrc) {}

    // Adds the platform part's bytes to a running size.
    static void GeometrySize(RZGeometry* geometry, bool staticHierarchy, unsigned int& size);
    static void HierarchySize(RZHierarchy* hierarchy, unsigned int& size);
    // Carve the platform part out of a block, advancing the cursor.
    void GeometryRemapPointers(RZGeometry* geometry, unsigned slot, uint8_t*& cursor);
    void HierarchyRemapPointers(uint8_t*& cursor);
    void GeometryLoaded(unsigned slot);
    void GeometryUnloaded(unsigned slot);
    void GeometryFree(unsigned slot);
    void HierarchyFree();

    float* skinMatrices = nullptr;
};
