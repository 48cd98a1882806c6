/*
 * Draws a camera's decals group by group. Slots with vertices that are near enough and not fully
 * transparent are copied into a block of the thread's work buffer, their opacity in the vertex
 * colour. The block goes out as a batch when the next slot would not fit and again at the group's
 * end. Each batch is copied once more into the device scratch, so the block can be refilled
 * straight away.
 */
#include "Engine/Graphics/FX/3ds/GRDecalsMgrImp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"
#include "nngx.h"

namespace {

constexpr uintptr_t kBatchAlign = 128;
constexpr uintptr_t kIndexAlign = 2;
// Batches below this many vertices take 8-bit indices.
constexpr unsigned kWideIndices = 255;
constexpr uint32_t kWhiteRGB = 0x00FFFFFFu;
constexpr unsigned kAlphaShift = 24;
constexpr float kByteScale = 255.0f;

uintptr_t AlignUp(uintptr_t at, uintptr_t align)
{
    // Needs a power of two: 300 aligned to 128 is 427 with its low seven bits cleared, 384.
    return (at + align - 1) & ~(align - 1);
}

} // namespace

void GRDecalsMgrImp::RenderDecals(GRCamera* camera)
{
    if (mpFirstGroup == nullptr)
        return;
    GRRenderDecals::Begin(camera);
    for (const Group* group = mpFirstGroup; group != nullptr; group = group->mpNext)
        RenderDecalGroup(camera, *group);
    GRRenderDecals::End();
}

void GRDecalsMgrImp::RenderDecalGroup(GRCamera* camera, const Group& group)
{
    RZTexture* texture = group.mpTexture;
    if (texture == nullptr || !texture->IsResLoaded(false))
        return;
    const GRTexture* image = texture->GetTexture(false);
    // A loaded resource without an image is queued for a refresh, and its group goes undrawn this
    // time.
    if (image == nullptr) {
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AddResToRefresh(texture, RZ_DISCARDABLE_PRIORITY_LOW, 0);
        return;
    }
    GRRenderDecals::SetupTextureAndCombiners(image, group.mucMode != 0);

    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    // Sized by what the work buffer has left: a nearly full one gives smaller batches, and one
    // without room for a vertex leaves the group undrawn.
    const unsigned capacity = std::min(kMaxBatchVertices, work.FreeBytes() / unsigned(sizeof(GRVertex)));
    const unsigned bytes = capacity * unsigned(sizeof(GRVertex));
    auto* batch = capacity != 0 ? static_cast<GRVertex*>(work.Get(bytes)) : nullptr;
    if (batch == nullptr)
        return;
    const float k = std::tan(camera->mfFov * 0.5f);
    unsigned gathered = 0;
    for (unsigned slot = 0; slot < group.musCapacity; ++slot) {
        const GRDecal& decal = group.mpSlots[slot];
        // A slot larger than the whole block is left out rather than
        // copied past it.
        if (decal.mpVertices == nullptr || decal.musCount > capacity)
            continue;
        // Distance to the sphere's near side, scaled by the field of view, so a narrower view
        // fades decals farther out. A radius of 1 at distance 21 with k = 0.5 gives 10; inside the
        // sphere s is negative and nothing fades.
        const float s = ((decal.mSphere.mCenter - camera->mPosition).Length() - decal.mSphere.mRadius) * k;
        if (s > group.mfFadeEnd)
            continue;
        float opacity = decal.mfOpacity * group.mfOpacity;
        // Here fadeStart < s <= fadeEnd, so the divisor is above zero. Fading from 10 to 20, s =
        // 15 halves the opacity.
        if (s > group.mfFadeStart)
            opacity *= (group.mfFadeEnd - s) / (group.mfFadeEnd - group.mfFadeStart);
        // Truncated: 0.5 becomes 127, and anything under 1/255 becomes 0 and is skipped.
        const uint32_t alpha = uint32_t(std::clamp(opacity, 0.0f, 1.0f) * kByteScale);
        if (alpha == 0)
            continue;
        // Flushing before the copy keeps a decal's triangles in one batch; the capacity test above
        // ensures it fits the emptied block.
        if (gathered + decal.musCount > capacity) {
            RenderDecalBatch(batch, gathered);
            gathered = 0;
        }
        const uint32_t colour = kWhiteRGB | alpha << kAlphaShift;
        for (unsigned i = 0; i < decal.musCount; ++i) {
            batch[gathered] = decal.mpVertices[i];
            batch[gathered++].colour = colour;
        }
    }
    if (gathered != 0)
        RenderDecalBatch(batch, gathered);
    work.Free(bytes, batch);
}

void GRDecalsMgrImp::RenderDecalBatch(const GRVertex* vertices, unsigned count)
{
    const bool index8 = count < kWideIndices;
    const size_t vertexBytes = size_t(count) * sizeof(GRVertex);
    const size_t indexBytes = size_t(count) * (index8 ? sizeof(uint8_t) : sizeof(uint16_t));
    // Both alignments are paid for in full, so rounding the two addresses up cannot push the
    // indices past the allocation.
    const size_t total = kBatchAlign + vertexBytes + kIndexAlign + indexBytes;
    auto* raw = static_cast<uint8_t*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(unsigned(total)));
    if (raw == nullptr)
        return;
    auto* at = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(raw), kBatchAlign));
    std::memcpy(at, vertices, vertexBytes);
    auto* indices = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(at + vertexBytes), kIndexAlign));
    for (unsigned i = 0; i < count; ++i) {
        if (index8) {
            indices[i] = uint8_t(i);
        } else {
            const uint16_t index = uint16_t(i);
            std::memcpy(indices + 2 * i, &index, sizeof index);
        }
    }
    // One range covers vertices, gap and indices; it has to follow the last CPU write for the GPU
    // to see them.
    nngxUpdateBuffer(at, GLsizei(indices + indexBytes - at));
    GRRenderDecals::Render(GRPhysAddr{GRGpuOffset(at), GRGpuOffset(indices)}, count, index8);
}
