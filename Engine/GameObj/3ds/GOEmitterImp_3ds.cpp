/*
 * Draws particle emissions as indexed quads. For each drawable emission, Render borrows two
 * visibility arrays from the thread's work buffer and passes them to RenderEmission. That method
 * orients the emission to the camera, counts the visible particles, fetches the index and vertex
 * buffers and hands them to GRRenderEmitter. The visibility list has to be built before either
 * buffer, because both follow its order of visible particles.
 */
#include "Engine/GameObj/3ds/GOEmitterImp.h"

#include <cfloat>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Render/Emitter/GRRenderEmitter.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZParticleType.h"
#include "nngx.h"

namespace {

constexpr float kHalf = 0.5f;
// Vertex offsets of a quad's two triangles.
constexpr uint8_t kQuadCorners[GRRenderEmitter::kIndicesPerParticle] = {0, 1, 2, 2, 3, 0};

// Temporary memory of the calling thread; each block is given back with the same byte count it was
// requested with.
MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// Needs an existing graphics manager. What is taken here is not freed by this code.
MMBuffer& FrameScratch()
{
    return *gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch();
}

uint32_t TypeFlags(const GOEmitterData& emission)
{
    return emission.particleType->GetFlags();
}

// Marks the ring's particles that are alive and not nearer than the near
// distance; the count of visible ones.
unsigned BuildVisibility(const GOEmitterData& emission, const BUVector3& cameraPosition,
                         PrecalcParticles3DS* visibility)
{
    // Distances are compared squared, so a limit of 5 becomes 25. The value -FLT_MAX is passed
    // through unsquared: its square would overflow to infinity and hide every particle.
    const float nearLimit =
        emission.nearDistance == -FLT_MAX ? -FLT_MAX : emission.nearDistance * emission.nearDistance;
    unsigned visible = 0;
    for (uint32_t i = 0; i < emission.capacity; ++i) {
        const APIParticleData& p = emission.particles[i];
        const float distanceSq = (p.position - cameraPosition).LengthSq();
        const bool shown = p.age >= 0.0f && p.age <= p.life && distanceSq >= nearLimit;
        // A skip of 0 means visible. The squared distance is stored for hidden particles too, so
        // entries match ring slots one to one.
        visibility[i] = {uint8_t(shown ? 0 : 1), distanceSq};
        visible += shown ? 1 : 0;
    }
    return visible;
}

template <class Index>
void WriteQuads(Index* out, const GRSortableParticle* order, unsigned count)
{
    for (unsigned k = 0; k < count; ++k) {
        // Without an order, quads are written as they lie in the vertex buffer. With four vertices
        // a particle, quad 2 starts at vertex 8 and writes 8, 9, 10, 10, 11, 8.
        const unsigned first = GRRenderEmitter::kVerticesPerParticle * (order != nullptr ? order[k].index : k);
        BU_ASSERT(first + GRRenderEmitter::kVerticesPerParticle - 1 <= Index(~Index(0)), "a quad's vertices fit the index type");
        for (uint8_t corner : kQuadCorners)
            *out++ = Index(first + corner);
    }
}

} // namespace

// One side's orientation for an emission.
struct GOEmitterImp::View {
    // The emitter whose caches hold this side's buffers; buffers shared by an instance are
    // therefore stored in its source.
    GOEmitterImp* owner = nullptr;
    const GOEmitterData* emission = nullptr;
    BUVector3 right, up, forward, cameraPosition;
    BUMatrix drawMatrix;
    // Stays 0 when no visibility list was built for this side.
    unsigned visible = 0;
};

uintptr_t GOEmitterImp::BufferKey(const GRCamera* camera)
{
    const uint32_t frame = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
    // A camera at 0x1000 in frame 5 gives 0x1005. A new frame or another camera changes the key,
    // so stale buffers are replaced without being cleared.
    return reinterpret_cast<uintptr_t>(camera) ^ frame;
}

