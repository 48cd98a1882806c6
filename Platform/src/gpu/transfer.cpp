// Memory fills, tiled-to-linear transfers and block copies, carried out
// byte for byte when their request runs.
#include <algorithm>
#include <cstring>

#include <tmmintrin.h>

#include "gpu/tiling.h"
#include "gpu_internal.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kBitsPerByte = 8;

// Bytes per pixel of a transfer format, 0 for one the host does not convert.
uint32_t TransferPixelBytes(GLenum format)
{
    return format == NNGX_FORMAT_RGBA8 ? 4 : format == NNGX_FORMAT_RGB8 ? 3 : 0;
}

// A block of whole patterns of 1 to 4 bytes, small enough to stay in the
// first-level cache while a fill copies it out again and again.
constexpr size_t kFillChunkBytes = 3 * 1024;
constexpr size_t kPatternLengthsMultiple = 12; // of 1, 2, 3 and 4
static_assert(kFillChunkBytes % kPatternLengthsMultiple == 0, "whole patterns of every length");

void FillRange(uintptr_t start, uint32_t size, uint32_t value, uint32_t widthBits)
{
    const uint32_t bytes = widthBits / kBitsPerByte;
    uint8_t pattern[sizeof value];
    for (uint32_t i = 0; i < bytes; ++i)
        pattern[i] = uint8_t(value >> (kBitsPerByte * i));
    FillRepeated(reinterpret_cast<uint8_t*>(start), size, pattern, bytes);
}

// Copies destination row y of a transfer from its memory row of the tiled
// source, In bytes a pixel in, Out out (a fourth byte out is opaque alpha;
// a fourth byte in is dropped). Column x of a tile's row is at the row's
// offset for x % 8 in every tile; an even column and the next are adjacent.
template <uint32_t In, uint32_t Out>
void TransferRow(const uint8_t* strip, uint32_t memoryRow, uint32_t width, uint8_t* to)
{
    static_assert(TilePixelIndex(1, 0) == TilePixelIndex(0, 0) + 1, "an even column and the next are adjacent");
    uint32_t offsets[kTileSide];
    for (uint32_t c = 0; c < kTileSide; ++c)
        offsets[c] = TilePixelIndex(c, memoryRow) * In;
    const auto pixel = [](const uint8_t* from, uint8_t* at) {
        std::memcpy(at, from, std::min(In, Out));
        if constexpr (Out > In)
            at[Out - 1] = 0xFF; // opaque alpha
    };
    // Two adjacent RGBA8 pixels to RGB8: eight bytes stored, the last two
    // overwritten by the next pair, the last whole tile's last pair excepted.
    const auto pairTo3 = [](const uint8_t* from, uint8_t* at, bool last) {
        constexpr uint64_t kLowRgb = 0xFFFFFFull, kHighRgb = kLowRgb << 24;
        uint64_t two;
        std::memcpy(&two, from, sizeof two);
        two = (two & kLowRgb) | ((two >> 8) & kHighRgb);
        std::memcpy(at, &two, last ? 2 * Out : sizeof two);
    };
    constexpr uint32_t kPairs = kTileSide / 2;
    const uint32_t wholeTiles = width / kTileSide;
    for (uint32_t tile = 0; tile < wholeTiles; ++tile, to += kTileSide * Out) {
        const uint8_t* from = strip + tile * kTilePixels * In;
        for (uint32_t pair = 0; pair < kPairs; ++pair) {
            const uint32_t c = 2 * pair;
            if constexpr (In == 4 && Out == 3) {
                pairTo3(from + offsets[c], to + c * Out, tile + 1 == wholeTiles && pair + 1 == kPairs);
            } else if constexpr (In == Out) {
                std::memcpy(to + c * Out, from + offsets[c], 2 * In);
            } else {
                pixel(from + offsets[c], to + c * Out);
                pixel(from + offsets[c + 1], to + (c + 1) * Out);
            }
        }
    }
    const uint8_t* from = strip + wholeTiles * kTilePixels * In;
    for (uint32_t c = 0; c < width % kTileSide; ++c)
        pixel(from + offsets[c], to + c * Out);
}

// Whether the processor has the byte shuffles that pack four-byte pixels
// into three (SSSE3) for the tile path.
const bool kByteShuffles = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));

// Stores eight RGBA8 pixels, left the first four, as Out bytes each.
template <uint32_t Out>
__attribute__((target("ssse3"))) inline void StoreRow(uint8_t* at, __m128i left, __m128i right)
{
    if constexpr (Out == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + sizeof(__m128i)), right);
    } else {
        // Twelve bytes of each half: the first sixteen, then eight.
        constexpr char kDrop = -1; // a shuffle index that makes a zero byte
        const __m128i rgbOnly = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, kDrop, kDrop, kDrop, kDrop);
        const __m128i a = _mm_shuffle_epi8(left, rgbOnly), b = _mm_shuffle_epi8(right, rgbOnly);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + sizeof(__m128i)), _mm_srli_si128(b, 4));
    }
}

