// A named sub-model of a geometry (a breakable piece that is a geometry of
// its own), as game code is given it: a tagged record of four vectors and
// the sub-model's geometry name. 80 bytes on file.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class BUStream;

class SubModelInfo {
public:
    static constexpr uint32_t kTag = 4;
    static constexpr uint32_t kSize = 72;
    static constexpr unsigned int kFileSize = 80;
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    SubModelInfo() = default;

    // The four vectors and the four words; tag and size stay.
    bool Read(BUStream& stream);

    uint32_t muiTag = kTag;
    uint32_t muiSize = kSize;
    BUVector3 maVectors[4] = {};
    uint32_t muiGeometryCRC = 0;
    uint32_t mauiWords[2] = {kUnset, kUnset};
    uint32_t muiWord = 0;
};
