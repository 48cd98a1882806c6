/*
 * Loads an object's selected lights into the fragment-light slots before a draw and switches
 * lighting off after it. Begin keeps slots that already hold a wanted light, uploads the others
 * into free slots, and then writes a permutation naming the occupied ones. An upload sets colour,
 * direction, position and attenuation, and brings in a spot table when the light has a cone.
 * Tables are written as command blocks in the frame's scratch memory. Static members remember what
 * the slots and tables hold, so they must be reset when that stops being true.
 */
#include "Engine/Graphics/3ds/GRRenderLighting.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/3ds/Device/GRCmdWriter.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Memory/MMBuffer.h"
#include "gpu/regs.h"
#include "nngx.h"

using namespace GRRenderState;

const GRLight* GRRenderLighting::smppUploadedLights[kGRLights] = {};
uint8_t GRRenderLighting::smpuiUploadedLightFlags[kGRLights] = {};
uint8_t GRRenderLighting::smLightScale = 0;
bool GRRenderLighting::smbDistAttnTableUploaded = false;
uint32_t GRRenderLighting::smpuiSpotAttnTableKey[kGRLights] = {kNoSpotKey, kNoSpotKey, kNoSpotKey, kNoSpotKey,
                                                               kNoSpotKey, kNoSpotKey, kNoSpotKey, kNoSpotKey};

namespace {

constexpr float kLutValueScale = 4096.0f;
constexpr uint32_t kLutValueMax = 4095;
constexpr float kLutDifferenceScale = 2048.0f;
constexpr uint32_t kLutDifferenceMax = 2047;
constexpr uint32_t kLutDifferenceSign = 0x800;
constexpr uint32_t kLutDifferenceShift = 12;
constexpr uint32_t kLutTableShift = 8;
constexpr uint32_t kAbgrGreenShift = 8, kAbgrBlueShift = 16;
constexpr uint32_t kPermutationBits = 4;
constexpr uint8_t kConfigurationDefault = 0;
// Distance attenuation falls by 1/256 per entry, from 1 down to 1/256.
constexpr float kDistStep = 1.0f / 256.0f;

// A float turned into 0..max: NaN and negatives give 0.
float Saturate(float value, float max)
{
    return value > 0.0f ? std::min(value, max) : 0.0f;
}

// Packs red in the low byte, then green and blue. Each channel is clamped by itself after scaling:
// 0.5 at intensity 1 and factor 1 gives 127, and 3.0 gives 255.
uint32_t LightColor(const GOLight& light, float factor)
{
    const float f = light.intensity * factor * GRRenderState::kColorByte;
    const auto channel = [f](float c) { return uint32_t(Saturate(c * f, GRRenderState::kColorByte)); };
    return channel(light.color.x) | channel(light.color.y) << kAbgrGreenShift |
           channel(light.color.z) << kAbgrBlueShift;
}

// v x M for a 3 x 4 column-vector matrix; w 0 for a direction, 1 for a point.
BUVector3 Transform(const nn::math::MTX34& m, const BUVector3& v, float w)
{
    const auto row = [&](int r) { return m.m[r][0] * v.x + m.m[r][1] * v.y + m.m[r][2] * v.z + m.m[r][3] * w; };
    return BUVector3(row(0), row(1), row(2));
}

// The command-block memory of one upload in the frame's scratch buffer;
// null when the frame has none left.
uint32_t* BlockMemory(uint32_t bytes)
{
    return static_cast<uint32_t*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(bytes));
}

// The table select, then its 256 entries and a padding word.
void WriteTable(GRCmdWriter& w, uint32_t table, const uint32_t (&entries)[GRRenderLighting::kTableEntries])
{
    w.Reg(gpu::reg::kLutIndex, table << kLutTableShift);
    // A command carries its first data word ahead of its header, so entry 0 goes with the header
    // and the count covers the other 255. Select, command, remaining entries and padding make 260
    // words, which is kTableBytes.
    w.Cmd(entries[0], GRCmd::Header(gpu::reg::kLutData, GRCmd::kByteMaskAll, GRRenderLighting::kTableEntries - 1));
    for (uint32_t k = 1; k < GRRenderLighting::kTableEntries; ++k)
        w.Word(entries[k]);
    w.Word(0);
}