// Converts whole RGBA8 tiles of a strip, one tile at a time as it lies in
// memory, into the eight linear rows rows[0..7] point at (nullptr: a row not
// wanted), Out bytes a pixel. Pixels 4k..4k+3 of a tile hold, in their low
// half, row 2m's columns 2j and 2j + 1 and, in their high half, row
// 2m + 1's; with k = j % 2 + 2 (m % 2) + 4 (j / 2) + 8 (m / 2).
template <uint32_t Out>
__attribute__((target("ssse3"))) void RgbaTilesToRows(const uint8_t* tile, uint32_t tiles, uint8_t* const* rows)
{
    static_assert(Out == 3 || Out == 4, "RGB8 or RGBA8 out");
    constexpr uint32_t kQuads = kTilePixels / 4, kRowPairs = kTileSide / 2;
    constexpr uint32_t kTileRowBytes = kTileSide * Out;
    for (uint32_t t = 0; t < tiles; ++t, tile += kTilePixels * 4) {
        __m128i quad[kQuads];
        for (uint32_t k = 0; k < kQuads; ++k)
            quad[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile) + k);
        const size_t column = size_t(t) * kTileRowBytes;
        for (uint32_t m = 0; m < kRowPairs; ++m) {
            const uint32_t k = 2 * (m % 2) + 8 * (m / 2);
            const __m128i a = quad[k], b = quad[k + 1], c = quad[k + 4], d = quad[k + 5];
            if (rows[2 * m] != nullptr)
                StoreRow<Out>(rows[2 * m] + column, _mm_unpacklo_epi64(a, b), _mm_unpacklo_epi64(c, d));
            if (rows[2 * m + 1] != nullptr)
                StoreRow<Out>(rows[2 * m + 1] + column, _mm_unpackhi_epi64(a, b), _mm_unpackhi_epi64(c, d));
        }
    }
}

using TransferRowFunction = void (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*);

TransferRowFunction RowFunction(uint32_t inBytes, uint32_t outBytes)
{
    if (inBytes == 4)
        return outBytes == 4 ? TransferRow<4, 4> : TransferRow<4, 3>;
    return outBytes == 4 ? TransferRow<3, 4> : TransferRow<3, 3>;
}

} // namespace

void FillRepeated(uint8_t* at, size_t total, const uint8_t* pattern, uint32_t patternBytes)
{
    const size_t chunk = std::min(total, kFillChunkBytes);
    std::memcpy(at, pattern, std::min<size_t>(patternBytes, chunk));
    // Doubling within the chunk keeps whole patterns in place: each copy
    // starts at a multiple of the pattern's length.
    for (size_t done = patternBytes; done < chunk; done *= 2)
        std::memcpy(at + done, at, std::min(done, chunk - done));
    for (size_t done = chunk; done < total; done += chunk)
        std::memcpy(at + done, at, std::min(chunk, total - done));
}

void ExecuteFill(Library& lib, const FillArgs& args, uint32_t list)
{
    RunHeldFills(lib);
    for (uint32_t i = 0; i < 2; ++i) {
        if (args.start[i] == 0)
            continue;
        const uint32_t width = args.width[i];
        if (width != 16 && width != 24 && width != 32) {
            Report(lib, "transfer", list, 0, 0, "memory fill with a %u-bit pattern", width);
            continue;
        }
        if (!IsGpuMemory(args.start[i], args.size[i])) {
            Report(lib, "address", list, 0, 0, "memory fill of %u bytes at 0x%llx outside GPU memory", args.size[i],
                   static_cast<unsigned long long>(args.start[i]));
            continue;
        }
        FillRange(args.start[i], args.size[i], args.value[i], width);
    }
}

