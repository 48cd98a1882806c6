// Fragment lighting: loads an object's lights into the GPU's eight light
// slots and keeps them there while they stay valid, and builds the lookup
// tables for distance attenuation (once per run) and spot cones (per slot,
// when the cone changes). Tables go to the GPU as command blocks in the
// frame's scratch buffer.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/Device/GRCmdCache.h"

struct GRLight;
struct GRLightSelection;
class GOLight;

struct GRRenderLightingParams {
    // Null for an unlit draw.
    const GRLightSelection* mpSelection = nullptr;
};

class GRRenderLighting {
public:
    static constexpr uint32_t kTableEntries = 256;
    // Lookup tables: spot table of slot i, distance table of slot i.
    static constexpr uint32_t kSpotTable0 = 8;
    static constexpr uint32_t kDistTable0 = 16;
    // Bytes of one table's upload and of the block closing.
    static constexpr uint32_t kTableBytes = 1040;
    static constexpr uint32_t kBlockCloseBytes = 32;
    static constexpr uint32_t kDistBlockBytes = kGRLights * kTableBytes + kBlockCloseBytes;
    static constexpr uint32_t kSpotBlockBytes = kTableBytes + kBlockCloseBytes;
    // A slot whose spot table is unknown.
    static constexpr uint32_t kNoSpotKey = 0xFFFFFFFFu;
    // GOLight flags the pass reads.
    static constexpr uint32_t kLightNoDirection = 0x10;
    static constexpr uint32_t kLightSpot = 0x20;
    static constexpr uint32_t kLightDirectional = 0x40;
    // smpuiUploadedLightFlags bit 0.
    static constexpr uint8_t kSlotSpot = 0x1;

    void Begin(const GRRenderLightingParams* params) const;
    void End() const;
    void UploadLight(const GRLight* light, unsigned slot, float scale) const;
    // No lights: slot 0 black, the permutation all slot 0, slot 0 forgotten.
    void DisableDynLighting() const;
    void UploadDistAttnTable() const;
    void UploadSpotAttnTable(const GOLight* light, unsigned slot) const;

    // Forgets the eight cached lights (each camera, once a frame).
    static void ForgetUploadedLights();
    // A new GPU: nothing of ours is in it.
    static void StaticInit();

    // A lookup-table entry: value x 4096 (at most 4095) in bits 0-11, the
    // difference to the next entry x 2048 in sign-magnitude in bits 12-23.
    static uint32_t LutEntry(float value, float difference);

    static const GRLight* smppUploadedLights[kGRLights];
    static uint8_t smpuiUploadedLightFlags[kGRLights];
    static uint8_t smLightScale;
    static bool smbDistAttnTableUploaded;
    // End index in the low byte, start index in the next; kNoSpotKey when unknown.
    static uint32_t smpuiSpotAttnTableKey[kGRLights];
};
