// Draw kicks: each indexed draw becomes a record decoded from the register
// state, its memory and textures are checked, and (with the software GPU,
// --gpu soft) a draw through the clear entry point is carried out as a
// clear of the viewport, any other accepted draw by the rasterizer. With
// --gpu record accepted draws are recorded and counted, never drawn.
#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "fields.h"
#include "gpu/tiling.h"
#include "gpu_internal.h"
#include "host/applet.h"
#include "raster/raster.h"

namespace gpu::detail {

namespace {

constexpr float kMaxViewportSide = 65535.0f; // the origin register's 16-bit fields
constexpr uint32_t kMinTextureSide = 8;
constexpr uint32_t kMaxTextureSide = 1024;
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a over 64-bit words (the state arrays are whole words): a draw
// hashes 4.5 KiB, so it goes a word at a time.
uint64_t Hash(const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t hash = kFnvOffset;
    for (size_t i = 0; i + sizeof(uint64_t) <= bytes; i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, sizeof word);
        hash = (hash ^ word) * kFnvPrime;
    }
    return hash;
}

uint32_t Reg(const host::GpuState& s, uint32_t r)
{
    return s.regs[r];
}

void DecodeTextures(const host::GpuState& s, host::DrawRecord& d)
{
    const uint32_t config = Reg(s, reg::kTextureConfig);
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
        host::TextureUnitRecord& t = d.textures[unit];
        const uint32_t base = kUnitBorder[unit];
        const uint32_t size = Reg(s, base + kUnitSize);
        t.enabled = ((config >> unit) & 1u) != 0;
        t.width = uint16_t(size >> 16);
        t.height = uint16_t(size & kLow16);
        t.address = Reg(s, unit == 0 ? reg::kTexture0Addr : base + kUnitAddr) << kAddressShift;
        t.format = uint8_t(Reg(s, unit == 0 ? reg::kTexture0Format : base + kUnitFormat) & kNibbleBits);
        t.type = unit == 0 ? uint8_t((Reg(s, base + kUnitParam) >> kUnit0TypeShift) & kUnitTypeBits) : 0;
    }
}

void DecodeViewport(const host::GpuState& s, host::DrawRecord& d)
{
    const float halfWidth = Float24ToFloat(Reg(s, reg::kViewportWidth));
    const float halfHeight = Float24ToFloat(Reg(s, reg::kViewportHeight));
    d.viewportWidth = uint32_t(std::clamp(halfWidth * 2.0f + 0.5f, 0.0f, kMaxViewportSide));
    d.viewportHeight = uint32_t(std::clamp(halfHeight * 2.0f + 0.5f, 0.0f, kMaxViewportSide));
    const uint32_t origin = Reg(s, reg::kViewportOrigin);
    d.viewportX = origin & kLow16;
    d.viewportY = origin >> 16;
    d.scissorEnabled = (Reg(s, reg::kScissorMode) & 3u) == kScissorEnabled;
    const uint32_t start = Reg(s, reg::kScissorOrigin), end = Reg(s, reg::kScissorEnd);
    d.scissorX0 = start & kLow16;
    d.scissorY0 = start >> 16;
    d.scissorX1 = end & kLow16;
    d.scissorY1 = end >> 16;
}

