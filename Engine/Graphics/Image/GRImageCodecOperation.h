// One operation queued for the image codec thread, copied by value into
// its queue. Its input and output are an image buffer, a texture or a file
// name, by kind.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Image/GRImageData.h"

class GRDynamicTexture;
class GRTexture;

enum GRImageCodecOperationKind_e : uint8_t {
    GR_IMAGE_OP_ENCODE_DATA_TO_DATA = 0,
    GR_IMAGE_OP_DECODE_DATA_TO_DATA = 1,
    GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA = 2,
    GR_IMAGE_OP_DECODE_DATA_TO_TEXTURE = 3,
    GR_IMAGE_OP_ENCODE_TEXTURE_TO_FILE = 4,
    GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE = 5,
    GR_IMAGE_OP_FILE_EXISTS = 6,
    GR_IMAGE_OP_DELETE_FILE = 7,
};

union GRImageCodecArg {
    GRImageData mData;
    GRTexture* mpTexture;
    char mszName[kGRImageNameBytes];
};

struct GRImageCodecOperation {
    uint8_t mucKind = 0;
    GRImageFormat_e meFormat = GR_IMAGE_FORMAT_RAW;
    GRImageCodecArg mInput{};
    GRImageCodecArg mOutput{};
    GameObjHandle mhNotify = kNoGameObjHandle;
    // The dynamic texture the operation reads or writes, held against
    // deletion until the operation has run; null for none.
    GRDynamicTexture* mpHeld = nullptr;

    // Copies a name into a field, cut to the field's size and terminated.
    static void CopyName(char (&field)[kGRImageNameBytes], const char* name);
};
