/*
 * Holds the textures, corner coordinates, flip options and sprites of a 2D window attribute. Each
 * texture pointer carries one reference, taken when a handle is set and released when it is
 * replaced or the attribute is destroyed. Sprites live in one block, a row table followed by the
 * records, which SetupSprites must allocate before CreateSprite can hand out slots. A sprite
 * handle packs row and index, and GetSprite turns it back into a record.
 */
#include "Engine/Hud/HUD2DWindowBC.h"

#include <cstring>
#include <new>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

// A texture resource with a reference taken, or null for 0, none, or a
// handle that names no texture.
RZTexture* TakeTexture(ResourceHandle handle)
{
    if (handle == 0 || handle == kNoResourceHandle)
        return nullptr;
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return nullptr;
    if (resource->GetType() != CM_RESOURCE_TEXTURE) {
        // The lookup's reference has to be given back here, as the caller gets null and could not
        // release it.
        resource->Release();
        return nullptr;
    }
    return static_cast<RZTexture*>(resource);
}

void ReleaseTexture(RZTexture*& texture)
{
    if (texture != nullptr)
        texture->Release();
    // Clearing the caller's pointer makes a second release of the same slot do nothing.
    texture = nullptr;
}

ResourceHandle HandleOf(const RZTexture* texture)
{
    return texture != nullptr ? texture->GetHandle() : kNoResourceHandle;
}

// The records follow the row table, aligned for themselves.
size_t RecordsOffset(unsigned rows)
{
    const size_t table = rows * sizeof(HUD2DWindowBC::RowEntry);
    const size_t align = alignof(HUDSpriteRecord);
    // Rounds up to the next multiple: a 12-byte table with 8-byte alignment puts the records at 19
    // / 8 * 8 = 16.
    return (table + align - 1) / align * align;
}

} // namespace

HUD2DWindowBC::HUD2DWindowBC(HUDWindow* window, const HUD2dWndParam& params) : mpWindow(window)
{
    Take(params);
}

HUD2DWindowBC::~HUD2DWindowBC()
{
    ReleaseTextures();
    FreeSprites();
}

void HUD2DWindowBC::Take(const HUD2dWndParam& params)
{
    // The old pointers are overwritten without a release, so ReleaseTextures must run first unless
    // the attribute is new.
    mpTexture = TakeTexture(params.hTexture);
    mpMask = TakeTexture(params.hMask);
    mpSpriteTexture = TakeTexture(params.hSpriteTexture);
    for (unsigned i = 0; i < kCorners; ++i) {
        // The coordinates are flat x, y pairs: corner 2 comes from entries 4 and 5.
        maUVs[i] = BUVector2(params.afUVs[2 * i], params.afUVs[2 * i + 1]);
        maMaskUVs[i] = BUVector2(params.afMaskUVs[2 * i], params.afMaskUVs[2 * i + 1]);
    }
    muiOptions = (params.ucWrap != 0 ? kWrap : 0) | (params.ucFlipH != 0 ? kFlipH : 0) |
                 (params.ucFlipV != 0 ? kFlipV : 0) | (params.ucMaskFlipH != 0 ? kMaskFlipH : 0) |
                 (params.ucMaskFlipV != 0 ? kMaskFlipV : 0);
}

void HUD2DWindowBC::ReleaseTextures()
{
    ReleaseTexture(mpTexture);
    ReleaseTexture(mpMask);
    ReleaseTexture(mpSpriteTexture);
}

bool HUD2DWindowBC::GetWndParams(HUD2dWndParam* params) const
{
    if (params == nullptr)
        return false;
    // An empty slot reads back as kNoResourceHandle, even if it was set with 0.
    params->hTexture = HandleOf(mpTexture);
    params->hMask = HandleOf(mpMask);
    params->hSpriteTexture = HandleOf(mpSpriteTexture);
    for (unsigned i = 0; i < kCorners; ++i) {
        params->afUVs[2 * i] = maUVs[i].x;
        params->afUVs[2 * i + 1] = maUVs[i].y;
        params->afMaskUVs[2 * i] = maMaskUVs[i].x;
        params->afMaskUVs[2 * i + 1] = maMaskUVs[i].y;
    }
    params->ucWrap = (muiOptions & kWrap) != 0;
    params->ucFlipH = (muiOptions & kFlipH) != 0;
    params->ucFlipV = (muiOptions & kFlipV) != 0;
    params->ucMaskFlipH = (muiOptions & kMaskFlipH) != 0;
    params->ucMaskFlipV = (muiOptions & kMaskFlipV) != 0;
    return true;
}

bool HUD2DWindowBC::SetWndParams(const HUD2dWndParam* params)
{
    if (params == nullptr)
        return false;
    ReleaseTextures();
    Take(*params);
    return true;
}