host::DrawRecord Decode(const host::GpuState& s)
{
    host::DrawRecord d;
    d.frame = host::PresentedFrames();
    d.entry = Reg(s, reg::kVertexEntry) & kLow16;
    d.stateHash = Hash(s.regs, sizeof s.regs);
    d.uniformHash = Hash(s.floatUniforms, sizeof s.floatUniforms);
    d.vertexBase = Reg(s, reg::kVertexBase) << kAddressShift;
    const uint32_t index = Reg(s, reg::kIndexBuffer);
    d.indexAddress = d.vertexBase + (index & kIndexBufferOffsetMask);
    d.index16 = (index & kIndexBuffer16Bit) != 0;
    d.count = Reg(s, reg::kVertexCount);
    d.mode = (Reg(s, reg::kPrimitiveMode) >> kPrimitiveModeShift) & kPrimitiveModeBits;
    d.attributeFormats[0] = Reg(s, reg::kVertexFormatLow);
    d.attributeFormats[1] = Reg(s, reg::kVertexFormatHigh);
    for (uint32_t b = 0; b < kVertexBuffers; ++b)
        for (uint32_t i = 0; i < 3; ++i)
            d.vertexBuffers[b][i] = Reg(s, reg::kVertexBuffer0 + b * reg::kVertexBufferStride + i);
    DecodeTextures(s, d);
    for (uint32_t stage = 0; stage < kCombinerStages; ++stage) {
        const uint32_t r = kCombinerStageReg[stage];
        d.combiners[stage] = {Reg(s, r), Reg(s, r + 1), Reg(s, r + 2), Reg(s, r + 3), Reg(s, r + 4)};
    }
    d.blend = Reg(s, reg::kBlend);
    d.blendColor = Reg(s, reg::kBlendColor);
    d.fragmentMode = Reg(s, reg::kFragmentMode);
    d.alphaTest = Reg(s, reg::kAlphaTest);
    d.stencil = Reg(s, reg::kStencilTest);
    d.stencilOp = Reg(s, reg::kStencilOp);
    d.depthColorMask = Reg(s, reg::kDepthColorMask);
    DecodeViewport(s, d);
    d.colorAddress = Reg(s, reg::kColorAddr) << kAddressShift;
    d.depthAddress = Reg(s, reg::kDepthAddr) << kAddressShift;
    const uint32_t size = Reg(s, reg::kFrameBufferSize);
    d.targetWidth = size & kSizeWidthBits;
    d.targetHeight = ((size >> kSizeHeightShift) & kSizeHeightBits) + 1;
    d.colorFormat = (Reg(s, reg::kColorFormat) >> kColorFormatShift) & kColorFormatBits;
    d.depthFormat = Reg(s, reg::kDepthFormat) & 3u;
    return d;
}

bool IsPowerOfTwoSide(uint32_t side)
{
    return side >= kMinTextureSide && side <= kMaxTextureSide && (side & (side - 1)) == 0;
}

void CheckRange(Library& lib, const CommandSource& source, uint16_t r, const char* what, uint64_t address,
                uint64_t bytes)
{
    if (!IsGpuMemory(uintptr_t(address), bytes))
        Report(lib, "address", source.list, source.offset, r,
               "%s at 0x%08llX (%llu bytes) lies outside device memory and VRAM", what,
               static_cast<unsigned long long>(address), static_cast<unsigned long long>(bytes));
}

// Bytes of a texture with all its levels (a cube: per face).
uint64_t TextureBytes(const host::GpuState& s, uint32_t unit, const host::TextureUnitRecord& t)
{
    const uint32_t lod = Reg(s, kUnitBorder[unit] + kUnitLod);
    const uint32_t maxLevel = (lod >> kMaxLevelShift) & kNibbleBits;
    uint64_t bits = 0;
    for (uint32_t level = 0; level <= maxLevel; ++level)
        bits += uint64_t(std::max(t.width >> level, 1)) * std::max(t.height >> level, 1) * TextureFormatBits(t.format);
    return bits / 8;
}

void CheckTextures(Library& lib, const host::DrawRecord& d, const CommandSource& source)
{
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
        const host::TextureUnitRecord& t = d.textures[unit];
        if (!t.enabled || (unit == 0 && t.type == kUnitTypeDisabled))
            continue;
        const uint16_t addrReg = unit == 0 ? reg::kTexture0Addr : uint16_t(kUnitBorder[unit] + kUnitAddr);
        if (!IsPowerOfTwoSide(t.width) || !IsPowerOfTwoSide(t.height)) {
            Report(lib, "texture", source.list, source.offset, uint16_t(kUnitBorder[unit] + kUnitSize),
                   "texture unit %u is %u x %u; sides are powers of two from 8 to 1024", unit, t.width, t.height);
            continue;
        }
        if (TextureFormatBits(t.format) == 0) {
            Report(lib, "texture", source.list, source.offset, addrReg, "texture unit %u has unknown format %u", unit,
                   t.format);
            continue;
        }
        const uint64_t bytes = TextureBytes(lib.state, unit, t);
        CheckRange(lib, source, addrReg, "texture", t.address, bytes);
        if (unit != 0 || t.type != kUnitTypeCube)
            continue;
        // Faces 1-5 keep only the low bits of their address; the high bits
        // come from face 0.
        const uint32_t high = t.address & ~(kCubeFaceAddressBits << kAddressShift);
        for (uint32_t face = 1; face < kCubeFaces; ++face) {
            const uint32_t low = Reg(lib.state, reg::kTexture0Addr + face) & kCubeFaceAddressBits;
            CheckRange(lib, source, uint16_t(reg::kTexture0Addr + face), "cube face", high | low << kAddressShift,
                       bytes);
        }
    }
}

