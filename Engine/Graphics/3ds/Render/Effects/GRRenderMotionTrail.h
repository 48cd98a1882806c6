// Motion trails drawn as one indexed triangle strip each: the frames of the
// trail chained from the newest while live, P vertices a frame (a ribbon's
// one point gives two), rows of P index pairs between two frames joined by
// two repeated indices. The strip is built once per engine frame and shared
// by every camera and eye; a copy draws its source's strip with its own
// matrix.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class GRCamera;
class GRMotionTrail;
class RZMotionTrail;
struct GRMotionTrailFrame;

// One vertex: buffer 0, stride 36.
struct GRMotionTrailVtx3DS {
    // x, y, z; side (ribbons) or cross-section coordinate.
    float position[4];
    // Ribbons: the next frame's point; all: the texture coordinate in w.
    float next[4];
    uint8_t section;
    uint8_t alpha;
    uint8_t corner;
    uint8_t point;
};
static_assert(sizeof(GRMotionTrailVtx3DS) == 36, "the trail shader reads 36-byte vertices");

struct GRMTVtxBufParams {
    uint32_t pointsPerFrame = 0;
    const GRMotionTrail* trail = nullptr;
    const RZMotionTrail* type = nullptr;
    const GRMotionTrailFrame* first = nullptr;
    BUMatrix matrix;
    float frameCount = 0.0f;
    float lifetime = 0.0f;
    float opacity = 1.0f;
    float halfWidth = 0.0f;
    bool uFromStored = false;
    bool uFromIndex = false;
    bool ownMatrix = false;
};

class GRRenderMotionTrail {
public:
    static constexpr uint8_t kEntryTrails = 6;
    static constexpr unsigned kCurveRow = 11, kParamsRow = 35;
    // Corner codes of a ribbon's two vertices.
    static constexpr uint8_t kCornerFirst = 2, kCornerSecond = 0;

    static void Begin();
    static void Render(const GRMotionTrail* trail, GRCamera* camera, float distance);
    static void End();

    // The draw record of a trail for a camera at a distance; false when the
    // trail (or its source) has nothing to draw.
    static bool BuildParams(const GRMotionTrail* trail, GRCamera* camera, float distance, GRMTVtxBufParams& params);
    // The strip of the params' trail for this engine frame (built once);
    // false when fewer than two frames are chained.
    static bool GetMotionTrailBuffers(GRMotionTrail* trail, const GRMTVtxBufParams& params);
    static void GenerateVtxBuffer(GRMotionTrailVtx3DS* vertices, const GRMTVtxBufParams& params);
    static void SetupVtxShaderConstants(const GRMTVtxBufParams& params, GRCamera* camera);
    static void SetupCombiners(bool textured, bool additive);

    // The frames chained from first (live, each older than the last).
    static uint32_t CountChain(const GRMotionTrailFrame* first);
    // P = max(2, points): vertices a frame.
    static uint32_t VerticesPerFrame(uint32_t points);
    static uint32_t IndexCount(uint32_t verticesPerFrame, uint32_t frames);
    static void WriteIndices(uint16_t* indices, uint32_t verticesPerFrame, uint32_t frames);
};
