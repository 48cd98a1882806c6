// The host GPU's rasteriser against Mesa's software renderer (OSMesa) on
// the same scenes at the same resolution, one core each (Mesa's worker
// threads are turned off, and both are timed in the calling thread's CPU
// time). Scenes, each a cleared 240 x 400 target (the upper screen's
// portrait render target):
// - hud: 200 alpha-blended textured 32 x 32 quads (nearest filtering);
// - mesh: 2,000 depth-tested triangles with vertex colours.
// The ratio counter is our time over Mesa's.
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "RasterBenchScene.h"
#include "gpu/regs.h"
#include "nn/os.h"
#include "nngx.h"

namespace rasterbench {

const Scene& TheScene()
{
    static Scene scene;
    return scene;
}

} // namespace rasterbench

namespace {

using namespace rasterbench;

constexpr size_t kDeviceMemoryBytes = 32u * 1024u * 1024u;
// Away from the other GPU benchmark's blocks.
constexpr uintptr_t kDataOffset = 26u * 1024u * 1024u;
constexpr uint32_t kVramOffset = 1024u * 1024u;
constexpr uint32_t kEntryHudText = 2, kEntryMesh = 5, kWordsPerEntry = 8;

uintptr_t gNext = 0;

template <typename T>
T* DeviceCopy(const std::vector<T>& data)
{
    gNext = (gNext + 127) & ~uintptr_t{127};
    auto* out = reinterpret_cast<T*>(gNext);
    std::memcpy(out, data.data(), data.size() * sizeof(T));
    gNext += data.size() * sizeof(T);
    return out;
}

// Command-list storage when this benchmark starts the library; its other
// blocks are placed by hand.
GLvoid* Allocate(GLenum, GLenum, GLuint, GLsizei size)
{
    gNext = (gNext + 127) & ~uintptr_t{127};
    const uintptr_t block = gNext;
    gNext += uintptr_t(size);
    return reinterpret_cast<GLvoid*>(block);
}

void Deallocate(GLenum, GLenum, GLuint, GLvoid*) {}

class Words {
public:
    Words& Reg(uint16_t reg, uint32_t value, uint8_t mask = 0xF)
    {
        mWords.push_back(value);
        mWords.push_back(gpu::MakeHeader(reg, mask));
        return *this;
    }
    Words& Uniform(uint32_t index, float x, float y, float z, float w)
    {
        Reg(gpu::reg::kFloatUniformIndex, index | gpu::kFloatUniform32Bit);
        const float values[4] = {w, z, y, x};
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            Reg(uint16_t(gpu::reg::kFloatUniformData), bits);
        }
        return *this;
    }
    const std::vector<uint32_t>& Get() const { return mWords; }

private:
    std::vector<uint32_t> mWords;
};