void GOEmitterImp::CalculateOrientation(const GOEmitterData* emission, const BUMatrix& camera, BUVector3* right,
                                        BUVector3* up, BUVector3* forward, BUVector3* cameraPosition,
                                        BUMatrix* drawMatrix) const
{
    const uint32_t typeFlags = TypeFlags(*emission);
    const bool local = (emission->flags & GOEmitterData::kFlagLocal) != 0;
    // Local and angle-fade emissions use the emission's own matrix. Otherwise the draw matrix is
    // either the root's, found below, or the identity.
    if (local || (typeFlags & GRRenderEmitter::kTypeAngleFade)) {
        *drawMatrix = EmissionMatrix(*emission);
    } else if (flags & kFlagBoxInParentFrame) {
        const GOGameObj* top = this;
        while (top->parent != nullptr)
            top = top->parent;
        // Combines the inverse of the root's local matrix with the root's world matrix, leaving
        // the part of its placement that the local matrix does not account for.
        BUMatrix inverse;
        top->localMatrix.Invert(inverse);
        inverse.Multiply(*drawMatrix, top->worldMatrix);
    } else {
        drawMatrix->SetIdentity();
    }
    *cameraPosition = camera.GetRow(BUMatrix::kTranslationRow);
    // Local particles store positions in the emission's space, so the camera position is taken
    // there too; otherwise the distances in BuildVisibility would mix two spaces.
    if (local) {
        BUMatrix inverse;
        drawMatrix->Invert(inverse);
        inverse.TransformPoint(*cameraPosition, camera.GetRow(BUMatrix::kTranslationRow));
    }
    *right = (typeFlags & GRRenderEmitter::kTypeCameraRight) ? camera.GetRow(BUMatrix::kRightRow) * kHalf
                                                             : BUVector3(kHalf, 0.0f, 0.0f);
    *up = (typeFlags & GRRenderEmitter::kTypeCameraUp) ? camera.GetRow(BUMatrix::kUpRow) * kHalf
                                                       : BUVector3(0.0f, kHalf, 0.0f);
    *forward = camera.GetRow(BUMatrix::kForwardRow);
}

const void* GOEmitterImp::GetIdxBuffer(ParticlesIdxBufParams3DS* params)
{
    // RenderEmission returns before this point when the chosen side has no visible particle.
    BU_ASSERT(params->slot < kMaxEmissions && params->visibleCount > 0, "index buffer of no emission");
    const uintptr_t key = BufferKey(params->camera);
    if (idxKeys[params->slot] == key && idxBuffers[params->slot] != nullptr)
        return idxBuffers[params->slot];
    const unsigned n = params->visibleCount;
    // The index width follows the vertex count: at 6 indices a particle, 63 particles take 378
    // bytes with 8-bit indices, and 64 take 768 with 16-bit ones.
    const bool wide = GRRenderEmitter::kVerticesPerParticle * n > GRRenderEmitter::kMaxVertices8;
    const unsigned bytes = GRRenderEmitter::kIndicesPerParticle * n * unsigned(wide ? sizeof(uint16_t) : 1);
    void* indices = FrameScratch().Get(bytes);
    if (indices == nullptr)
        return nullptr;

    const GOEmitterData& emission = *params->emission;
    GRSortableParticle* order = nullptr;
    const unsigned orderBytes = n * unsigned(sizeof(GRSortableParticle));
    if (TypeFlags(emission) & GRRenderEmitter::kTypeSorted) {
        order = static_cast<GRSortableParticle*>(WorkBuffer().Get(orderBytes));
        // The cache is not updated on failure, so a later call tries again.
        if (order == nullptr)
            return nullptr;
        // Depth is the position along the camera's forward direction. For local emissions the
        // direction is rotated into the emission's space, which is cheaper than transforming each
        // particle.
        BUVector3 direction = params->camera->mWorld.GetRow(BUMatrix::kForwardRow);
        if (emission.flags & GOEmitterData::kFlagLocal) {
            BUMatrix inverse;
            params->drawMatrix->Invert(inverse);
            direction = inverse.RotateVector(direction);
        }
        unsigned k = 0;
        for (uint32_t i = 0; i < emission.capacity && k < n; ++i)
            if (params->visibility[i].skip == 0) {
                // Stores k, the rank among visible particles, not the ring slot i. If slot 0 is
                // hidden and slots 1 and 2 are visible, they get indices 0 and 1.
                order[k] = {k, emission.particles[i].position.Dot(direction)};
                ++k;
            }
        BU_ASSERT(k == n, "visible count differs from the visibility list");
        // The last argument is the inclusive index of the final element. Greater depth sorts
        // first, so far particles are drawn before near ones.
        if (n > 1) {
            BUArray<GRSortableParticle> sortable(order, n);
            sortable.QuickSort(
                [](const GRSortableParticle& a, const GRSortableParticle& b) { return a.depth > b.depth; }, 0,
                int(n) - 1);
        }
    }
    if (wide)
        WriteQuads(static_cast<uint16_t*>(indices), order, n);
    else
        WriteQuads(static_cast<uint8_t*>(indices), order, n);
    if (order != nullptr)
        WorkBuffer().Free(orderBytes, order);
    // Writes the CPU's cached data back to memory for the GPU, so it must follow the last index
    // written.
    nngxUpdateBuffer(indices, GLsizei(bytes));
    // Buffer and key are stored only now that the contents are complete, so an early return cannot
    // leave a half-built buffer marked as current.
    idxBuffers[params->slot] = indices;
    idxKeys[params->slot] = key;
    return indices;
}

