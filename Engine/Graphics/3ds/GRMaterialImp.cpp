/*
 * Reads a material's settings record into fields and holds references on the textures it names
 * until the next load or destruction. Load brings records of both sizes to one layout in a zeroed
 * buffer, so ReadSettings and ResolveTextures share a single set of offsets. In mapTextures null
 * means that a slot has no texture of its own, and the load, unload and query methods pass over
 * such slots.
 */
#include "Engine/Graphics/3ds/GRMaterialImp.h"

#include <algorithm>
#include <cstdio>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/3ds/CMRecordBytes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// Offsets in the settings record of version 6 and later; older records lack
// the first word and are read four bytes in.
constexpr unsigned kSecondFlagsAt = 0, kFlagsAt = 68, kContextsAt = 72, kAlphaRefAt = 408, kNormalMapSlotAt = 409,
                   kBlendAt = 410, kUVSetsAt = 411, kUVAddressingAt = 414, kContext2StageAt = 419,
                   kTextureIdsAt = 420, kStoredBytesAt = 432, kStoredWordsAt = 436;
constexpr unsigned kWordBytes = 4;

} // namespace

GRMaterialImp::~GRMaterialImp()
{
    ReleaseTextures();
}

bool GRMaterialImp::Load(BUStream& stream, LDChunk& chunk)
{
    LDChunk settings;
    if (!chunk.ReadSub(settings, stream))
        return false;
    const bool withSecondFlags = settings.GetVersion() >= kSecondFlagsVersion;
    // A version 5 record skips 444 - 440 = 4 bytes: its flags, at byte 64 in the stream, land at
    // offset 68, and the second flags stay zero.
    const unsigned skipped = withSecondFlags ? 0 : kSettingsBytes - kSettingsBytesV5;
    const unsigned wanted = kSettingsBytes - skipped;
    // A short record leaves the rest of the fields zero.
    uint8_t record[kSettingsBytes] = {};
    const unsigned size = std::min(settings.GetSize(), wanted);
    // A short record is still applied but makes Load return false. A longer one passes, with the
    // excess left unread.
    const bool whole = stream.Read(record + skipped, size) == size && size == wanted;
    ReadSettings(record);
    ResolveTextures(record);
    return whole;
}

void GRMaterialImp::ReadSettings(const uint8_t* record)
{
    muiSecondFlags = CMRecordU32(record + kSecondFlagsAt);
    muiFlags = CMRecordU32(record + kFlagsAt);
    bool sound = true;
    // Read stands before "&& sound" so that every context is read even after one has failed.
    for (unsigned i = 0; i < CM_MATERIAL_CONTEXT_COUNT; ++i)
        sound = maContexts[i].Read(record + kContextsAt + i * CMMaterialContext3DS::kFileSize) && sound;
    mucAlphaRef = record[kAlphaRefAt];
    mucNormalMapSlot = record[kNormalMapSlotAt];
    // Any other value would index past the three slots, so it becomes kNoSlot.
    if (mucNormalMapSlot >= kSlots && mucNormalMapSlot != kNoSlot) {
        mucNormalMapSlot = kNoSlot;
        sound = false;
    }
    mucBlendMode = record[kBlendAt];
    std::copy_n(record + kUVSetsAt, kSlots, maucUVSet);
    std::copy_n(record + kUVAddressingAt, kSlots, maucUVAddressing);
    mucContext2ColorStage = record[kContext2StageAt];
    std::copy_n(record + kStoredBytesAt, kStoredBytes, maucStored);
    for (unsigned i = 0; i < kStoredWords; ++i)
        mauiStored[i] = CMRecordU32(record + kStoredWordsAt + i * kWordBytes);
    if (!sound)
        std::fprintf(stderr, "GRMaterial: counts or texture slots out of range in a material record were limited\n");
}

void GRMaterialImp::ResolveTextures(const uint8_t* record)
{
    // Gives back the references of an earlier load before the slots are overwritten.
    ReleaseTextures();
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        const uint32_t id = CMRecordU32(record + kTextureIdsAt + slot * kWordBytes);
        maucSlotFlags[slot] = id == kPerDrawTexture ? kSlotPerDrawTexture : 0;
        // A per-draw slot keeps a null texture and only its flag. Without a resource manager,
        // named textures stay null too.
        if (id == kNoTexture || id == kNoTextureToo || id == kPerDrawTexture || gpResourceMgrPtr == nullptr)
            continue;
        mapTextures[slot] = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, id, true);
    }
}

void GRMaterialImp::ReleaseTextures()
{
    // Iterates by reference so that the null is stored in the slot, which makes a repeated call
    // harmless.
    for (RZResource*& texture : mapTextures) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void GRMaterialImp::RequestSubResourcesLoad(RZResDiscardablePriority_e priority, bool immediate)
{
    for (RZResource* texture : mapTextures)
        if (texture != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AcquireDiscardableData(texture, priority, immediate);
}

void GRMaterialImp::RequestSubResourcesUnload(bool immediate)
{
    for (RZResource* texture : mapTextures)
        if (texture != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(texture, immediate);
}

bool GRMaterialImp::IsAllResPreloaded() const
{
    // Empty slots count as loaded, so a material without textures gives true.
    return std::all_of(std::begin(mapTextures), std::end(mapTextures),
                       [](RZResource* texture) { return texture == nullptr || texture->IsResLoaded(false); });
}