void HUD2DWindowBC::SetLayerTexture(bool layer1, ResourceHandle handle)
{
    RZTexture*& slot = layer1 ? mpMask : mpTexture;
    // The new reference is taken before the old one is released, so setting the same texture again
    // never drops its last reference in between.
    RZTexture* taken = TakeTexture(handle);
    ReleaseTexture(slot);
    slot = taken;
}

ResourceHandle HUD2DWindowBC::GetLayerTexture(bool layer1) const
{
    return HandleOf(layer1 ? mpMask : mpTexture);
}

void HUD2DWindowBC::SetLayerCoords(bool layer1, const BUVector2* uvs)
{
    BUVector2* coords = layer1 ? maMaskUVs : maUVs;
    for (unsigned i = 0; i < kCorners; ++i)
        coords[i] = uvs[i];
}

void HUD2DWindowBC::FreeSprites()
{
    ::operator delete(static_cast<void*>(mpRows));
    // The records share the table's block, so that one delete freed both and mpSprites is only
    // cleared.
    mpRows = nullptr;
    mpSprites = nullptr;
    muiSpriteRows = 0;
    muiSpriteCount = 0;
}

void HUD2DWindowBC::SetupSprites(unsigned rows, const unsigned* counts)
{
    // Existing sprites are lost in every case, also when the new layout is empty or its allocation
    // fails.
    FreeSprites();
    if (rows == 0 || counts == nullptr)
        return;
    size_t total = 0;
    for (unsigned i = 0; i < rows; ++i)
        total += counts[i];
    const size_t offset = RecordsOffset(rows);
    const size_t bytes = offset + total * sizeof(HUDSpriteRecord);
    void* block = ::operator new(bytes, std::nothrow);
    if (block == nullptr)
        return;
    // Zeroed flags leave kInUse clear, so every slot starts out free.
    std::memset(block, 0, bytes);
    mpRows = static_cast<RowEntry*>(block);
    mpSprites = reinterpret_cast<HUDSpriteRecord*>(static_cast<unsigned char*>(block) + offset);
    HUDSpriteRecord* next = mpSprites;
    for (unsigned i = 0; i < rows; ++i) {
        mpRows[i].uiCount = counts[i];
        // Rows follow each other without gaps: counts 3, 0, 2 start at records 0, 3 and 3.
        mpRows[i].pFirst = next;
        next += counts[i];
    }
    muiSpriteRows = rows;
    muiSpriteCount = uint32_t(total);
}

SpriteHandle HUD2DWindowBC::CreateSprite(unsigned row)
{
    if (row >= muiSpriteRows)
        return kNoSprite;
    const RowEntry& entry = mpRows[row];
    for (uint32_t i = 0; i < entry.uiCount; ++i) {
        HUDSpriteRecord& sprite = entry.pFirst[i];
        if ((sprite.uiFlags & HUDSpriteRecord::kInUse) != 0)
            continue;
        // Only corners and flags are reset; anything else in a reused record keeps its last value.
        std::memset(sprite.aCorners, 0, sizeof sprite.aCorners);
        sprite.uiFlags = HUDSpriteRecord::kInUse | HUDSpriteRecord::kNew;
        return row << kRowShift | i;
    }
    return kNoSprite;
}

HUDSpriteRecord* HUD2DWindowBC::GetSprite(SpriteHandle sprite) const
{
    const unsigned row = sprite >> kRowShift;
    const uint32_t index = sprite & kIndexMask;
    // The row is checked before the table is indexed. kInUse is not looked at, so a deleted
    // sprite's handle still finds its slot.
    if (sprite == kNoSprite || row >= muiSpriteRows || index >= mpRows[row].uiCount)
        return nullptr;
    return &mpRows[row].pFirst[index];
}

void HUD2DWindowBC::DeleteSprite(SpriteHandle sprite)
{
    // The slot is only marked free, and a later CreateSprite in that row may return the same
    // handle again.
    if (HUDSpriteRecord* record = GetSprite(sprite))
        record->uiFlags &= ~HUDSpriteRecord::kInUse;
}

// Copies the sprites alone, replacing the target's; its textures, coordinates and options stay.
void HUD2DWindowBC::Copy(HUD2DWindowBC* target) const
{
    if (target == nullptr || target == this)
        return;
    if (muiSpriteRows == 0) {
        target->SetupSprites(0, nullptr);
        return;
    }
    std::vector<unsigned> counts(muiSpriteRows);
    for (unsigned i = 0; i < muiSpriteRows; ++i)
        counts[i] = mpRows[i].uiCount;
    target->SetupSprites(muiSpriteRows, counts.data());
    // After a failed allocation the target has no sprites, so the counts differ and nothing is
    // copied.
    if (target->muiSpriteCount != muiSpriteCount)
        return;
    BU_ASSERT(target->mpSprites != nullptr, "copied sprite storage");
    // The flags are copied too, so a handle valid here names the matching sprite in the target,
    // whose row table keeps pointing into its own block.
    std::memcpy(static_cast<void*>(target->mpSprites), mpSprites, muiSpriteCount * sizeof(HUDSpriteRecord));
}
