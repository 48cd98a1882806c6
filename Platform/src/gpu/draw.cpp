// Draw kicks: each indexed draw becomes a record decoded from the register
// state, its memory and textures are checked, and (with the software GPU,
// --gpu soft) a draw through the clear entry point is carried out as a
// clear of the viewport, any other accepted draw by the rasterizer. With
// --gpu record accepted draws are recorded and counted, never drawn.
#include <algorithm>
#include <cstring>

#include <immintrin.h>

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
// hashes 4.5 KiB, so it goes a word at a time, in four lanes that take every
// fourth word each (each lane's multiplies wait only for its own), and
// folds the lanes together at the end.
template <typename Array>
uint64_t Hash(const Array& data)
{
    constexpr size_t kLanes = 4;
    static_assert(sizeof data % (kLanes * sizeof(uint64_t)) == 0, "whole words for every lane");
    const auto* p = reinterpret_cast<const uint8_t*>(&data);
    uint64_t lane[kLanes] = {kFnvOffset, kFnvOffset, kFnvOffset, kFnvOffset};
    for (size_t at = 0; at < sizeof data; at += sizeof lane) {
        uint64_t word[kLanes];
        std::memcpy(word, p + at, sizeof word);
        for (size_t k = 0; k < kLanes; ++k)
            lane[k] = (lane[k] ^ word[k]) * kFnvPrime;
    }
    uint64_t hash = kFnvOffset;
    for (const uint64_t value : lane)
        hash = (hash ^ value) * kFnvPrime;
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
    d.stateHash = Hash(s.regs);
    d.uniformHash = Hash(s.floatUniforms);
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

// Whether the processor has 32-byte lanes (AVX2) for the masked fills.
const bool kWideLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// The masked fills read every line they write, and the buffer has mostly
// left the cache since the last frame: each line is asked for two kilobytes
// ahead so that the reads do not wait for it.
constexpr uint32_t kLineBytes = 64, kFillPrefetchBytes = 2048, kFillUnroll = 4;

void FillWordsMaskedTail(uint8_t* at, uint32_t count, uint32_t value, uint32_t mask)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, at + size_t(i) * sizeof word, sizeof word);
        word = (word & ~mask) | (value & mask);
        std::memcpy(at + size_t(i) * sizeof word, &word, sizeof word);
    }
}

// Fills count four-byte pixels from at with value, only the bytes under
// mask (a colour clear may keep alpha, a depth clear keeps stencil): every
// word read and written again, a cache line or two at a time.
void FillWordsMasked(uint8_t* at, uint32_t count, uint32_t value, uint32_t mask)
{
    constexpr uint32_t kStepBytes = kFillUnroll * sizeof(__m128i), kStepWords = kStepBytes / sizeof(uint32_t);
    const __m128i keep = _mm_set1_epi32(int32_t(~mask)), put = _mm_set1_epi32(int32_t(value & mask));
    uint32_t i = 0;
    for (; i + kStepWords <= count; i += kStepWords) {
        auto* words = reinterpret_cast<__m128i*>(at + size_t(i) * sizeof(uint32_t));
        for (uint32_t line = 0; line < kStepBytes; line += kLineBytes)
            _mm_prefetch(reinterpret_cast<const char*>(words) + kFillPrefetchBytes + line, _MM_HINT_T0);
        for (uint32_t k = 0; k < kFillUnroll; ++k)
            _mm_storeu_si128(words + k, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(words + k), keep), put));
    }
    FillWordsMaskedTail(at + size_t(i) * sizeof(uint32_t), count - i, value, mask);
}