// Flush, invalidate, end marker and padding close the block, which is then
// run in place.
void SubmitBlock(GRCmdWriter& w, uint32_t* block, uint32_t bytes)
{
    w.Reg(gpu::reg::kFrameBufferFlush, 1);
    w.Reg(gpu::reg::kFrameBufferInvalidate, 1);
    w.Reg(gpu::reg::kEndMarker, gpu::kEndMarkerValue);
    w.Word(0);
    w.Word(0);
    // Three register writes of two words and two padding words are the 32 bytes of
    // kBlockCloseBytes. A change to what is written must be matched in the size constants, because
    // the memory was reserved from them.
    BU_ASSERT(w.Bytes() == bytes, "lookup-table block size");
    // The next call does not flush the CPU cache, so the block has to be written back to memory
    // first.
    nngxUpdateBuffer(block, GLsizei(bytes));
    nngxAdd3DCommandNoCacheFlush(block, GLsizei(bytes));
    glGetError();
}

} // namespace

// For value 0.5 and difference -1/256, the value is 2048 (0x800) and the magnitude 8 with the sign
// bit set (0x808), giving 0x808800.
uint32_t GRRenderLighting::LutEntry(float value, float difference)
{
    const uint32_t v = uint32_t(Saturate(value * kLutValueScale, float(kLutValueMax)));
    uint32_t d = uint32_t(Saturate(std::fabs(difference) * kLutDifferenceScale, float(kLutDifferenceMax)));
    // A magnitude that rounds to zero keeps the sign clear, so zero has a single form.
    if (difference < 0.0f && d != 0)
        d |= kLutDifferenceSign;
    return v | d << kLutDifferenceShift;
}

// Clears the light pointers alone. The distance and spot tables hold nothing that depends on the
// view, so their records stay and they are not built again.
void GRRenderLighting::ForgetUploadedLights()
{
    std::fill(std::begin(smppUploadedLights), std::end(smppUploadedLights), nullptr);
}

void GRRenderLighting::StaticInit()
{
    ForgetUploadedLights();
    std::fill(std::begin(smpuiUploadedLightFlags), std::end(smpuiUploadedLightFlags), 0);
    std::fill(std::begin(smpuiSpotAttnTableKey), std::end(smpuiSpotAttnTableKey), kNoSpotKey);
    smLightScale = 0;
    smbDistAttnTableUploaded = false;
}

void GRRenderLighting::Begin(const GRRenderLightingParams* params) const
{
    GRCmdCache& c = Cache();
    GRLightCommonState& l = c.mLightCommon;
    const GRLightSelection* selection = params->mpSelection;
    c.Set(l.enabled, selection != nullptr, kDirtyLightCommon, kLightEnable);
    if (selection == nullptr) {
        c.Set(l.lightCount, 0, kDirtyLightCommon, kLightCount);
        return;
    }
    // Lights past the slot count are ignored, in the order of the selection.
    const uint32_t count = std::min(selection->muiLightCount, kGRLights);
    c.Set(l.ambient, selection->muiAmbient, kDirtyLightCommon, kLightAmbient);
    c.Set(l.lightCount, count, kDirtyLightCommon, kLightCount);
    // Lighting stays enabled with the ambient colour set above, while slot 0 is turned black.
    if (count == 0) {
        DisableDynLighting();
        return;
    }
    // If the scratch buffer was full the flag stays false, and the next Begin with lights tries
    // again.
    if (!smbDistAttnTableUploaded)
        UploadDistAttnTable();

    // Lights already in a slot keep it while the exponent is unchanged.
    bool occupied[kGRLights] = {};
    bool placed[kGRLights] = {};
    // A different range level skips the matching, so the lights are uploaded again with this
    // selection's intensity scale. The occupied test lets a slot serve one entry of the selection
    // only.
    if (selection->mucRangeLevel == smLightScale)
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t slot = 0; slot < kGRLights && !placed[i]; ++slot)
                if (!occupied[slot] && smppUploadedLights[slot] == selection->mapLights[i])
                    occupied[slot] = placed[i] = true;
    smLightScale = selection->mucRangeLevel;

    uint32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (placed[i])
            continue;
        // A free slot exists, because count is at most kGRLights and an entry takes one slot. If A
        // is kept in slot 0 and C in slot 2, a new B goes into slot 1.
        while (occupied[slot])
            ++slot;
        UploadLight(selection->mapLights[i], slot, selection->mfIntensityScale);
        occupied[slot] = true;
    }

    uint32_t permutation = 0, listed = 0;
    // Lists the occupied slots from the lowest nibble up: lights in slots 1 and 4 give 0x41. The
    // number of nibbles used equals the light count set above.
    for (uint32_t s = 0; s < kGRLights; ++s)
        if (occupied[s])
            permutation |= s << (kPermutationBits * listed++);
    c.Set(l.permutation, permutation, kDirtyLightCommon, kLightPermutation);
    c.Set(l.configuration, kConfigurationDefault, kDirtyLightCommon, kLightConfig0);
}

