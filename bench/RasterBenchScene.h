// The rasteriser benchmark's scenes, shared by the host GPU's side and the
// reference renderer's side (which cannot see the host GPU's headers: the
// GL names collide, and the host's own GL functions take the place of the
// reference's in the benchmark program, so the reference reaches its GL
// through OSMesaGetProcAddress).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rasterbench {

constexpr uint32_t kWidth = 240, kHeight = 400;
constexpr int kQuads = 200;
constexpr int kQuadSide = 32;
constexpr int kTriangles = 2000;
constexpr int kGeneralTriangles = 2000;
constexpr uint32_t kTextureSide = 32;

struct HudVertex {
    float x, y;
    uint8_t color[4];
    float u, v;
};

struct MeshVertex {
    float x, y, z;
    uint8_t color[4];
};

struct GeneralVertex {
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

// The scenes' geometry in clip space, shared by both renderers.
struct Scene {
    std::vector<HudVertex> hud;
    std::vector<uint16_t> hudIndices;
    std::vector<MeshVertex> mesh;
    std::vector<uint16_t> meshIndices;
    std::vector<GeneralVertex> general;
    std::vector<uint16_t> generalIndices;
    std::vector<uint8_t> texture; // RGBA, rows from the bottom

    Scene()
    {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int q = 0; q < kQuads; ++q) {
            const float x = next() * (kWidth - kQuadSide), y = next() * (kHeight - kQuadSide);
            const float x0 = x / kWidth * 2 - 1, y0 = y / kHeight * 2 - 1;
            const float x1 = (x + kQuadSide) / kWidth * 2 - 1, y1 = (y + kQuadSide) / kHeight * 2 - 1;
            const uint8_t c[4] = {uint8_t(next() * 255), uint8_t(next() * 255), 255, 200};
            const auto first = uint16_t(hud.size());
            hud.push_back({x1, y1, {c[0], c[1], c[2], c[3]}, 1, 1});
            hud.push_back({x1, y0, {c[0], c[1], c[2], c[3]}, 1, 0});
            hud.push_back({x0, y1, {c[0], c[1], c[2], c[3]}, 0, 1});
            hud.push_back({x0, y0, {c[0], c[1], c[2], c[3]}, 0, 0});
            for (uint16_t i : {0, 1, 2, 1, 3, 2})
                hudIndices.push_back(uint16_t(first + i));
        }
        for (int t = 0; t < kTriangles; ++t) {
            const float cx = next() * 2 - 1, cy = next() * 2 - 1, z = -next();
            const float size = 0.05f + next() * 0.15f;
            const uint8_t c[4] = {uint8_t(next() * 255), uint8_t(next() * 255), uint8_t(next() * 255), 255};
            const auto first = uint16_t(mesh.size());
            mesh.push_back({cx - size, cy - size, z, {c[0], c[1], c[2], c[3]}});
            mesh.push_back({cx + size, cy - size, z, {c[0], c[1], c[2], c[3]}});
            mesh.push_back({cx, cy + size, z, {c[0], c[1], c[2], c[3]}});
            for (uint16_t i = 0; i < 3; ++i)
                meshIndices.push_back(uint16_t(first + i));
        }
        // Each corner its own place, depth, colour and texture coordinates.
        for (int t = 0; t < kGeneralTriangles; ++t) {
            const float cx = next() * 2 - 1, cy = next() * 2 - 1;
            const float size = 0.05f + next() * 0.15f;
            for (int corner = 0; corner < 3; ++corner) {
                const uint8_t c[4] = {uint8_t(next() * 255), uint8_t(next() * 255), uint8_t(next() * 255), 255};
                generalIndices.push_back(uint16_t(general.size()));
                general.push_back({cx + (next() * 2 - 1) * size,
                                   cy + (next() * 2 - 1) * size,
                                   -next(),
                                   {c[0], c[1], c[2], c[3]},
                                   next(),
                                   next()});
            }
        }
        for (uint32_t i = 0; i < kTextureSide * kTextureSide; ++i) {
            const uint8_t on = ((i % kTextureSide) / 4 + (i / kTextureSide) / 4) % 2 ? 255 : 64;
            texture.insert(texture.end(), {on, on, on, on});
        }
    }
};

const Scene& TheScene();

// Mesa's side: draws a scene once, cleared, and waits for it.
void MesaHud();
void MesaMesh();
void MesaGeneral();
// What Mesa drew last (RGBA, rows from the bottom), and empty when it could
// not start (the GL entry points it lacks are named in MesaProblem).
const std::vector<uint8_t>& MesaPicture();
const std::string& MesaProblem();

} // namespace rasterbench
