// The platform part of a material: the draw settings, up to three textures
// with their coordinate sets and addressing, and the combiner programs of
// its three render contexts, as read from its settings record.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/CMMaterialContext3DS.h"
#include "Engine/Graphics/CMMaterialEnums.h"
#include "Engine/Graphics/GRMaterialBC.h"
#include "Engine/Resources/RZResDiscardablePriority.h"

class GRMaterialImp : public GRMaterialBC {
public:
    static constexpr unsigned kSlots = 3;
    // Material flags.
    static constexpr uint32_t kFlagTwoSided = 0x1;
    static constexpr uint32_t kFlagListB = 0x2;
    static constexpr uint32_t kFlagUnlit = 0x20;
    static constexpr uint32_t kFlagNeverFogged = 0x80;
    static constexpr uint32_t kFlagPolygonOffset = 0x100;
    // Draws write alpha; game code switches it per environment material.
    static constexpr uint32_t kFlagAlphaWrite = 0x200;
    static constexpr uint32_t kFlagDepthWrite = 0x800;
    // Transparent draws of the material are preceded by a depth-only draw.
    static constexpr uint32_t kFlagPrePass = 0x4000;
    static constexpr uint32_t kFlagNoDepthTest = 0x8000;
    static constexpr uint32_t kFlagNormalMap = 0x10000000;
    // Second flags.
    static constexpr uint32_t kSecondFlagFade = 0x80000000u;
    // Slot flags bit 0: the slot takes the per-draw texture.
    static constexpr uint8_t kSlotPerDrawTexture = 0x1;
    static constexpr uint8_t kNoSlot = CMMaterialContext3DS::kNoSlot;
    static constexpr uint8_t kNoUVSet = 255;
    // Texture name ids of the settings record with a meaning of their own.
    static constexpr uint32_t kNoTexture = 0, kNoTextureToo = 0xFFFFFFFFu, kPerDrawTexture = 0xFFFFFFFEu;
    // Settings record sizes from version 6 on, and before.
    static constexpr unsigned kSettingsBytes = 444;
    static constexpr unsigned kSettingsBytesV5 = 440;
    static constexpr unsigned short kSecondFlagsVersion = 6;
    static constexpr unsigned kStoredBytes = 4;
    static constexpr unsigned kStoredWords = 2;

    // Reads the settings sub-chunk and takes a reference on each named texture.
    bool Load(BUStream& stream, LDChunk& chunk);

    // Asks for, or gives up, the pixels of the material's textures.
    void RequestSubResourcesLoad(RZResDiscardablePriority_e priority, bool immediate);
    void RequestSubResourcesUnload(bool immediate);
    // True when every texture the material has is loaded.
    bool IsAllResPreloaded() const;

    uint32_t GetFlags() const { return muiFlags; }
    void SetFlag(uint32_t flag, bool on) { muiFlags = on ? muiFlags | flag : muiFlags & ~flag; }
    uint32_t GetSecondFlags() const { return muiSecondFlags; }
    uint8_t GetAlphaRef() const { return mucAlphaRef; }
    CMStageBlends_e GetBlendMode() const { return CMStageBlends_e(mucBlendMode); }
    uint8_t GetNormalMapSlot() const { return mucNormalMapSlot; }
    uint8_t GetContext2ColorStage() const { return mucContext2ColorStage; }
    uint8_t GetUVSet(unsigned slot) const { return maucUVSet[slot]; }
    CMStageUVAdrresses_e GetUVAddressing(unsigned slot) const { return CMStageUVAdrresses_e(maucUVAddressing[slot]); }
    RZResource* GetTexture(unsigned slot) const { return mapTextures[slot]; }
    uint8_t GetSlotFlags(unsigned slot) const { return maucSlotFlags[slot]; }
    const CMMaterialContext3DS& GetContext(CM3DSMaterialContexts_e context) const { return maContexts[context]; }
    const uint8_t* GetStoredBytes() const { return maucStored; }
    uint32_t GetStoredWord(unsigned i) const { return mauiStored[i]; }

protected:
    GRMaterialImp() = default;
    ~GRMaterialImp() override;

private:
    void ReadSettings(const uint8_t* record);
    void ResolveTextures(const uint8_t* record);
    void ReleaseTextures();

    uint32_t muiFlags = 0;
    uint32_t muiSecondFlags = 0;
    uint8_t mucAlphaRef = 0;
    uint8_t mucBlendMode = CM_BLEND_OPAQUE;
    uint8_t mucNormalMapSlot = kNoSlot;
    uint8_t mucContext2ColorStage = 0;
    uint8_t maucUVSet[kSlots] = {kNoUVSet, kNoUVSet, kNoUVSet};
    uint8_t maucUVAddressing[kSlots] = {};
    uint8_t maucStored[kStoredBytes] = {};
    uint32_t mauiStored[kStoredWords] = {};
    RZResource* mapTextures[kSlots] = {};
    uint8_t maucSlotFlags[kSlots] = {};
    CMMaterialContext3DS maContexts[CM_MATERIAL_CONTEXT_COUNT];
};
