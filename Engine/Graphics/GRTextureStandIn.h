// Stand-in: the renderer's texture object until the renderer lands. It keeps
// what the texture resource and movies need of it: the two headers of a
// texture (the first image and the optional high-quality stage), a data size
// and a pixel pointer with its device address. Pixels read from a package go
// to device memory and are owned; pixels set by a movie are not.
#pragma once

#include <cstdint>

class BUStream;
class LDChunk;

// Texture header as stored in the data: width, height, level count, pixel
// format and reserved bytes.
struct CMTextureHeader3DS {
    static constexpr unsigned int kFileSize = 12;

    uint16_t muiWidth = 0;
    uint16_t muiHeight = 0;
    uint8_t mucLevelCount = 0;
    uint8_t mucPixelFormat = 0;
    uint8_t mucReserved[6] = {};

    // Reads the 12 bytes; false on a short read.
    bool Read(BUStream& stream);
    // The first word: width and height together.
    uint32_t FirstWord() const { return muiWidth | static_cast<uint32_t>(muiHeight) << 16; }
};

class GRTexture {
public:
    // First word of the second header of a texture without a high-quality stage.
    static constexpr uint32_t kNoHighQualityStage = 0xFFFFFFFFu;
    // The header chunk's version with one header only.
    static constexpr unsigned short kSingleHeaderVersion = 1;
    static constexpr unsigned int kPixelAlign = 128;

    GRTexture() = default;
    ~GRTexture();
    GRTexture(const GRTexture&) = delete;
    GRTexture& operator=(const GRTexture&) = delete;

    void SetTextureHeader(const CMTextureHeader3DS& header, unsigned int dataSize);
    // The pixels are not owned: null detaches them.
    void SetTextureData(void* data);

    // Reads the header chunk (the texture's class data). True when the
    // texture is usable: a first image with a width, a height and a level.
    bool PreLoad(LDChunk& chunk, BUStream& stream);
    // Reads the pixels of the sub-chunk into device memory; its position is
    // kept relative to offset. An empty sub-chunk does nothing. needsRefresh
    // comes back true when a high-quality stage is still to be loaded. False
    // when the pixels could not be read whole.
    bool Load(const LDChunk& pixels, BUStream& stream, unsigned int offset, bool& needsRefresh);
    // The high-quality stage is not loaded on this platform.
    void LoadHighQualityTexture(BUStream&, unsigned int) {}
    // Frees pixels read by Load.
    void Unload();

    bool HasHighQualityStage() const { return mHighQuality.FirstWord() != kNoHighQualityStage; }
    const CMTextureHeader3DS& GetHeader() const { return mHeader; }
    const CMTextureHeader3DS& GetHighQualityHeader() const { return mHighQuality; }
    unsigned int GetDataSize() const { return muiDataSize; }
    // Position of the pixels relative to the offset given to Load.
    unsigned int GetDataPos() const { return muiDataPos; }
    void* GetTextureData() const { return mpData; }
    // Device address of the pixels, 0 without pixels.
    uint32_t GetPhysicalAddress() const { return muiPhysicalAddress; }

private:
    CMTextureHeader3DS mHeader;
    CMTextureHeader3DS mHighQuality;
    unsigned int muiDataSize = 0;
    unsigned int muiDataPos = 0;
    void* mpData = nullptr;
    uint32_t muiPhysicalAddress = 0;
    bool mbOwnsData = false;
};
