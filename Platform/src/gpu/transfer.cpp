// Memory fills, tiled-to-linear transfers and block copies, carried out
// byte for byte when their request runs.
#include <algorithm>
#include <cstring>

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

void FillRange(uintptr_t start, uint32_t size, uint32_t value, uint32_t widthBits)
{
    const uint32_t bytes = widthBits / kBitsPerByte;
    auto* out = reinterpret_cast<uint8_t*>(start);
    for (uint32_t i = 0; i < size; ++i)
        out[i] = uint8_t(value >> (kBitsPerByte * (i % bytes)));
}

} // namespace

void ExecuteFill(Library& lib, const FillArgs& args, uint32_t list)
{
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
    const auto* in = reinterpret_cast<const uint8_t*>(t.source);
    auto* out = reinterpret_cast<uint8_t*>(t.destination);
    for (uint32_t y = 0; y < t.destinationHeight; ++y) {
        const uint32_t row = t.flipY ? t.sourceHeight - 1 - y : y;
        for (uint32_t x = 0; x < t.destinationWidth; ++x) {
            const uint8_t* pixel = in + TiledOffset(x, row, stripBytes, inBytes);
            uint8_t* to = out + (uint64_t(y) * t.destinationWidth + x) * outBytes;
            std::memcpy(to, pixel, std::min(inBytes, outBytes));
            if (outBytes > inBytes)
                to[outBytes - 1] = 0xFF; // opaque alpha
        }
    }
}

// Copies total bytes: runs of sourceUnit bytes each followed by sourceGap
// skipped bytes, into runs of destinationUnit bytes each followed by
// destinationGap; a unit of 0 is one run of total bytes.
void ExecuteCopy(Library& lib, const CopyArgs& c, uint32_t list)
{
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
