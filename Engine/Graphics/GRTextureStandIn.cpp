/*
 * Reads a texture's headers and pixels and tracks who owns the pixels. PreLoad must come before
 * Load, because Load derives needsRefresh from the high-quality header that PreLoad filled. Load
 * and SetTextureData both call Unload first, so owned pixels are freed before the pointer is
 * replaced.
 */
#include "Engine/Graphics/GRTextureStandIn.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZDeviceData.h"

bool CMTextureHeader3DS::Read(BUStream& stream)
{
    uint8_t bytes[kFileSize];
    if (stream.Read(bytes, kFileSize) != kFileSize || stream.Fail())
        return false;
    // Low byte first: bytes 0x00 and 0x01 give a width of 256.
    muiWidth = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    muiHeight = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    mucLevelCount = bytes[4];
    mucPixelFormat = bytes[5];
    for (unsigned int i = 0; i < sizeof mucReserved; ++i)
        mucReserved[i] = bytes[6 + i];
    return true;
}

GRTexture::~GRTexture()
{
    Unload();
}

void GRTexture::SetTextureHeader(const CMTextureHeader3DS& header, unsigned int dataSize)
{
    mHeader = header;
    muiDataSize = dataSize;
}

void GRTexture::SetTextureData(void* data)
{
    Unload();
    mpData = data;
    muiPhysicalAddress = data != nullptr ? RZDeviceData::PhysicalAddress(data) : 0;
}

bool GRTexture::PreLoad(LDChunk& chunk, BUStream& stream)
{
    const unsigned int headers = chunk.GetVersion() == kSingleHeaderVersion ? 1 : 2;
    mHeader = {};
    mHighQuality = {};
    if (chunk.GetSize() < headers * CMTextureHeader3DS::kFileSize || !mHeader.Read(stream))
        return false;
    if (headers == 1) {
        // Both halves at 0xFFFF make FirstWord equal kNoHighQualityStage, so HasHighQualityStage
        // answers false for a texture with a single header.
        mHighQuality.muiWidth = 0xFFFF;
        mHighQuality.muiHeight = 0xFFFF;
    } else if (!mHighQuality.Read(stream)) {
        return false;
    }
    return mHeader.muiWidth != 0 && mHeader.muiHeight != 0 && mHeader.mucLevelCount != 0;
}

bool GRTexture::Load(const LDChunk& pixels, BUStream& stream, unsigned int offset, bool& needsRefresh)
{
    // Pixels loaded earlier stay in place here, and needsRefresh keeps the caller's value.
    if (pixels.GetSize() == 0)
        return true;
    Unload();
    void* data = RZDeviceData::Read(stream, pixels.GetSize(), kPixelAlign);
    if (data == nullptr)
        return false;
    mpData = data;
    mbOwnsData = true;
    muiPhysicalAddress = RZDeviceData::PhysicalAddress(data);
    muiDataSize = pixels.GetSize();
    muiDataPos = static_cast<unsigned int>(pixels.GetCursor() - offset);
    needsRefresh = HasHighQualityStage();
    return true;
}

void GRTexture::Unload()
{
    // Pixels given by SetTextureData are only forgotten, as their owner frees them. Clearing the
    // flag and pointer makes a second call harmless.
    if (mbOwnsData)
        RZDeviceData::Free(mpData);
    mbOwnsData = false;
    mpData = nullptr;
    muiPhysicalAddress = 0;
}
