// A material's bloom context: while a camera renders with bloom its
// objects are drawn at half intensity (the bloom pass doubles the frame
// again), so the bloom context is the normal one with one more stage that
// halves the colour and passes the alpha on.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/CMMaterialContext3DS.h"
#include "support/writer/ChunkWriter.h"

namespace samplebloom {

inline romwriter::Bytes BloomContext(const romwriter::Bytes& normal)
{
    constexpr uint32_t kStageCountAt = 5, kCombinersAt = 12;
    constexpr uint32_t kHalf = 0x808080FFu;
    constexpr uint16_t kPreviousTimesConstant = 0x0EF; // inputs: previous, constant
    constexpr uint16_t kPreviousAlpha = 0xFFF;
    constexpr uint8_t kModulateColourReplaceAlpha = 0x01;
    romwriter::Bytes bloom = normal;
    const uint32_t stages = bloom[kStageCountAt];
    if (stages >= CMMaterialContext3DS::kMaxStages)
        return bloom;
    romwriter::Bytes stage;
    romwriter::PutU32(stage, kHalf);
    romwriter::PutU16(stage, kPreviousTimesConstant);
    romwriter::PutU16(stage, kPreviousAlpha);
    romwriter::PutU16(stage, 0);
    romwriter::PutU16(stage, 0);
    stage.push_back(kModulateColourReplaceAlpha);
    std::copy(stage.begin(), stage.end(), bloom.begin() + kCombinersAt + stages * CMMaterialCombiner3DS::kFileSize);
    bloom[kStageCountAt] = uint8_t(stages + 1);
    return bloom;
}

} // namespace samplebloom
