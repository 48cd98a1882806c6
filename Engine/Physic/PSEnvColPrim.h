// A primitive of the static environment: a shape placed in world space and its material.
#pragma once

#include <cstdint>

class PSShape;
struct PSEnvColMaterial;

class PSEnvColPrim {
public:
    PSShape* shape = nullptr;
    PSEnvColMaterial* attrib = nullptr;
    // Stamp of the last query that met the primitive.
    uint32_t queryStamp = 0;
};