uint32_t Address(const void* p)
{
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

struct HostRenderer {
    GLuint hudList = 0, meshList = 0;
    uint32_t color = 0, depth = 0, base = 0;

    HostRenderer()
    {
        if (nn::os::GetDeviceMemoryAddress() == 0)
            nn::os::SetDeviceMemorySize(kDeviceMemoryBytes);
        base = uint32_t(nn::os::GetDeviceMemoryAddress());
        gNext = base + kDataOffset;
        nngxInitialize(&Allocate, &Deallocate); // already up when another benchmark started it
        color = nngxGetVramStartAddr(NNGX_AREA_VRAM_A) + kVramOffset;
        depth = nngxGetVramStartAddr(NNGX_AREA_VRAM_B) + kVramOffset;
        const Scene& s = TheScene();
        hudList = MakeList(HudWords(s));
        meshList = MakeList(MeshWords(s));
    }

    static GLuint MakeList(const std::vector<uint32_t>& words)
    {
        GLuint list = 0;
        nngxGenCmdlists(1, &list);
        nngxBindCmdlist(list);
        nngxCmdlistStorage(GLsizei(words.size() * 4 + 4096), 16);
        nngxAdd3DCommand(words.data(), GLsizei(words.size() * 4), 1);
        nngxFlush3DCommand();
        return list;
    }

    // Targets, the viewport over them, cleared colour and depth.
    Words Common() const
    {
        Words w;
        w.Reg(gpu::reg::kColorAddr, color >> 3)
            .Reg(gpu::reg::kDepthAddr, depth >> 3)
            .Reg(gpu::reg::kFrameBufferSize, kWidth | (kHeight - 1) << 12 | 1u << 24)
            .Reg(gpu::reg::kColorFormat, 2)
            .Reg(gpu::reg::kDepthFormat, 3)
            .Reg(gpu::reg::kViewportWidth, gpu::FloatToFloat24(kWidth / 2.0f))
            .Reg(gpu::reg::kViewportHeight, gpu::FloatToFloat24(kHeight / 2.0f))
            .Reg(gpu::reg::kViewportOrigin, 0)
            .Reg(gpu::reg::kVertexBase, base >> 3)
            .Reg(gpu::reg::kIndexBuffer, 0)
            .Reg(gpu::reg::kScissorMode, 0)
            .Reg(gpu::reg::kCullMode, 0)
            .Reg(gpu::reg::kDepthMapEnable, 1)
            .Reg(gpu::reg::kDepthScale, gpu::FloatToFloat24(-1.0f))
            .Reg(gpu::reg::kDepthOffset, 0)
            .Reg(gpu::reg::kFragmentMode, 0)
            .Reg(gpu::reg::kDepthColorMask, 1u | 1u << 4 | 0xFu << 8 | 1u << 12)
            .Reg(gpu::kCombinerStageReg[0], 14 | 14 << 16)
            .Reg(gpu::kCombinerStageReg[0] + 3, 0)
            .Uniform(gpu::kClearDepthUniform, -1, -1, -1, -1)
            .Reg(gpu::reg::kVertexEntry, gpu::kClearEntryAddress)
            .Reg(gpu::reg::kVertexCount, 0)
            .Reg(gpu::reg::kDrawIndexed, 1);
        for (uint32_t stage = 1; stage < gpu::kCombinerStages; ++stage)
            w.Reg(gpu::kCombinerStageReg[stage], 0x0FFF0FFF).Reg(uint16_t(gpu::kCombinerStageReg[stage] + 2), 0);
        return w;
    }

    static void Bind(Words& w, uint32_t entry, std::initializer_list<uint32_t> maps)
    {
        w.Reg(gpu::reg::kProgramIndex, entry * kWordsPerEntry)
            .Reg(gpu::reg::kProgramData, gpu::kProgramEntryTag | entry << gpu::kProgramEntryShift)
            .Reg(gpu::reg::kVertexEntry, entry * kWordsPerEntry);
        uint16_t r = gpu::reg::kOutputMap0;
        for (uint32_t map : maps)
            w.Reg(r++, map);
        for (; r < gpu::reg::kOutputMap0 + 7; ++r)
            w.Reg(r, 0x1F1F1F1F);
    }

    void Arrays(Words& w, uint32_t formats, uint32_t count, const void* vertices, uint32_t stride, const void* indices,
                uint32_t indexCount) const
    {
        w.Reg(gpu::reg::kVertexBase, base >> 3)
            .Reg(gpu::reg::kVertexFormatLow, formats)
            .Reg(gpu::reg::kVertexFormatHigh, (count - 1) << 28)
            .Reg(gpu::reg::kVertexInputMapLow, 0x76543210)
            .Reg(gpu::reg::kVertexBuffer0, Address(vertices) - base)
            .Reg(gpu::reg::kVertexBuffer0 + 1, count == 3 ? 0x210 : 0x10)
            .Reg(gpu::reg::kVertexBuffer0 + 2, stride << 16 | count << 28)
            .Reg(gpu::reg::kIndexBuffer, (Address(indices) - base) | gpu::kIndexBuffer16Bit)
            .Reg(gpu::reg::kVertexCount, indexCount)
            .Reg(gpu::reg::kPrimitiveMode, gpu::kPrimitiveTriangles << 8, 0x2);
    }

    std::vector<uint32_t> HudWords(const Scene& s) const
    {
        Words w = Common();
        Bind(w, kEntryHudText, {0x03020100, 0x0B0A0908, 0x1F1F0D0C});
        w.Reg(gpu::reg::kDepthColorMask, 0xFu << 8)
            .Reg(gpu::reg::kFragmentMode, 1u << 8)
            .Reg(gpu::reg::kBlend, 6u << 16 | 7u << 20 | 6u << 24 | 7u << 28)
            .Reg(gpu::reg::kTextureConfig, 1)
            .Reg(gpu::reg::kTexture0Border + 1, kTextureSide << 16 | kTextureSide)
            .Reg(gpu::reg::kTexture0Border + 2, 0)
            .Reg(gpu::reg::kTexture0Addr, Address(DeviceCopy(Tiled(s.texture))) >> 3)
            .Reg(gpu::reg::kTexture0Format, 0)
            .Reg(gpu::kCombinerStageReg[0], 0x30 | 0x30 << 16)
            .Reg(gpu::kCombinerStageReg[0] + 2, 1 | 1 << 16);
        Arrays(w, 0x7D7, 3, DeviceCopy(s.hud), sizeof(HudVertex), DeviceCopy(s.hudIndices),
               uint32_t(s.hudIndices.size()));
        w.Reg(gpu::reg::kDrawIndexed, 1);
        return w.Get();
    }

    std::vector<uint32_t> MeshWords(const Scene& s) const
    {
        Words w = Common();
        Bind(w, kEntryMesh, {0x03020100, 0x07060504, 0x0B0A0908});
        w.Reg(gpu::reg::kDepthColorMask, 1u | 5u << 4 | 0xFu << 8 | 1u << 12)
            .Reg(gpu::reg::kTextureConfig, 0)
            .Reg(gpu::kCombinerStageReg[0], 0)
            .Reg(gpu::kCombinerStageReg[0] + 2, 0)
            .Uniform(0, 5, 0, 0, 0)
            .Uniform(1, 1, 0, 0, 0)
            .Uniform(2, 0, 1, 0, 0)
            .Uniform(3, 0, 0, 1, 0)
            .Uniform(4, 0, 0, 0, 1)
            .Uniform(5, 1, 0, 0, 0)
            .Uniform(6, 0, 1, 0, 0)
            .Uniform(7, 0, 0, 1, 0)
            .Uniform(14, 0, 0, 0, 0);
        Arrays(w, 0xDB, 2, DeviceCopy(s.mesh), sizeof(MeshVertex), DeviceCopy(s.meshIndices),
               uint32_t(s.meshIndices.size()));
        w.Reg(gpu::reg::kDrawIndexed, 1);
        return w.Get();
    }

    // The texture in the GPU's tiled layout (memory rows from the top).
    static std::vector<uint8_t> Tiled(const std::vector<uint8_t>& rgba)
    {
        std::vector<uint8_t> out(rgba.size());
        for (uint32_t y = 0; y < kTextureSide; ++y)
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                const uint32_t row = kTextureSide - 1 - y;
                uint32_t index = 0;
                for (uint32_t bit = 0; bit < 3; ++bit)
                    index |= ((x >> bit) & 1u) << (2 * bit) | ((row >> bit) & 1u) << (2 * bit + 1);
                const uint32_t offset = (row / 8) * kTextureSide * 8 * 4 + ((x / 8) * 64 + index) * 4;
                std::memcpy(&out[offset], &rgba[(y * kTextureSide + x) * 4], 4);
            }
        return out;
    }

    static void Run(GLuint list)
    {
        nngxBindCmdlist(list);
        nngxRunCmdlist();
    }
};

HostRenderer& Host()
{
    static HostRenderer host;
    return host;
}

// Mesa draws the scene once outside the timing (its set-up), then timed.
void MesaScene(benchmark::State& state, void (*draw)(), const char* key)
{
    draw();
    BenchTimer timer;
    for (auto _ : state)
        draw();
    RecordReference(key, timer.NsPerIteration(state));
}

void HostScene(benchmark::State& state, GLuint HostRenderer::*list, const char* key)
{
    const GLuint scene = Host().*list;
    BenchTimer timer;
    for (auto _ : state)
        HostRenderer::Run(scene);
    ReportRatio(state, "ratio", key, timer.NsPerIteration(state));
}

} // namespace

BENCHMARK_CAPTURE(MesaScene, RasterHudMesa, MesaHud, "raster/hud");
BENCHMARK_CAPTURE(HostScene, RasterHud, &HostRenderer::hudList, "raster/hud");
BENCHMARK_CAPTURE(MesaScene, RasterMeshMesa, MesaMesh, "raster/mesh");
BENCHMARK_CAPTURE(HostScene, RasterMesh, &HostRenderer::meshList, "raster/mesh");