// Caches by the same key as the index buffer. It must get the visibility list that belongs to the
// view, and a failed build leaves the cache unchanged.
GRParticleVertex3DS* GOEmitterImp::GetVtxBuffer(unsigned slot, const View& view, const PrecalcParticles3DS* visibility,
                                                GRCamera* camera)
{
    const uintptr_t key = BufferKey(camera);
    if (vtxKeys[slot] == key && vtxBuffers[slot] != nullptr)
        return vtxBuffers[slot];
    GRParticleVertex3DS* vertices =
        GRRenderEmitter::GenerateVtxBuffer(view.emission->capacity, view.emission, visibility, view.forward, view.right,
                                           view.up, &view.drawMatrix, camera->mWorld);
    if (vertices == nullptr)
        return nullptr;
    vtxBuffers[slot] = vertices;
    vtxKeys[slot] = key;
    return vertices;
}

void GOEmitterImp::Render(GRCamera* camera, float)
{
    for (unsigned slot = 0; slot < kMaxEmissions && slot < emissionCount; ++slot) {
        const GOEmitterData* emission = emissions[slot];
        // Later code uses the particle type and the ring without testing them, so incomplete
        // emissions are dropped here, along with empty and hidden ones.
        if (emission == nullptr || emission->particleType == nullptr || emission->particles == nullptr ||
            emission->capacity == 0 || (TypeFlags(*emission) & GRRenderEmitter::kTypeHidden))
            continue;
        // Both arrays have one entry per ring slot, not per visible particle. If either is
        // refused, this emission is skipped and the loop goes on.
        const unsigned bytes = emission->capacity * unsigned(sizeof(PrecalcParticles3DS));
        auto* own = static_cast<PrecalcParticles3DS*>(WorkBuffer().Get(bytes));
        auto* theirs = static_cast<PrecalcParticles3DS*>(WorkBuffer().Get(bytes));
        if (own != nullptr && theirs != nullptr)
            RenderEmission(slot, camera, own, theirs);
        // Blocks go back in the reverse order of their allocation.
        if (theirs != nullptr)
            WorkBuffer().Free(bytes, theirs);
        if (own != nullptr)
            WorkBuffer().Free(bytes, own);
    }
}

