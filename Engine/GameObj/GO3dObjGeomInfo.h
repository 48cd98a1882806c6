// One geometry slot of a 3D object's model data (slot 0 the main model, the
// others auxiliary geometries), and what each object keeps per slot.
#pragma once

#include <cstdint>

class GeomMaterialInfo;
class RZGeometry;

struct GO3dObjGeomInfo {
    // A reference is held while set.
    RZGeometry* geometry = nullptr;
    // The slot's per-object block; the arrays below are carved out of it.
    uint8_t* block = nullptr;
    float* morphWeights = nullptr;
    // One a material, null until first use.
    GeomMaterialInfo** materialInfos = nullptr;
    void** lodBufferA = nullptr;
    void** lodBufferB = nullptr;
    void* dynamicMeshes = nullptr;
    uint16_t animatedMaterialCount = 0;
    uint16_t* animatedMaterials = nullptr;
    // 1 after any change of the slot until its loaded handling ran.
    uint8_t pending = 1;
    uint16_t changeCount = 0;
};

struct GO3dObjGeomInstanceInfo {
    // One entry a material: four texture references each.
    void* cubeMaps = nullptr;
    uint32_t word = 0;
    // The slot change count this object last handled.
    uint16_t seenChangeCount = 0;
    uint8_t cubeMapCount = 0;
    // The slot's loaded handling ran for this object (render side).
    uint8_t renderReady = 0;
};
