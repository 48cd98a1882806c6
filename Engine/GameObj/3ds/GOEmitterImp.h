// Handheld part of the particle emitter: how it is drawn. Each emission is
// drawn from an index buffer and a vertex buffer of the frame's GPU scratch,
// built for the visible particles and kept for the rest of the frame and
// camera; an instance draws with its source's buffers whenever culling and
// ordering cannot differ between them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOEmitterBC.h"

class GRCamera;
struct GRParticleVertex3DS;
struct PrecalcParticles3DS;

// A visible particle's place in the draw order of a sorted emission.
struct GRSortableParticle {
    uint32_t index;
    float depth;
};

// What the index buffer of one emission is built from.
struct ParticlesIdxBufParams3DS {
    GRCamera* camera = nullptr;
    const GOEmitterData* emission = nullptr;
    unsigned slot = 0;
    const PrecalcParticles3DS* visibility = nullptr;
    unsigned visibleCount = 0;
    const BUMatrix* drawMatrix = nullptr;
};

class GOEmitterImp : public GOEmitterBC {
public:
    explicit GOEmitterImp(unsigned int nameCrc) : GOEmitterBC(nameCrc) {}

    // Draws every emission for the camera into the active command buffer;
    // the distance is not used.
    void Render(GRCamera* camera, float distance);
    // The facing axes (half lengths), the camera position and the frame the
    // particles of the emission are drawn in.
    void CalculateOrientation(const GOEmitterData* emission, const BUMatrix& camera, BUVector3* right, BUVector3* up,
                              BUVector3* forward, BUVector3* cameraPosition, BUMatrix* drawMatrix) const;
    // The emission's index buffer for the camera and frame (8-bit indices up
    // to 63 visible particles), far to near for sorted types; null when the
    // scratch is exhausted.
    const void* GetIdxBuffer(ParticlesIdxBufParams3DS* params);

    // A cached buffer is used while its key, the camera pointer XOR the
    // engine frame counter, is the current one.
    static uintptr_t BufferKey(const GRCamera* camera);

    const void* idxBuffers[kMaxEmissions] = {};
    GRParticleVertex3DS* vtxBuffers[kMaxEmissions] = {};
    uintptr_t idxKeys[kMaxEmissions] = {};
    uintptr_t vtxKeys[kMaxEmissions] = {};

private:
    struct View;
    void RenderEmission(unsigned slot, GRCamera* camera, PrecalcParticles3DS* own, PrecalcParticles3DS* theirs);
    GRParticleVertex3DS* GetVtxBuffer(unsigned slot, const View& view, const PrecalcParticles3DS* visibility,
                                      GRCamera* camera);
};