void GOEmitterImp::RenderEmission(unsigned slot, GRCamera* camera, PrecalcParticles3DS* own,
                                  PrecalcParticles3DS* theirs)
{
    const GOEmitterData& emission = *emissions[slot];
    const uint32_t typeFlags = TypeFlags(emission);
    GOEmitterImp* source = nullptr;
    if ((emitterFlags & kFlagInstance) && sourceEmitter != nullptr)
        source = static_cast<GOEmitterImp*>(sourceEmitter);
    const GOEmitterData* sourceEmission = source != nullptr ? source->GetEmission(slot) : nullptr;
    // A source can lend buffers only if it has an emission in the same slot with a particle type
    // and an equal capacity; otherwise the instance draws on its own.
    if (sourceEmission == nullptr || sourceEmission->particleType == nullptr ||
        sourceEmission->capacity != emission.capacity)
        source = nullptr;
    // Near culling depends on each emitter's distance to the camera, so it rules out sharing
    // altogether. Sorting rules out shared indices, while stretch and angle fade rule out shared
    // vertices.
    const bool nearCulled = emission.nearDistance > 0.0f;
    const bool shareIdx = source != nullptr && !nearCulled && !(typeFlags & GRRenderEmitter::kTypeSorted);
    const bool shareVtx = source != nullptr && !nearCulled &&
                          !(typeFlags & (GRRenderEmitter::kTypeStretch | GRRenderEmitter::kTypeAngleFade));

    View mine;
    mine.owner = this;
    mine.emission = &emission;
    CalculateOrientation(&emission, camera->mWorld, &mine.right, &mine.up, &mine.forward, &mine.cameraPosition,
                         &mine.drawMatrix);
    // The own list is needed as soon as one buffer is built from this side; with both shared, the
    // source's list alone decides whether anything is drawn.
    if (!(shareIdx && shareVtx)) {
        mine.visible = BuildVisibility(emission, mine.cameraPosition, own);
        if (mine.visible == 0)
            return;
    }
    View other;
    if (source != nullptr) {
        other.owner = source;
        other.emission = sourceEmission;
        source->CalculateOrientation(sourceEmission, camera->mWorld, &other.right, &other.up, &other.forward,
                                     &other.cameraPosition, &other.drawMatrix);
        if (shareIdx || shareVtx) {
            other.visible = BuildVisibility(*sourceEmission, other.cameraPosition, theirs);
            if (other.visible == 0)
                return;
        }
        BUMatrix inverse;
        other.drawMatrix.Invert(inverse);
        inverse.Multiply(mine.drawMatrix, mine.drawMatrix);
    }

    // Index and vertex sides are chosen separately: a sorted instance without near culling,
    // stretch or angle fade uses its own indices with its source's vertices.
    const View& idxSide = shareIdx ? other : mine;
    ParticlesIdxBufParams3DS params;
    params.camera = camera;
    params.emission = idxSide.emission;
    params.slot = slot;
    params.visibility = shareIdx ? theirs : own;
    params.visibleCount = idxSide.visible;
    params.drawMatrix = &idxSide.drawMatrix;
    // Called on the owning side, so the first emitter to draw in a frame fills the source's cache
    // and later instances with the same camera find it there.
    const void* indices = idxSide.owner->GetIdxBuffer(&params);
    const View& vtxSide = shareVtx ? other : mine;
    GRParticleVertex3DS* vertices = vtxSide.owner->GetVtxBuffer(slot, vtxSide, shareVtx ? theirs : own, camera);
    // A buffer that was built stays cached even though this draw is dropped.
    if (indices == nullptr || vertices == nullptr)
        return;

    GRRenderEmitterParams draw;
    draw.type = emission.particleType;
    draw.indices = indices;
    draw.vertices = vertices;
    // Fog is requested only for additive types, and only if the camera does not switch particle
    // fog off.
    draw.fog = (typeFlags & GRRenderEmitter::kTypeAdditive) && !(camera->muiFlags & GRCamera::kFlagNoParticleFog);
    draw.count = vtxSide.visible;
    draw.matrix = &mine.drawMatrix;
    draw.camera = camera;
    GRRenderEmitter::Render(draw);
}
