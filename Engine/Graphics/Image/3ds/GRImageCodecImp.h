// The JPEG codec over the system's picture database: pictures are encoded
// into the picture album (message 163 names the new picture) and decoded
// from it, or from JPEG data in memory, into a texture or an image buffer.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Image/GRImageCodec.h"
#include "Engine/Graphics/Image/GRImageCodecOperation.h"

class GRImageCodecImp : public GRImageCodec {
public:
    // Input and output forms of the mode word (output ones shifted by 3).
    static constexpr uint32_t kFormImageData = 1;
    static constexpr uint32_t kFormTexture = 2;
    static constexpr uint32_t kFormFileName = 4;
    static constexpr uint32_t kFormMask = 7;
    static constexpr uint32_t kOutputShift = 3;
    // The JPEG bound: four bytes a pixel and room for the headers.
    static constexpr unsigned kEncodeHeaderBytes = 188;
    static constexpr unsigned kEncodeBytesPerPixel = 4;

    unsigned GetEncodeMaxSize(unsigned width, unsigned height) const override;
    // Four bytes for each pixel the record describes.
    unsigned GetDecodeSize(const GRImageData& data) const override;
    // The picture database cannot tell: width and height 0.
    bool GetEncodedImageSize(void* data, unsigned size, unsigned short& width, unsigned short& height) override;
    void SetInputData(GRImageData* data) override;
    void SetInputData(GRTexture* texture) override;
    void SetInputData(char* fileName) override;
    void SetOutputData(GRImageData* data) override;
    void SetOutputData(GRTexture* texture) override;
    void SetOutputData(char* fileName) override;
    uint8_t Decode() override;
    uint8_t Encode(unsigned& size, GameObjHandle notify) override;
    void SetEncoderQuality(EncoderQuality_e quality) override { mucQuality = quality; }

    EncoderQuality_e GetEncoderQuality() const { return EncoderQuality_e(mucQuality); }
    uint32_t GetMode() const { return muiMode; }
    // The unique id of this title, which the album records with its pictures.
    static uint32_t TitleUniqueId();

private:
    uint32_t InputForm() const { return muiMode & kFormMask; }
    uint32_t OutputForm() const { return (muiMode >> kOutputShift) & kFormMask; }

    uint8_t mucQuality = ENCODER_QUALITY_HIGH;
    GRImageCodecArg mInput{};
    GRImageCodecArg mOutput{};
    uint32_t muiMode = 0;
};
