// The host side of the GPU library: what the command checker found, the
// draws the command lists carried, the register state at each draw, the
// display buffers shown, and counters tests read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gpu/regs.h"

namespace host {

// The display's v-sync period in whole ticks (268,111,856 / 60, rounded):
// on the virtual clock every frame of two v-syncs then measures the same
// number of ticks, whatever the time at which the frames began.
constexpr int64_t kVSyncPeriodTicks = 4'468'531;
// V-syncs of one presented game frame.
constexpr int32_t kVSyncsPerFrame = 2;

// One problem the command checker found. Outside strict mode it is printed
// as a warning and kept here; with --gpu-strict it ends the program.
struct GpuIssue {
    std::string rule;    // "padding", "register", "address", "texture", "entry", "list", "uniform", "transfer",
                         // "fragment"
    std::string message; // what was wrong, with the register name where there is one
    uint32_t list = 0;   // command list id, 0 for none
    uint32_t offset = 0; // byte offset of the command in its list or block
    uint16_t reg = 0;
};

// The whole GPU register state as the command stream left it, with the
// data written through the upload ports. A rasteriser reads a draw from it.
struct GpuState {
    uint32_t regs[gpu::kRegisterCount] = {};
    float floatUniforms[gpu::kFloatUniforms][4] = {}; // x, y, z, w
    uint32_t program[gpu::kProgramWords] = {};
    uint32_t descriptors[gpu::kDescriptors] = {};
    uint32_t fixedAttributes[gpu::kFixedAttributes][3] = {};
    uint32_t fog[gpu::kFogEntries] = {};
    uint32_t luts[gpu::kLutTables][gpu::kLutEntries] = {};
};

struct TextureUnitRecord {
    bool enabled = false;
    uint32_t address = 0; // physical
    uint16_t width = 0, height = 0;
    uint8_t format = 0;
    uint8_t type = 0; // unit 0: 0 2D, 1 cube, 5 disabled
};

struct CombinerRecord {
    uint32_t sources = 0, operands = 0, modes = 0, constant = 0, scales = 0;
};

// One indexed draw, as decoded from the register state at its kick.
struct DrawRecord {
    int64_t frame = 0; // presented frames before it
    uint32_t list = 0;
    uint32_t offset = 0;
    uint32_t entry = 0; // entry address in the vertex program
    uint64_t stateHash = 0;
    uint64_t uniformHash = 0;
    uint32_t indexAddress = 0; // physical
    bool index16 = false;
    uint32_t count = 0;
    uint32_t mode = 0;       // primitive mode
    uint32_t vertexBase = 0; // physical
    uint32_t attributeFormats[2] = {};
    uint32_t vertexBuffers[gpu::kVertexBuffers][3] = {}; // offset, elements 0-7, elements 8-11 | stride | count
    TextureUnitRecord textures[gpu::kTextureUnits];
    CombinerRecord combiners[gpu::kCombinerStages];
    uint32_t blend = 0, blendColor = 0, fragmentMode = 0, alphaTest = 0, stencil = 0, stencilOp = 0;
    uint32_t depthColorMask = 0;
    uint32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    bool scissorEnabled = false;
    uint32_t scissorX0 = 0, scissorY0 = 0, scissorX1 = 0, scissorY1 = 0; // last pixel inclusive
    uint32_t colorAddress = 0, depthAddress = 0;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t colorFormat = 0, depthFormat = 0;
    bool clear = false; // carried out as a clear of the viewport
};

// One screen as the player sees it, turned from its display buffer: rows
// from the top, RGB.
struct ScreenPicture {
    static constexpr uint32_t kChannels = 3;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// One display's buffer as shown by the last swap.
struct ShownDisplay {
    uint32_t buffer = 0; // display-buffer id, 0 for none
    uint32_t address = 0;
    uint32_t width = 0, height = 0;
};

class GpuHost {
public:
    // Forgets every issue, draw and counter, and the library state (lists,
    // display buffers, mapped banks).
    void Reset();

    std::vector<GpuIssue> Issues() const;
    void ClearIssues();
    // Draws since the last swap, and those of the frame before it.
    std::vector<DrawRecord> Draws() const;
    std::vector<DrawRecord> PreviousFrameDraws() const;
    // The register state as the last command run left it.
    const GpuState& State() const;
    // Called at every draw with its record and the state at its kick.
    using DrawObserver = std::function<void(const DrawRecord&, const GpuState&)>;
    void SetDrawObserver(DrawObserver observer);
    // Called for every nngxUpdateBuffer.
    using UpdateBufferObserver = std::function<void(const void* buffer, int size)>;
    void SetUpdateBufferObserver(UpdateBufferObserver observer);

    // Display ids: NNGX_DISPLAY_UPPER, NNGX_DISPLAY_UPPER_RIGHT, NNGX_DISPLAY_LOWER.
    ShownDisplay Shown(uint32_t display) const;
    uint32_t DisplayMode() const;
    // The stereo display mode with the 3D slider up: the upper screen shows
    // the right eye's picture apart from the left's.
    bool UpperShownInStereo() const;
    int32_t LcdStarts() const;
    int32_t Swaps() const;
    // The picture the display shows (as the frame dumper writes it); false,
    // and an empty picture, when it shows no buffer or one of a format
    // without a picture. Keeps the picture's storage between calls.
    bool ShownPicture(uint32_t display, ScreenPicture& picture) const;
    // Called after every swap, on the thread that swapped, with the number
    // of the frame it presented, before the frame is counted.
    using PresentObserver = std::function<void(int64_t frame)>;
    void SetPresentObserver(PresentObserver observer);
    // Draws carried out since the last reset (clears and refused draws not
    // counted), and the triangles they assembled.
    uint64_t DrawsRun() const;
    uint64_t TrianglesRun() const;
    int32_t ListsRun() const;
    // V-sync callbacks delivered.
    int32_t VSyncs() const;
    // Whether the rasteriser uses its vector span paths (the default, and
    // again after Reset) or only its plain per-stage code, which must leave
    // the same pixels.
    void SetVectorSpans(bool on);
    // Whether the vector paths use the processor's widest lanes (AVX2)
    // where it has them (the default, and again after Reset), or only their
    // plain four-lane code, which must leave the same pixels.
    void SetWideLanes(bool on);
};

GpuHost& Gpu();

} // namespace host
