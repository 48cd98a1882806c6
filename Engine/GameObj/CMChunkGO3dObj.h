// The type record of a 3D object in a game-object chunk: 236 bytes after
// the common record, read field by field. Offsets are from the start of the
// common record.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOUpdateFrequencyParams.h"

struct CMChunkGO3dObj {
    static constexpr uint32_t kSize = 236;
    static constexpr uint32_t kRecordStart = 84;
    // Load flags.
    static constexpr uint16_t kLoadDome = 0x1;
    static constexpr uint16_t kLoadLightGrid = 0x4;
    static constexpr uint16_t kLoadAccurateSphere = 0x100;
    static constexpr uint16_t kLoadRenderFirst = 0x200;
    static constexpr uint16_t kLoadFlag800000 = 0x400;
    static constexpr uint16_t kLoadFlag1000 = 0x800;
    static constexpr uint16_t kLoadLodOverrides = 0x1000;
    static constexpr unsigned kShadowValues = 9;

    // Reads the record from the 236 bytes that follow the common record.
    void Parse(const uint8_t* p);

    uint32_t hierarchyCrc = 0;
    uint32_t geometryCrc = 0;
    uint32_t lightEffectMask = 0;
    float clipDistance = 0.0f;
    float fadeDistance = 0.0f;
    uint16_t loadFlags = 0;
    uint8_t domeLayer = 0;
    uint32_t shadowFlags = 0;
    uint32_t shadowParam = 0;
    uint32_t shadowBoneCrc = 0;
    float shadowValue = 0.0f;
    uint8_t shadowLod = 0;
    uint8_t shadowParamByte = 0;
    uint32_t shadowParams[4] = {};
    uint32_t shadowTextureCrc = 0;
    float shadowValues[kShadowValues] = {};
    uint8_t halo[4] = {};
    UpdateFrequencyParams updateFrequency;
    uint32_t animTreeCrc = 0;
    float advancedDistances[2] = {};
    float lodOverrides[4] = {};
};