// Bytes one vertex of a buffer reads: its elements, each component on its
// own size, and its padding.
uint32_t ElementBytes(const host::DrawRecord& d, uint32_t buffer)
{
    const uint32_t* b = d.vertexBuffers[buffer];
    const uint32_t count = b[2] >> kBufferCountShift;
    const uint64_t formats = uint64_t(d.attributeFormats[1] & kLow16) << 32 | d.attributeFormats[0];
    uint32_t bytes = 0;
    for (uint32_t e = 0; e < count; ++e) {
        const uint32_t attribute = e < 8 ? (b[1] >> (4 * e)) & kNibbleBits : (b[2] >> (4 * (e - 8))) & kNibbleBits;
        if (attribute >= kFirstPaddingCode) {
            bytes += (attribute - kFirstPaddingCode + 1) * kPaddingUnit;
            continue;
        }
        const uint32_t format = uint32_t(formats >> (4 * attribute)) & kNibbleBits;
        const uint32_t size = kComponentBytes[format & 3u];
        bytes = (bytes + size - 1) / size * size + size * ((format >> 2) + 1);
    }
    return bytes;
}

uint32_t MaxIndex(const host::DrawRecord& d)
{
    uint32_t highest = 0;
    const uintptr_t at = d.indexAddress;
    for (uint32_t i = 0; i < d.count; ++i) {
        uint32_t index = 0;
        if (d.index16) {
            uint16_t value = 0;
            std::memcpy(&value, reinterpret_cast<const void*>(at + i * 2), sizeof value);
            index = value;
        } else {
            index = *reinterpret_cast<const uint8_t*>(at + i);
        }
        highest = std::max(highest, index);
    }
    return highest;
}

// A range in GPU memory that leaves the device-memory block it starts in
// reads a neighbour's data: refused like a range outside GPU memory.
bool CheckBlock(Library& lib, const CommandSource& source, uint16_t r, const char* what, uint64_t address,
                uint64_t bytes)
{
    if (IsInOneDeviceBlock(uintptr_t(address), bytes))
        return true;
    Report(lib, "address", source.list, source.offset, r,
           "%s at 0x%08llX (%llu bytes) is not inside one device-memory allocation", what,
           static_cast<unsigned long long>(address), static_cast<unsigned long long>(bytes));
    return false;
}

void CheckVertices(Library& lib, const host::DrawRecord& d, const CommandSource& source)
{
    const uint64_t indexBytes = uint64_t(d.count) * (d.index16 ? 2 : 1);
    if (!IsGpuMemory(d.indexAddress, indexBytes)) {
        CheckRange(lib, source, reg::kIndexBuffer, "index buffer", d.indexAddress, indexBytes);
        return;
    }
    if (d.count == 0 || !CheckBlock(lib, source, reg::kIndexBuffer, "index buffer", d.indexAddress, indexBytes))
        return;
    const uint32_t highest = MaxIndex(d);
    for (uint32_t b = 0; b < kVertexBuffers; ++b) {
        const uint32_t* buffer = d.vertexBuffers[b];
        if ((buffer[2] >> kBufferCountShift) == 0)
            continue;
        const uint32_t stride = (buffer[2] >> kBufferStrideShift) & kBufferStrideBits;
        const uint64_t start = uint64_t(d.vertexBase) + buffer[0];
        const uint64_t bytes = uint64_t(stride) * highest + ElementBytes(d, b);
        const auto r = uint16_t(reg::kVertexBuffer0 + b * reg::kVertexBufferStride);
        if (IsGpuMemory(uintptr_t(start), bytes))
            CheckBlock(lib, source, r, "vertex buffer", start, bytes);
        else
            CheckRange(lib, source, r, "vertex buffer", start, bytes);
    }
}

