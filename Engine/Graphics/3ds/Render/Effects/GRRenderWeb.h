// Web lines: the web generates its tube geometry per camera into the
// frame's GPU scratch (indices first), drawn as one 16-bit indexed draw with
// the web's colour as the combiner constant.
#pragma once

#include <cstdint>

class GRCamera;
class GRWebBC;

struct WebVertex {
    float position[3];
    float uv[2];
};
static_assert(sizeof(WebVertex) == 20, "the web shader reads 20-byte vertices");

class GRRenderWeb {
public:
    static constexpr uint8_t kEntryWebs = 7;
    static constexpr uint32_t kMaxVertices = 5000;
    // Counts at or past this do not fit the pass's 16-bit counts.
    static constexpr uint32_t kMaxCount = 65535;
    static constexpr uint32_t kBloomHalf = 0x808080FF;

    static void Begin(GRCamera* camera);
    static void Render(const GRWebBC* web, GRCamera* camera, float distance);
    static void End();
    static void SetupCombiners(bool textured, unsigned int colour);
    static void SetupCombiners(bool textured, unsigned int colour, bool bloom);

    // The index count and vertex capacity of a web of c samples; false when
    // it is not drawn (fewer than 3 indices, c x s or the index count past
    // the 16-bit counts).
    static bool Counts(unsigned int points, uint8_t lod, uint32_t& indexCount, uint32_t& capacity);
};
