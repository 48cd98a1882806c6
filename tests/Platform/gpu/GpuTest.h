// Fixture for the GPU library: device memory mapped, presented frames
// counted from 0, the library started with a bump allocator over device
// memory and the VRAM banks, and helpers that build command words, lists
// and a render state a draw can use.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gpu/regs.h"
#include "gpu/tiling.h"
#include "host/applet.h"
#include "host/gpu.h"
#include "nn/os.h"
#include "nngx.h"
#include "support/HostTest.h"

// Command words as the renderer writes them.
class Commands {
public:
    // One command: the first value goes with the header, the others follow
    // it (to the next registers when consecutive), padded to 8 bytes.
    Commands& Write(uint16_t reg, std::initializer_list<uint32_t> values, uint8_t byteMask = 0xF,
                    bool consecutive = false)
    {
        auto it = values.begin();
        mWords.push_back(*it);
        mWords.push_back(gpu::MakeHeader(reg, byteMask, uint8_t(values.size() - 1), consecutive));
        for (++it; it != values.end(); ++it)
            mWords.push_back(*it);
        if (mWords.size() % 2 != 0)
            mWords.push_back(0);
        return *this;
    }
    Commands& Reg(uint16_t reg, uint32_t value, uint8_t byteMask = 0xF) { return Write(reg, {value}, byteMask); }
    Commands& Append(const Commands& other)
    {
        mWords.insert(mWords.end(), other.mWords.begin(), other.mWords.end());
        return *this;
    }
    Commands& Kick() { return Reg(gpu::reg::kDrawIndexed, 1); }
    // A 32-bit float uniform vector (x, y, z, w).
    Commands& Uniform(uint32_t index, float x, float y, float z, float w)
    {
        Reg(gpu::reg::kFloatUniformIndex, index | gpu::kFloatUniform32Bit);
        return Write(gpu::reg::kFloatUniformData, {Bits(w), Bits(z), Bits(y), Bits(x)}, 0xF, true);
    }
    // The mesh shader's constants with identity projection and model-view
    // (uniforms 0 to 7).
    Commands& IdentityTransforms()
    {
        return Uniform(0, 5, 0, 0, 0)
            .Uniform(1, 1, 0, 0, 0)
            .Uniform(2, 0, 1, 0, 0)
            .Uniform(3, 0, 0, 1, 0)
            .Uniform(4, 0, 0, 0, 1)
            .Uniform(5, 1, 0, 0, 0)
            .Uniform(6, 0, 1, 0, 0)
            .Uniform(7, 0, 0, 1, 0);
    }
    static uint32_t Bits(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    const std::vector<uint32_t>& Words() const { return mWords; }
    std::vector<uint32_t>& Words() { return mWords; }
    GLsizei Bytes() const { return GLsizei(mWords.size() * sizeof(uint32_t)); }
    const void* Data() const { return mWords.data(); }

private:
    std::vector<uint32_t> mWords;
};

class GpuTest : public HostTest {
public:
    static constexpr uint32_t kTargetWidth = 256;
    static constexpr uint32_t kTargetHeight = 512;
    static constexpr uint32_t kTargetBytes = kTargetWidth * kTargetHeight * 4;

    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }

    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        host::Gpu().Reset();
        sDeviceNext = nn::os::GetDeviceMemoryAddress();
        sVramNext[0] = sVramNext[1] = 0;
        ASSERT_TRUE(nngxInitialize(&Allocate, &Deallocate));
        sVramNext[0] = nngxGetVramStartAddr(NNGX_AREA_VRAM_A);
        sVramNext[1] = nngxGetVramStartAddr(NNGX_AREA_VRAM_B);
        mColor = static_cast<uint8_t*>(Allocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_RENDER_BUFFER, 0, kTargetBytes));
        mDepth = static_cast<uint8_t*>(Allocate(NNGX_AREA_VRAM_B, NNGX_PURPOSE_RENDER_BUFFER, 0, kTargetBytes));
    }

    void TearDown() override
    {
        nngxFinalize();
        host::Gpu().Reset();
        host::Applet().Reset();
        HostTest::TearDown();
    }

    static GLvoid* Allocate(GLenum area, GLenum, GLuint, GLsizei size)
    {
        uintptr_t& next = area == NNGX_AREA_VRAM_A   ? sVramNext[0]
                          : area == NNGX_AREA_VRAM_B ? sVramNext[1]
                                                     : sDeviceNext;
        next = (next + 127) & ~uintptr_t{127};
        const uintptr_t block = next;
        next += uintptr_t(size);
        return reinterpret_cast<GLvoid*>(block);
    }
    static void Deallocate(GLenum, GLenum, GLuint, GLvoid*) {}

    // Zeroed device memory for test data.
    template <typename T = uint8_t>
    static T* Device(size_t bytes)
    {
        auto* block = static_cast<T*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, GLsizei(bytes)));
        std::memset(block, 0, bytes);
        return block;
    }

    // A bound list with the given room.
    static GLuint MakeList(GLsizei bytes = 0x4000, GLsizei requests = 128)
    {
        GLuint list = 0;
        nngxGenCmdlists(1, &list);
        nngxBindCmdlist(list);
        nngxCmdlistStorage(bytes, requests);
        return list;
    }

    // Writes commands at the bound list's write position as the renderer
    // does, then closes them into a request.
    static void Record(const Commands& commands, bool flush = true)
    {
        GLint at = 0;
        nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &at);
        std::memcpy(reinterpret_cast<void*>(uintptr_t(at)), commands.Data(), size_t(commands.Bytes()));
        nngxMoveCommandbufferPointer(commands.Bytes());
        if (flush)
            nngxFlush3DCommand();
    }

    static void Run(const Commands& commands)
    {
        MakeList();
        Record(commands);
        nngxRunCmdlist();
    }

    // Targets, an entry point, a viewport and scissor over the whole target,
    // a strip of four indices and one vertex buffer of 16-byte vertices: a
    // draw the checker accepts.
    Commands DrawState(uint32_t entry = 5)
    {
        auto* indices = Device<uint8_t>(16);
        for (uint8_t i = 0; i < 4; ++i)
            indices[i] = i;
        auto* vertices = Device<float>(4 * 16);
        const uint32_t base = uint32_t(nn::os::GetDeviceMemoryAddress());
        Commands c;
        c.Reg(gpu::reg::kColorAddr, uint32_t(reinterpret_cast<uintptr_t>(mColor)) >> 3)
            .Reg(gpu::reg::kDepthAddr, uint32_t(reinterpret_cast<uintptr_t>(mDepth)) >> 3)
            .Reg(gpu::reg::kFrameBufferSize, kTargetWidth | (kTargetHeight - 1) << 12 | 1u << 24)
            .Reg(gpu::reg::kColorFormat, 2)
            .Reg(gpu::reg::kDepthFormat, 3)
            .Reg(gpu::reg::kDepthColorMask, 1u | 5u << 4 | 7u << 8 | 1u << 12)
            .Reg(gpu::reg::kVertexEntry, entry | 0x7FFF0000u);
        Viewport(c, 0, 0, kTargetWidth, kTargetHeight);
        Scissor(c, true, 0, 0, kTargetWidth, kTargetHeight);
        c.Reg(gpu::reg::kVertexBase, base >> 3)
            .Reg(gpu::reg::kVertexFormatLow, 0x77)
            .Reg(gpu::reg::kVertexFormatHigh, 1u << 28)
            .Write(gpu::reg::kVertexBuffer0,
                   {uint32_t(reinterpret_cast<uintptr_t>(vertices)) - base, 0x10, 16u << 16 | 2u << 28}, 0xF, true)
            .Reg(gpu::reg::kIndexBuffer, uint32_t(reinterpret_cast<uintptr_t>(indices)) - base)
            .Reg(gpu::reg::kVertexCount, 4)
            .Reg(gpu::reg::kPrimitiveMode, 1u << 8, 0x2);
        return c;
    }

    // A bound RGB8 buffer of the upper display; its address.
    static uint8_t* MakeDisplayBuffer(uint32_t width, uint32_t height)
    {
        GLuint buffer = 0;
        nngxGenDisplaybuffers(1, &buffer);
        nngxActiveDisplay(NNGX_DISPLAY_UPPER);
        nngxBindDisplaybuffer(buffer);
        nngxDisplaybufferStorage(NNGX_FORMAT_RGB8, GLsizei(width), GLsizei(height), NNGX_AREA_VRAM_A);
        GLint address = 0;
        nngxGetDisplaybufferParameteri(NNGX_DISPLAYBUFFER_ADDRESS, &address);
        return reinterpret_cast<uint8_t*>(uintptr_t(address));
    }

    static void Viewport(Commands& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
    {
        c.Reg(gpu::reg::kViewportWidth, gpu::FloatToFloat24(float(width) / 2))
            .Reg(gpu::reg::kViewportHeight, gpu::FloatToFloat24(float(height) / 2))
            .Reg(gpu::reg::kViewportOrigin, x | y << 16);
    }

    static void Scissor(Commands& c, bool enabled, uint32_t x, uint32_t y, uint32_t xEnd, uint32_t yEnd)
    {
        c.Write(gpu::reg::kScissorMode, {enabled ? 3u : 0u, x | y << 16, (xEnd - 1) | (yEnd - 1) << 16}, 0xF, true);
    }

    static std::vector<std::string> Rules()
    {
        std::vector<std::string> rules;
        for (const host::GpuIssue& issue : host::Gpu().Issues())
            rules.push_back(issue.rule);
        return rules;
    }

    uint8_t* mColor = nullptr;
    uint8_t* mDepth = nullptr;

    static inline uintptr_t sDeviceNext = 0;
    static inline uintptr_t sVramNext[2] = {};
};