void CheckTargets(Library& lib, const host::DrawRecord& d, const CommandSource& source)
{
    // Tiles are whole: a side that is not a multiple of 8 would put the last
    // tiles past the buffers.
    if (d.targetWidth % kTileSide != 0 || d.targetHeight % kTileSide != 0) {
        Report(lib, "address", source.list, source.offset, reg::kFrameBufferSize,
               "render target of %u x %u is not made of whole 8 x 8 tiles", d.targetWidth, d.targetHeight);
        return;
    }
    const uint64_t pixels = uint64_t(d.targetWidth) * d.targetHeight;
    CheckRange(lib, source, reg::kColorAddr, "colour buffer", d.colorAddress, pixels * ColorFormatBytes(d.colorFormat));
    CheckRange(lib, source, reg::kDepthAddr, "depth buffer", d.depthAddress, pixels * DepthFormatBytes(d.depthFormat));
}

// The rectangle [x0, x1) x [y0, y1) in window pixels a clear covers.
struct Rect {
    uint32_t x0, y0, x1, y1;
};

Rect ClearRect(const host::DrawRecord& d)
{
    Rect r{d.viewportX, d.viewportY, d.viewportX + d.viewportWidth, d.viewportY + d.viewportHeight};
    if (d.scissorEnabled) {
        r.x0 = std::max(r.x0, d.scissorX0);
        r.y0 = std::max(r.y0, d.scissorY0);
        r.x1 = std::min(r.x1, d.scissorX1 + 1);
        r.y1 = std::min(r.y1, d.scissorY1 + 1);
    }
    r.x1 = std::min(r.x1, d.targetWidth);
    r.y1 = std::min(r.y1, d.targetHeight);
    return r;
}

// Fills count four-byte pixels from at with value, only the bytes under
// mask (a depth clear keeps the stencil byte). A cache line at a time, the
// line a kilobyte on asked for ahead: the buffer has mostly left the cache
// since the last frame, and the reads that keep the other bytes would each
// wait for it.
void FillWordsMasked(uint8_t* at, uint32_t count, uint32_t value, uint32_t mask)
{
    constexpr uint32_t kLineBytes = 64, kPrefetchBytes = 1024, kVectorBytes = sizeof(__m128i);
    constexpr uint32_t kLineWords = kLineBytes / sizeof(uint32_t);
    const __m128i keep = _mm_set1_epi32(int32_t(~mask)), put = _mm_set1_epi32(int32_t(value & mask));
    uint32_t i = 0;
    for (; i + kLineWords <= count; i += kLineWords) {
        uint8_t* line = at + size_t(i) * sizeof(uint32_t);
        _mm_prefetch(reinterpret_cast<const char*>(line + kPrefetchBytes), _MM_HINT_T0);
        for (uint32_t k = 0; k < kLineBytes; k += kVectorBytes) {
            auto* words = reinterpret_cast<__m128i*>(line + k);
            _mm_storeu_si128(words, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(words), keep), put));
        }
    }
    for (; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, at + size_t(i) * sizeof word, sizeof word);
        word = (word & ~mask) | (value & mask);
        std::memcpy(at + size_t(i) * sizeof word, &word, sizeof word);
    }
}

