// The host GPU's rasteriser against Mesa's software renderer (OSMesa) on
// the same scenes at the same resolution, one core each (Mesa's worker
// threads are turned off, and both are timed in the calling thread's CPU
// time). Scenes, each a cleared 240 x 400 target (the upper screen's
// portrait render target):
// - hud: 200 alpha-blended textured 32 x 32 quads (nearest filtering);
// - mesh: 2,000 depth-tested flat triangles (one colour, one depth each);
// - general: 2,000 depth-tested triangles with a colour, a depth and
//   texture coordinates of their own at each corner (Gouraud-shaded,
//   depth-sloped, textured with nearest filtering), as a real frame has.
// Before timing, each scene is drawn by both and the two pictures must
// match: every pixel within a small tolerance of a pixel at most one away
// in the other picture (edges may fall a pixel apart), save a handful.
// The ratio counter is our time over Mesa's.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "RasterBenchScene.h"
#include "gpu/regs.h"
#include "gpu/tiling.h"
#include "host/gpu.h"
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
// Entries of the host GPU's shader: HUD text (screen position, colour,
// texture coordinates), meshes (flat colour), decals (points through the
// model-view and projection rows, colour, texture coordinates).
constexpr uint32_t kEntryHudText = 2, kEntryMesh = 5, kEntryDecal = 12, kWordsPerEntry = 8;
constexpr uint32_t kPixelBytes = 4;
// How far a channel may differ for two pixels to match, and how many
// pixels of a picture may match nothing near them in the other.
constexpr int kChannelTolerance = 8;
constexpr uint32_t kMaxUnmatchedPixels = kWidth * kHeight / 200;
// A scene covers at least this share of the picture on both sides.
constexpr uint32_t kMinDrawnShareDivisor = 10;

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
    GLuint hudList = 0, meshList = 0, generalList = 0;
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
        generalList = MakeList(GeneralWords(s));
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
            .Reg(gpu::reg::kBlend, 6u << 16 | 7u << 20 | 6u << 24 | 7u << 28);
        Textured(w, s);
        Arrays(w, 0x7D7, 3, DeviceCopy(s.hud), sizeof(HudVertex), DeviceCopy(s.hudIndices),
               uint32_t(s.hudIndices.size()));
        w.Reg(gpu::reg::kDrawIndexed, 1);
        return w.Get();
    }

    // Identity model-view (rows c5-c7, chosen by c0.x) and projection
    // (c1-c4), depth test less-or-equal with depth writes.
    static void Identity3d(Words& w)
    {
        w.Reg(gpu::reg::kDepthColorMask, 1u | 5u << 4 | 0xFu << 8 | 1u << 12)
            .Uniform(0, 5, 0, 0, 0)
            .Uniform(1, 1, 0, 0, 0)
            .Uniform(2, 0, 1, 0, 0)
            .Uniform(3, 0, 0, 1, 0)
            .Uniform(4, 0, 0, 0, 1)
            .Uniform(5, 1, 0, 0, 0)
            .Uniform(6, 0, 1, 0, 0)
            .Uniform(7, 0, 0, 1, 0);
    }

    // Texture unit 0 on the scene's texture, modulated by the vertex colour.
    static void Textured(Words& w, const Scene& s)
    {
        w.Reg(gpu::reg::kTextureConfig, 1)
            .Reg(gpu::reg::kTexture0Border + 1, kTextureSide << 16 | kTextureSide)
            .Reg(gpu::reg::kTexture0Border + 2, 0)
            .Reg(gpu::reg::kTexture0Addr, Address(DeviceCopy(Tiled(s.texture))) >> 3)
            .Reg(gpu::reg::kTexture0Format, 0)
            .Reg(gpu::kCombinerStageReg[0], 0x30 | 0x30 << 16)
            .Reg(gpu::kCombinerStageReg[0] + 2, 1 | 1 << 16);
    }

    std::vector<uint32_t> MeshWords(const Scene& s) const
    {
        Words w = Common();
        Bind(w, kEntryMesh, {0x03020100, 0x07060504, 0x0B0A0908});
        Identity3d(w);
        w.Reg(gpu::reg::kTextureConfig, 0)
            .Reg(gpu::kCombinerStageReg[0], 0)
            .Reg(gpu::kCombinerStageReg[0] + 2, 0)
            .Uniform(14, 0, 0, 0, 0);
        Arrays(w, 0xDB, 2, DeviceCopy(s.mesh), sizeof(MeshVertex), DeviceCopy(s.meshIndices),
               uint32_t(s.meshIndices.size()));
        w.Reg(gpu::reg::kDrawIndexed, 1);
        return w.Get();
    }

    std::vector<uint32_t> GeneralWords(const Scene& s) const
    {
        Words w = Common();
        Bind(w, kEntryDecal, {0x03020100, 0x0B0A0908, 0x1F1F0D0C});
        Identity3d(w);
        Textured(w, s);
        Arrays(w, 0x7DB, 3, DeviceCopy(s.general), sizeof(GeneralVertex), DeviceCopy(s.generalIndices),
               uint32_t(s.generalIndices.size()));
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

    // The colour target as RGBA rows from the bottom, as Mesa's.
    std::vector<uint8_t> Picture() const
    {
        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * kPixelBytes);
        const uint32_t stripBytes = kWidth * gpu::kTileSide * kPixelBytes;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t offset = gpu::TiledOffset(x, gpu::MemoryRow(y, kHeight), stripBytes, kPixelBytes);
                std::memcpy(&picture[(size_t(y) * kWidth + x) * kPixelBytes],
                            reinterpret_cast<const uint8_t*>(uintptr_t(color) + offset), kPixelBytes);
            }
        return picture;
    }
};

