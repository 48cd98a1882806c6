// Batches of decal triangles the decal manager keeps in device memory,
// drawn with their texture modulated by their vertex colours.
#pragma once

#include <cstdint>

class GRCamera;
class GRTexture;

// Offsets of a batch's vertices and indices in device memory.
struct GRPhysAddr {
    uint32_t vertexOffset;
    uint32_t indexOffset;
};

struct GRDecalVertex {
    float position[3];
    uint8_t colour[4];
    float uv[2];
};
static_assert(sizeof(GRDecalVertex) == 24, "the decal shader reads 24-byte vertices");

class GRRenderDecals {
public:
    static constexpr uint8_t kEntryDecals = 12;

    static void Begin(GRCamera* camera);
    static void SetupTextureAndCombiners(const GRTexture* texture, bool additive);
    static void Render(const GRPhysAddr& offsets, unsigned int count, bool index8);
    static void End();
};