// The slots' contents and their recorded pointers are left alone, so the next Begin can reuse
// them.
void GRRenderLighting::End() const
{
    GRCmdCache& c = Cache();
    GRLightCommonState& l = c.mLightCommon;
    c.Set(l.enabled, false, kDirtyLightCommon, kLightEnable);
    c.Set(l.lightCount, 0, kDirtyLightCommon, kLightCount);
    c.Set(l.configuration, kConfigurationDefault, kDirtyLightCommon, kLightConfig0);
}

void GRRenderLighting::DisableDynLighting() const
{
    GRCmdCache& c = Cache();
    c.Set(c.mLightSetting.diffuse[0], 0u, kDirtyLightSetting, kLightDiffuse0);
    c.Set(c.mLightCommon.specular0[0], 0u, kDirtyLightCommon, kLightSpecular0);
    c.Set(c.mLightCommon.specular1[0], 0u, kDirtyLightCommon, kLightSpecular1);
    c.Set(c.mLightCommon.permutation, 0u, kDirtyLightCommon, kLightPermutation);
    // The black written above replaced this slot's colour, so a light that was here must be
    // uploaded again. The other slots keep theirs.
    smppUploadedLights[0] = nullptr;
}

void GRRenderLighting::UploadLight(const GRLight* light, unsigned slot, float scale) const
{
    BU_ASSERT(slot < kGRLights, "light slot");
    GRCmdCache& c = Cache();
    const GOLight& object = *light->mpLight;
    const bool spot = (object.lightFlags & kLightSpot) != 0;
    const bool directional = (object.lightFlags & kLightDirectional) != 0;
    const uint8_t bit = uint8_t(1u << slot);
    // The slots share one byte per setting, so the slot's bit is set or cleared and the rest kept.
    // Slot 2 owns bit 0x04. Clearing matters because the slot may have held another kind of light.
    const auto switchBit = [bit](uint8_t bits, bool on) { return uint8_t(on ? bits | bit : bits & ~bit); };
    GRLightCommonState& l = c.mLightCommon;
    c.Set(l.spotAttenuation, switchBit(l.spotAttenuation, spot), kDirtyLightCommon, kLightConfig1);
    c.Set(l.distanceAttenuation, switchBit(l.distanceAttenuation, !directional), kDirtyLightCommon, kLightConfig1);
    c.Set(c.mLightConfig.directional, switchBit(c.mLightConfig.directional, directional), kDirtyLightConfig,
          kLightDirectional0 << slot);
    if (spot)
        UploadSpotAttnTable(&object, slot);

    c.Set(c.mLightSetting.diffuse[slot], LightColor(object, light->mfCameraFade * scale), kDirtyLightSetting,
          kLightDiffuse0 << slot);

    const nn::math::MTX34& view = gpGraphicsMgrPtr->GetFragLightMtx();
    // Lights are handed over in the space of the fragment-light matrix. Row 2 of the world matrix
    // is the forward axis, and w 0 leaves the translation out.
    const BUVector3 forward = Transform(view, object.worldMatrix.GetRow(2), 0.0f);
    GRCmdBuffer& buffer = Buffer();
    if (!(object.lightFlags & kLightNoDirection))
        buffer.SetFragLightDir(slot, &forward);
    // A directional light has no place, so its position holds the direction towards the light,
    // which is forward reversed.
    if (directional) {
        const BUVector3 towards = forward * -1.0f;
        buffer.SetFragLightPos(slot, &towards);
    } else {
        const BUVector3 position = Transform(view, object.worldMatrix.GetRow(3), 1.0f);
        buffer.SetFragLightPos(slot, &position);
        // Maps distance to 0..1 across the falloff. With rangeStart 10 and range 30 the scale is
        // 0.05 and the bias -0.5, so distance 10 gives 0 and distance 30 gives 1.
        const float attnScale = 1.0f / (object.range - object.rangeStart);
        c.Set(c.mLightSetting.attenuationScale[slot], attnScale, kDirtyLightSetting, kLightAttnScale0 << slot);
        c.Set(c.mLightSetting.attenuationBias[slot], -object.rangeStart * attnScale, kDirtyLightSetting,
              kLightAttnBias0 << slot);
    }
    // Begin compares this pointer alone. A light whose data changes in place therefore keeps its
    // old values in the slot until the slots are forgotten or the range level changes.
    smppUploadedLights[slot] = light;
    smpuiUploadedLightFlags[slot] = spot ? kSlotSpot : 0;
}