HostRenderer& Host()
{
    static HostRenderer host;
    return host;
}

bool PixelsMatch(const uint8_t* a, const uint8_t* b)
{
    for (uint32_t c = 0; c < kPixelBytes; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > kChannelTolerance)
            return false;
    return true;
}

// Pixels of a that match no pixel of b at most one pixel away.
uint32_t Unmatched(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    uint32_t unmatched = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const uint8_t* pixel = &a[(size_t(y) * kWidth + size_t(x)) * kPixelBytes];
            bool found = false;
            for (int ny = std::max(y - 1, 0); !found && ny <= std::min(y + 1, int(kHeight) - 1); ++ny)
                for (int nx = std::max(x - 1, 0); !found && nx <= std::min(x + 1, int(kWidth) - 1); ++nx)
                    found = PixelsMatch(pixel, &b[(size_t(ny) * kWidth + size_t(nx)) * kPixelBytes]);
            unmatched += found ? 0u : 1u;
        }
    return unmatched;
}

// Pixels not left at the clear colour (transparent black).
uint32_t Drawn(const std::vector<uint8_t>& picture)
{
    uint32_t drawn = 0;
    for (size_t i = 0; i < picture.size(); i += kPixelBytes)
        drawn += std::any_of(&picture[i], &picture[i] + kPixelBytes, [](uint8_t c) { return c != 0; }) ? 1u : 0u;
    return drawn;
}

struct SceneSides {
    void (*mesa)();
    GLuint HostRenderer::*list;
    const char* key;
};

// Both draw the scene twice (a side that does not clear its target shows
// it the second time); empty when the pictures match, else what differs.
std::string DrawDifference(const SceneSides& scene)
{
    if (!MesaProblem().empty())
        return MesaProblem();
    scene.mesa();
    scene.mesa();
    const std::vector<uint8_t> mesa = MesaPicture();
    host::Gpu().ClearIssues();
    HostRenderer::Run(Host().*scene.list);
    HostRenderer::Run(Host().*scene.list);
    if (!host::Gpu().Issues().empty())
        return "the host GPU refused the scene: " + host::Gpu().Issues().front().message;
    const std::vector<uint8_t> ours = Host().Picture();
    const uint32_t minDrawn = kWidth * kHeight / kMinDrawnShareDivisor;
    if (Drawn(mesa) < minDrawn || Drawn(ours) < minDrawn)
        return "drawn pixels: Mesa " + std::to_string(Drawn(mesa)) + ", ours " + std::to_string(Drawn(ours));
    const uint32_t unmatched = std::max(Unmatched(ours, mesa), Unmatched(mesa, ours));
    if (unmatched > kMaxUnmatchedPixels)
        return std::to_string(unmatched) + " pixels differ from Mesa's picture";
    return {};
}

// The check runs once a scene, before its first timing.
bool SamePicture(benchmark::State& state, const SceneSides& scene)
{
    host::SystemAllocationScope system;
    static std::vector<std::pair<const char*, std::string>> checked;
    auto found = std::find_if(checked.begin(), checked.end(),
                              [&](const auto& c) { return std::strcmp(c.first, scene.key) == 0; });
    if (found == checked.end()) {
        checked.emplace_back(scene.key, DrawDifference(scene));
        found = checked.end() - 1;
    }
    return FailUnlessSameWork(state, found->second.empty(), std::string(scene.key) + ": " + found->second);
}

// Mesa draws the scene once outside the timing (its set-up), then timed.
void MesaScene(benchmark::State& state, SceneSides scene)
{
    if (!SamePicture(state, scene))
        return;
    scene.mesa();
    BenchTimer timer;
    for (auto _ : state)
        scene.mesa();
    RecordReference(state, scene.key, timer.NsPerIteration(state));
}

void HostScene(benchmark::State& state, SceneSides scene)
{
    if (!SamePicture(state, scene))
        return;
    const GLuint list = Host().*scene.list;
    BenchTimer timer;
    for (auto _ : state)
        HostRenderer::Run(list);
    ReportRatio(state, "ratio", scene.key, timer.NsPerIteration(state));
}

constexpr SceneSides kHud{MesaHud, &HostRenderer::hudList, "raster/hud"};
constexpr SceneSides kMesh{MesaMesh, &HostRenderer::meshList, "raster/mesh"};
constexpr SceneSides kGeneral{MesaGeneral, &HostRenderer::generalList, "raster/general"};

} // namespace

BENCHMARK_CAPTURE(MesaScene, RasterHudMesa, kHud);
BENCHMARK_CAPTURE(HostScene, RasterHud, kHud);
BENCHMARK_CAPTURE(MesaScene, RasterMeshMesa, kMesh);
BENCHMARK_CAPTURE(HostScene, RasterMesh, kMesh);
BENCHMARK_CAPTURE(MesaScene, RasterGeneralMesa, kGeneral);
BENCHMARK_CAPTURE(HostScene, RasterGeneral, kGeneral);
