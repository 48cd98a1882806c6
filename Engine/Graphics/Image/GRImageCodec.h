// A picture codec of one format: its encode bound and decode size, its
// input and output (an image buffer, a texture or a file name), and the
// encode and decode runs the codec thread makes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Image/GRImageData.h"

class GRTexture;

class GRImageCodec {
public:
    GRImageCodec() = default;
    virtual ~GRImageCodec() = default;
    GRImageCodec(const GRImageCodec&) = delete;
    GRImageCodec& operator=(const GRImageCodec&) = delete;

    virtual unsigned GetEncodeMaxSize(unsigned width, unsigned height) const = 0;
    virtual unsigned GetDecodeSize(const GRImageData& data) const = 0;
    // The size of an encoded picture; false when it cannot tell.
    virtual bool GetEncodedImageSize(void* data, unsigned size, unsigned short& width, unsigned short& height) = 0;
    virtual void SetInputData(GRImageData* data) = 0;
    virtual void SetInputData(GRTexture* texture) = 0;
    virtual void SetInputData(char* fileName) = 0;
    virtual void SetOutputData(GRImageData* data) = 0;
    virtual void SetOutputData(GRTexture* texture) = 0;
    virtual void SetOutputData(char* fileName) = 0;
    // Result codes of GRImageResult_e.
    virtual uint8_t Decode() = 0;
    virtual uint8_t Encode(unsigned& size, GameObjHandle notify) = 0;
    virtual void SetEncoderQuality(EncoderQuality_e quality) = 0;
};