void GRRenderLighting::UploadDistAttnTable() const
{
    uint32_t* block = BlockMemory(kDistBlockBytes);
    if (block == nullptr)
        return;
    uint32_t entries[kTableEntries];
    // Entry k holds (256 - k) / 256. Entry 0 saturates at 4095, entry 1 stores 4080, and the last
    // stores 16 with no difference, so the curve ends flat.
    entries[0] = LutEntry(1.0f, -kDistStep);
    for (uint32_t k = 1; k < kTableEntries - 1; ++k)
        entries[k] = LutEntry(float(kTableEntries - k) * kDistStep, -kDistStep);
    entries[kTableEntries - 1] = LutEntry(kDistStep, 0.0f);
    GRCmdWriter w(block);
    // Every slot has a distance table of its own, and they all get the same curve in one block.
    for (uint32_t i = 0; i < kGRLights; ++i)
        WriteTable(w, kDistTable0 + i, entries);
    SubmitBlock(w, block, kDistBlockBytes);
    smbDistAttnTableUploaded = true;
}

void GRRenderLighting::UploadSpotAttnTable(const GOLight* light, unsigned slot) const
{
    BU_ASSERT(slot < kGRLights, "light slot");
    // Cosines beyond 0..1 (angles past 90 degrees, NaN) would make the
    // indices below meaningless.
    const float inner = GRRenderState::kColorByte * Saturate(light->innerCos, 1.0f);
    const float outer = GRRenderState::kColorByte * Saturate(light->outerCos, 1.0f);
    // Table indices are cosines scaled to 0..255. An inner cosine of 1.0 and an outer of 0.5 give
    // end 255, start 127 and key 0x7FFF. Cones that differ by less than an index share a key and
    // are not uploaded again.
    const uint32_t end = uint32_t(inner);
    const uint32_t start = uint32_t(outer);
    const uint32_t key = end | start << kLutTableShift;
    if (smpuiSpotAttnTableKey[slot] == key)
        return;
    uint32_t* block = BlockMemory(kSpotBlockBytes);
    if (block == nullptr)
        return;

    const float slope = 1.0f / (inner - outer);
    // Equal cosines make the slope infinite. Start and end then coincide, so no ramp entry is
    // written and the cone gets a hard edge.
    const float difference = std::isfinite(slope) ? slope : 0.0f;
    // Keeps entry 0 dark even when the cone reaches 90 degrees.
    const uint32_t rise = std::max(start, 1u);
    // Not below rise, even if the inner cosine is the smaller one; the ramp is then empty and the
    // table is a plain step.
    const uint32_t full = std::max({end, start, 1u});
    uint32_t entries[kTableEntries];
    for (uint32_t k = 0; k < kTableEntries; ++k) {
        if (k >= full)
            entries[k] = LutEntry(1.0f, 0.0f);
        else if (k >= rise)
            entries[k] = LutEntry(float(k - rise + 1) * difference, difference);
        else
            entries[k] = 0;
    }
    GRCmdWriter w(block);
    WriteTable(w, kSpotTable0 + slot, entries);
    SubmitBlock(w, block, kSpotBlockBytes);
    // The key stays when a light without a cone takes the slot, so a later spot light with the
    // same cone needs no upload. It is set after the block is submitted, so a failed allocation is
    // tried again.
    smpuiSpotAttnTableKey[slot] = key;
}
