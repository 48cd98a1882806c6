// One slot of a decal group: the projected triangles of the decal placed
// in it last, how often the slot was used, its opacity and its sphere.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"

struct GRVertex;

struct GRDecal {
    GRDecal() = default;
    ~GRDecal();
    GRDecal(const GRDecal&) = delete;
    GRDecal& operator=(const GRDecal&) = delete;

    // Takes the new vertices (a heap array) in place of the old ones; full
    // opacity and the next generation.
    void Use(const BUSphere& sphere, GRVertex* vertices, uint16_t count);
    void FreeVertices();

    GRVertex* mpVertices = nullptr;
    uint16_t musCount = 0;
    uint16_t musGeneration = 0;
    float mfOpacity = 1.0f;
    BUSphere mSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};
};
