// The particles of one emitter drawn as quads. GenerateVtxBuffer expands
// every drawn particle into four vertices on the CPU (position and age
// ratio, the corner's texture coordinates and pivot offset, two axes already
// in view space, a fade); the particle shader adds the axes scaled by the
// offsets to the transformed position and evaluates the type's colour and
// size curves from the age ratio. Render draws such a buffer with the
// type's texture, curves, combiners and blending.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

class GOEmitterData;
class GRCamera;
class RZParticleType;

// One corner of a particle's quad: vertex buffer 0, five attributes.
struct GRParticleVertex3DS {
    float position[4]; // x, y, z, age / life
    float uvPivot[4];  // u, v, pivot offset x and y times the size
    float axisA[3];    // view space
    float axisB[3];    // view space
    float fade;        // distance fade x angle fade
};
static_assert(sizeof(GRParticleVertex3DS) == 60, "the particle shader reads 60-byte vertices");

// Per particle of a ring: whether it is left out, and its squared distance
// to the camera.
struct PrecalcParticles3DS {
    uint8_t skip;
    float distanceSq;
};

struct GRRenderEmitterParams {
    const RZParticleType* type = nullptr;
    // Six per particle, 8-bit when the vertex count is at most 254.
    const void* indices = nullptr;
    const GRParticleVertex3DS* vertices = nullptr;
    // False switches fog off for the draw.
    bool fog = false;
    unsigned count = 0;
    const BUMatrix* matrix = nullptr;
    GRCamera* camera = nullptr;
};

class GRRenderEmitter {
public:
    // Particle-type render flags.
    static constexpr uint32_t kTypeCameraRight = 0x1;
    static constexpr uint32_t kTypeCameraUp = 0x2;
    static constexpr uint32_t kTypeAdditive = 0x20;
    static constexpr uint32_t kTypeStretch = 0x400;
    static constexpr uint32_t kTypeHidden = 0x2000;
    static constexpr uint32_t kTypeSorted = 0x100000;
    static constexpr uint32_t kTypeLock = 0x800000;
    static constexpr uint32_t kTypeLockDoubleCross = 0x1000000;
    static constexpr uint32_t kTypeAngleFade = 0x2000000;
    static constexpr uint32_t kTypeTwoSided = 0x4000000;
    static constexpr uint32_t kTypeLockRebuildA = 0x40000000;
    static constexpr uint32_t kTypeLocks = kTypeLock | kTypeLockDoubleCross | kTypeLockRebuildA;

    static constexpr unsigned kVerticesPerParticle = 4;
    static constexpr unsigned kIndicesPerParticle = 6;
    // Indices are 8-bit up to this many vertices.
    static constexpr unsigned kMaxVertices8 = 254;
    static constexpr uint8_t kEntryParticles = 1;
    // Vertex float constants: each eye's view x emitter matrix, the curves.
    static constexpr unsigned kLeftModelView = 5, kRightModelView = 8;
    static constexpr unsigned kCurveRows = 11, kCurveRowCount = 15;

    // The vertices of the particles of the ring (count records) whose skip
    // byte is clear, in ring order, from the frame's GPU scratch; null when
    // none is drawn or the scratch is exhausted.
    static GRParticleVertex3DS* GenerateVtxBuffer(unsigned int count, const GOEmitterData* emission,
                                                  const PrecalcParticles3DS* precalc, const BUVector3& cameraForward,
                                                  BUVector3 cameraRight, BUVector3 cameraUp,
                                                  const BUMatrix* emitterMatrix, const BUMatrix& cameraMatrix);
    static void Render(const GRRenderEmitterParams& params);

    static void SetupVtxArrays(const void* indices, unsigned int indexCount, const GRParticleVertex3DS* vertices,
                               unsigned int vertexCount);
    static void SetupShader(const RZParticleType* type, const BUMatrix* matrix, GRCamera* camera);
    // Texture times colour, or the colour alone for a draw without texture.
    static void SetupCombiners(const RZParticleType* type, bool textured);

    // Fades by the angle between a quad's normal (or the emitter's Z axis)
    // and the view: 1 from the full cosine on, 0 at the zero cosine.
    static float AngleFade(float cosine, float full, float zero);
    // Fades in from start to end; 1 beyond the end or when end <= start.
    static float DistanceFade(float distanceSq, float start, float end);
};