__attribute__((target("avx2"))) void FillWordsMaskedWide(uint8_t* at, uint32_t count, uint32_t value, uint32_t mask)
{
    constexpr uint32_t kStepBytes = kFillUnroll * sizeof(__m256i), kStepWords = kStepBytes / sizeof(uint32_t);
    const __m256i keep = _mm256_set1_epi32(int32_t(~mask)), put = _mm256_set1_epi32(int32_t(value & mask));
    uint32_t i = 0;
    for (; i + kStepWords <= count; i += kStepWords) {
        auto* words = reinterpret_cast<__m256i*>(at + size_t(i) * sizeof(uint32_t));
        for (uint32_t line = 0; line < kStepBytes; line += kLineBytes)
            _mm_prefetch(reinterpret_cast<const char*>(words) + kFillPrefetchBytes + line, _MM_HINT_T0);
        for (uint32_t k = 0; k < kFillUnroll; ++k)
            _mm256_storeu_si256(words + k, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(words + k), keep), put));
    }
    FillWordsMaskedTail(at + size_t(i) * sizeof(uint32_t), count - i, value, mask);
}

void FillRect(const HeldFill& f)
{
    const uint32_t bytesPerPixel = f.bytesPerPixel;
    const uint8_t* value = f.value;
    const uint8_t* writeMask = f.write;
    const uint32_t stripBytes = f.targetWidth * kTileSide * bytesPerPixel;
    const bool everyByte = std::all_of(writeMask, writeMask + bytesPerPixel, [](uint8_t m) { return m != 0; });
    const bool words = bytesPerPixel == sizeof(uint32_t);
    uint32_t wordValue = 0, wordMask = 0;
    for (uint32_t byte = 0; words && byte < bytesPerPixel; ++byte) {
        wordValue |= uint32_t(value[byte]) << (8 * byte);
        wordMask |= writeMask[byte] != 0 ? 0xFFu << (8 * byte) : 0u;
    }
    const bool wholeTiles = f.x0 % kTileSide == 0 && f.x1 % kTileSide == 0;
    for (uint32_t y = f.y0; y < f.y1; ++y) {
        const uint32_t row = MemoryRow(y, f.targetHeight);
        // A strip of tiles whose eight rows the rectangle covers, met at its
        // first row, is one run of bytes from the rectangle's first tile.
        if ((everyByte || words) && wholeTiles && row % kTileSide == kTileSide - 1 && y + kTileSide <= f.y1) {
            auto* strip = reinterpret_cast<uint8_t*>(f.base + (row / kTileSide) * stripBytes);
            uint8_t* first = strip + f.x0 * kTileSide * bytesPerPixel;
            const uint32_t count = (f.x1 - f.x0) * kTileSide;
            if (everyByte)
                FillRepeated(first, size_t(count) * bytesPerPixel, value, bytesPerPixel);
            else
                (kWideLanes ? FillWordsMaskedWide : FillWordsMasked)(first, count, wordValue, wordMask);
            y += kTileSide - 1;
            continue;
        }
        for (uint32_t x = f.x0; x < f.x1; ++x) {
            auto* pixel = reinterpret_cast<uint8_t*>(f.base + TiledOffset(x, row, stripBytes, bytesPerPixel));
            for (uint32_t byte = 0; byte < bytesPerPixel; ++byte)
                if (writeMask[byte])
                    pixel[byte] = value[byte];
        }
    }
}

// The bytes of the whole strips a fill's rows lie in.
void FillSpan(const HeldFill& f, uintptr_t& start, uintptr_t& end)
{
    const uintptr_t stripBytes = uintptr_t(f.targetWidth) * kTileSide * f.bytesPerPixel;
    start = f.base + MemoryRow(f.y1 - 1, f.targetHeight) / kTileSide * stripBytes;
    end = f.base + (MemoryRow(f.y0, f.targetHeight) / kTileSide + 1) * stripBytes;
}

