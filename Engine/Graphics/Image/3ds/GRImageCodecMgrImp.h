// The platform part of the image codec manager: JPEG is the only format,
// over the picture database, which also answers the file checks.
#pragma once

#include "Engine/Graphics/Image/3ds/GRImageCodecImp.h"
#include "Engine/Graphics/Image/GRImageCodecMgrBC.h"

class GRImageCodecMgrImp : public GRImageCodecMgrBC {
public:
    // Initialises the codec (JPEG needs nothing) and starts the thread.
    void Init();

    bool IsEncodingSupported(GRImageFormat_e format) override { return format == GR_IMAGE_FORMAT_JPEG; }
    bool IsDecodingSupported(GRImageFormat_e format) override { return format == GR_IMAGE_FORMAT_JPEG; }
    // Whether the album holds the picture and this title saved it.
    bool DynamicTextureFileExists(char* fileName) override;
    uint8_t DynamicTextureDeleteFile(char* fileName) override;
    GRImageCodec* GetCodec(GRImageFormat_e format) override;

private:
    GRImageCodecImp mJpegCodec;
};
