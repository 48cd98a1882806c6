/*
 * Fills a texture's header and pixels from a package stream, or takes both from a caller, and
 * keeps the physical address the GPU samples. PreLoad must come before Load, because the header
 * decides how many bytes of pixels are enough. Load checks the chunk and LoadTexture swaps the new
 * pixels in. The ownership flag separates pixels allocated here from borrowed ones, and only the
 * former are freed.
 */
#include "Engine/Graphics/3ds/GRTextureImp.h"

#include <cstdio>
#include <cstring>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZDeviceData.h"
#include "Engine/Resources/RZResourceDiscardable.h"

namespace {

constexpr uint8_t kVersion1Byte7 = 1;

} // namespace

GRTextureImp::GRTextureImp()
{
    // The first word -1: no second header.
    mSecondHeader.muiWidth = mSecondHeader.muiHeight = 0xFFFF;
}

GRTextureImp::~GRTextureImp()
{
    FreeOwnedData();
}

bool GRTextureImp::PreLoad(LDChunk& chunk, BUStream& stream)
{
    mHeader = {};
    bool read;
    if (chunk.GetVersion() == kVersion1) {
        read = PreLoad_v1(chunk, stream);
    } else {
        // The two headers lie back to back in the stream, so the main one has to be read first.
        read = chunk.GetSize() >= 2 * CMTextureHeader3DS::kFileSize && mHeader.Read(stream) &&
               mSecondHeader.Read(stream);
    }
    mucIsRGBA8888 = mHeader.mucPixelFormat == CM_TEXFMT_RGBA8888 ? 1 : 0;
    return read && mHeader.DataBytes() != 0;
}

bool GRTextureImp::PreLoad_v1(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() < CMTextureHeader3DS::kV1FileSize + CMTextureHeader3DS::kFileSize ||
        !mHeader.Read(stream, CMTextureHeader3DS::kV1FileSize))
        return false;
    // The short header is read with its own size, then byte 7 is set here whatever that read left
    // in it.
    mHeader.mucByte7 = kVersion1Byte7;
    return mSecondHeader.Read(stream);
}

bool GRTextureImp::Load(const LDChunk& dataChunk, BUStream& stream, unsigned int base, bool& pending)
{
    // An empty pixel chunk keeps the pixels an earlier load left (the
    // high-quality stage stays to come); without any it is refused, as a
    // texture marked loaded would have the GPU sample memory nobody wrote.
    if (dataChunk.GetSize() == 0)
        return mpData != nullptr;
    const uint32_t needed = mHeader.DataBytes();
    // A chunk larger than needed is accepted, and its whole size is then allocated and read.
    if (needed == 0 || dataChunk.GetSize() < needed) {
        std::fprintf(stderr, "GRTexture: %u bytes of pixels for a %ux%u texture of format %u and %u levels needing %u\n",
                     dataChunk.GetSize(), mHeader.muiWidth, mHeader.muiHeight, mHeader.mucPixelFormat,
                     mHeader.mucLevelCount, needed);
        FreeOwnedData();
        return false;
    }
    const unsigned int keptSize = muiDataSize;
    void* const kept = mpData;
    muiDataSize = dataChunk.GetSize();
    // LoadTexture adds base again: with base 1000 and the stream at 1256 the offset is 256, and no
    // seek is needed.
    muiDataOffset = static_cast<uint32_t>(stream.GetPos() - base);
    const bool loaded = LoadTexture(stream, base, pending);
    // Pixels kept for want of memory keep their size.
    if (kept != nullptr && mpData == kept)
        muiDataSize = keptSize;
    return loaded;
}

bool GRTextureImp::LoadTexture(BUStream& stream, unsigned int base, bool& pending)
{
    const unsigned long long position = static_cast<unsigned long long>(base) + muiDataOffset;
    if (stream.GetPos() != position)
        stream.SetPos(position, BUStream::kOriStart);
    void* data = RZResourceDiscardable::AllocData(muiDataSize, kPixelAlign, MEMHEAP_DEVICE);
    if (data == nullptr) {
        std::fprintf(stderr, "GRTexture: no device memory for %u bytes of pixels\n", muiDataSize);
        return false;
    }
    const unsigned int read = stream.Read(data, muiDataSize);
    // After a short read the tail is zeroed, so the GPU never samples uninitialised memory.
    if (read < muiDataSize)
        std::memset(static_cast<uint8_t*>(data) + read, 0, muiDataSize - read);
    const uint32_t address = GRGpuAddr(data);
    // Writes the CPU's cached pixels back to memory for the GPU, so it must follow the last write
    // to them.
    nngxUpdateBuffer(data, static_cast<GLsizei>(muiDataSize));
    // The old pixels go only once their replacement is complete, so both are briefly in memory
    // together.
    FreeOwnedData();
    mpData = data;
    mbOwnsData = true;
    muiPhysicalAddress = address;
    pending = false;
    return read == muiDataSize && !stream.Fail();
}

void GRTextureImp::Unload()
{
    FreeOwnedData();
}

void GRTextureImp::SetTextureHeader(const CMTextureHeader3DS& header, unsigned int size)
{
    mHeader = header;
    muiDataSize = size;
}

// Data must not be pixels this object owns, as those are freed first. Afterwards the ownership
// flag is clear, so the caller's pixels are never freed here.
void GRTextureImp::SetTextureData(void* data)
{
    FreeOwnedData();
    mpData = data;
    // Pixels of the caller's: outside device memory they have no address,
    // and the texture binds as none.
    muiPhysicalAddress = RZDeviceData::PhysicalAddress(data);
}

void GRTextureImp::FreeOwnedData()
{
    if (!mbOwnsData)
        return;
    RZResourceDiscardable::FreeData(mpData);
    mpData = nullptr;
    mbOwnsData = false;
}