// Whether fill later writes every byte fill earlier writes.
bool Covers(const HeldFill& later, const HeldFill& earlier)
{
    if (later.base != earlier.base || later.targetWidth != earlier.targetWidth ||
        later.targetHeight != earlier.targetHeight || later.bytesPerPixel != earlier.bytesPerPixel ||
        later.x0 > earlier.x0 || later.y0 > earlier.y0 || later.x1 < earlier.x1 || later.y1 < earlier.y1)
        return false;
    for (uint32_t byte = 0; byte < earlier.bytesPerPixel; ++byte)
        if (earlier.write[byte] != 0 && later.write[byte] == 0)
            return false;
    return true;
}

// Runs the oldest count held fills and keeps the rest in order.
void RunOldestHeldFills(Library& lib, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        FillRect(lib.heldFills[i]);
    std::copy(lib.heldFills + count, lib.heldFills + lib.heldFillCount, lib.heldFills);
    lib.heldFillCount -= count;
}

// Holds a clear's fill, dropping the held fills it covers: a frame clears
// the same buffers several times before it draws into them.
void HoldFill(Library& lib, const HeldFill& fill)
{
    if (fill.bytesPerPixel == 0)
        return;
    HeldFill* kept = std::remove_if(lib.heldFills, lib.heldFills + lib.heldFillCount,
                                    [&](const HeldFill& held) { return Covers(fill, held); });
    lib.heldFillCount = uint32_t(kept - lib.heldFills);
    if (lib.heldFillCount == kMaxHeldFills)
        RunOldestHeldFills(lib, 1);
    lib.heldFills[lib.heldFillCount++] = fill;
}

HeldFill ClearFill(uintptr_t base, const host::DrawRecord& d, const Rect& r, uint32_t bytesPerPixel)
{
    HeldFill f;
    f.base = base;
    f.targetWidth = d.targetWidth;
    f.targetHeight = d.targetHeight;
    f.bytesPerPixel = bytesPerPixel;
    f.x0 = r.x0;
    f.y0 = r.y0;
    f.x1 = r.x1;
    f.y1 = r.y1;
    return f;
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
        HeldFill color = ClearFill(d.colorAddress, d, r, ColorFormatBytes(d.colorFormat));
        const uint32_t constant = d.combiners[0].constant;
        for (uint32_t byte = 0; byte < color.bytesPerPixel; ++byte) {
            color.value[byte] = uint8_t(constant >> (8 * byte));
            color.write[byte] = uint8_t((mask >> byte) & 1u);
        }
        HoldFill(lib, color);
    }
    if ((d.depthColorMask & kDepthWriteBit) == 0)
        return;
    HeldFill depth = ClearFill(d.depthAddress, d, r, DepthFormatBytes(d.depthFormat));
    const uint32_t value = DepthToStored(-lib.state.floatUniforms[kClearDepthUniform][0], depth.bytesPerPixel);
    constexpr uint32_t kDepthBytes = 3; // a fourth byte is stencil, which keeps its value
    for (uint32_t byte = 0; byte < depth.bytesPerPixel && byte < kDepthBytes; ++byte) {
        depth.value[byte] = uint8_t(value >> (8 * byte));
        depth.write[byte] = 1;
    }
    HoldFill(lib, depth);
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
        if (draws) {
            RunHeldFills(lib);
            ExecuteDraw(lib, source, d);
        }
        ++lib.drawsRun;
        lib.trianglesRun += TriangleCount(d.mode, d.count);
    }
    if (lib.drawObserver) {
        RunHeldFills(lib); // the observer may look at the buffers
        lib.drawObserver(d, lib.state);
    }
    lib.draws.push_back(d);
}

void RunHeldFills(Library& lib)
{
    RunOldestHeldFills(lib, lib.heldFillCount);
}

void RunHeldFillsOver(Library& lib, uintptr_t address, uint64_t size)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < lib.heldFillCount; ++i) {
        uintptr_t start = 0, end = 0;
        FillSpan(lib.heldFills[i], start, end);
        if (address < end && start < address + size)
            count = i + 1;
    }
    RunOldestHeldFills(lib, count);
}

} // namespace gpu::detail
