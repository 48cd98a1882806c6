// Per-draw state writing through the command buffer's cache and dirty words
// (only changed groups are written) against the plain alternative of
// writing the whole register state before every draw. 200 draws a frame,
// each changing a few values as a pass does. Compare the ratio.
// Also: material draws binding their textures and vertex layout through the
// renderer, against the same draws writing both groups whole each time.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRTexture.h"
#include "nn/os.h"
#include "nngx.h"

namespace {

constexpr size_t kDeviceMemoryBytes = 32u * 1024u * 1024u;
// Command lists of this benchmark sit below the GPU benchmark's data.
constexpr uintptr_t kListOffset = 24u * 1024u * 1024u;
constexpr unsigned kListBytes = 512u * 1024u;
constexpr unsigned kRequests = 1024;
constexpr uint32_t kDraws = 200;

uintptr_t gNext = 0;

GLvoid* Allocate(GLenum, GLenum, GLuint, GLsizei size)
{
    gNext = (gNext + 127) & ~uintptr_t{127};
    const uintptr_t block = gNext;
    gNext += uintptr_t(size);
    return reinterpret_cast<GLvoid*>(block);
}

void Deallocate(GLenum, GLenum, GLuint, GLvoid*) {}

GRCmdBuffer* TheBuffer()
{
    static GRCmdBuffer* buffer = [] {
        nn::os::SetDeviceMemorySize(kDeviceMemoryBytes);
        gNext = nn::os::GetDeviceMemoryAddress() + kListOffset;
        // Another benchmark may have started the library already; its
        // allocator then serves these lists too.
        nngxInitialize(&Allocate, &Deallocate);
        GRCmdBufferMgrCreate();
        GRCmdBuffer* b = gpCmdBufferMgrPtr->CreateCmdBuffer(kListBytes, kRequests, false);
        GRCmdBufferMgr::mspActiveCmdBuffer = b;
        return b;
    }();
    return buffer;
}

// What a pass changes between two draws: the vertex count and index
// offset always, the combiner constant and texture on some, depth state
// set to what it already is.
void SetDrawState(GRCmdCache& c, uint32_t draw)
{
    c.Set(c.mCommon.vertexCount, 6 + draw % 3, kDirtyCommon, 0x20);
    c.Set(c.mCommon.indexOffset, draw * 64, kDirtyCommon, 0x10);
    c.Set(c.mCombiner.stages[0].constant, 0xFF000000u | (draw / 4), kDirtyCombiner, 0x40000);
    c.Set(c.mTexture.units[0].address, 0x18000000u + (draw / 8) * 0x1000, kDirtyTexture, 0x1);
    c.SetZMode(true, 5, true);
}

void RunFrame(GRCmdBuffer* buffer, bool everything)
{
    GRCmdList& list = buffer->CurrentList();
    list.ClearCmdList();
    list.BindCurrent();
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
        SetDrawState(buffer->mCache, draw);
        if (everything)
            buffer->mCache.Invalidate();
        GRCmdBufferMgr::DrawElements(true);
    }
}

void BM_CmdBufferDirtyStateFrame(benchmark::State& state)
{
    GRCmdBuffer* buffer = TheBuffer();
    for (auto _ : state)
        RunFrame(buffer, false);
}

void BM_CmdBufferFullStateFrame(benchmark::State& state)
{
    GRCmdBuffer* buffer = TheBuffer();
    for (auto _ : state)
        RunFrame(buffer, true);
}

// Four 64 x 64 textures of a scene; draws take their material's three in
// turn and one of three mesh layouts, as runs of a sorted pass do.
struct MaterialScene {
    static constexpr unsigned kTextures = 4;
    MaterialScene()
    {
        CMTextureHeader3DS header;
        header.muiWidth = header.muiHeight = 64;
        header.mucLevelCount = 1;
        for (GRTexture& texture : textures) {
            texture.SetTextureHeader(header, header.DataBytes());
            texture.SetTextureData(Allocate(0, 0, 0, GLsizei(header.DataBytes())));
        }
    }
    GRRenderer renderer;
    GRTexture textures[kTextures];
};

constexpr int kMeshLayouts[3] = {0x2 | 0x1000 | 1 << 5, 0x1000 | 0x10000 | 2 << 5, 0x4 | 1 << 5};
constexpr uint32_t kTextureWords = 0x7FFFF, kVertexWords = 0xFFFFFFF, kElementWords = 0xFFFFFF;

void RunMaterialFrame(GRCmdBuffer* buffer, MaterialScene& scene, bool whole)
{
    GRCmdList& list = buffer->CurrentList();
    list.ClearCmdList();
    list.BindCurrent();
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
        const uint32_t material = draw / 16;
        for (unsigned unit = 0; unit < 3; ++unit)
            scene.renderer.SetTexture(&scene.textures[(material + unit) % MaterialScene::kTextures], unit,
                                      CM_UV_ADDRESS_WRAP);
        scene.renderer.SetupVtxAttribMaterial(kMeshLayouts[material % 3], 0xFFFFFFFFu, false,
                                              GRRenderer::kNoStreamedSet);
        if (whole) {
            buffer->mCache.MarkDirty(kDirtyTexture, kTextureWords);
            buffer->mCache.MarkDirty(kDirtyVtxArray, kVertexWords);
            buffer->mCache.MarkDirty(kDirtyVtxElem, kElementWords);
        }
        GRCmdBufferMgr::DrawElements(true);
    }
}

void BM_MaterialBindWholeFrame(benchmark::State& state)
{
    GRCmdBuffer* buffer = TheBuffer();
    MaterialScene scene;
    BenchTimer timer;
    for (auto _ : state)
        RunMaterialFrame(buffer, scene, true);
    RecordReference(state, "material-bind", timer.NsPerIteration(state));
}

void BM_MaterialBindFrame(benchmark::State& state)
{
    GRCmdBuffer* buffer = TheBuffer();
    MaterialScene scene;
    BenchTimer timer;
    for (auto _ : state)
        RunMaterialFrame(buffer, scene, false);
    ReportRatio(state, "ratio", "material-bind", timer.NsPerIteration(state));
}

} // namespace

BENCHMARK(BM_CmdBufferDirtyStateFrame);
BENCHMARK(BM_CmdBufferFullStateFrame);
BENCHMARK(BM_MaterialBindWholeFrame);
BENCHMARK(BM_MaterialBindFrame);
