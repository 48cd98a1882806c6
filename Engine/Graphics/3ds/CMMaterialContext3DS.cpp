/*
 * Unpacks a stored material context into fields and limits the values that serve as counts or
 * slots. The caller must supply all 112 bytes, since nothing here checks a length. Read goes on
 * after a bad value and reports it only in its result, so the context is filled either way.
 */
#include "Engine/Graphics/3ds/CMMaterialContext3DS.h"

#include "Engine/Graphics/3ds/CMRecordBytes.h"

namespace {

// Offsets in the stored context.
constexpr unsigned kTextureCountAt = 0, kUnitSlotsAt = 1, kBufferUpdateAt = 4, kStageCountAt = 5,
                   kPerDrawStageAt = 7, kBufferColorAt = 8, kCombinersAt = 12, kColorAnimMapAt = 108,
                   kIntensityAt = 110, kLightingScaleAt = 111;

} // namespace

void CMMaterialCombiner3DS::Read(const uint8_t* bytes)
{
    muiConstant = CMRecordU32(bytes);
    musColorSources = CMRecordU16(bytes + 4);
    musAlphaSources = CMRecordU16(bytes + 6);
    musColorOperands = CMRecordU16(bytes + 8);
    musAlphaOperands = CMRecordU16(bytes + 10);
    mucModes = bytes[12];
    mucScales = bytes[13];
}

bool CMMaterialContext3DS::Read(const uint8_t* bytes)
{
    bool sound = true;
    mucTextureCount = bytes[kTextureCountAt];
    if (mucTextureCount > kMaxTextures) {
        mucTextureCount = kMaxTextures;
        sound = false;
    }
    for (unsigned unit = 0; unit < kMaxTextures; ++unit) {
        maucUnitSlots[unit] = bytes[kUnitSlotsAt + unit];
        // Slots 0 to 2 and kNoSlot pass; a stored 3, for example, becomes kNoSlot and makes the
        // result false.
        if (maucUnitSlots[unit] >= kMaxTextures && maucUnitSlots[unit] != kNoSlot) {
            maucUnitSlots[unit] = kNoSlot;
            sound = false;
        }
    }
    mucBufferUpdate = bytes[kBufferUpdateAt];
    mucStageCount = bytes[kStageCountAt];
    if (mucStageCount > kMaxStages) {
        mucStageCount = kMaxStages;
        sound = false;
    }
    mucPerDrawTextureStage = bytes[kPerDrawStageAt];
    muiBufferColor = CMRecordU32(bytes + kBufferColorAt);
    // All six stages are read whatever the stage count. Stage 5 starts at 12 + 5 * 16 = 92 and
    // ends at 108, where the colour map begins.
    for (unsigned stage = 0; stage < kMaxStages; ++stage)
        maCombiners[stage].Read(bytes + kCombinersAt + stage * CMMaterialCombiner3DS::kFileSize);
    musColorAnimStageMap = CMRecordU16(bytes + kColorAnimMapAt);
    mucIntensity = bytes[kIntensityAt];
    mucLightingScaleStage = bytes[kLightingScaleAt];
    return sound;
}