void FillRect(uintptr_t base, const host::DrawRecord& d, const Rect& r, uint32_t bytesPerPixel, const uint8_t* value,
              const uint8_t* writeMask)
{
    const uint32_t stripBytes = d.targetWidth * kTileSide * bytesPerPixel;
    const bool everyByte = std::all_of(writeMask, writeMask + bytesPerPixel, [](uint8_t m) { return m != 0; });
    const bool words = bytesPerPixel == sizeof(uint32_t);
    uint32_t wordValue = 0, wordMask = 0;
    for (uint32_t byte = 0; words && byte < bytesPerPixel; ++byte) {
        wordValue |= uint32_t(value[byte]) << (8 * byte);
        wordMask |= writeMask[byte] != 0 ? 0xFFu << (8 * byte) : 0u;
    }
    const bool wholeTiles = r.x0 % kTileSide == 0 && r.x1 % kTileSide == 0;
    for (uint32_t y = r.y0; y < r.y1; ++y) {
        const uint32_t row = MemoryRow(y, d.targetHeight);
        // A strip of tiles whose eight rows the rectangle covers, met at its
        // first row, is one run of bytes from the rectangle's first tile.
        if ((everyByte || words) && wholeTiles && row % kTileSide == kTileSide - 1 && y + kTileSide <= r.y1) {
            auto* strip = reinterpret_cast<uint8_t*>(base + (row / kTileSide) * stripBytes);
            uint8_t* first = strip + r.x0 * kTileSide * bytesPerPixel;
            const uint32_t count = (r.x1 - r.x0) * kTileSide;
            if (everyByte)
                FillRepeated(first, size_t(count) * bytesPerPixel, value, bytesPerPixel);
            else
                FillWordsMasked(first, count, wordValue, wordMask);
            y += kTileSide - 1;
            continue;
        }
        for (uint32_t x = r.x0; x < r.x1; ++x) {
            auto* pixel = reinterpret_cast<uint8_t*>(base + TiledOffset(x, row, stripBytes, bytesPerPixel));
            for (uint32_t byte = 0; byte < bytesPerPixel; ++byte)
                if (writeMask[byte])
                    pixel[byte] = value[byte];
        }
    }
}

// Colour: stage 0's constant colour through the colour write mask. Depth:
// the negated x of the clear uniform, when depth writes are on.
void ExecuteClear(Library& lib, const host::DrawRecord& d)
{
    const Rect r = ClearRect(d);
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    const uint32_t mask = (d.depthColorMask >> kWriteMaskShift) & kNibbleBits;
    if (d.colorFormat == kColorRGBA8 && mask != 0) {
        const uint32_t color = d.combiners[0].constant;
        const uint8_t value[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)};
        const uint8_t write[4] = {uint8_t(mask & 1u), uint8_t(mask & 2u), uint8_t(mask & 4u), uint8_t(mask & 8u)};
        FillRect(d.colorAddress, d, r, ColorFormatBytes(d.colorFormat), value, write);
    }
    if ((d.depthColorMask & kDepthWriteBit) == 0)
        return;
    const uint32_t bytes = DepthFormatBytes(d.depthFormat);
    const uint32_t value = DepthToStored(-lib.state.floatUniforms[kClearDepthUniform][0], bytes);
    const uint8_t depthBytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), 0};
    const uint8_t write[4] = {1, 1, uint8_t(bytes > 2), 0}; // stencil keeps its value
    FillRect(d.depthAddress, d, r, bytes, depthBytes, write);
}

} // namespace

void OnDrawKick(Library& lib, const CommandSource& source)
{
    host::DrawRecord d = Decode(lib.state);
    d.list = source.list;
    d.offset = source.offset;
    bool ok = true;
    if (!lib.cursor.entryBound) {
        Report(lib, "entry", source.list, source.offset, reg::kDrawIndexed, "draw with no entry point bound");
        ok = false;
    }
    if (lib.cursor.floatWordCount != 0)
        Report(lib, "uniform", source.list, source.offset, reg::kDrawIndexed,
               "draw while float uniform %u has only %u of its words", lib.cursor.floatIndex,
               lib.cursor.floatWordCount);
    const uint64_t issuesBefore = lib.issueCount;
    CheckTargets(lib, d, source);
    CheckTextures(lib, d, source);
    CheckVertices(lib, d, source);
    ok = ok && lib.issueCount == issuesBefore;
    d.clear = ok && d.entry == kClearEntryAddress;
    const bool draws = host::Config().gpuMode == host::kGpuModeSoft;
    if (d.clear && draws)
        ExecuteClear(lib, d);
    else if (ok && !d.clear) {
        if (draws)
            ExecuteDraw(lib, source, d);
        ++lib.drawsRun;
        lib.trianglesRun += TriangleCount(d.mode, d.count);
    }
    if (lib.drawObserver)
        lib.drawObserver(d, lib.state);
    lib.draws.push_back(d);
}

} // namespace gpu::detail
