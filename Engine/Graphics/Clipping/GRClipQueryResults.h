// What a plane-set query of the visibility manager found: the world-octree
// primitives and instances inside the planes, copied into the caller's
// buffer (counts 0 and null lists for what did not fit).
#pragma once

#include <cstdint>

class GROctreeObjInstance;
class GROctreePrim;

struct GRClipEnvQueryResults {
    uint32_t muiMeshCount = 0;
    GROctreePrim** mppMeshes = nullptr;
    uint32_t muiInstanceCount = 0;
    GROctreeObjInstance** mppInstances = nullptr;
};

struct GRClipRaycastResults : GRClipEnvQueryResults {};
struct GRClipShadowResults : GRClipEnvQueryResults {};
