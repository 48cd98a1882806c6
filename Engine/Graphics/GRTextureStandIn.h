// Stand-in: the renderer's texture as movies use it (a header, a data size
// and a pixel pointer), until the renderer lands.
#pragma once

#include <cstdint>

// Texture header as stored in the data: width, height, level count, pixel
// format and reserved bytes.
struct CMTextureHeader3DS {
    uint16_t muiWidth = 0;
    uint16_t muiHeight = 0;
    uint8_t mucLevelCount = 0;
    uint8_t mucPixelFormat = 0;
    uint8_t mucReserved[6] = {};
};

class GRTexture {
public:
    GRTexture() = default;
    GRTexture(const GRTexture&) = delete;
    GRTexture& operator=(const GRTexture&) = delete;

    void SetTextureHeader(const CMTextureHeader3DS& header, unsigned int dataSize);
    // The pixels are not owned: null detaches them.
    void SetTextureData(void* data);

    const CMTextureHeader3DS& GetHeader() const { return mHeader; }
    unsigned int GetDataSize() const { return muiDataSize; }
    void* GetTextureData() const { return mpData; }

private:
    CMTextureHeader3DS mHeader;
    unsigned int muiDataSize = 0;
    void* mpData = nullptr;
};
