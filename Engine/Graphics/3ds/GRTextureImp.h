// The GPU side of a texture: its header, its pixels in device memory (used
// as stored: already tiled and in the GPU's format) and their physical
// address. Textures of packages read their headers with the resource chunk
// (PreLoad) and their pixels as discardable data (Load); textures made at
// run time (screen copies, movie frames) are given a header and pixels they
// do not own (SetTextureHeader, SetTextureData).
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"

class BUStream;
class LDChunk;

class GRTextureImp {
public:
    // First word of the second header until one is read, and of a texture
    // without a high-quality stage.
    static constexpr uint32_t kNoSecondHeader = 0xFFFFFFFFu;
    static constexpr uint32_t kNoDataOffset = 0xFFFFFFFFu;
    // The header chunk's version with the short first header.
    static constexpr unsigned short kVersion1 = 1;
    static constexpr unsigned int kPixelAlign = 128;

    GRTextureImp();
    ~GRTextureImp();
    GRTextureImp(const GRTextureImp&) = delete;
    GRTextureImp& operator=(const GRTextureImp&) = delete;

    // Reads the header chunk; true when the main header describes pixels the
    // GPU can sample.
    bool PreLoad(LDChunk& chunk, BUStream& stream);
    bool PreLoad_v1(LDChunk& chunk, BUStream& stream);
    // Reads the payload of the data sub-chunk as the pixels; an empty one
    // changes nothing. Its offset is kept relative to base. False when the
    // pixels are not usable: too few for the header (the texture then has
    // none), no device memory (the previous pixels stay), or a short read
    // (the texture keeps what was read).
    bool Load(const LDChunk& dataChunk, BUStream& stream, unsigned int base, bool& pending);
    bool LoadTexture(BUStream& stream, unsigned int base, bool& pending);
    // The high-quality stage is not loaded on this platform.
    void LoadHighQualityTexture(BUStream&, unsigned int) {}
    // Frees pixels read by Load; the physical address stays.
    void Unload();

    void SetTextureHeader(const CMTextureHeader3DS& header, unsigned int size);
    // Pixels owned by the caller; null detaches them.
    void SetTextureData(void* data);

    bool HasHighQualityStage() const { return mSecondHeader.FirstWord() != kNoSecondHeader; }
    const CMTextureHeader3DS& GetHeader() const { return mHeader; }
    const CMTextureHeader3DS& GetSecondHeader() const { return mSecondHeader; }
    unsigned int GetDataSize() const { return muiDataSize; }
    uint32_t GetDataOffset() const { return muiDataOffset; }
    void* GetTextureData() const { return mpData; }
    // 0 without pixels.
    uint32_t GetPhysicalAddress() const { return mpData != nullptr ? muiPhysicalAddress : 0; }
    bool IsRGBA8888() const { return mucIsRGBA8888 != 0; }

private:
    void FreeOwnedData();

    uint8_t mucIsRGBA8888 = 0;
    bool mbOwnsData = false;
    void* mpData = nullptr;
    uint32_t muiPhysicalAddress = 0;
    unsigned int muiDataSize = 0;
    CMTextureHeader3DS mHeader;
    uint32_t muiDataOffset = kNoDataOffset;
    CMTextureHeader3DS mSecondHeader;
};