// Destination pixel (x, y) of a linear picture comes from column x, memory
// row y of the tiled source (row height - 1 - y when flipped), so a smaller
// destination crops the source's right columns and bottom rows.
void ExecuteTransfer(Library& lib, const TransferArgs& t, uint32_t list)
{
    const uint32_t inBytes = TransferPixelBytes(t.sourceFormat);
    const uint32_t outBytes = TransferPixelBytes(t.destinationFormat);
    if (inBytes == 0 || outBytes == 0) {
        Report(lib, "transfer", list, 0, 0, "transfer from format 0x%X to 0x%X is not supported", t.sourceFormat,
               t.destinationFormat);
        return;
    }
    const uint32_t stripBytes = t.sourceWidth * kTileSide * inBytes;
    const uint64_t lastRow = t.flipY ? t.sourceHeight - 1 : t.destinationHeight - 1;
    const uint64_t tilesPerRow = (t.destinationWidth + kTileSide - 1) / kTileSide;
    const uint64_t sourceBytes = lastRow / kTileSide * stripBytes + tilesPerRow * kTilePixels * inBytes;
    const uint64_t destinationBytes = uint64_t(t.destinationWidth) * t.destinationHeight * outBytes;
    if (!IsGpuMemory(t.source, sourceBytes) || !IsGpuMemory(t.destination, destinationBytes)) {
        Report(lib, "address", list, 0, 0, "transfer from 0x%llx to 0x%llx reaches outside GPU memory",
               static_cast<unsigned long long>(t.source), static_cast<unsigned long long>(t.destination));
        return;
    }
    RunHeldFillsOver(lib, t.source, sourceBytes);
    RunHeldFillsOver(lib, t.destination, destinationBytes);
    const auto* in = reinterpret_cast<const uint8_t*>(t.source);
    auto* out = reinterpret_cast<uint8_t*>(t.destination);
    const TransferRowFunction copyRow = RowFunction(inBytes, outBytes);
    const uint64_t outRowBytes = uint64_t(t.destinationWidth) * outBytes;
    if (inBytes != 4 || !kByteShuffles) {
        for (uint32_t y = 0; y < t.destinationHeight; ++y) {
            const uint32_t row = t.flipY ? t.sourceHeight - 1 - y : y;
            copyRow(in + uint64_t(row / kTileSide) * stripBytes, row, t.destinationWidth, out + y * outRowBytes);
        }
        return;
    }
    // RGBA8 in: a strip at a time, its whole tiles each read once, the
    // columns of a last part tile row by row. Memory rows [firstRow, endRow)
    // are read; row r goes to destination row r - firstRow, or its mirror
    // when flipped.
    const uint32_t firstRow = t.flipY ? t.sourceHeight - t.destinationHeight : 0;
    const uint32_t endRow = firstRow + t.destinationHeight;
    const uint32_t wholeTiles = t.destinationWidth / kTileSide, partColumns = t.destinationWidth % kTileSide;
    const auto tilesToRows = outBytes == 4 ? RgbaTilesToRows<4> : RgbaTilesToRows<3>;
    for (uint32_t strip = firstRow / kTileSide; strip * kTileSide < endRow; ++strip) {
        const uint8_t* from = in + uint64_t(strip) * stripBytes;
        uint8_t* rows[kTileSide];
        for (uint32_t r = 0; r < kTileSide; ++r) {
            const uint32_t row = strip * kTileSide + r;
            rows[r] = row < firstRow || row >= endRow
                          ? nullptr
                          : out + (t.flipY ? endRow - 1 - row : row - firstRow) * outRowBytes;
        }
        tilesToRows(from, wholeTiles, rows);
        if (partColumns == 0)
            continue;
        for (uint32_t r = 0; r < kTileSide; ++r)
            if (rows[r] != nullptr)
                copyRow(from + wholeTiles * kTilePixels * inBytes, strip * kTileSide + r, partColumns,
                        rows[r] + wholeTiles * kTileSide * outBytes);
    }
}

// Copies total bytes: runs of sourceUnit bytes each followed by sourceGap
// skipped bytes, into runs of destinationUnit bytes each followed by
// destinationGap; a unit of 0 is one run of total bytes.
void ExecuteCopy(Library& lib, const CopyArgs& c, uint32_t list)
{
    RunHeldFills(lib);
    const uint32_t inUnit = c.sourceUnit == 0 ? c.total : c.sourceUnit;
    const uint32_t outUnit = c.destinationUnit == 0 ? c.total : c.destinationUnit;
    const uint32_t inGap = c.sourceUnit == 0 ? 0 : c.sourceGap;
    const uint32_t outGap = c.destinationUnit == 0 ? 0 : c.destinationGap;
    const uint64_t inRuns = (uint64_t(c.total) + inUnit - 1) / inUnit;
    const uint64_t outRuns = (uint64_t(c.total) + outUnit - 1) / outUnit;
    const uint64_t inSpan = (inRuns - 1) * (uint64_t(inUnit) + inGap) + (c.total - (inRuns - 1) * inUnit);
    const uint64_t outSpan = (outRuns - 1) * (uint64_t(outUnit) + outGap) + (c.total - (outRuns - 1) * outUnit);
    if (!IsGpuMemory(c.source, inSpan) || !IsGpuMemory(c.destination, outSpan)) {
        Report(lib, "address", list, 0, 0, "block copy of %u bytes from 0x%llx to 0x%llx reaches outside GPU memory",
               c.total, static_cast<unsigned long long>(c.source), static_cast<unsigned long long>(c.destination));
        return;
    }
    const auto* in = reinterpret_cast<const uint8_t*>(c.source);
    auto* out = reinterpret_cast<uint8_t*>(c.destination);
    uint32_t inLeft = inUnit, outLeft = outUnit;
    for (uint32_t done = 0; done < c.total;) {
        const uint32_t step = std::min({inLeft, outLeft, c.total - done});
        std::memmove(out, in, step);
        in += step;
        out += step;
        done += step;
        inLeft -= step;
        outLeft -= step;
        if (inLeft == 0) {
            in += inGap;
            inLeft = inUnit;
        }
        if (outLeft == 0) {
            out += outGap;
            outLeft = outUnit;
        }
    }
}

} // namespace gpu::detail
