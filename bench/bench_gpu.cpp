// Running a frame's command list through the host GPU (parse, register
// state, draw records and checks for 200 draws) against copying the same
// command words once. Compare the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gpu/regs.h"
#include "nn/os.h"
#include "nngx.h"

namespace {

// Builds one fixed command list of 200 draws and times replaying it on the host GPU beside a plain
// memcpy of the same words. TheFrame sets up device memory, the graphics layer and the list on
// first use, and both benchmarks share that one Frame, so set-up stays outside the timed loops.
// FrameWords produces the words; Frame hands them to the bound list and keeps them for the copy.
// Both report the same bytes per iteration.
constexpr size_t kDeviceMemoryBytes = 32u * 1024u * 1024u;
constexpr int kDraws = 200;
// The benchmark's data sits at the top of device memory, away from the
// memory manager the other benchmarks run there.
constexpr uintptr_t kDataOffset = 30u * 1024u * 1024u;

uintptr_t gNext = 0;

// A bump allocator with one cursor per area: two for video memory, read from nngx on the first
// call, and gNext for any other area. Blocks are never reused, since Deallocate does nothing.
GLvoid* Allocate(GLenum area, GLenum, GLuint, GLsizei size)
{
    static uintptr_t vram[2] = {nngxGetVramStartAddr(NNGX_AREA_VRAM_A), nngxGetVramStartAddr(NNGX_AREA_VRAM_B)};
    uintptr_t& next = area == NNGX_AREA_VRAM_A ? vram[0] : area == NNGX_AREA_VRAM_B ? vram[1] : gNext;
    // Rounds the cursor up to 128 bytes: after a 16-byte block at offset 0 the cursor stands at
    // 16, and the next block starts at 128.
    next = (next + 127) & ~uintptr_t{127};
    const uintptr_t block = next;
    next += uintptr_t(size);
    return reinterpret_cast<GLvoid*>(block);
}

void Deallocate(GLenum, GLenum, GLuint, GLvoid*) {}

void Put(std::vector<uint32_t>& w, uint16_t reg, uint32_t value)
{
    // The value goes in before its header, so a register write takes two words and the 20 writes
    // of a draw take 40.
    w.push_back(value);
    w.push_back(gpu::MakeHeader(reg));
}

// One draw as the renderer leaves it: targets, viewport, a combiner stage,
// a vertex buffer of a quad and the kick.
std::vector<uint32_t> FrameWords(uint32_t color, uint32_t depth, uint32_t indices, uint32_t vertices)
{
    const uint32_t base = uint32_t(nn::os::GetDeviceMemoryAddress());
    std::vector<uint32_t> w;
    for (int draw = 0; draw < kDraws; ++draw) {
        Put(w, gpu::reg::kFrameBufferFlush, 1);
        Put(w, gpu::reg::kColorAddr, color >> 3);
        Put(w, gpu::reg::kDepthAddr, depth >> 3);
        Put(w, gpu::reg::kFrameBufferSize, 256 | 511u << 12 | 1u << 24);
        Put(w, gpu::reg::kColorFormat, 2);
        Put(w, gpu::reg::kDepthFormat, 3);
        Put(w, gpu::reg::kViewportWidth, gpu::FloatToFloat24(120.0f));
        Put(w, gpu::reg::kViewportHeight, gpu::FloatToFloat24(200.0f));
        Put(w, gpu::reg::kVertexEntry, 5);
        // The OR keeps the low two bits set, so the value changes every fourth draw: draws 0 to 3
        // write 3, draws 4 to 7 write 7.
        Put(w, gpu::kCombinerStageReg[0], 0x3 | draw);
        Put(w, gpu::reg::kVertexBase, base >> 3);
        Put(w, gpu::reg::kVertexFormatLow, 0x77);
        Put(w, gpu::reg::kVertexFormatHigh, 1u << 28);
        Put(w, gpu::reg::kVertexBuffer0, vertices - base);
        Put(w, gpu::reg::kVertexBuffer0 + 1, 0x10);
        Put(w, gpu::reg::kVertexBuffer0 + 2, 16u << 16 | 2u << 28);
        Put(w, gpu::reg::kIndexBuffer, indices - base);
        Put(w, gpu::reg::kVertexCount, 4);
        Put(w, gpu::reg::kDrawIndexed, 1);
        Put(w, gpu::reg::kFrameBufferInvalidate, 1);
    }
    return w;
}

struct Frame {
    std::vector<uint32_t> words;
    Frame()
    {
        nn::os::SetDeviceMemorySize(kDeviceMemoryBytes);
        // Must be set before nngxInitialize receives Allocate: a device memory request served
        // earlier would start from address 0.
        gNext = nn::os::GetDeviceMemoryAddress() + kDataOffset;
        nngxInitialize(&Allocate, &Deallocate);
        const auto color = uint32_t(reinterpret_cast<uintptr_t>(Allocate(NNGX_AREA_VRAM_A, 0, 0, 0x80000)));
        const auto depth = uint32_t(reinterpret_cast<uintptr_t>(Allocate(NNGX_AREA_VRAM_B, 0, 0, 0x80000)));
        auto* indices = static_cast<uint8_t*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, 16));
        auto* vertices = static_cast<uint8_t*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, 64));
        for (uint8_t i = 0; i < 4; ++i)
            indices[i] = i;
        std::memset(vertices, 0, 64);
        words = FrameWords(color, depth, uint32_t(reinterpret_cast<uintptr_t>(indices)),
                           uint32_t(reinterpret_cast<uintptr_t>(vertices)));
        GLuint list = 0;
        nngxGenCmdlists(1, &list);
        nngxBindCmdlist(list);
        // 200 draws of 40 words make 8,000 words, or 32,000 bytes; the storage adds 4,096 bytes to
        // that.
        nngxCmdlistStorage(GLsizei(words.size() * 4 + 4096), 16);
        nngxAdd3DCommand(words.data(), GLsizei(words.size() * 4), 1);
        nngxFlush3DCommand();
    }
};

Frame& TheFrame()
{
    static Frame frame;
    return frame;
}

void BM_GpuRunFrameList(benchmark::State& state)
{
    Frame& frame = TheFrame();
    for (auto _ : state) {
        // Takes no list argument, so it relies on the list that Frame left bound.
        nngxRunCmdlist();
        nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.words.size() * 4));
}

void BM_GpuCopyFrameWords(benchmark::State& state)
{
    Frame& frame = TheFrame();
    std::vector<uint32_t> copy(frame.words.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.words.data(), frame.words.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.words.size() * 4));
}

} // namespace

BENCHMARK(BM_GpuRunFrameList);
BENCHMARK(BM_GpuCopyFrameWords);
